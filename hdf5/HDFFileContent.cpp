/*
 * Builds the content record of an HDF5 file: a flat list of its objects, each group and dataset
 * with its attribute names. Control starts in ReadHDFFileContent, which first has a forked child
 * walk the file and opens it in this process once that child ends cleanly. WalkHDFFile then drives
 * both passes: TouchLink in the child, which keeps nothing, and hdf_file_info here, which appends
 * records and collects attributes through hdf_attr_info. The callbacks reopen objects through
 * content->hdfFile, so the file must be open before the walk begins.
 */
#include "hdf5/HDFFileContent.h"

#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hdf5/HDF5Support.h"

// "a/b/data" gives "data"; a name ending in a slash gives an empty string.
std::string LastSection(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// "a/b/data" gives "a/b"; a name with no slash comes back whole.
std::string CutAtLastSlash(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(0, slash);
}

EMDDatagroup::EMDDatagroup(const char* datasetName) : groupName(CutAtLastSlash(datasetName ? datasetName : "")) {}

// Compares parent paths, so the argument is the path of a member, not of the group: with groupName
// "a/b", "a/b/dim1" matches, while "a/b" itself is cut to "a" and does not.
bool EMDDatagroup::belongsToGroup(const char* name) const {
  return CutAtLastSlash(name ? name : "") == groupName;
}

// HDF5's C++ close throws on failure, and an exception leaving a destructor would end the program,
// so it is swallowed here.
HDFFileContent::~HDFFileContent() {
  if (hdfFile) {
    try {
      hdfFile->close();
    } catch (...) {
    }
  }
}

// A linear search that returns the first match in visiting order. Increasing indexes follow the
// list's cursor, so a whole pass costs one step per element.
HDFFileObject* HDFFileContent::Find(const std::string& name) {
  for (int64_t i = 0; i < objectList.size(); ++i) {
    HDFFileObject* o = objectList.at(i);
    if (o && o->objectName == name) return o;
  }
  return nullptr;
}

// The caller's buffer must hold at least 10 bytes, for "Reference" and its NUL. It should also be
// set beforehand, because the default case writes nothing.
void getTypeString(H5T_class_t typeClass, char* out) {
  const char* text = nullptr;
  switch (typeClass) {
    case H5T_INTEGER: text = "Integer"; break;
    case H5T_FLOAT: text = "Float"; break;
    case H5T_STRING: text = "String"; break;
    case H5T_BITFIELD: text = "Bitfield"; break;
    case H5T_OPAQUE: text = "Opaque"; break;
    case H5T_COMPOUND: text = "Compound"; break;
    case H5T_REFERENCE: text = "Reference"; break;
    case H5T_ENUM: text = "Enum"; break;
    case H5T_VLEN: text = "Vector"; break;
    case H5T_ARRAY: text = "Array"; break;
    default: return;
  }
  std::strcpy(out, text);
}

namespace {

void Say(const HDFFileContent* content, const QString& text) {
  if (content->reportToLog == 1) Report(text);
}

QString ClassLine(H5T_class_t c) {
  switch (c) {
    case H5T_INTEGER: return QStringLiteral("\tData set has INTEGER type \n");
    case H5T_FLOAT: return QStringLiteral("\tData set has FLOAT type  \n");
    case H5T_STRING: return QStringLiteral("\tData set has STRING type  \n");
    case H5T_BITFIELD: return QStringLiteral("\tData set has BITFIELD type  \n");
    case H5T_OPAQUE: return QStringLiteral("\tData set has OPAQUE type  \n");
    case H5T_COMPOUND: return QStringLiteral("\tData set has COMPOUND type  \n");
    case H5T_REFERENCE: return QStringLiteral("\tData set has REFERENCE type  \n");
    case H5T_ENUM: return QStringLiteral("\tData set has ENUM type  \n");
    case H5T_VLEN: return QStringLiteral("\tData set has VECTOR type  \n");
    case H5T_ARRAY: return QStringLiteral("\tData set has ARRAY type  \n");
    default: return QStringLiteral("\tData set has UNKNOWN type \n");
  }
}

// Appends the names to the record through hdf_attr_info. If the iteration fails part way, the
// names already met stay, and the error stack is cleared so that it does not show up in a later
// message.
void ListAttributes(hid_t object, HDFFileObject* record) {
  hsize_t index = 0;
  if (H5Aiterate2(object, H5_INDEX_NAME, H5_ITER_INC, &index, hdf_attr_info, record) < 0) H5Eclear2(H5E_DEFAULT);
}

void AppendUnknown(HDFFileContent* content, const char* name) {
  auto* o = new HDFFileObject(name);
  o->objectKind = kHDFUnknown;
  content->objectList.append(o);
  Say(content, QStringLiteral(" Unable to identify an object\n "));
}

}  // namespace

// Expects `name` as a path from the root, since objects are reopened by it from the file and it
// becomes the record's objectName. Returns 0 even for members it could not read, the value that
// lets an HDF5 link iteration continue. The list owns every record appended here.
herr_t hdf_file_info(hid_t location, const char* name, const H5L_info_t* info, void* contentRecord) {
  auto* content = static_cast<HDFFileContent*>(contentRecord);
  const QString shown = QString::fromUtf8(name);
  // Soft and external links are listed as links and never followed.
  if (info && info->type != H5L_TYPE_HARD) {
    auto* o = new HDFFileObject(name);
    o->objectKind = kHDFSoftLink;
    content->objectList.append(o);
    Say(content, QStringLiteral("\n\nObject with name %1 is a link \n").arg(shown));
    return 0;
  }
  H5O_info_t object;
  if (H5Oget_info_by_name2(location, name, &object, H5O_INFO_BASIC, H5P_DEFAULT) < 0) {
    H5Eclear2(H5E_DEFAULT);
    AppendUnknown(content, name);
    return 0;
  }
  try {
    switch (object.type) {
      case H5O_TYPE_GROUP: {
        Say(content, QStringLiteral("\n\nObject with name %1 is a group \n").arg(shown));
        H5::Group group = content->hdfFile->openGroup(name);
        auto* record = new HDFGroup(name);
        content->objectList.append(record);
        ListAttributes(group.getId(), record);
        break;
      }
      case H5O_TYPE_DATASET: {
        auto* record = new HDFDataSet(name);
        // Appended before the dataset is opened, so that a failing open, which throws, leaves the
        // record in the list.
        content->objectList.append(record);
        H5::DataSet dataset = content->hdfFile->openDataSet(name);
        if (content->reportToLog == 1) {
          THid type(H5Dget_type(dataset.getId()));
          THid space(H5Dget_space(dataset.getId()));
          Say(content, QStringLiteral(" Object with name %1 is a dataset \n").arg(shown));
          Say(content, ClassLine(H5Tget_class(type)));
          if (H5Tget_order(type) == H5T_ORDER_LE) Say(content, QStringLiteral("\tLittle endian order \n"));
          Say(content, QStringLiteral("\t\tData size is %1 \n").arg(qulonglong(H5Tget_size(type))));
          const int rank = H5Sget_simple_extent_ndims(space);
          Say(content, QStringLiteral("\t\trank %1\n").arg(rank));
          // Rank 0 (a scalar) and a negative rank (a failed query) have no dimensions to print; a
          // negative one would also turn into a huge vector size.
          if (rank > 0) {
            std::vector<hsize_t> dims(size_t(rank), 0);
            H5Sget_simple_extent_dims(space, dims.data(), nullptr);
            for (hsize_t d : dims) Say(content, QStringLiteral("\t\t\tdimension %1\n").arg(qulonglong(d)));
          }
        }
        ListAttributes(dataset.getId(), record);
        break;
      }
      case H5O_TYPE_NAMED_DATATYPE: {
        auto* o = new HDFFileObject(name);
        o->objectKind = kHDFNamedType;
        content->objectList.append(o);
        Say(content, QStringLiteral(" Object with name %1 is a named datatype \n").arg(shown));
        break;
      }
      default: AppendUnknown(content, name); break;
    }
  } catch (const H5::Exception&) {
    // A member that cannot be reopened stays listed (without attributes) and
    // the visit goes on; showing it later says why.
    H5Eclear2(H5E_DEFAULT);
  }
  H5Eclear2(H5E_DEFAULT);
  return 0;
}

// The entry belongs to the owner's attributeList, which deletes it; ownerObject is a plain back
// pointer.
herr_t hdf_attr_info(hid_t, const char* name, const H5A_info_t*, void* ownerRecord) {
  auto* owner = static_cast<HDFFileObject*>(ownerRecord);
  auto* entry = new HDFAttributeEntry;
  entry->attributeName = name ? name : "";
  entry->ownerObject = owner;
  owner->attributeList.append(entry);
  return 0;
}

namespace {

// Makes the library read what hdf_file_info will make it read (object header, open, attributes)
// but records nothing, so that damage shows in the child. Named datatypes skip the attribute pass,
// as they do in the real visit.
herr_t TouchLink(hid_t location, const char* name, const H5L_info_t* info, void*) {
  if (info && info->type != H5L_TYPE_HARD) return 0;
  H5O_info_t object;
  if (H5Oget_info_by_name2(location, name, &object, H5O_INFO_BASIC, H5P_DEFAULT) < 0) return 0;
  THid o(H5Oopen(location, name, H5P_DEFAULT));
  if (o.valid() && object.type != H5O_TYPE_NAMED_DATATYPE) {
    hsize_t index = 0;
    H5Aiterate2(o, H5_INDEX_NAME, H5_ITER_INC, &index, [](hid_t, const char*, const H5A_info_t*, void*) { return 0; },
                nullptr);
  }
  return 0;
}

struct TLink {
  std::string name;
  H5L_info_t info;
};

// Copies the name and the info, because the library's pointers hold only during the callback.
herr_t CollectLink(hid_t, const char* name, const H5L_info_t* info, void* data) {
  static_cast<std::vector<TLink>*>(data)->push_back({name ? name : "", info ? *info : H5L_info_t{}});
  return 0;
}

// Takes the whole link list of one group at once, sorted by name, so that no library iteration is
// open while members are visited. After a failure the links gathered so far are still returned.
std::vector<TLink> LinksOf(hid_t group) {
  std::vector<TLink> links;
  hsize_t index = 0;
  if (H5Literate(group, H5_INDEX_NAME, H5_ITER_INC, &index, CollectLink, &links) < 0) H5Eclear2(H5E_DEFAULT);
  return links;
}

// Present only in a build with a sanitizer, whose report of a fatal error
// (and a fuzzer's keeping of the input) runs this callback.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

// A damaged file can crash the HDF5 library itself while its links are
// visited. The visit is tried first in a child process: a crash or a hang
// there refuses the file instead of ending the program.
bool VisitSurvives(const QByteArray& path) {
  // Empties the stdio buffers first, so that the child does not inherit a copy of output still
  // pending.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return true;  // no trial possible: go on as before
  if (child == 0) {
    // A crash here is the answer, not a fault to report: the child dies of it
    // quietly, with no core file, and no crash handler the process carries (a
    // sanitizer's or a fuzzer's) takes it for a crash of the program. Nor does
    // a sanitizer's own fatal error (an allocation of the library's that it
    // refuses): nothing is said on the shared standard error, and nothing is kept.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) std::signal(s, SIG_DFL);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
    if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDERR_FILENO);
    const hid_t file = H5Fopen(path.constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    // A file that does not open here still ends in exit code 0: the caller's own open then fails
    // and reports the library's reason.
    if (file >= 0) {
      const hid_t root = H5Gopen2(file, "/", H5P_DEFAULT);
      bool deeper = false, more = false;
      if (root >= 0) {
        // Uses the limits of the real walk, so both passes cover the same links.
        WalkHDFFile(root, TouchLink, nullptr, HDFFileContent::kMaxDepth, HDFFileContent::kMaxObjects, &deeper, &more);
        H5Gclose(root);
      }
      // The file must close too: after a damaged object failed to open, the
      // library may fail to close the file, or fall over when the window
      // closes it.
      if (H5Fclose(file) < 0) _exit(1);
    }
    // _exit skips the exit handlers and static destructors copied from the parent, which must not
    // run a second time in the child.
    _exit(0);
  }
  // Polls every 5 ms, 4000 times, so a child still running after about 20 seconds counts as hung.
  for (int waited = 0; waited < 20000; waited += 5) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    // A child killed by a signal has not "exited", so a crash gives false, as does exit code 1
    // from a failed close.
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The child's result cannot be had, so this counts as no trial, like a failed fork.
    if (done < 0) return true;
    usleep(5000);
  }
  // The blocking wait after the kill collects the child, which would otherwise remain as a zombie.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return false;
}

}  // namespace

