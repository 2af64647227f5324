// The writer: data blocks back to CIF text that reads back to the same values.
//
// Departures from the plain layout, each so that a written file reads back:
// numbers are written as they were read (a number made in memory in its
// shortest exact form, never rounded); a value that failed a check keeps its
// text; lines of a text field are never broken; a text field holding a line
// that begins with ";" uses the text-prefix form ";>\" (every line after it
// begins with ">"); an uncertainty is folded in units of the value's last
// digit ("1.50(25)"); a "datablock_id" column is left out only when the
// reader would give it back unchanged.

#include <QFile>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"
#include "cif/CifFileIo.h"
#include "cif/CifMessages.h"
#include "cif/CifNumber.h"

namespace {
// PrintToken and PrintStrval keep output below this column where they can, and PrintComment uses
// it as the longest piece of text per comment line, before the "#" and the tabs.
const unsigned int kLineWidth = 80;

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Gives the column reached after printing the text from the given column. A tab moves to the next
// multiple of 8, so column 3 becomes 8 and column 8 becomes 16. A line feed counts as one column,
// so pass text from a single line.
int Width(const char* text, unsigned int n, int column) {
  for (unsigned int i = 0; i < n; ++i) column = text[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
  return column;
}

// The word must be in lower case, because only the text is folded before the comparison.
bool StartsWithNoCase(const char* text, unsigned int n, const char* word) {
  std::size_t k = std::strlen(word);
  if (n < k) return false;
  for (std::size_t i = 0; i < k; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

// True when the text reads back as itself written bare.
bool BareSafe(const char* text, unsigned int n) {
  // An empty text written bare would leave no token at all, and the values after it would shift by
  // one place.
  if (n == 0) return false;
  // Bare "?" and "." are the markers WriteValue uses for null and not-appropriate values, so a
  // real text of that one character can't go out bare.
  if (n == 1 && (text[0] == '?' || text[0] == '.')) return false;
  // These characters begin a name, a comment, a quoted value or other syntax. strchr also finds
  // the terminating zero of its list, so a text starting with a zero byte is refused here too.
  if (std::strchr("_#$'\";[]", text[0])) return false;
  for (unsigned int i = 0; i < n; ++i)
    if (IsBlankChar(text[i]) || text[i] == 0 || text[i] == '\r') return false;
  // The test is on the prefix, whatever its case, so "Data_x" is refused as well as the plain
  // keyword.
  for (const char* word : {"data_", "loop_", "save_", "global_", "stop_", "include_"})
    if (StartsWithNoCase(text, n, word)) return false;
  return true;
}

// The shortest text that converts back to exactly this double.
std::string ShortestReal(double x) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
  std::string s(buffer, r.ptr);
  // The "n" in the search set keeps "nan" and "inf" as they are, and the "e" does the same for
  // exponent forms such as "1e+20".
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // 3 -> 3.0: still a real
  return s;
}

// A number text with its uncertainty folded in units of its last digit, or
// the text alone when it already carries one or has an exponent.
std::string FoldUncertainty(const std::string& value, double esd) {
  // With value "1.5" and esd 0.25, the esd has two decimals and the value one, so the value is
  // padded to "1.50", the esd becomes 25 units of the last place, and the result is "1.50(25)".
  if (value.find('(') != std::string::npos || value.find_first_of("eE") != std::string::npos) return value;
  // Written as a negated comparison so that a NaN is turned away along with zero and negative
  // numbers.
  if (!(esd > 0) || !std::isfinite(esd)) return value;
  std::string e = ShortestReal(esd);
  if (e.find_first_of("eE") != std::string::npos) return value;
  std::size_t dot = e.find('.');
  int esdDecimals = dot == std::string::npos ? 0 : static_cast<int>(e.size() - dot - 1);
  // ShortestReal adds ".0" to whole numbers. That digit carries no precision, so an esd of 3 on
  // "12" gives "12(3)" and not "12.0(30)".
  if (e.size() >= 2 && e.compare(e.size() - 2, 2, ".0") == 0) esdDecimals = 0;
  std::size_t vdot = value.find('.');
  int valueDecimals = vdot == std::string::npos ? 0 : static_cast<int>(value.size() - vdot - 1);
  int decimals = esdDecimals > valueDecimals ? esdDecimals : valueDecimals;
  if (decimals > 15) return value;
  std::string out = value;
  if (decimals > valueDecimals) {
    if (vdot == std::string::npos) out += '.';
    out.append(static_cast<std::size_t>(decimals - valueDecimals), '0');
  }
  // Rounding is needed because the product of two doubles may fall just beside the whole number it
  // stands for, which would disturb the digits printed below.
  double units = std::round(esd * std::pow(10.0, decimals));
  if (units < 1 || units > 1e15) return value;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0f", units);
  return out + "(" + digits + ")";
}

// A related-item record of the item with this function code (ignoring case), or null.
const CifRelatedItem* RelatedWith(const CifDataItem& item, const char* code) {
  // The first matching record wins. Records with a negative itemIndex are skipped, so a caller may
  // treat the index as unsigned but still has to check it against the number of items.
  for (unsigned int i = 0; i < item._itemRelated._count; ++i) {
    const CifRelatedItem& r = item._itemRelated._data[i];
    if (r.itemIndex >= 0 && CompareNoCase(r.functionCode._text, code) == 0) return &r;
  }
  return nullptr;
}

// One null value or one differing text makes this false, and the column is then written. An item
// without values passes.
bool SameAsBlockName(const CifDataItem& item, const CifString& blockName) {
  for (unsigned int r = 0; r < item._itemValues._count; ++r) {
    const CifItemValue& v = item._itemValues._data[r];
    if (v._status != kCifPresent || Compare(v._valueText, blockName) != 0) return false;
  }
  return true;
}

// What a category writer needs about one item.
struct Column {
  // Both item pointers point into the category's own item array, so a Column is valid only while
  // that array is neither changed nor moved.
  const CifDataItem* item = nullptr;
  CifString name;
  const CifDataItem* esd = nullptr;  // folded into the values
};

// The name rule: the items written, with their names (algorithm of the name rule).
std::vector<Column> WrittenColumns(const CifCategory& c, CifDataBlock* block, const CifString* aliasDictionary,
                                   const CifString* aliasVersion, int plain) {
  std::vector<Column> columns;
  // An alias dictionary overrides plain. In plain mode each item keeps its own name and its own
  // column, and no uncertainty is folded.
  bool plainMode = plain && !aliasDictionary;
  for (unsigned int i = 0; i < c._items._count; ++i) {
    const CifDataItem& item = c._items._data[i];
    if (Compare(item._keyword, CifString("file_offset")) == 0) continue;
    // The reader appends this column itself: left out only when it is last.
    if (Compare(item._keyword, CifString("datablock_id")) == 0 && i + 1 == c._items._count &&
        SameAsBlockName(item, block->_datablockName))
      continue;
    Column column;
    column.item = &item;
    // A name without a full stop (a CIF 1 name read without a dictionary) is
    // kept whole in the keyword: it is written as it was read.
    const CifString& ownName = item._keyword._length && item._keyword._text[0] == '_' ? item._keyword : item._name;
    if (plainMode) {
      column.name = ownName;
    } else {
      // The alias is looked up before the uncertainty test, so an uncertainty that has an alias of
      // its own still gets a column. The const_cast is there because the lookup method isn't
      // const.
      CifAlias* alias =
          aliasDictionary ? const_cast<CifDataItem&>(item).GetItemAliasName(aliasDictionary, aliasVersion) : nullptr;
      if (alias) {
        column.name = alias->aliasName;
      } else if (RelatedWith(item, "associated_value")) {
        continue;  // an uncertainty: folded into the value it belongs to
      } else if (aliasDictionary) {
        // An item without an alias is reported and left out, while the other columns of the
        // category are still written.
        CifString m("No alias name found for item '", 1);
        m += item._name;
        m += "'";
        block->ErrorMessage(2, -1, m._text);
        continue;
      } else {
        column.name = ownName;
      }
      const CifRelatedItem* esd = RelatedWith(item, "associated_esd");
      // RelatedWith has ruled out negative indexes, so this one comparison completes the range
      // check before the pointer is taken.
      if (esd && static_cast<unsigned int>(esd->itemIndex) < c._items._count)
        column.esd = &c._items._data[esd->itemIndex];
    }
    columns.push_back(column);
  }
  return columns;
}

// Writes one value; returns true when it was written as a text field.
// lead: the blanks before a marker or a number.
bool WriteValue(CifFileIo* io, const Column& column, unsigned int row, const char* lead) {
  // Markers and numbers get the lead and no trailing blanks, a quoted text brings its own two
  // trailing blanks, and a text field ends its own line. The callers rely on this, and on the
  // returned flag, to place separators and line ends.
  const CifDataItem& item = *column.item;
  // A column may hold fewer values than the category has rows. The missing ones have a null
  // pointer here and are written as "?".
  const CifItemValue* v = row < item._itemValues._count ? &item._itemValues._data[row] : nullptr;
  auto marker = [&](char c) {
    io->PutText(lead, std::strlen(lead));
    char text[2] = {c, 0};
    io->PrintToken(text, 1);
    return false;
  };
  if (!v || v->_status == kCifNull) return marker('?');
  if (v->_status == kCifNotAppropriate) return marker('.');
  if (v->IsStructured()) {
    // The elements of a matrix value, one token each.
    bool field = false;
    // Each element is wrapped in a temporary item of one row so that the recursive call applies
    // the same rules for markers, numbers and text. The temporary column has no esd, so nothing is
    // folded into elements. The result is that of the last element, which is what decides whether
    // the line is still open.
    const ReVarCifArray<CifItemValue>& elements = *v->_value.arrayVal;
    for (unsigned int k = 0; k < elements._count; ++k) {
      Column one;
      CifDataItem scratch;
      scratch._itemValues.Append(elements._data[k]);
      scratch._dataType = item._dataType;
      one.item = &scratch;
      field = WriteValue(io, one, 0, k ? "  " : lead);
      if (!field) io->PutText("  ", 2);
    }
    return field;
  }
  // Both the item and the value must be numeric. In a numeric item, a value whose own type is not
  // a number goes on to the text branch below and keeps its characters.
  bool number = item._dataType == kCifInteger || item._dataType == kCifReal;
  if (number && (v->_dataType == kCifInteger || v->_dataType == kCifReal)) {
    std::string text;
    // The text as read when it stands for exactly this number (a text made
    // in memory may be rounded).
    bool textHolds = v->_valueText._length && BareSafe(v->_valueText._text, v->_valueText._length) &&
                     (v->_dataType == kCifReal ? CifAtof(v->_valueText._text) == v->_value.realVal
                                               : std::strtoll(v->_valueText._text, nullptr, 10) == v->_value.intVal);
    // A value read as "1.50" and holding 1.5 keeps its trailing zero. A text "0.333" on a value of
    // one third doesn't convert back to that number, so the number itself is written in its
    // shortest exact form.
    if (textHolds)
      text.assign(v->_valueText._text, v->_valueText._length);
    else if (v->_dataType == kCifInteger)
      text = std::to_string(static_cast<long long>(v->_value.intVal));
    else
      text = ShortestReal(v->_value.realVal);
    // The uncertainty column can be shorter than the value column, and its entry can be null or
    // not a number. In those cases the value goes out without an uncertainty.
    if (column.esd && row < column.esd->_itemValues._count) {
      const CifItemValue& e = column.esd->_itemValues._data[row];
      if (e._status == kCifPresent && !e.IsStructured() && (e._dataType == kCifInteger || e._dataType == kCifReal))
        text = FoldUncertainty(text, e._dataType == kCifInteger ? static_cast<double>(e._value.intVal) : e._value.realVal);
    }
    io->PutText(lead, std::strlen(lead));
    io->PrintToken(text.data(), static_cast<unsigned int>(text.size()));
    return false;
  }
  int field = 0;
  // Text is written quoted or as a text field, even where it could stand bare, so a text "?" stays
  // distinct from the null marker.
  io->PrintStrval(v->_valueText._text, v->_valueText._length, &field);
  return field != 0;
}

// A text that counts only when it is given and not empty.
std::unique_ptr<CifString> OptionalText(const char* text) {
  return std::unique_ptr<CifString>(text && *text ? new CifString(text, 1) : nullptr);
}

bool ValidMode(char mode) { return mode == 'A' || mode == 'W' || mode == 'a' || mode == 'w'; }

// Opens the writer, or returns the failure code in *result.
std::unique_ptr<CifFileIo> OpenWriter(const char* output, char mode, int* result) {
  // Tested before the file object is made, so a bad mode leaves the output untouched.
  if (!ValidMode(mode)) {
    *result = kCifBadMode;
    return nullptr;
  }
  std::unique_ptr<CifFileIo> io(new CifFileIo);
  // A null output name is reported as a failure to open without calling OpenFile. Any result other
  // than 1 is handed to the caller as the failure code.
  int opened = output ? io->OpenFile(output, mode) : kCifCannotOpen;
  if (opened != 1) {
    *result = opened;
    return nullptr;
  }
  *result = 1;
  return io;
}

int CloseWriter(CifFileIo* io, const char* output) {
  // The writing methods here don't look at a result from PutText, so closing is the step whose
  // result decides between success and kCifCannotWrite. The name is not null at this point,
  // because OpenWriter refuses a null one.
  if (io->CloseFile() == 1) return 1;
  CifEmitF("%s can not be written\n", output);
  return kCifCannotWrite;
}
}  // namespace

// ---- text output ----

int CifFileIo::OutputColumn() const {
  // The column isn't stored. It is worked out by walking back from the write position to the last
  // line feed, or to the start of the buffer, and measuring what lies between with tabs expanded.
  // The cost grows with the length of the current line.
  int64_t start = _inMemoryOffset;
  while (start > 0 && _content->_text[start - 1] != '\n') --start;
  return Width(_content->_text + start, static_cast<unsigned int>(_inMemoryOffset - start), 0);
}

void CifFileIo::PrintToken(const char* text, unsigned int n) {
  // At column 70 a token of 9 characters ends at 79 and stays on the line, while one of 10 would
  // reach 80 and goes to the next. Tokens are not split.
  if (static_cast<unsigned int>(OutputColumn()) + n >= kLineWidth) PutText("\n", 1);
  PutText(text, n);
}

// A small formatter of its own, not a printf: it has no widths or precisions. %c, %d, %ld, %f and
// %lf write tokens that may move to a new line, %k writes raw text, and %s writes a CIF value with
// its quoting. The result counts just the characters of the %c, number and real tokens.
int CifFileIo::PrintF(const char* format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  int produced = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      PutText(f, 1);
      continue;
    }
    ++f;
    if (!*f) break;
    bool isLong = false;
    if (*f == 'l') {
      // An "l" not followed by "d" or "f" is printed as a letter, and the character after it is
      // then handled as ordinary format text. No argument is taken.
      if (f[1] != 'd' && f[1] != 'f') {
        PutText("l", 1);
        continue;
      }
      isLong = true;
      ++f;
    }
    std::string text;
    switch (*f) {
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        if (OutputColumn() >= 78) PutText("\n", 1);
        PutText(&c, 1);
        ++produced;
        continue;
      }
      case 'd':
        // The argument must be fetched with the type that was passed, int or long, or the
        // arguments after it would be read wrongly.
        text = std::to_string(isLong ? static_cast<long long>(va_arg(args, long)) : static_cast<long long>(va_arg(args, int)));
        break;
      case 'f':
        text = ShortestReal(va_arg(args, double));
        break;
      case 'k': {
        const char* s = va_arg(args, const char*);
        // No line break is inserted, so names and keywords such as "loop_" with its line feed come
        // out exactly as given. A null pointer writes nothing.
        if (s) PutText(s, std::strlen(s));
        continue;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        int field = 0;
        PrintStrval(s, &field);
        continue;
      }
      default:
        // An unknown letter is printed as itself, which is also how "%%" gives a single percent
        // sign.
        PutText(f, 1);
        continue;
    }
    PrintToken(text.data(), static_cast<unsigned int>(text.size()));
    produced += static_cast<int>(text.size());
  }
  va_end(args);
  return produced;
}

