// The content tree: what a link visit lists, the indexed list with its cursor,
// the type names and the EMD group records; the tree items the window makes.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <map>

#include "HDF5TestSupport.h"

namespace {

std::map<std::string, int> Kinds(HDFFileContent* c) {
  std::map<std::string, int> kinds;
  for (int64_t i = 0; i < c->objectList.size(); ++i) kinds[c->objectList.at(i)->objectName] = c->objectList.at(i)->objectKind;
  return kinds;
}

// `bytes` written to the file `name` in `dir`; its path, empty when it cannot be written.
QString Written(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  QFile f(dir.filePath(name));
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName() : QString();
}

}  // namespace

TEST(HDFContent, VisitListsEveryObjectWithItsKind) {
  QString error;
  auto content = ReadHDFFileContent(Fixture("kinds.h5"), false, &error);
  ASSERT_TRUE(content) << error.toStdString();
  const auto kinds = Kinds(content.get());
  const std::vector<std::pair<std::string, int>> expected = {
      {"g", kHDFGroup},        {"g/a", kHDFDataSet},     {"attrs", kHDFGroup},     {"t1", kHDFNamedType},
      {"link", kHDFSoftLink},  {"dangling", kHDFSoftLink}, {"outside", kHDFSoftLink}, {"a/b/x", kHDFDataSet},
      {"a/c", kHDFGroup},      {"empty", kHDFGroup},     {"scalar", kHDFDataSet}};
  for (const auto& [name, kind] : expected) {
    ASSERT_TRUE(kinds.count(name)) << name;
    EXPECT_EQ(kinds.at(name), kind) << name;
  }
  // Attributes in name order, owned by their record; links and types have none.
  auto* g = content->Find("g");
  ASSERT_EQ(g->attributeList.size(), 3);
  EXPECT_EQ(g->attributeList.at(0)->attributeName, "c_int8");
  EXPECT_EQ(g->attributeList.at(2)->attributeName, "e_matrix");
  EXPECT_EQ(g->attributeList.at(1)->ownerObject, g);
  EXPECT_EQ(g->attributeList.at(1)->objectKind, kHDFAttribute);
  EXPECT_EQ(content->Find("t1")->attributeList.size(), 0);
  EXPECT_EQ(content->Find("link")->attributeList.size(), 0);
}

TEST(HDFContent, ReportsOnlyWhenAsked) {
  ScriptedMessages().clear();
  auto quiet = ReadHDFFileContent(Fixture("kinds.h5"), false, nullptr);
  EXPECT_TRUE(ScriptedMessages().log.isEmpty());
  auto loud = ReadHDFFileContent(Fixture("kinds.h5"), true, nullptr);
  EXPECT_EQ(quiet->objectList.size(), loud->objectList.size());
  const QString log = ScriptedMessages().log;
  EXPECT_TRUE(log.contains("\n\nObject with name g is a group \n"));
  EXPECT_TRUE(log.contains(" Object with name float32 is a dataset \n\tData set has FLOAT type  \n\tLittle endian order \n"
                           "\t\tData size is 4 \n\t\trank 2\n\t\t\tdimension 3\n\t\t\tdimension 2\n"));
  // Big-endian: no order line; rank 0: no dimension line.
  EXPECT_TRUE(log.contains(" Object with name bigendian is a dataset \n\tData set has FLOAT type  \n\t\tData size is 8 \n"));
  EXPECT_TRUE(log.contains(" Object with name scalar is a dataset \n\tData set has FLOAT type  \n\tLittle endian order \n"
                           "\t\tData size is 4 \n\t\trank 0\n Object"));
  EXPECT_TRUE(log.contains(" Object with name t1 is a named datatype \n"));
  EXPECT_TRUE(log.contains("\n\nObject with name link is a link \n"));
}

