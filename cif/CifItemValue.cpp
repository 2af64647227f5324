/*
 * Keeps a cell's text, status and 64-bit typed copy in step while the cell is built, changed,
 * converted and stored. Data type and element count decide which union member is live: two or more
 * elements mean an owned array, otherwise a text may own a string and a number owns nothing. What
 * the union owns must therefore be freed while both fields still describe it, as DeleteElement
 * does before Copy, SetDataStatus or PermanentRead fill the cell again. A structured cell hands
 * status and type changes on to its elements, which are cells themselves. The cache stores the
 * text only, and numbers are derived from it again.
 */
#include "cif/CifItemValue.h"

#include <cmath>
#include <cstring>

#include "cif/CifCacheFormat.h"
#include "cif/CifNumber.h"

namespace {
CifString FormatLong(long v) {
  CifString s;
  s += v;
  return s;
}
CifString FormatReal(double v) {
  CifString s;
  s += v;
  return s;
}
bool ValidType(int t) { return t == kCifText || t == kCifInteger || t == kCifReal; }
}  // namespace

void CifItemValue::ResetFlags() {
  case_sensitive = 1;
  construct_valid = 1;
  range_valid = 1;
  spare_flag = 1;
}

// Reads the shape and data type to pick the pointer to delete, so it has to run before either
// field is changed. The shape is tested first because a structured text also has type kCifText but
// holds an array.
void CifItemValue::FreeOwned() {
  if (IsStructured()) {
    delete _value.arrayVal;
  } else if (_dataType == kCifText) {
    delete _value.stringVal;
  }
  // Zeroing the 64-bit member also nulls the pointers, so a second call deletes nothing.
  _value.intVal = 0;
}

// Overwrites the union without freeing it, so the caller must have emptied it. Any type but the
// two numbers gets a new string, which is why callers test ValidType first.
void CifItemValue::DeriveTyped(const char* text) {
  if (_dataType == kCifReal)
    _value.realVal = CifAtof(text);
  else if (_dataType == kCifInteger)
    _value.intVal = CifAtoi(text);
  else
    _value.stringVal = new CifString(text ? text : "", 1);
}

CifItemValue::CifItemValue(int dataType, int structureNumValue, int caseSensitive)
    : _dataType(static_cast<short>(dataType)),
      _structureNumValue(static_cast<short>(ElementCount(structureNumValue))),
      _status(ValidType(dataType) ? kCifNull : kCifBadType) {
  ResetFlags();
  case_sensitive = caseSensitive & 1;
  _value.intVal = 0;
  // A structured value starts with an empty array, not with that many elements; a count of 0 or 1
  // makes a single value that needs none.
  if (IsStructured()) _value.arrayVal = new ReVarCifArray<CifItemValue>;
}

CifItemValue::CifItemValue(int number) : _dataType(kCifInteger), _structureNumValue(1), _status(kCifPresent) {
  ResetFlags();
  _value.intVal = number;
  _valueText = FormatLong(number);
}

CifItemValue::CifItemValue(long number) : _dataType(kCifInteger), _structureNumValue(1), _status(kCifPresent) {
  ResetFlags();
  _value.intVal = number;
  _valueText = FormatLong(number);
}

CifItemValue::CifItemValue(double number) : _dataType(kCifReal), _structureNumValue(1), _status(kCifPresent) {
  ResetFlags();
  _value.realVal = number;
  _valueText = FormatReal(number);
}

CifItemValue::CifItemValue(int caseSensitive, CifString text)
    : _dataType(kCifText), _structureNumValue(1), _status(kCifPresent), _valueText(text) {
  ResetFlags();
  case_sensitive = caseSensitive & 1;
  _value.intVal = 0;
  // Only an empty text and a lone "." change the status here; any other text counts as present.
  // The "." stays in _valueText, unlike in the constructor that is given a status.
  if (text._length == 0)
    _status = kCifNull;
  else if (text._length == 1 && text._text[0] == '.')
    _status = kCifNotAppropriate;
  // A text's typed copy is the text itself: stringVal stays null.
}