int CifFileIo::PrintStrval(const char* text, int* textField) {
  // The length is taken up to the first zero byte. Call the overload with an explicit length for a
  // text that may contain one.
  return PrintStrval(text, text ? static_cast<unsigned int>(std::strlen(text)) : 0u, textField);
}

int CifFileIo::PrintStrval(const char* text, unsigned int n, int* textField) {
  if (textField) *textField = 0;
  if (!text) return 0;
  // From 79 characters on, the text becomes a text field, since the two quotes would no longer fit
  // on a line.
  bool field = n + 1 >= kLineWidth;
  bool semicolonLine = n > 0 && text[0] == ';';
  for (unsigned int i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\n' || c == '\'' || c == '"' || c == '\r') field = true;
    // A line starting with ";" would end a plain text field early. The flag matters just for
    // fields: a short text such as ";a" is quoted, and there the quote comes first on the line.
    if (c == '\n' && i + 1 < n && text[i + 1] == ';') semicolonLine = true;
  }
  // A quote followed by a blank would end a quoted value early; a text field takes any text.
  if (!field) {
    int column = OutputColumn();
    // At column 50 a text of 26 columns gives 78 with its quotes and stays, while one of 27 gives
    // 79 and moves to the next line. At column 0 there is nothing to gain from a break.
    if (column + Width(text, n, 0) + 2 >= static_cast<int>(kLineWidth) - 1 && column > 0) PutText("\n", 1);
    PutText("'", 1);
    PutText(text, n);
    PutText("'  ", 3);
    return 1;
  }
  if (textField) *textField = 1;
  // The semicolon that opens a text field counts as such only at the start of a line, so a line
  // already begun is ended first.
  if (OutputColumn() != 0) PutText("\n", 1);
  if (!semicolonLine) {
    PutText(";\n", 2);
    PutText(text, n);
  } else {
    // Text-prefix form: every line of the value after ">".
    PutText(";>\\\n>", 5);
    // The value ";a", line feed, "b" comes out as the lines ";>\", ">;a", ">b" and ";". The first
    // ">" was written with the header, and the loop adds one after each line feed.
    for (unsigned int i = 0; i < n; ++i) {
      PutText(text + i, 1);
      if (text[i] == '\n') PutText(">", 1);
    }
  }
  // The line feed before the closing semicolon belongs to the delimiter and not to the value, so a
  // value that itself ends in a line feed shows an empty line here. Output is left at column 0,
  // which is why callers add no line end after a field.
  PutText("\n;\n", 3);
  return 1;
}