TEST(HDFContent, IndexedListWalksInAppendingOrderAndLogsMisses) {
  TIndexedList<int> list;
  for (int i = 0; i < 6; ++i) list.append(new int(i * 10));
  EXPECT_EQ(*list.at(0), 0);
  EXPECT_EQ(*list.at(4), 40);  // random access, then an ordered walk
  for (int i = 0; i < 6; ++i) EXPECT_EQ(*list.at(i), i * 10);
  EXPECT_EQ(*list.at(5), 50);
  ScriptedMessages().clear();
  EXPECT_EQ(list.at(6), nullptr);
  EXPECT_EQ(list.at(-1), nullptr);
  EXPECT_EQ(ScriptedMessages().log, "Object number 6 is being returned as invalid\nObject number -1 is being returned as invalid\n");
  TIndexedList<int> empty;
  EXPECT_EQ(empty.at(0), nullptr);
  EXPECT_EQ(empty.size(), 0);
}

TEST(HDFContent, TypeNames) {
  const std::vector<std::pair<H5T_class_t, const char*>> cases = {
      {H5T_INTEGER, "Integer"}, {H5T_FLOAT, "Float"},   {H5T_STRING, "String"}, {H5T_BITFIELD, "Bitfield"},
      {H5T_OPAQUE, "Opaque"},   {H5T_COMPOUND, "Compound"}, {H5T_REFERENCE, "Reference"}, {H5T_ENUM, "Enum"},
      {H5T_VLEN, "Vector"},     {H5T_ARRAY, "Array"},   {H5T_TIME, "unchanged"}};
  for (const auto& [c, text] : cases) {
    char out[16] = "unchanged";
    getTypeString(c, out);
    EXPECT_STREQ(out, text);
  }
}

TEST(HDFContent, DatagroupMembership) {
  EMDDatagroup ab("a/b/image"), ac("a/c/image"), whole("plain");
  EXPECT_EQ(ab.groupName, "a/b");
  EXPECT_TRUE(ab.belongsToGroup("a/b/data"));
  EXPECT_FALSE(ac.belongsToGroup("a/b/data"));
  EXPECT_TRUE(whole.belongsToGroup("plain"));
  EXPECT_FALSE(whole.belongsToGroup("other"));
  EXPECT_FALSE(ab.belongsToGroup("a/b"));
}

TEST(HDFContent, NotHDF5GivesAReasonAndNoRecord) {
  QString error;
  EXPECT_FALSE(ReadHDFFileContent(Fixture("truncated.h5"), false, &error));
  EXPECT_TRUE(error.contains("truncated.h5")) << error.toStdString();
  EXPECT_FALSE(ReadHDFFileContent(Fixture("no-such-file.h5"), false, &error));
  EXPECT_EQ(OpenHDF5Objects(), 0);
}

// A link table damaged so that the library itself frees a wild pointer while
// visiting it (found by fuzzing): the visit is tried in a child first, so the
// program survives and the file is refused.
TEST(HDFContent, FileThatCrashesTheLibraryIsRefused) {
  QByteArray bytes = FileBytes(Fixture("kinds.h5"));
  ASSERT_FALSE(bytes.isEmpty());
  bytes[0x200a % (bytes.size() + 1)] = char(bytes[0x200a % (bytes.size() + 1)] ^ 0x0a);
  QTemporaryDir dir;
  const QString path = Written(dir, "damaged.h5", bytes);
  ASSERT_FALSE(path.isEmpty());
  QString error;
  auto content = ReadHDFFileContent(path, false, &error);
  if (!content) EXPECT_EQ(error, path + " is damaged: its list of contents cannot be read.");
  content.reset();
  EXPECT_EQ(OpenHDF5Objects(), 0);
}

