#include "cif/CifFileIo.h"

#include "cif/CifNumber.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"
#include "cif/CifNameHash.h"

namespace {
bool IsWhite(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// True when the word begins with the reserved word, letters compared lower-cased.
bool BeginsWith(const CifString& word, const char* reserved) {
  std::size_t n = std::strlen(reserved);
  if (word._length < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(word._text[i])) != reserved[i]) return false;
  return true;
}

// Whether the n characters at a and at b are equal but for case, as
// CompareNoCase compares them, without a string made for either.
bool SameNoCase(const char* a, const char* b, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The category part of an item name: without the leading "_", cut at the first ".".
CifString CategoryOf(const CifString& itemName) {
  const char* start = itemName._text;
  unsigned int n = itemName._length;
  if (n && start[0] == '_') {
    ++start;
    --n;
  }
  const char* dot = static_cast<const char*>(std::memchr(start, '.', n));
  if (dot) n = static_cast<unsigned int>(dot - start);
  return CifString(start, n, 1);
}

// True when name is "_" + category + "." + at least one more character (case ignored).
bool IsDottedNameOf(const CifString& name, const CifString& category) {
  unsigned int n = category._length;
  if (name._length <= n + 2 || name._text[0] != '_' || name._text[n + 1] != '.') return false;
  return SameNoCase(name._text + 1, category._text, n);
}

// The names of a category's items as read, lower-cased, so that a loop of many
// names finds a repeated one without a pass over those before it.
class ItemNameIndex {
 public:
  explicit ItemNameIndex(const CifCategory& c) : _c(c) {
    for (unsigned int i = 0; i < c._items._count; ++i) Add(i);
  }
  // Adds the item at index i of the category.
  void Add(unsigned int i) {
    Key k = KeyOf(_c._items._data[i]);
    _index.Insert(CifLowerHash(k.text, k.n), static_cast<int>(i));
  }
  bool Has(const CifString& name) const {
    Key k = Stripped(name);
    return _index.Find(CifLowerHash(k.text, k.n), [&](int i) {
             Key o = KeyOf(_c._items._data[i]);
             return CifSameLower(k.text, k.n, o.text, o.n);
           }) >= 0;
  }

 private:
  struct Key {
    const char* text;
    unsigned int n;
  };
  // Zero bytes at the end compare as the end of the text.
  static Key Stripped(const CifString& s) {
    unsigned int n = s._length;
    while (n && s._text[n - 1] == 0) --n;
    return Key{s._text, n};
  }
  // A name without a full stop is kept whole in the keyword.
  static Key KeyOf(const CifDataItem& item) {
    return Stripped(item._keyword._length && item._keyword._text[0] == '_' ? item._keyword : item._name);
  }
  const CifCategory& _c;
  CifHashIndex _index;
};

bool HasFullStop(const CifString& name) { return std::memchr(name._text, '.', name._length) != nullptr; }

// The category of a loop of CIF 1 names (no full stop): the whole words all
// such names share ("_atom_site_label", "_atom_site_fract_x" give "atom_site";
// "_geom_torsion", "_geom_torsion_publ_flag" give "geom_torsion", not "geom",
// so the angle and torsion loops of one file are two categories). A single
// name, or names that share no word, give the first name whole, as outside a loop.
CifString Cif1LoopCategory(const std::vector<CifString>& names) {
  const CifString& first = names.front();
  unsigned int common = first._length, count = 0;
  for (const CifString& name : names) {
    if (HasFullStop(name)) continue;
    ++count;
    unsigned int k = 0;
    while (k < common && k < name._length &&
           std::tolower(static_cast<unsigned char>(name._text[k])) == std::tolower(static_cast<unsigned char>(first._text[k])))
      ++k;
    common = k;
  }
  if (count > 1) {
    // Back to where a word ends in every name (the name ends there or goes on
    // with "_") and some name goes on: names all alike keep their last word out.
    auto wordEnd = [&](unsigned int k) {
      bool longer = false;
      for (const CifString& name : names) {
        if (HasFullStop(name)) continue;
        if (k != name._length && (k > name._length || name._text[k] != '_')) return false;
        longer |= name._length > k;
      }
      return longer;
    };
    while (common > 1 && !wordEnd(common)) --common;
    if (common > 1) return CifString(first._text + 1, common - 1, 1);
  }
  return CifString(first._length ? first._text + 1 : "", first._length ? first._length - 1 : 0, 1);
}

// True when a CIF 1 name is "_" + category, alone or followed by "_" and more.
bool IsCif1NameOf(const CifString& name, const CifString& category) {
  unsigned int n = category._length;
  if (HasFullStop(name) || name._length < n + 1 || name._text[0] != '_') return false;
  if (name._length > n + 1 && name._text[n + 1] != '_') return false;
  return SameNoCase(name._text + 1, category._text, n);
}

}  // namespace

CifFileIo::CifFileIo() : _inSaveFrame(0), _saveFrameOffset(0), _tokenCode(0), _valueStatus(0) {}

CifFileIo::CifFileIo(char* path, char mode) : CifFileIo() {
  OpenFile(path, mode);
  InitIncludeChain();
}

CifFileIo::CifFileIo(CifString path, char mode) : CifFileIo() {
  OpenFile(path._text, mode);
  InitIncludeChain();
}

CifFileIo::~CifFileIo() {}

void CifFileIo::InitIncludeChain() {
  _includeBudget = std::make_shared<CifIncludeBudget>();
  QFileInfo info(QString::fromUtf8(_fileName->_text));
  QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty()) return;
  _includeChain.Append(CifString(canonical.toUtf8().constData(), 1));
  _includeRoot = CifString(QFileInfo(canonical).absolutePath().toUtf8().constData(), 1);
}

