#pragma once
// The content tree of one open HDF5 file: a flat list of the groups, datasets,
// named datatypes, links and unknown objects that a link visit over the root
// group met, in visiting order, each group and dataset with its attribute
// names. Values are never held here: the inspectors read them from the open
// file when an item is chosen. Beside it, the calibration records of EMD
// data groups.
//
// Names are held whole (no fixed-size buffers); the file is closed when the
// record is deleted.

#include <H5Cpp.h>
#include <hdf5.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/UserMessages.h"

// A list in appending order with a cursor, so that walks by increasing index
// cost one step per element. Owns its elements.
template <class T>
class TIndexedList {
 public:
  TIndexedList() = default;
  TIndexedList(const TIndexedList&) = delete;
  TIndexedList& operator=(const TIndexedList&) = delete;
  ~TIndexedList() {
    Node* n = oldest;
    while (n) {
      Node* next = n->newer;
      delete n->element;
      delete n;
      n = next;
    }
  }

  void append(T* element) {
    Node* n = new Node{element, nullptr, newest};
    if (newest) newest->newer = n;
    newest = n;
    if (!oldest) oldest = n;
    cursor = oldest;
    cursorIndex = 0;
    ++count;
  }

  // The element at index i, or null (reported to the log) when there is none.
  T* at(int64_t i) {
    if (!oldest) {
      count = 0;
      return Invalid(i);
    }
    Node* found = nullptr;
    if (i == 0) {
      found = oldest;
    } else if (i == cursorIndex && cursor) {
      found = cursor;
    } else if (i > 0) {
      found = oldest;
      for (int64_t k = 0; k < i && found; ++k) found = found->newer;
    }
    if (!found) return Invalid(i);
    if (found->newer) {
      cursor = found->newer;
      cursorIndex = i + 1;
    } else {
      cursor = oldest;
      cursorIndex = 0;
    }
    return found->element;
  }

  int64_t size() const { return count; }

 private:
  struct Node {
    T* element;
    Node* newer;
    Node* older;
  };
  T* Invalid(int64_t i) {
    OpenLogWindow();
    Report(QStringLiteral("Object number %1 is being returned as invalid\n").arg(i));
    return nullptr;
  }
  int64_t count = 0;
  int64_t cursorIndex = 0;
  Node* newest = nullptr;
  Node* oldest = nullptr;
  Node* cursor = nullptr;
};

struct HDFGroup;
struct HDFAttributeEntry;

enum HDFObjectKind : int32_t {
  kHDFGroup = 0,
  kHDFDataSet = 1,
  kHDFAttribute = 2,
  kHDFSoftLink = 3,
  kHDFNamedType = 4,
  kHDFUnknown = 5,
};

struct HDFFileObject {
  std::string objectName;  // path from the root, without a leading "/"
  HDFGroup* parentGroup = nullptr;
  int32_t objectKind = kHDFUnknown;
  TIndexedList<HDFAttributeEntry> attributeList;

  HDFFileObject() = default;
  explicit HDFFileObject(const char* name) : objectName(name ? name : "") {}
  // Lists delete their records through the base.
  virtual ~HDFFileObject() = default;
};

struct HDFGroup : HDFFileObject {
  bool isEMDGroup = false;
  HDFGroup() { objectKind = kHDFGroup; }
  explicit HDFGroup(const char* name) : HDFFileObject(name) { objectKind = kHDFGroup; }
};

struct HDFDataSet : HDFFileObject {
  bool isEMDData = false;
  int32_t dataRank = 0;
  std::vector<int> selectorPositions;  // empty until first shown
  std::vector<std::pair<QString, QString>> attributeTable;  // name, value text; empty until filled
  // The dimensions shown as the image's x and y (empty until first shown), and
  // per dimension whether its "select all" box is checked.
  std::vector<int> planeAxes;
  std::vector<char> wholeDims;
  HDFDataSet() { objectKind = kHDFDataSet; }
  explicit HDFDataSet(const char* name) : HDFFileObject(name) { objectKind = kHDFDataSet; }
};

struct HDFAttributeEntry {
  std::string attributeName;
  int32_t objectKind = kHDFAttribute;
  HDFFileObject* ownerObject = nullptr;
};

struct EMDDatagroup {
  std::string groupName;
  uint32_t dimensionCount = 0;
  std::vector<float> dimensionSteps;
  std::vector<QString> dimensionNames;
  std::vector<int> dimensionUnits;

  explicit EMDDatagroup(const char* datasetName);
  bool belongsToGroup(const char* name) const;
};

struct HDFFileContent {
  uint8_t reportToLog = 0;
  std::unique_ptr<H5::H5File> hdfFile;
  std::string fileName;
  TIndexedList<HDFFileObject> objectList;
  // The walk stops at kMaxDepth levels of groups and kMaxObjects objects.
  static constexpr int kMaxDepth = 100;
  static constexpr int64_t kMaxObjects = 200000;
  bool deeperThanShown = false;
  bool moreThanShown = false;

  HDFFileContent() = default;
  ~HDFFileContent();
  HDFFileContent(const HDFFileContent&) = delete;
  HDFFileContent& operator=(const HDFFileContent&) = delete;

  // The record of this name, or null.
  HDFFileObject* Find(const std::string& name);
};

// "Integer", "Float", ... for a datatype class; H5T_TIME and unknown classes
// leave `out` as it was.
void getTypeString(H5T_class_t typeClass, char* out);

herr_t hdf_file_info(hid_t location, const char* name, const H5L_info_t* info, void* contentRecord);
herr_t hdf_attr_info(hid_t location, const char* name, const H5A_info_t* info, void* ownerRecord);

// Visits the hierarchy below the root group depth first, in name order, like a
// link visit, passing each member's path to `visit` with the root as location.
// Iterative and linear: each group is opened once from its parent, a group
// reached again through another hard link is not entered twice, and the walk
// goes no deeper than maxDepth levels (setting *deeper) and stops after
// maxObjects members (setting *more).
void WalkHDFFile(hid_t root, H5L_iterate_t visit, void* data, int maxDepth, int64_t maxObjects, bool* deeper,
                 bool* more);

// Opens the file read-only and visits its whole hierarchy. Null, with the
// reason in `error`, when the file cannot be opened as HDF5.
std::unique_ptr<HDFFileContent> ReadHDFFileContent(const QString& path, bool reportToLog, QString* error);

// The part of a name after its last "/", and before it (empty without one).
std::string LastSection(const std::string& name);
std::string CutAtLastSlash(const std::string& name);