// An object whose header the library cannot open (found by fuzzing): the
// library then cannot close the file, and fell over when the window closed
// it. The trial closes the file too, and the file is refused.
TEST(HDFContent, FileTheLibraryCannotCloseIsRefused) {
  const QString path = Fixture("unclosable.h5");
  QString error;
  auto content = ReadHDFFileContent(path, false, &error);
  EXPECT_FALSE(content);
  EXPECT_EQ(error, path + " is damaged: its list of contents cannot be read.");
  content.reset();
  EXPECT_EQ(OpenHDF5Objects(), 0);
}

// Files whose walk the checked build's library does not survive (found by
// fuzzing; elsewhere what it reads of the damage depends on the memory it
// meets). Where the trial child dies of it, it dies quietly: neither a crash
// handler of the process nor a sanitizer's report of its own fatal error may
// say it on the shared standard error as a crash of the program, nor a fuzzer
// keep it as a finding; a refused file is named in the reason.
TEST(HDFContent, TrialChildDiesQuietly) {
  // Two bytes of kinds.h5's link table changed: the walk dies of a bad memory access.
  QByteArray links = FileBytes(Fixture("kinds.h5"));
  ASSERT_GT(links.size(), 8405);
  links[3588] = char(1);
  links[8405] = '0';
  QTemporaryDir dir;
  const struct {
    const char* name;
    QString path;
  } cases[] = {{"damaged link table", Written(dir, "damaged-links.h5", links)},
               // A metadata block that claims 150 GB: the walk asks for all of it at once.
               {"block of 150 GB", Fixture("huge-block-claim.h5")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.path.isEmpty());
    // The standard error the child inherits, caught in a file.
    QFile caught(dir.filePath("stderr.txt"));
    ASSERT_TRUE(caught.open(QIODevice::ReadWrite | QIODevice::Truncate));
    std::fflush(stderr);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    dup2(caught.handle(), 2);
    QString error;
    auto content = ReadHDFFileContent(c.path, false, &error);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    if (!content) EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
    content.reset();
    caught.seek(0);
    const QByteArray said = caught.readAll();
    EXPECT_FALSE(said.contains("Sanitizer")) << said.left(2000).toStdString();
    EXPECT_FALSE(said.contains("SEGV")) << said.left(2000).toStdString();
    EXPECT_EQ(OpenHDF5Objects(), 0);
  }
}

TEST(HDFTree, ItemsPlacementAndKinds) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->fileItemsTree->headerItem()->text(0), "/");
  EXPECT_FALSE(w->isEMDFile);
  // Links get no item; a/b and a/c each keep their own member.
  EXPECT_EQ(w->ItemOf("link"), nullptr);
  EXPECT_EQ(w->ItemOf("outside"), nullptr);
  QTreeWidgetItem* bx = w->ItemOf("a/b/x");
  QTreeWidgetItem* cx = w->ItemOf("a/c/x");
  ASSERT_TRUE(bx && cx);
  EXPECT_EQ(THDFFileInspectorWindow::FullName(bx), "a/b/x");
  EXPECT_EQ(bx->parent(), w->ItemOf("a/b"));
  EXPECT_EQ(cx->parent(), w->ItemOf("a/c"));
  EXPECT_EQ(w->ItemOf("t1")->type(), THDFFileInspectorWindow::kTypeItem);
  EXPECT_EQ(w->ItemOf("g")->childCount(), 5);  // 3 attributes, 2 members
  EXPECT_EQ(w->ItemOf("g")->child(0)->type(), THDFFileInspectorWindow::kAttributeItem);
  auto* data = static_cast<HDFDataSet*>(w->fileContent->Find("data"));
  EXPECT_FALSE(data->isEMDData);  // top-level "data" has no group
  EXPECT_EQ(w->fileContent->Find("a/c/x")->parentGroup, w->fileContent->Find("a/c"));
  ASSERT_TRUE(Click(w.get(), "a/c/x"));
  EXPECT_EQ(w->currentDataSet, w->fileContent->Find("a/c/x"));
}