void CifFileIo::ClearCategoriesSeen() {
  _categoriesSeen.DeleteAt(0, _categoriesSeen._count);
  _categoriesSeenIndex.Clear();
}

void CifFileIo::SeekTo(const Mark& mark) {
  Seek(static_cast<long>(mark.offset - _inMemoryOffset), 1);
  _inSaveFrame = mark.inSaveFrame;
  _saveFrameOffset = mark.saveFrameOffset;
}

void CifFileIo::SetSyntaxError(CifDataBlock* block, CifString message) {
  if (block) block->ErrorMessage(1, GetCurrLineNo(), message._text);
}

void CifFileIo::SetSyntaxError(CifDataBlock* block, const char* message) {
  if (block) block->ErrorMessage(1, GetCurrLineNo(), message);
}

int CifFileIo::CompareToken(const char* word) {
  if (!word) return 0;
  return BeginsWith(_token, word) ? 0 : 1;
}

int CifFileIo::CheckRepeatedCategoryInFile(CifString itemName, CifDataBlock* block, const CifString* named) {
  CifString category = named ? *named : CategoryOf(itemName);
  const std::uint64_t hash = CifLowerHash(category._text, category._length);
  auto same = [&](int i) {
    const CifString& seen = _categoriesSeen._data[i];
    return CifSameLower(seen._text, seen._length, category._text, category._length);
  };
  if (_categoriesSeenIndex.Find(hash, same) >= 0) {
    CifString m("Repeated category '", 1);
    m += category;
    m += "' at item name '";
    m += itemName;
    m += "'";
    SetSyntaxError(block, m);
    return 0;
  }
  _categoriesSeenIndex.Insert(hash, static_cast<int>(_categoriesSeen._count));
  _categoriesSeen.Append(category);
  return 1;
}

// ---- tokens ----

void CifFileIo::ReadTextField(CifDataBlock* block) {
  // The opening ";" has been read. The character after the closing ";" is
  // left for the next token, which may begin right there.
  int startLine = _currLineNo;
  bool closed = false;
  int previous = 0;
  for (;;) {
    int c = GetChar();
    if (c == kCifEndOfText) break;
    if (c == ';' && previous == '\n') {
      closed = true;
      break;
    }
    _token += static_cast<char>(c);
    previous = c;
  }
  if (closed) {
    _token.DeleteAt(_token._length - 1, 1);  // the line feed before the closing ";"
    // The closing ";" ends a token like any other: a value glued to it would
    // read as the next value without a word, where other readers stop.
    if (_inMemoryOffset < Size() && !IsWhite(ByteAt(_inMemoryOffset)) && ByteAt(_inMemoryOffset) != '\r' &&
        _inMemoryOffset != _gluedTextOffset) {
      _gluedTextOffset = _inMemoryOffset;
      SetSyntaxError(block, "Text field's closing ';' is followed by more text on its line");
    }
  } else if (block) {
    block->ErrorMessage(1, startLine, "Text field is not terminated: no closing ';' at the beginning of a line");
  }
  if (_token._length && _token._text[0] == '\n') _token.DeleteAt(0, 1);
  if (closed) RemoveTextPrefix();
}