int CifFileIo::PrintComment(const char* text, int tabs) {
  if (!text) return 0;
  unsigned int n = static_cast<unsigned int>(std::strlen(text));
  unsigned int s = 0;
  while (s < n) {
    PutText("#", 1);
    for (int t = 0; t < tabs; ++t) PutText("\t", 1);
    unsigned int e;
    // A line feed at the start of a piece gives an empty comment line. Calling with just "\n" and
    // no tabs therefore writes a lone "#".
    if (text[s] == '\n') {
      e = s;
    } else {
      const char* lf = static_cast<const char*>(std::memchr(text + s + 1, '\n', n - s - 1));
      e = lf ? static_cast<unsigned int>(lf - text) : n;
      if (s + kLineWidth < e) e = s + kLineWidth;
    }
    bool cutWithoutBlank = false;
    // The piece was cut inside a word, so the cut moves back to the last blank. With blanks at 75
    // and a word running across 80, the piece is characters 0 to 74 and the next starts at 76.
    // Without a blank to use, the cut stays at 80 and the flag keeps the next character from being
    // skipped as if it were a separator.
    if (e - s == kLineWidth && e < n && !IsBlankChar(text[e])) {
      unsigned int b = e - 1;
      while (b > s && !IsBlankChar(text[b])) --b;
      if (b > s)
        e = b;
      else
        cutWithoutBlank = true;
    }
    unsigned int from = s < n && text[s] == ' ' ? s + 1 : s;
    if (e > from) PutText(text + from, e - from);
    PutText("\n", 1);
    s = (e == s + 1 || cutWithoutBlank) ? e : e + 1;
  }
  return 1;
}