CifItemValue::CifItemValue(int dataType, int caseSensitive, int status, const char* text)
    : _dataType(dataType), _structureNumValue(1), _status(status), _valueText(text ? text : "") {
  ResetFlags();
  case_sensitive = caseSensitive & 1;
  _value.intVal = 0;
  // The order decides the outcome: a bad type wins and keeps the text, then "not appropriate" and
  // null drop it, and a missing text counts as null. A check status such as kCifOutOfRange keeps
  // the text but gets no typed copy.
  if (!ValidType(dataType)) {
    _status = kCifBadType;
  } else if (status == kCifNotAppropriate) {
    _valueText.Clear();
  } else if (status == kCifNull || !text) {
    _status = kCifNull;
    _valueText.Clear();
  } else if (status == kCifPresent) {
    DeriveTyped(text);
  }
}

CifItemValue::CifItemValue(const CifItemValue& source) : _dataType(kCifText), _structureNumValue(1), _status(kCifNull) {
  ResetFlags();
  // Copy starts by freeing what the union holds, so the new value must first be a valid empty one.
  _value.intVal = 0;
  Copy(source);
}

void CifItemValue::DeleteElement() {
  // Must come before the type and count are reset, since these tell what the union owns.
  FreeOwned();
  ResetFlags();
  _dataType = kCifText;
  _structureNumValue = 1;
  _status = kCifNull;
  _valueText.Clear();
}

CifItemValue& CifItemValue::Copy(const CifItemValue& source) {
  // Copying onto itself would empty the source before it is read.
  if (&source == this) return *this;
  DeleteElement();
  case_sensitive = source.case_sensitive;
  construct_valid = source.construct_valid;
  range_valid = source.range_valid;
  spare_flag = source.spare_flag;
  _valueText = source._valueText;
  _dataType = source._dataType;
  _status = source._status;
  _structureNumValue = source._structureNumValue;
  // The shape tested is the source's, assigned just above. The copy gets an array of its own even
  // when the source's is null, as it is after an empty one was read from the cache.
  if (IsStructured()) {
    _value.arrayVal = new ReVarCifArray<CifItemValue>;
    if (source._value.arrayVal) {
      const ReVarCifArray<CifItemValue>& from = *source._value.arrayVal;
      for (unsigned int i = 0; i < from._count; ++i) _value.arrayVal->Append(from._data[i]);
    }
  } else if (source._status == kCifPresent) {
    if (_dataType == kCifReal || _dataType == kCifInteger)
      _value.intVal = source._value.intVal;  // the same 64 bits, integer or double
    else if (_dataType == kCifText)
      _value.stringVal = source._value.stringVal ? new CifString(*source._value.stringVal) : nullptr;
    else
      _status = kCifBadType;
  }
  return *this;
}