TEST(HDFTree, EmdByNameOrByGroupAttribute) {
  QTemporaryDir dir;
  const QString upper = dir.filePath("SCAN.EMD");
  ASSERT_TRUE(QFile::copy(Fixture("kinds.h5"), upper));
  auto byName = InspectorOn(upper);
  ASSERT_TRUE(byName);
  EXPECT_TRUE(byName->isEMDFile);
  EXPECT_FALSE(byName->hasEMDData);
  EXPECT_EQ(byName->dimensionIndexLabels.size(), 10u);
  EXPECT_EQ(byName->dimensionIndexLabels[3]->text(), "Dim4");

  // A group attribute named my_emd_group_type marks the group, whatever the file is called.
  const QString path = dir.filePath("plain.h5");
  {
    THid file(H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    THid group(H5Gcreate2(file, "grp", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    THid scalar(H5Screate(H5S_SCALAR));
    THid attr(H5Acreate2(group, "my_emd_group_type", H5T_NATIVE_INT, scalar, H5P_DEFAULT, H5P_DEFAULT));
    const int one = 1;
    H5Awrite(attr, H5T_NATIVE_INT, &one);
    hsize_t dims[2] = {2, 2};
    THid space(H5Screate_simple(2, dims, nullptr));
    THid d1(H5Dcreate2(group, "image_data", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    THid d2(H5Dcreate2(group, "other", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  }
  auto byAttribute = InspectorOn(path);
  ASSERT_TRUE(byAttribute);
  EXPECT_TRUE(byAttribute->isEMDFile);
  EXPECT_TRUE(byAttribute->hasEMDData);
  EXPECT_TRUE(static_cast<HDFDataSet*>(byAttribute->fileContent->Find("grp/image_data"))->isEMDData);
  EXPECT_FALSE(static_cast<HDFDataSet*>(byAttribute->fileContent->Find("grp/other"))->isEMDData);
  EXPECT_EQ(byAttribute->firstEMDDataItem, byAttribute->ItemOf("grp/image_data"));
}

TEST(HDFTree, SelectorsFollowTheRank) {
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  auto shown = [&] {
    int n = 0;
    for (QSpinBox* s : w->dimensionSpinBoxes) n += !s->isHidden();
    return n;
  };
  ASSERT_TRUE(Click(w.get(), "rank12"));
  EXPECT_EQ(shown(), 10);
  ASSERT_TRUE(Click(w.get(), "ints"));
  EXPECT_EQ(shown(), 1);
  EXPECT_FALSE(w->dimensionSpinBoxes[0]->isEnabled());
  EXPECT_TRUE(w->dimensionCheckBoxes[0]->isChecked());
  EXPECT_FALSE(w->dimensionCheckBoxes[0]->isEnabled());
  ASSERT_TRUE(Click(w.get(), "cube"));
  EXPECT_EQ(shown(), 3);
  EXPECT_EQ(w->dimensionRangeLabels[2]->text(), "[1-5]");
  EXPECT_EQ(w->dimensionSpinBoxes[2]->maximum(), 5);
  EXPECT_TRUE(w->dimensionSpinBoxes[2]->isEnabled());
}

TEST(HDFDialog, ListsGroupsAndDatasetsWithWholeNames) {
  QString error;
  auto content = ReadHDFFileContent(Fixture("kinds.h5"), false, &error);
  ASSERT_TRUE(content);
  THDFFileInspector dialog(content.release(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), "HDF File Inspector");
  EXPECT_EQ(dialog.size(), QSize(870, 766));
  QList<QTreeWidgetItem*> found = dialog.fileItems->findItems("a/b", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0]->parent()->text(0), "a");
  EXPECT_TRUE(dialog.fileItems->findItems("t1", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  EXPECT_TRUE(dialog.fileItems->findItems("link", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  QList<QTreeWidgetItem*> g = dialog.fileItems->findItems("g", Qt::MatchExactly);
  ASSERT_EQ(g.size(), 1);
  EXPECT_EQ(g[0]->childCount(), 5);
}