void CifFileIo::RemoveTextPrefix() {
  // ";P\" on the opening line, every later line beginning with P: the value is
  // those lines without P (the form that lets a line of a value begin with ";").
  const char* t = _token._text;
  unsigned int n = _token._length;
  const char* lf = static_cast<const char*>(std::memchr(t, '\n', n));
  if (!lf) return;
  unsigned int first = static_cast<unsigned int>(lf - t);
  if (first < 2 || t[first - 1] != '\\') return;
  unsigned int p = first - 1;
  for (unsigned int i = 0; i < p; ++i)
    if (IsWhite(t[i]) || t[i] == '\\') return;
  std::string out;
  out.reserve(n);
  unsigned int at = first + 1;
  while (at <= n) {
    if (at + p > n || std::memcmp(t + at, t, p) != 0) return;  // not the prefix form: the text stays as read
    at += p;
    const char* next = static_cast<const char*>(std::memchr(t + at, '\n', n - at));
    unsigned int end = next ? static_cast<unsigned int>(next - t) : n;
    out.append(t + at, end - at);
    if (!next) break;
    out += '\n';
    at = end + 1;
  }
  _token = CifString(out.data(), static_cast<unsigned int>(out.size()), 1);
}

void CifFileIo::ReadQuoted(int quote, CifDataBlock* block) {
  int previous = quote;
  for (;;) {
    int c = GetChar();
    if (c == kCifEndOfText || c == '\n') {
      SetSyntaxError(block, quote == '\'' ? "Unmatched '" : "Unmatched \"");
      return;
    }
    if (c != quote) {
      _token += static_cast<char>(c);
      previous = c;
      continue;
    }
    if (_inMemoryOffset >= Size()) return;  // a quote that ends the text closes the value
    int next = ByteAt(_inMemoryOffset);
    if (IsWhite(next)) {
      GetChar();  // the whitespace is consumed
      if (previous == '\\') {
        _token += static_cast<char>(c);
        previous = c;
        continue;
      }
      return;
    }
    _token += static_cast<char>(c);
    previous = c;
    if (next == quote) continue;  // the second quote is judged again
    _token += static_cast<char>(GetChar());
    previous = next;
  }
}

void CifFileIo::ReadBare(int first) {
  const char c = static_cast<char>(first);
  _token.Append(&c, 1);
  // The word's end first, then its bytes in one copy.
  const int64_t from = _inMemoryOffset, size = Size();
  int64_t end = from;
  while (end < size && !IsWhite(ByteAt(end))) ++end;
  if (end > from) _token.Append(TextAt(from), static_cast<unsigned int>(end - from));
  _inMemoryOffset = end;
}

