#pragma once
// One cell of the model: the value of one item in one row, its text as read
// and, when present, a typed copy (text, 64-bit integer or double).
// Data types: 1 text, 2 integer, 3 real. Statuses: 0 present, 1 null ("?"),
// 2 not appropriate ("."), 10004 bad type, and the check statuses
// 10020 / 10005 / 10006 / 1001 / 10007.

#include <cstdint>
#include <cstdio>

#include "cif/CifArray.h"
#include "cif/CifString.h"

enum : int {
  kCifText = 1,
  kCifInteger = 2,
  kCifReal = 3,
};

enum : int {
  kCifPresent = 0,
  kCifNull = 1,
  kCifNotAppropriate = 2,
  kCifInserted = 1,          // item-level success of an insertion or deletion
  kCifParentMissing = 1001,  // child value without a parent value
  kCifBadType = 10004,
  kCifNotInEnumeration = 10005,
  kCifOutOfRange = 10006,
  kCifParentChanged = 10007,
  kCifBadConstruct = 10020,
  kCifFailedAccess = 10050,  // a status at or above this means the access failed
  kCifNoRow = 10051,
  kCifNoItem = 10052,
  kCifNoCategory = 10053,
  kCifNoDatablock = 10054,
  kCifStructured = 10057,
};

// A file holds millions of values: the fields are packed into 32 bytes, and
// the text of a value read from a file is a view into its reader's text pool.
class CifItemValue {
 public:
  unsigned short case_sensitive : 1;
  unsigned short construct_valid : 1;  // cleared by the construct check
  unsigned short range_valid : 1;      // cleared by the enumeration and range checks
  unsigned short spare_flag : 1;       // never changes
  short _dataType;
  short _structureNumValue;            // elements of a matrix value; 1 otherwise
  short _status;
  union {
    // The typed copy of a text value when it differs from _valueText (a
    // number turned into text); null: the same as _valueText.
    CifString* stringVal;
    int64_t intVal;
    double realVal;
    ReVarCifArray<CifItemValue>* arrayVal;
  } _value;
  CifString _valueText;

  CifItemValue()
      : case_sensitive(1), construct_valid(1), range_valid(1), spare_flag(1), _dataType(kCifText),
        _structureNumValue(1), _status(kCifNull) {
    _value.intVal = 0;
  }
  CifItemValue(int dataType, int structureNumValue, int caseSensitive);
  explicit CifItemValue(int number);
  explicit CifItemValue(long number);
  explicit CifItemValue(double number);
  CifItemValue(int caseSensitive, CifString text);
  CifItemValue(int dataType, int caseSensitive, int status, const char* text);
  CifItemValue(const CifItemValue& source);
  // Only what the value owns is freed; most values own nothing.
  ~CifItemValue() {
    if (IsStructured() || (_dataType == kCifText && _value.stringVal)) FreeOwned();
  }

  void DeleteElement();
  CifItemValue& Copy(const CifItemValue& source);
  CifItemValue& operator=(const CifItemValue& source) { return Copy(source); }

  int UpdateItemValue(unsigned int dataType, int status, const char* text);
  int UpdateItemValue(long number);
  int UpdateItemValue(double number);
  int UpdateItemValue(const CifItemValue* source);
  int UpdateItemValue(const CifItemValue* source, unsigned int element);
  void SetDataStatus(unsigned int status);
  void SetDataType(int dataType);
  // Makes this value (of a valid type, not structured) present with the
  // text, which it keeps as it is (a view stays a view).
  void SetPresentText(const CifString& text);
  // The typed copy of a text value: stringVal, or the text itself.
  const CifString& TypedText() const { return _value.stringVal ? *_value.stringVal : _valueText; }
  int GetItemValue(CifString** out, int element);
  int GetItemValue(CifItemValue** out);

  bool IsStructured() const { return static_cast<unsigned int>(_structureNumValue) >= 2; }
  // The most elements a matrix value holds (a dictionary may claim more).
  static constexpr int kMaxElements = 32767;
  static int ElementCount(int n) { return n > kMaxElements ? kMaxElements : n; }

  // Diagnostic print forms, sent to the message sink.
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;
  void PermanentWrite(FILE* f) const;
  // Returns 0 when the record is cut short or malformed.
  int PermanentRead(FILE* f);

 private:
  void ResetFlags();
  void FreeOwned();
  void DeriveTyped(const char* text);
};
CIF_RELOCATABLE(CifItemValue);
static_assert(sizeof(CifItemValue) == 32, "a file holds millions of values");