void CifFileIo::PrintComment(CifString title, ReVarCifArray<CifString>* lines) {
  // The title is written only when there is something to put under it, so an entry the dictionary
  // doesn't describe leaves no empty heading.
  if (!lines || lines->_count == 0) return;
  PrintComment(title._text, 1);
  for (unsigned int i = 0; i < lines->_count; ++i) {
    const CifString& line = lines->_data[i];
    // Lines that bring their own indentation get no tabs, which keeps the layout of examples.
    // Other lines are set two tabs in, one deeper than the title.
    bool indented = line._length && (line._text[0] == '\t' || line._text[0] == ' ');
    PrintComment(line._text, indented ? 0 : 2);
  }
}

void CifFileIo::PrintSectionLine() {
  std::string line = "#" + std::string(75, '-') + "\n";
  PutText(line.data(), line.size());
}

// ---- categories ----

void CifCategory::WriteComment(CifFileIo* io, CifDataBlock* dictionary, const CifString* aliasDictionary,
                               const CifString* aliasVersion, int plain) {
  io->PrintSectionLine();
  CifString heading("Category: ", 1);
  heading += _categoryName;
  io->PrintComment(heading._text, 1);
  // Asks the dictionary's category for the given column where the key column matches the value,
  // and puts the answers in lines. It returns false when the dictionary lacks that category. It
  // uses dictionary without a test, so WriteCategory calls this method only with one.
  auto collect = [&](const char* category, const char* key, const char* column, const CifString& value,
                     ReVarCifArray<CifString>* lines) -> bool {
    int c = dictionary->GetIndex(category);
    if (c < 0) return false;
    CifCategory& d = dictionary->_categories[static_cast<unsigned int>(c)];
    d.GetItemAttribute(value, d.GetIndex(key), d.GetIndex(column), lines);
    return true;
  };
  ReVarCifArray<CifString> lines;
  if (collect("category", "id", "description", _categoryName, &lines))
    io->PrintComment(CifString("Category description: ", 1), &lines);
  bool plainMode = plain && !aliasDictionary;
  for (unsigned int i = 0; i < _items._count; ++i) {
    CifDataItem& item = _items._data[i];
    if (Compare(item._keyword, CifString("datablock_id")) == 0 || Compare(item._keyword, CifString("file_offset")) == 0)
      continue;
    // Outside plain mode an uncertainty item gets no description of its own, and with an alias
    // dictionary neither does an item without an alias.
    if (!plainMode && RelatedWith(item, "associated_value")) continue;
    CifString shown = item._keyword;
    if (!plainMode && aliasDictionary) {
      CifAlias* alias = item.GetItemAliasName(aliasDictionary, aliasVersion);
      if (!alias) continue;
      shown = alias->aliasName;
    }
    io->PrintComment("\n", 0);
    io->PrintComment(shown._text, 1);
    // The array is shared by all the lookups and must be emptied before each, or text from the
    // previous one could be printed under this item.
    lines.DeleteAt(0, lines._count);
    // The dictionary is searched by the item's own name, even when the heading above shows its
    // alias.
    if (collect("item_description", "name", "description", item._name, &lines))
      io->PrintComment(CifString("Item description: ", 1), &lines);
    lines.DeleteAt(0, lines._count);
    if (collect("item_examples", "name", "case", item._name, &lines))
      io->PrintComment(CifString("Item examples: ", 1), &lines);
  }
  io->PrintComment("\n", 0);
}