// Returns the new status, or kCifStructured for a structured value, which takes no single text.
// The typed copy is rebuilt for the new type, and the old type is remembered to tell whether the
// union held a string.
int CifItemValue::UpdateItemValue(unsigned int dataType, int status, const char* text) {
  // A text taken from this very value survives the emptying below.
  CifString keep;
  auto within = [text](const CifString* s) {
    return s && text >= s->_text && text <= s->_text + s->Capacity();
  };
  if (text && (within(&_valueText) || (!IsStructured() && _dataType == kCifText && within(_value.stringVal)))) {
    keep = CifString(text, 1);
    text = keep._text;
  }
  int oldType = _dataType;
  _valueText.Clear();
  if (IsStructured()) return kCifStructured;
  // The string has to go while the old type is still known; after this step and the next one, a
  // string is left only when both old and new type are text.
  if (oldType == kCifText && (dataType == kCifInteger || dataType == kCifReal)) {
    delete _value.stringVal;
    _value.intVal = 0;
  }
  if (oldType == kCifText && !ValidType(static_cast<int>(dataType))) {
    delete _value.stringVal;
    _value.intVal = 0;
  }
  _dataType = static_cast<int>(dataType);
  // Deletes only when both types are text. A former number's bits are no pointer, and a string
  // given up for another type was deleted above.
  auto dropString = [&]() {
    if (oldType == kCifText && _dataType == kCifText) {
      delete _value.stringVal;
    }
    _value.intVal = 0;
  };
  if (status == kCifNotAppropriate) {
    dropString();
    _status = kCifNotAppropriate;
    return _status;
  }
  if (status == kCifNull || !text) {
    dropString();
    _status = kCifNull;
    return _status;
  }
  if (!ValidType(_dataType)) {
    // A value of an unknown type holds no typed copy; it keeps its text.
    _value.intVal = 0;
    _status = kCifBadType;
    _valueText = text;
    return _status;
  }
  _valueText = text;
  // Going from text to text reuses the string object already there. A former number's bits are
  // nulled first, as the test below would take them for a pointer.
  if (_dataType == kCifText) {
    // The typed copy shares the text's buffer until one of them changes.
    if (oldType != kCifText) _value.stringVal = nullptr;
    if (!_value.stringVal)
      _value.stringVal = new CifString(_valueText);
    else
      *_value.stringVal = _valueText;
  } else if (_dataType == kCifReal) {
    _value.realVal = CifAtof(text);
  } else {
    _value.intVal = CifAtoi(text);
  }
  _status = kCifPresent;
  return _status;
}

int CifItemValue::UpdateItemValue(long number) {
  if (IsStructured()) return kCifStructured;
  // The type is not converted: an integer cell takes only a long and a real cell only a double.
  // The old union needs no freeing, because a number owns nothing.
  if (_dataType != kCifInteger) return kCifBadType;
  _status = kCifPresent;
  _value.intVal = number;
  _valueText = FormatLong(number);
  return 0;
}

int CifItemValue::UpdateItemValue(double number) {
  if (IsStructured()) return kCifStructured;
  if (_dataType != kCifReal) return kCifBadType;
  _status = kCifPresent;
  _value.realVal = number;
  _valueText = FormatReal(number);
  return 0;
}

// With equal types this is a full copy, which also takes over the source's case flag and element
// count. With different types the value keeps its own type, count and case flag, takes only the
// text and becomes kCifBadType.
int CifItemValue::UpdateItemValue(const CifItemValue* source) {
  if (!source) return kCifNoRow;
  if (source == this) return _status;
  unsigned int cs = case_sensitive;
  int type = _dataType, count = _structureNumValue;
  DeleteElement();
  case_sensitive = cs;
  _dataType = type;
  _structureNumValue = count;
  _valueText = source->_valueText;
  if (_dataType == source->_dataType) {
    Copy(*source);
    return _status;
  }
  if (IsStructured()) _value.arrayVal = new ReVarCifArray<CifItemValue>;  // keeps the shape it had
  _status = kCifBadType;
  return _status;
}

// A single value ignores the element and returns its status, where 0 means present. A structured
// one returns 1 when the element was replaced and 0 when nothing was copied.
int CifItemValue::UpdateItemValue(const CifItemValue* source, unsigned int element) {
  if (!IsStructured()) return UpdateItemValue(source);
  if (!source || !_value.arrayVal || element >= _value.arrayVal->_count) return 0;
  (*_value.arrayVal)[element].Copy(*source);
  return 1;
}