int CifFileIo::GetNextCifToken(CifDataBlock* block, CifDataBlock* dictionary) {
  _valueStatus = 0;
  _token.Clear();
  int c;
  for (;;) {
    c = GetChar();
    if (c == '#') {
      while ((c = GetChar()) != kCifEndOfText && c != '\n') {
      }
      if (c == kCifEndOfText) break;
      continue;
    }
    if (!IsWhite(c)) break;
  }
  _tokenLine = _currLineNo;
  int code;
  if (c == kCifEndOfText) {
    code = kCifTokenEnd;
  } else if (c == ';') {
    ReadTextField(block);
    code = kCifTokenValue;
  } else if (c == '_') {
    ReadBare(c);
    code = kCifTokenItemName;
    _tokenAsWritten = CifString(_token._text, _token._length, 1);
    if (dictionary) {
      CifString resolved;
      dictionary->GetItemNameFromAlias(&_tokenAsWritten, &resolved);
      if (resolved._length) _token = resolved;
    }
  } else if (c == '\'' || c == '"') {
    ReadQuoted(c, block);
    code = kCifTokenValue;
  } else {
    int64_t start = _inMemoryOffset - 1;
    ReadBare(c);
    // Every reserved word is five characters or more and begins with one of these.
    const int lower = c | 0x20;
    const bool mayBeReserved =
        _token._length >= 5 && (lower == 'g' || lower == 'd' || lower == 's' || lower == 'i' || lower == 'l');
    if (!mayBeReserved) {
      code = kCifTokenValue;
      if (_token._length == 1 && _token._text[0] == '?') _valueStatus = 1;
      if (_token._length == 1 && _token._text[0] == '.') _valueStatus = 2;
    } else if (BeginsWith(_token, "global_")) {
      code = kCifTokenGlobal;
    } else if (BeginsWith(_token, "data_")) {
      code = kCifTokenData;
      ClearCategoriesSeen();
    } else if (BeginsWith(_token, "save_")) {
      ClearCategoriesSeen();
      bool dotted = std::memchr(_token._text, '.', _token._length) != nullptr;
      if (_inSaveFrame) {
        if (_token._length == 5) {
          code = kCifTokenSaveEnd;
          _inSaveFrame = 0;
        } else {
          SetSyntaxError(block, "Reserved word 'save_' missing");
          code = dotted ? kCifTokenSaveItem : kCifTokenSaveCategory;
        }
      } else if (_token._length == 5) {
        SetSyntaxError(block, "Reserved word 'save' redundent");
        code = kCifTokenSaveEnd;
      } else {
        _inSaveFrame = 1;
        _saveFrameOffset = start + 1;
        code = dotted ? kCifTokenSaveItem : kCifTokenSaveCategory;
      }
    } else if (BeginsWith(_token, "include_")) {
      code = kCifTokenInclude;
    } else if (BeginsWith(_token, "loop_")) {
      code = kCifTokenLoop;
    } else {
      code = kCifTokenValue;
      if (_token._length == 1 && _token._text[0] == '?') _valueStatus = 1;
      if (_token._length == 1 && _token._text[0] == '.') _valueStatus = 2;
    }
  }
  _tokenCode = code;
  return code;
}

// ---- categories ----

namespace {
// Rows a loop reads before it may take room for the rest ahead.
const std::size_t kRowsBeforeEstimate = 256;

// Names the scratch item from an item-name token of category c.
void NameItem(CifDataItem& item, const CifCategory& c, const CifString& token, const CifString& asWritten) {
  if (IsDottedNameOf(token, c._categoryName)) {
    const char* part = token._text + c._categoryName._length + 2;
    bool differs = CompareNoCase(asWritten, token) != 0;
    item.SetKeyword(c._categoryName._text, part, differs ? asWritten._text : nullptr);
  } else {
    item.SetKeyword(c._categoryName._text, token._text, asWritten._text);
  }
}

// Makes v, a new default value, the value of a token, as a value made for
// the item and updated from the token would be; the text goes into the
// reader's pool (it ends at a zero byte, as a C string would).
bool IsValueType(int type) { return type == kCifText || type == kCifInteger || type == kCifReal; }

// Once a value's text is in place: its number, when typed as one, and its status.
void SetPresentValue(CifItemValue& v, int type) {
  if (type == kCifReal)
    v._value.realVal = CifAtof(v._valueText._text);
  else if (type == kCifInteger)
    v._value.intVal = CifAtoi(v._valueText._text);
  v._status = kCifPresent;
}

// The same for a value of a valid type from the length bytes at text (which
// need not end at a zero byte).
void FillFromText(CifItemValue& v, const CifDataItem& item, int status, const char* text, unsigned int length,
                  CifTextPool& pool) {
  const int type = item._dataType;
  v.case_sensitive = item._case & 1;
  v._dataType = static_cast<short>(type);
  v._status = kCifNull;
  if (status == kCifPresent) {
    // A new value owns nothing yet: the typed copy goes straight in.
    // The text ends at a zero byte inside the token; most tokens are a few characters.
    unsigned int n = 0;
    if (length <= 32)
      while (n < length && text[n]) ++n;
    else
      n = static_cast<unsigned int>(strnlen(text, length));
    pool.MakeInto(&v._valueText, text, n);
    SetPresentValue(v, type);
  } else {
    v.UpdateItemValue(static_cast<unsigned int>(type), status, nullptr);
  }
}

void FillFromToken(CifItemValue& v, const CifDataItem& item, int status, const CifString& token, CifTextPool& pool) {
  const int type = item._dataType;
  if (IsValueType(type)) {
    FillFromText(v, item, status, token._text, token._length, pool);
    return;
  }
  v.case_sensitive = item._case & 1;
  v._dataType = static_cast<short>(type);
  v._status = kCifBadType;
  v.UpdateItemValue(static_cast<unsigned int>(type), status, status ? nullptr : token._text);
}

// The value of a token, as a value of its own.
CifItemValue ValueFromToken(const CifDataItem& item, int status, const CifString& token, CifTextPool& pool) {
  CifItemValue v;
  FillFromToken(v, item, status, token, pool);
  return v;
}
}  // namespace