void CifCategory::WriteNonLoopedCategory(CifFileIo* io, CifDataBlock* block, const CifString* aliasDictionary,
                                         const CifString* aliasVersion, int plain) {
  for (const Column& column : WrittenColumns(*this, block, aliasDictionary, aliasVersion, plain)) {
    io->PrintF("%k\t  ", column.name._text);
    // A text field has already ended its line. Adding another line feed would leave an empty line
    // after it.
    if (!WriteValue(io, column, 0, " ")) io->PutText("\n", 1);
  }
}

void CifCategory::WriteLoopedCategory(CifFileIo* io, CifDataBlock* block, const CifString* aliasDictionary,
                                      const CifString* aliasVersion, int plain) {
  // The list is built once and used for both the header and the rows, so the order of names and
  // values can't differ.
  std::vector<Column> columns = WrittenColumns(*this, block, aliasDictionary, aliasVersion, plain);
  io->PrintF("%k", "loop_\n");
  unsigned int rows = 0;
  for (const Column& column : columns) {
    io->PrintF("%k\n", column.name._text);
    // The longest written column sets the number of rows, and WriteValue fills the shorter ones
    // with "?" so that each row has a value for each name.
    if (column.item->_itemValues._count > rows) rows = column.item->_itemValues._count;
  }
  for (unsigned int r = 0; r < rows; ++r) {
    bool field = false;
    for (const Column& column : columns) {
      field = WriteValue(io, column, r, "  ");
      // A present text value has been given its two blanks by PrintStrval, so they are added here
      // for the other kinds. Without them the next token could run into this one.
      if (!field && !(column.item->_dataType == kCifText && r < column.item->_itemValues._count &&
                      column.item->_itemValues._data[r]._status == kCifPresent &&
                      !column.item->_itemValues._data[r].IsStructured()))
        io->PutText("  ", 2);
    }
    // The flag is that of the last column: a row ending in a text field is already at the start of
    // a new line.
    if (!field) io->PutText("\n", 1);
  }
}

