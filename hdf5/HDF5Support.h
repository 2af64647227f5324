#pragma once
// Small HDF5 helpers shared by the content tree and the inspectors: an owning
// identifier, the library's error stack as text, strings of either storage
// (fixed or variable length) in their own character set, and the table that
// maps a dataset's datatype to the memory type and pixel type it is read as.

#include <hdf5.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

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
// At most `keep` of them are decoded (all are read).
// Variable-length strings are read only after every reference they hold has
// been checked against the file: the global heap collection it names must be
// whole and walkable (a damaged one sends the library into an endless loop or
// past its buffer) and must hold the object with at least the bytes the
// reference claims. Storage that cannot be checked is not read. `why` (when
// given) receives the reason of a refusal or failure.
bool ReadHDF5Strings(hid_t object, bool isAttribute, hid_t fileType, hid_t memSpace, hid_t fileSpace,
                     size_t count, QStringList* out, size_t keep = SIZE_MAX, QString* why = nullptr);

// The bytes one read of the inspector may take: half the memory the system can
// still give, and never more than 1 GiB.
int64_t HDF5ReadBudgetBytes();
// The bytes a whole volume may take: half the memory the system can still give
// (at least the read budget).
int64_t HDF5VolumeBudgetBytes();
// Replaces the 1 GiB ceiling of both (harnesses keep their inputs small); 0 restores it.
void SetHDF5ReadCeiling(int64_t bytes);

// Whether the part of a dataset from `start` over `count` (null for the whole
// dataset) can be read without harm: storage inside this file only (no external
// files, no virtual datasets), stored sizes that match what the dataset
// declares, and every stored chunk of the part unfiltered here first, bounded,
// so that a damaged or oversized chunk is refused before the library reads it.
// False with the reason (a sentence about the dataset) otherwise.
bool HDF5ReadIsSafe(hid_t dataset, const hsize_t* start, const hsize_t* count, QString* why);

// The dataset's creation properties (H5Dget_create_plist). The library
// converts a variable-length fill value each time it gives them, first asking
// for as much memory as the value's reference claims: a fill value that names
// no heap object of its size is refused, with the reason (a phrase), and no
// properties.
hid_t HDF5CreationProperties(hid_t dataset, QString* why = nullptr);

// Whether the dataset's values live outside the file (external raw-data files
// or a virtual dataset); such data are never read.
bool HDF5StoredOutside(hid_t dataset);

// The memory type and pixel type a dataset of this type is read as; false
// outside the table (8-byte integers, other sizes, other classes).
bool PixelTypeOf(hid_t type, hid_t* memoryType, ImageDataType* pixelType, size_t* memorySize);