// Keeps its own stack of open groups in place of recursion, so deep nesting does not use up the
// call stack. The return value of `visit` is ignored. `deeper` and `more` are only ever set to
// true, so the caller must initialise them.
void WalkHDFFile(hid_t root, H5L_iterate_t visit, void* data, int maxDepth, int64_t maxObjects, bool* deeper,
                 bool* more) {
  struct Frame {
    THid group;  // null for the root, which the caller owns
    hid_t id;
    std::string prefix;
    std::vector<TLink> links;
    size_t next = 0;
  };
  // Identifies a group by file number and object address rather than by path, which stops hard
  // links that form a cycle. The root goes in first, so a link back to it is listed but not
  // entered.
  std::set<std::pair<unsigned long, haddr_t>> entered;
  H5O_info_t rootInfo;
  if (H5Oget_info2(root, &rootInfo, H5O_INFO_BASIC) >= 0) entered.insert({rootInfo.fileno, rootInfo.addr});
  H5Eclear2(H5E_DEFAULT);
  std::vector<Frame> stack;
  stack.push_back({THid(), root, std::string(), LinksOf(root), 0});
  int64_t visited = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.links.size()) {
      // Popping closes the group through its THid; the root frame holds an empty one, so the
      // caller's identifier stays open.
      stack.pop_back();
      continue;
    }
    const TLink link = top.links[top.next++];
    // Counts links of every kind. With maxObjects 2 and three links, two are visited and the third
    // sets *more and ends the walk.
    if (++visited > maxObjects) {
      *more = true;
      return;
    }
    const std::string path = top.prefix + link.name;
    visit(root, path.c_str(), &link.info, data);
    H5Eclear2(H5E_DEFAULT);
    if (link.info.type != H5L_TYPE_HARD) continue;
    H5O_info_t object;
    const hid_t parent = top.id;
    if (H5Oget_info_by_name2(parent, link.name.c_str(), &object, H5O_INFO_BASIC, H5P_DEFAULT) < 0) {
      H5Eclear2(H5E_DEFAULT);
      continue;
    }
    // The type is tested first, so the set receives groups alone. A group met again has already
    // been passed to `visit` under its new path; just its members are skipped.
    if (object.type != H5O_TYPE_GROUP || !entered.insert({object.fileno, object.addr}).second) continue;
    // The root's frame counts as a level. With maxDepth 2, group "a" is entered, while a group
    // "a/b" is listed but sets *deeper instead of being entered.
    if (int(stack.size()) >= maxDepth) {
      *deeper = true;
      continue;
    }
    THid group(H5Gopen2(parent, link.name.c_str(), H5P_DEFAULT));
    if (!group.valid()) {
      H5Eclear2(H5E_DEFAULT);
      continue;
    }
    std::vector<TLink> links = LinksOf(group);
    // Read before the move below, which leaves `group` holding -1.
    const hid_t id = group.get();
    // May reallocate the stack and so invalidate `top`; nothing may use that reference after this
    // line.
    stack.push_back({std::move(group), id, path + "/", std::move(links), 0});
  }
}

