#pragma once
// Small HDF5 helpers shared by the content tree and the inspectors: an owning
// identifier, the library's error stack as text, strings of either storage
// (fixed or variable length) in their own character set, and the table that
// maps a dataset's datatype to the memory type and pixel type it is read as.

#include <hdf5.h>

#include <QString>
#include <QStringList>
#include <utility>

#include "numeric/TArray.h"

// Closes the identifier it holds with the matching H5?close.
class THid {
 public:
  THid() = default;
  explicit THid(hid_t id) : id_(id) {}
  THid(const THid&) = delete;
  THid& operator=(const THid&) = delete;
  THid(THid&& other) noexcept : id_(std::exchange(other.id_, -1)) {}
  THid& operator=(THid&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, -1);
    }
    return *this;
  }
  ~THid() { reset(); }
  void reset(hid_t id = -1);
  hid_t get() const { return id_; }
  bool valid() const { return id_ >= 0; }
  operator hid_t() const { return id_; }

 private:
  hid_t id_ = -1;
};

// Silences the library's own printing (failures are reported by the callers).
void QuietHDF5Errors();
// The library's current error stack as text (also printed on stderr).
QString HDF5ErrorText();

// Reads `count` strings of the string datatype `fileType` from an attribute
// (isAttribute) or from a dataset with the given file and memory selections.
// Fixed strings end at their first NUL; the character set of the type decides
// how the bytes are read. False when the read failed.
bool ReadHDF5Strings(hid_t object, bool isAttribute, hid_t fileType, hid_t memSpace, hid_t fileSpace,
                     size_t count, QStringList* out);

// The memory type and pixel type a dataset of this type is read as; false
// outside the table (8-byte integers, other sizes, other classes).
bool PixelTypeOf(hid_t type, hid_t* memoryType, ImageDataType* pixelType, size_t* memorySize);