void CifFileIo::GetCifNonLoopedValue(CifDataBlock* dictionary, CifDataBlock* block, CifCategory* category) {
  CifCategory& c = *category;
  CifDataBlock* lookup = (dictionary && dictionary != block) ? dictionary : nullptr;
  c.SetCategoryName(_token._text);
  unsigned int n = c._categoryName._length;
  bool tested = false;
  CifDataItem scratch;
  ItemNameIndex known(c);
  _valueLines.Clear();
  _valueLines.perItem = true;
  bool first = true;
  while (_tokenCode == kCifTokenItemName) {
    // The name must be "_" + category, alone or followed by ".".
    bool belongs = _token._length >= n + 1;
    if (belongs) {
      belongs = SameNoCase(_token._text + 1, c._categoryName._text, n) &&
                !(_token._length > n + 1 && _token._text[n + 1] != '.');
    }
    if (!belongs) {
      // A name that cannot even begin its own category (a zero byte in it, say)
      // is reported and passed over, so that reading always moves on.
      if (first) {
        CifString m("Item name '", 1);
        for (unsigned int i = 0; i < _token._length; ++i) m += _token._text[i] ? _token._text[i] : '?';
        m += "' is not valid";
        SetSyntaxError(block, m);
        GetNextCifToken(block, lookup);
        if (_tokenCode == kCifTokenValue) GetNextCifToken(block, lookup);
      }
      break;
    }
    first = false;

    scratch.DeleteElement();
    if (!tested) {
      // The name was taken from this very token above.
      if (n + 2 < _token._length) CheckRepeatedCategoryInFile(_token, block);
      tested = true;
    }
    CifDataItem* appended = nullptr;
    if (known.Has(_token)) {
      SetSyntaxError(block, "Duplicate item names");
    } else {
      NameItem(scratch, c, _token, _tokenAsWritten);
      if (lookup) lookup->GetItemInfo(&scratch);
      c._items.Adopt(scratch);  // moved in: copying its strings cost more than reading them
      appended = &c._items[c._items._count - 1];
      known.Add(c._items._count - 1);
    }
    Mark mark = GetMark();
    GetNextCifToken(block, lookup);
    if (appended) {
      _valueLines.lines.push_back(_tokenLine);
      if (_valueLines.first < 0) _valueLines.first = _tokenLine;
      int elements = CifItemValue::ElementCount(appended->_structureNumValue);
      if (_tokenCode == kCifTokenValue && elements >= 2) {
        // A matrix value: its elements follow the name as one token each.
        CifItemValue whole(appended->_dataType, elements, appended->_case);
        int read = ReadElements(&whole, *appended, block, lookup, true);
        if (read == elements) whole._status = kCifPresent;
        appended->AppendItemValue(&whole);
        if (read != elements) {
          SetSyntaxError(block, "Number of item values does not match number of item names");
          continue;  // the token that ended the elements is current
        }
      } else if (_tokenCode == kCifTokenValue) {
        CifItemValue v = ValueFromToken(*appended, _valueStatus, _token, _textPool);
        appended->_itemValues.Adopt(v);
      } else {
        CifItemValue v(appended->_dataType, 1, appended->_case);
        appended->AppendItemValue(&v);
        SetSyntaxError(block, "Item value expected");
        SeekTo(mark);
      }
    }
    GetNextCifToken(block, lookup);
  }
}