// Text, type and case flag survive, while the check flags return to 1. A structured value changes
// its elements only, not its own status.
void CifItemValue::SetDataStatus(unsigned int status) {
  if (IsStructured()) {
    if (_value.arrayVal)
      for (unsigned int i = 0; i < _value.arrayVal->_count; ++i) (*_value.arrayVal)[i].SetDataStatus(status);
    return;
  }
  // DeleteElement empties the text, so it is saved first and put back afterwards.
  CifString text(_valueText);
  unsigned int cs = case_sensitive;
  int type = _dataType;
  DeleteElement();
  _dataType = type;
  case_sensitive = cs;
  _status = static_cast<int>(status);
  _valueText = text;
  if (status == 0) {
    if (ValidType(_dataType))
      DeriveTyped(_valueText._text);
    else
      _status = kCifBadType;
  }
}

void CifItemValue::SetDataType(int dataType) {
  // Every type other than integer and real is taken as text.
  int n = (dataType == kCifInteger || dataType == kCifReal) ? dataType : kCifText;
  if (n == _dataType) return;
  if (IsStructured()) {
    if (_value.arrayVal)
      for (unsigned int i = 0; i < _value.arrayVal->_count; ++i) (*_value.arrayVal)[i].SetDataType(n);
    _dataType = n;
    return;
  }
  if (_status == kCifPresent) {
    if (_dataType == kCifText) {
      // TypedText prefers stringVal, so a number that was turned into text converts back from its
      // formatted form.
      const char* t = TypedText()._text;
      double d = CifAtof(t);
      delete _value.stringVal;
      _value.intVal = 0;
      if (n == kCifInteger) {
        // Truncated toward zero to 32 bits, never an out-of-range conversion.
        double tr = std::trunc(d);
        // For example, 12.7 gives 12, -3.9 gives -3 and 3e9 gives 0. The negated test also sends
        // NaN to 0, as NaN fails both comparisons.
        if (!(tr >= -2147483648.0 && tr <= 2147483647.0)) tr = 0;
        _value.intVal = static_cast<int>(tr);
      } else {
        _value.realVal = d;
      }
    } else if (n == kCifText) {
      CifString s = _dataType == kCifReal ? FormatReal(_value.realVal) : FormatLong(static_cast<long>(_value.intVal));
      // _valueText keeps the text as it was; only the typed copy holds the formatted number.
      _value.stringVal = new CifString(s._text, s._length, 1);
    } else if (n == kCifReal) {  // integer to real
      _value.realVal = static_cast<double>(_value.intVal);
    } else {  // real to integer: truncated toward zero
      double tr = std::trunc(_value.realVal);
      // The bounds lie just inside the 64-bit range of about 9.22e18, so the cast is defined;
      // anything beyond them, and NaN, gives 0.
      _value.intVal = (tr >= -9.2e18 && tr <= 9.2e18) ? static_cast<int64_t>(tr) : 0;
    }
  } else if (_dataType == kCifText) {
    _value.intVal = 0;  // a text value that is not present owns no string
  }
  _dataType = n;
}

void CifItemValue::SetPresentText(const CifString& text) {
  FreeOwned();
  _valueText = text;
  if (_dataType == kCifReal)
    _value.realVal = CifAtof(_valueText._text);
  else if (_dataType == kCifInteger)
    _value.intVal = CifAtoi(_valueText._text);
  _status = kCifPresent;
}

// The pointer handed out refers to text inside this value, so the caller must not delete it. A
// single value ignores the element.
int CifItemValue::GetItemValue(CifString** out, int element) {
  if (!IsStructured()) {
    if (out) *out = &_valueText;
    return _status;
  }
  if (out) *out = nullptr;
  if (!_value.arrayVal || element < 0 || static_cast<unsigned int>(element) >= _value.arrayVal->_count)
    return kCifNoRow;
  CifItemValue* v = &(*_value.arrayVal)[static_cast<unsigned int>(element)];
  // An element may be structured itself; the walk then follows element 0 of each level down to a
  // single value.
  while (v->IsStructured()) {
    if (out) *out = nullptr;
    if (!v->_value.arrayVal || v->_value.arrayVal->_count == 0) return kCifNoRow;
    v = &(*v->_value.arrayVal)[0];
  }
  if (out) *out = &v->_valueText;
  return v->_status;
}