void CifCategory::WriteCategory(CifFileIo* io, CifDataBlock* dictionary, CifDataBlock* block, int comments,
                                int plain, const CifString* aliasDictionary, const CifString* aliasVersion) {
  // A category is written when it has an item besides datablock_id and file_offset and, with an
  // alias dictionary, when at least one such item has an alias. Otherwise a message naming its
  // items is reported and nothing of it reaches the output.
  bool writable = false;
  for (unsigned int i = 0; i < _items._count && !writable; ++i) {
    CifDataItem& item = _items._data[i];
    if (Compare(item._keyword, CifString("datablock_id")) == 0 || Compare(item._keyword, CifString("file_offset")) == 0)
      continue;
    writable = !aliasDictionary || item.GetItemAliasName(aliasDictionary, aliasVersion) != nullptr;
  }
  if (!writable) {
    CifString m("No alias name found in category '", 1);
    m += _categoryName;
    m += "' for items";
    for (unsigned int i = 0; i < _items._count; ++i) {
      m += " '";
      m += _items._data[i]._keyword;
      m += i + 1 < _items._count ? "', " : "'";
    }
    block->ErrorMessage(2, -1, m._text);
    return;
  }
  if (comments && dictionary) WriteComment(io, dictionary, aliasDictionary, aliasVersion, plain);
  // Two rows or more need a loop. A single row is written as name and value pairs, one item after
  // another.
  if (CountRows() > 1)
    WriteLoopedCategory(io, block, aliasDictionary, aliasVersion, plain);
  else
    WriteNonLoopedCategory(io, block, aliasDictionary, aliasVersion, plain);
  io->PrintF("%k", "#\n");
}