void CifFileIo::GetCifLoopedValue(CifDataBlock* dictionary, CifDataBlock* block, CifCategory* category) {
  CifCategory& c = *category;
  CifDataBlock* lookup = (dictionary && dictionary != block) ? dictionary : nullptr;
  Mark start = GetMark();
  if (GetNextCifToken(block, lookup) != kCifTokenItemName) {
    SetSyntaxError(block, "Item name expected");
    return;
  }
  std::vector<CifString> allNames;
  while (_tokenCode == kCifTokenItemName) {
    allNames.push_back(_token);
    GetNextCifToken(block, lookup);
  }
  unsigned int names = static_cast<unsigned int>(allNames.size());
  SeekTo(start);
  // CIF 1 names (no full stop) make a category of the words they share.
  bool cif1 = !HasFullStop(allNames.front());
  CifString cif1Category = cif1 ? Cif1LoopCategory(allNames) : CifString();

  // Column k holds the index of its item in c, or -1 for a skipped column.
  ReVarCifArray<int> columns;
  columns.Reserve(names);
  bool tested = false;
  CifDataItem scratch;
  ItemNameIndex known(c);
  for (unsigned int k = 0; k < names; ++k) {
    GetNextCifToken(block, lookup);
    scratch.DeleteElement();
    int index = -1;
    if (!tested) {
      if (cif1) {
        c._categoryName = cif1Category;
        if (names > 1) CheckRepeatedCategoryInFile(_token, block, &cif1Category);
      } else {
        c.SetCategoryName(_token._text);
        if (c._categoryName._length + 2 < _token._length) CheckRepeatedCategoryInFile(_token, block);
      }
      tested = true;
    }
    bool belongs = cif1 ? IsCif1NameOf(_token, c._categoryName) : IsDottedNameOf(_token, c._categoryName);
    if (known.Has(_token)) {
      SetSyntaxError(block, "Duplicate item names");
    } else if (!belongs) {
      CifString m("Item name '", 1);
      m += _token;
      m += "' is not in the same category group '";
      m += c._categoryName;
      m += "'";
      SetSyntaxError(block, m);
    } else {
      NameItem(scratch, c, _token, _tokenAsWritten);
      if (lookup) lookup->GetItemInfo(&scratch);
      c._items.Adopt(scratch);  // moved in: copying its strings cost more than reading them
      index = static_cast<int>(c._items._count) - 1;
      known.Add(static_cast<unsigned int>(index));
    }
    columns.Append(index);
  }

  Mark afterNames = GetMark();
  if (GetNextCifToken(block, lookup) == kCifTokenEnd) SetSyntaxError(block, "Item value expected");
  SeekTo(afterNames);

  unsigned int column = 0;
  bool partialAppended = false;
  _valueLines.Clear();
  int64_t rowsFrom = _inMemoryOffset;
  bool estimated = false;
  for (;;) {
    int index = columns[column];
    bool isValue = false;
    if (index < 0) {
      isValue = GetNextCifToken(block, lookup) == kCifTokenValue;
    } else {
      CifDataItem& item = c._items[static_cast<unsigned int>(index)];
      int elements = CifItemValue::ElementCount(item._structureNumValue);
      if (elements < 2) {
        // Most values are plain words: their bytes go from the text to the
        // pool in one copy, not through the token.
        if (IsValueType(item._dataType) && ReadPlainValue(item)) {
          isValue = true;
        } else {
          isValue = GetNextCifToken(block, lookup) == kCifTokenValue;
          // Made in its slot: no value to move in and tear down.
          if (isValue)
            if (CifItemValue* slot = item._itemValues.Emplace()) FillFromToken(*slot, item, _valueStatus, _token, _textPool);
        }
      } else {
        CifItemValue whole(item._dataType, elements, item._case);
        int read = ReadElements(&whole, item, block, lookup, false);
        isValue = read == elements;
        // A complete set of elements is a value present, as an update makes it.
        if (isValue) whole._status = kCifPresent;
        if (isValue || read > 0) item.AppendItemValue(&whole);
        if (!isValue && read > 0) partialAppended = true;
      }
    }
    if (!isValue) break;
    if (column == 0) {
      // The line of a row is the line of its first value.
      _valueLines.lines.push_back(_tokenLine);
      if (_valueLines.first < 0) _valueLines.first = _tokenLine;
    }
    if (++column == names) column = 0;
    // Only a loop that has already run long takes room ahead: most loops are short.
    if (column == 0 && !estimated && _valueLines.lines.size() >= kRowsBeforeEstimate) {
      estimated = true;
      ReserveRows(c, columns, (_inMemoryOffset - rowsFrom) / static_cast<int64_t>(kRowsBeforeEstimate),
                  Size() - _inMemoryOffset);
    }
  }

  if (column != 0) {
    SetSyntaxError(block, "Number of item values does not match number of item names");
    for (unsigned int k = column + (partialAppended ? 1 : 0); k < names; ++k) {
      int index = columns[k];
      if (index < 0) continue;
      CifDataItem& item = c._items[static_cast<unsigned int>(index)];
      CifItemValue none(item._dataType, 1, item._case);
      item.AppendItemValue(&none);
    }
  }
  if (estimated) {
    // The room taken ahead and not filled goes back.
    for (unsigned int k = 0; k < names; ++k)
      if (columns[k] >= 0) c._items[static_cast<unsigned int>(columns[k])]._itemValues.FreeExtra();
  }
}