int CifItemValue::GetItemValue(CifItemValue** out) {
  if (out) *out = this;
  return _status;
}

void CifItemValue::PermanentWrite(FILE* f) const {
  // "%d %d %d %d %d %d %d\n", then the text's record, built in one buffer.
  char line[8 * 22 + 4 + 256];
  // A 64-bit number takes at most 20 characters with its sign, so eight numbers with separators
  // fit in 8 * 22. The last 256 hold a short text of up to 255 characters and its newline.
  char* p = line;
  const long long fields[] = {case_sensitive, construct_valid, range_valid, spare_flag, _dataType, _structureNumValue,
                              _status};
  for (long long v : fields) {
    p = CifCachePutNumber(p, v);
    *p++ = ' ';
  }
  // Replaces the space after the seventh field. A present text "hello" with all flags set gives "1
  // 1 1 1 1 1 0", a newline, then " 5 hello" and a newline.
  p[-1] = '\n';
  *p++ = ' ';
  p = CifCachePutNumber(p, static_cast<int>(_valueText._length));
  *p++ = ' ';
  if (_valueText._length < 256) {
    // A short text goes out with its record in one write.
    std::memcpy(p, _valueText._text, _valueText._length);
    p += _valueText._length;
    *p++ = '\n';
    CifCachePut(f, line, p);
  } else {
    CifCachePut(f, line, p);
    CifCachePut(f, _valueText._text, _valueText._text + _valueText._length);
    // Takes no lock, so no other thread may use the stream during the write.
    putc_unlocked('\n', f);
  }
  if (IsStructured()) {
    unsigned int count = _value.arrayVal ? _value.arrayVal->_count : 0;
    std::fprintf(f, "%d\n", static_cast<int>(count));
    for (unsigned int i = 0; i < count; ++i) _value.arrayVal->_data[i].PermanentWrite(f);
  }
}

int CifItemValue::PermanentRead(FILE* f) {
  int flags[4], type, count, status;
  for (int& v : flags)
    if (!CifCacheGetNumber(f, &v, true)) return 0;
  if (!CifCacheGetNumber(f, &type, false) || !CifCacheGetNumber(f, &count, false) ||
      !CifCacheGetNumber(f, &status, false))
    return 0;
  // Runs only once all seven numbers are read, so a record cut short before that leaves the value
  // as it was. A later failure leaves it partly filled.
  DeleteElement();
  case_sensitive = flags[0] & 1;
  construct_valid = flags[1] & 1;
  range_valid = flags[2] & 1;
  spare_flag = flags[3] & 1;
  _dataType = type;
  // Capped before it is narrowed: 40000 becomes 32767 instead of wrapping to a negative short.
  _structureNumValue = static_cast<short>(ElementCount(count));
  _status = static_cast<short>(status);
  if (!_valueText.PermanentRead(f)) return 0;
  if (IsStructured()) {
    int n = 0;
    if (!CifCacheGetNumber(f, &n, false) || n < 0) return 0;
    // The array stays null here, so code that uses arrayVal has to allow for that.
    if (n == 0) return 1;
    // Attached before the elements are read, so that after a failure the value owns, and later
    // frees, those already taken in.
    _value.arrayVal = new ReVarCifArray<CifItemValue>;
    CifItemValue scratch;
    for (int i = 0; i < n; ++i) {
      scratch.DeleteElement();
      if (!scratch.PermanentRead(f)) return 0;
      _value.arrayVal->Adopt(scratch);
    }
    return 1;
  }
  if (_dataType == kCifReal)
    _value.realVal = CifAtof(_valueText._text);
  else if (_dataType == kCifInteger)
    _value.intVal = CifAtoi(_valueText._text);
  return 1;  // a text value's typed copy is its text
}