// ---- blocks and files ----

void CifDataBlock::WriteDataBlock(CifFileIo* io, int comments, int plain, const CifString* aliasDictionary,
                                  const CifString* aliasVersion, CifDataBlock* dictionary) {
  if (_verbose) CifEmitF("Please be patient, writing datablock %s\n", _datablockName._text);
  std::string head = "data_" + std::string(_datablockName._text, _datablockName._length) + "\n";
  io->PutText(head.data(), head.size());
  // Indexes are sorted, not the categories, so the block itself keeps its order and pointers into
  // it stay valid. The sort is stable: categories with equal _order are written in the order they
  // are stored.
  std::vector<unsigned int> order(_categories._count);
  for (unsigned int i = 0; i < _categories._count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](unsigned int a, unsigned int b) { return _categories._data[a]._order < _categories._data[b]._order; });
  // When the requested alias dictionary is the block's own, in the same version, the items already
  // carry its names, so the alias request is dropped and the plain flag takes effect again. If no
  // version is requested, this holds only for a block that records none.
  if (aliasDictionary && CompareNoCase(*aliasDictionary, _dictionaryName) == 0) {
    bool sameVersion = aliasVersion ? CompareNoCase(*aliasVersion, _dictionaryVersion) == 0 : _dictionaryVersion._length == 0;
    if (sameVersion) aliasDictionary = aliasVersion = nullptr;
  }
  if (!aliasDictionary) aliasVersion = nullptr;
  for (unsigned int i : order)
    _categories._data[i].WriteCategory(io, dictionary, this, comments, plain, aliasDictionary, aliasVersion);
}