void CifFileIo::ReserveRows(CifCategory& c, const ReVarCifArray<int>& columns, int64_t rowBytes, int64_t bytesLeft) {
  // Rows as long as those read: a large loop then fills its columns without
  // growing them step by step, each step moving the column and faulting in
  // fresh pages. Only address space is taken ahead, and the loop gives back
  // what it leaves unused.
  const int64_t kFrom = 4096, kMost = int64_t(1) << 26;
  if (rowBytes <= 0) return;
  int64_t rows = static_cast<int64_t>(_valueLines.lines.size()) + bytesLeft / rowBytes + 1;
  if (rows < kFrom) return;
  if (rows > kMost) rows = kMost;
  _valueLines.lines.reserve(static_cast<std::size_t>(rows) + 1);
  for (unsigned int k = 0; k < columns._count; ++k) {
    if (columns._data[k] < 0) continue;
    CifDataItem& item = c._items[static_cast<unsigned int>(columns._data[k])];
    if (item._structureNumValue >= 2) continue;
    try {
      item._itemValues.Reserve(static_cast<unsigned int>(rows));
      // A loop longer than guessed grows by large steps, not from one again.
      unsigned int step = static_cast<unsigned int>(rows / 4);
      if (item._itemValues._step < step) item._itemValues._step = step;
    } catch (const std::bad_alloc&) {
      // No room to take ahead: the column grows as it fills.
    }
  }
}

namespace {
const unsigned int kSlotsAhead = 16;
// Longer words are scanned first and copied after.
const unsigned int kCopiedWhileScanned = 64;

// The line is fetched to be written: it need not be fetched again to be owned.
inline void PrefetchForWrite(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}
}  // namespace

bool CifFileIo::ReadPlainValue(CifDataItem& item) {
  // Nothing changes until the word is known to be a value: anything else is
  // read again by the tokenizer from where this began.
  const char* text = TextAt(0);
  const int64_t size = Size();
  int64_t at = _inMemoryOffset;
  int lines = 0;
  for (; at < size; ++at) {
    const char c = text[at];
    if (c == '\n')
      ++lines;
    else if (c != ' ' && c != '\t')
      break;
  }
  if (at >= size) return false;
  const char first = text[at];
  if (first == '#' || first == ';' || first == '_' || first == '\'' || first == '"') return false;
  // A short word is copied to the end of the pool as it is scanned; it
  // becomes a value's text only once it is known to be one.
  char* copy = _textPool.Tail(kCopiedWhileScanned);
  int64_t end = at;
  if (copy) {
    const int64_t limit = size - at < int64_t(kCopiedWhileScanned) ? size : at + kCopiedWhileScanned;
    for (; end < limit && !IsWhite(static_cast<unsigned char>(text[end])); ++end) copy[end - at] = text[end];
    if (end == limit && end < size && !IsWhite(static_cast<unsigned char>(text[end]))) copy = nullptr;
  }
  while (end < size && !IsWhite(static_cast<unsigned char>(text[end]))) ++end;
  const int64_t length = end - at;
  const int lower = first | 0x20;
  if (length >= 5 && (lower == 'g' || lower == 'd' || lower == 's' || lower == 'i' || lower == 'l')) return false;
  if (length > int64_t(0x7FFFFFFF)) return false;
  // The value is made here and then moved into its slot whole: a slot of a
  // long column is seldom in the cache, and filling it field by field would
  // wait for its line to be read first.
  ReVarCifArray<CifItemValue>& values = item._itemValues;
  if (!values.RoomForOne()) return false;
  _currLineNo += lines;
  _tokenLine = _currLineNo;
  _inMemoryOffset = end;
  _tokenCode = kCifTokenValue;
  _valueStatus = 0;
  if (length == 1 && first == '?') _valueStatus = kCifNull;
  if (length == 1 && first == '.') _valueStatus = kCifNotAppropriate;
  // A loop's columns fill side by side, too many streams for the hardware
  // to fetch ahead on its own: the line a few rows on is asked for now.
  if (values._count + kSlotsAhead < values._capacity) PrefetchForWrite(values._data + values._count + kSlotsAhead);
  CifItemValue v;
  if (copy && _valueStatus == kCifPresent) {
    // The text ends at a zero byte inside the word, as a token's would.
    unsigned int n = static_cast<unsigned int>(length);
    for (unsigned int i = 0; i < n; ++i)
      if (copy[i] == 0) {
        n = i;
        break;
      }
    const int type = item._dataType;
    v.case_sensitive = item._case & 1;
    v._dataType = static_cast<short>(type);
    _textPool.CommitInto(&v._valueText, n);
    SetPresentValue(v, type);
  } else {
    FillFromText(v, item, _valueStatus, text + at, static_cast<unsigned int>(length), _textPool);
  }
  values.Adopt(v);
  return true;
}