std::unique_ptr<HDFFileContent> ReadHDFFileContent(const QString& path, bool reportToLog, QString* error) {
  QuietHDF5Errors();
  const QByteArray encoded = QFile::encodeName(path);
  // Zero means another format and a negative value a failed check; both are refused with the same
  // message.
  if (H5Fis_hdf5(encoded.constData()) <= 0) {
    H5Eclear2(H5E_DEFAULT);
    if (error) *error = QStringLiteral("%1 is not an HDF5 file, or cannot be read.").arg(path);
    return nullptr;
  }
  // Has to come before this process opens the file, so that a crash or hang while visiting happens
  // in the child.
  if (!VisitSurvives(encoded)) {
    if (error) *error = QStringLiteral("%1 is damaged: its list of contents cannot be read.").arg(path);
    return nullptr;
  }
  auto content = std::make_unique<HDFFileContent>();
  content->reportToLog = reportToLog ? 1 : 0;
  content->fileName = encoded.toStdString();
  try {
    content->hdfFile = std::make_unique<H5::H5File>(encoded.constData(), H5F_ACC_RDONLY);
  } catch (const H5::Exception&) {
    // Taken first, while the error stack still describes the failed open.
    const QString reason = HDF5ErrorText();
    if (error) *error = QStringLiteral("Unable to open %1 as an HDF5 file: %2").arg(path, reason);
    return nullptr;
  }
  // A damaged file may end the visit early; what was met stays listed.
  THid root(H5Gopen2(content->hdfFile->getId(), "/", H5P_DEFAULT));
  // When the root group cannot be opened, the result is a record with an empty list, not null. The
  // file stays open inside the record for later reads.
  if (root.valid())
    WalkHDFFile(root, hdf_file_info, content.get(), HDFFileContent::kMaxDepth, HDFFileContent::kMaxObjects,
                &content->deeperThanShown, &content->moreThanShown);
  return content;
}