int CifFile::WriteFile(const char* source, const char* output, char mode, int comments, int plain,
                       const char* aliasDictionary, const char* aliasVersion) {
  int result = 0;
  std::unique_ptr<CifFileIo> io = OpenWriter(output, mode, &result);
  // Nothing has been written when opening fails, and the code from OpenWriter is passed on
  // unchanged.
  if (!io) return result;
  std::unique_ptr<CifString> dictionary = OptionalText(aliasDictionary), version = OptionalText(aliasVersion);
  if (_globals._categories._count) {
    io->PrintF("%k%k\n", "global_", _globals._datablockName._text);
    _globals.WriteDataBlock(io.get(), comments, plain, dictionary.get(), version.get(), nullptr);
  }
  for (unsigned int i = 0; i < _datablocks._count; ++i) {
    CifDataBlock& b = _datablocks._data[i];
    // Blocks are chosen by an exact, case-sensitive match of the file name they carry. With a null
    // source no block matches.
    if (!source || std::strcmp(b._fileName._text, source) != 0) continue;
    b.WriteDataBlock(io.get(), comments, plain, dictionary.get(), version.get(), BlockAt(b._dictionaryIndex));
  }
  return CloseWriter(io.get(), output);
}

int CifFile::WriteDataBlock(const char* output, char mode, const char* name, int comments, int plain,
                            const char* aliasDictionary, const char* aliasVersion) {
  // The mode and the block name are both checked before the output is opened, so a wrong name
  // can't disturb an existing file. The mode comes first and decides the code returned when both
  // are wrong.
  if (!ValidMode(mode)) return kCifBadMode;
  int index = GetIndex(name);
  if (index < 0) return kCifNoDatablock;
  int result = 0;
  std::unique_ptr<CifFileIo> io = OpenWriter(output, mode, &result);
  if (!io) return result;
  std::unique_ptr<CifString> dictionary = OptionalText(aliasDictionary), version = OptionalText(aliasVersion);
  CifDataBlock& b = _datablocks._data[index];
  b.WriteDataBlock(io.get(), comments, plain, dictionary.get(), version.get(), BlockAt(b._dictionaryIndex));
  return CloseWriter(io.get(), output);
}