int CifFileIo::ReadElements(CifItemValue* whole, const CifDataItem& item, CifDataBlock* block, CifDataBlock* lookup,
                            bool firstRead) {
  int elements = whole->_structureNumValue;
  int read = 0;
  for (; read < elements; ++read) {
    bool ready = firstRead && read == 0;
    if (!ready && GetNextCifToken(block, lookup) != kCifTokenValue) break;
    CifItemValue element = ValueFromToken(item, _valueStatus, _token, _textPool);
    whole->_value.arrayVal->Adopt(element);
  }
  return read;
}

// ---- include ----

CifFileIo* CifFileIo::OpenIncluded(const CifString& name, CifDataBlock* block) {
  auto refuse = [&](const char* why) -> CifFileIo* {
    CifString m("Include file '", 1);
    m += name;
    m += "' ";
    m += why;
    SetSyntaxError(block, m);
    return nullptr;
  };
  if (_includeBudget && _includeBudget->exhausted) return nullptr;  // already said
  if (_includeRoot._length == 0 || name._length == 0) return refuse("can not be opened");
  QString root = QString::fromUtf8(_includeRoot._text);
  QString wanted = QString::fromUtf8(name._text, static_cast<int>(name._length));
  // Relative to the folder of the including file.
  QString base = _includeChain._count ? QFileInfo(QString::fromUtf8(_includeChain[_includeChain._count - 1]._text)).absolutePath()
                                      : root;
  QFileInfo info(QDir(base), wanted);
  // Every name met is remembered, also one that does not open now: the cache
  // must notice when it comes to exist.
  if (_includeBudget) {
    std::string met = QFile::encodeName(info.absoluteFilePath()).toStdString();
    if (_includeBudget->metIndex.insert(met).second) _includeBudget->met.push_back(met);
  }
  QString canonical = info.canonicalFilePath();  // symbolic links resolved
  if (canonical.isEmpty()) return refuse("can not be opened");
  if (!canonical.startsWith(root + QLatin1Char('/'))) return refuse("is outside the folder of the file");
  struct stat st;
  QByteArray path = canonical.toUtf8();
  if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return refuse("is not a regular file");
  for (unsigned int i = 0; i < _includeChain._count; ++i)
    if (std::strcmp(_includeChain[i]._text, path.constData()) == 0) return refuse("is already being read");
  if (_includeBudget) {
    CifIncludeBudget& budget = *_includeBudget;
    if (budget.files + 1 > CifIncludeBudget::kMaxFiles ||
        budget.bytes + static_cast<int64_t>(st.st_size) > CifIncludeBudget::kMaxBytes) {
      budget.exhausted = true;
      CifString m("Include file '", 1);
      m += name;
      m += "' is not read: one file may include at most ";
      m += static_cast<int>(CifIncludeBudget::kMaxFiles);
      m += " files and ";
      m += static_cast<int>(CifIncludeBudget::kMaxBytes >> 20);
      m += " MB in all; the include_ lines after it are passed over";
      SetSyntaxError(block, m);
      return nullptr;
    }
  }
  CifFileIo* io = new CifFileIo;
  if (io->OpenFile(path.constData(), 'r') != 1) {
    delete io;
    return refuse("can not be opened");
  }
  if (_includeBudget) {
    _includeBudget->files += 1;
    _includeBudget->bytes += io->Size();
  }
  for (unsigned int i = 0; i < _includeChain._count; ++i) io->_includeChain.Append(_includeChain[i]);
  io->_includeChain.Append(CifString(path.constData(), 1));
  io->_includeRoot = _includeRoot;
  io->_includeBudget = _includeBudget;
  return io;
}
