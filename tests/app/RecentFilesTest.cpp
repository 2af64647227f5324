/*
 * Exercises the list of recently opened files and the menu actions that show it. SetCurrentFile
 * and RecentFileList work on the stored setting "recentFileList"; TRecentFiles shows that list in
 * eight actions and passes a chosen path on through openRequested. Some tests read or write the
 * setting directly, to check what was stored or to prepare a list. The suite therefore sends the
 * settings to a temporary folder before the first test uses them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "app/RecentFiles.h"

namespace {

// Every test starts from an empty list in a settings folder of its own.
class RecentFilesTest : public ::testing::Test {
 protected:
  // Runs once, ahead of the tests: setPath does not affect QSettings objects that already exist.
  static void SetUpTestSuite() {
    QStandardPaths::setTestModeEnabled(true);
    dir = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->path());
  }
  // Removes the folder as soon as the suite ends instead of at program exit.
  static void TearDownTestSuite() { dir.reset(); }
  void SetUp() override { QSettings(QStringLiteral("halcyne"), QStringLiteral("Quarvel")).remove("recentFileList"); }

  static std::unique_ptr<QTemporaryDir> dir;
};
std::unique_ptr<QTemporaryDir> RecentFilesTest::dir;

TEST_F(RecentFilesTest, NewestFirstWithoutDuplicatesAndAtMostEight) {
  SetCurrentFile("/data/a.cif");
  SetCurrentFile("/data/b.cif");
  SetCurrentFile("/data/a.cif");
  EXPECT_EQ(RecentFileList(), QStringList({"/data/a.cif", "/data/b.cif"}));
  SetCurrentFile("/data/A.cif");  // letter case makes another entry
  EXPECT_EQ(RecentFileList().size(), 3);
  // Nine new paths, 0 to 8, push out the three older entries and the first of their own.
  for (int i = 0; i < 9; ++i) SetCurrentFile(QStringLiteral("/data/%1.xyz").arg(i));
  const QStringList files = RecentFileList();
  ASSERT_EQ(files.size(), 8);
  EXPECT_EQ(files.front(), "/data/8.xyz");
  EXPECT_EQ(files.back(), "/data/1.xyz");  // 0.xyz and the older ones dropped
  // A new QSettings object shows that the list is really stored and not just held in memory.
  EXPECT_EQ(QSettings(QStringLiteral("halcyne"), QStringLiteral("Quarvel")).value("recentFileList").toStringList(),
            files);
}

TEST_F(RecentFilesTest, ActionsShowNumberedNamesAndCarryThePath) {
  TRecentFiles recent;
  ASSERT_EQ(recent.actions().size(), 8);
  // The eight actions exist from the start and are hidden while they have no entry, so the indexes
  // below are valid for a list of any length.
  for (QAction* a : recent.actions()) EXPECT_FALSE(a->isVisible());
  recent.add("/one/Si.cif");
  recent.add("/two/Si.cif");
  recent.add("/two/NaCl.at");
  const QList<QAction*>& a = recent.actions();
  EXPECT_EQ(a[0]->text(), "&1 NaCl.at");
  // The label drops the folder, so two entries can read alike; only the path in the action's data
  // tells them apart.
  EXPECT_EQ(a[1]->text(), "&2 Si.cif");
  EXPECT_EQ(a[2]->text(), "&3 Si.cif");
  EXPECT_EQ(a[1]->data().toString(), "/two/Si.cif");
  EXPECT_EQ(a[2]->data().toString(), "/one/Si.cif");
  EXPECT_TRUE(a[2]->isVisible());
  EXPECT_FALSE(a[3]->isVisible());

  // Choosing entry 3 asks for its path; once it opened it heads the list.
  QString requested;
  QObject::connect(&recent, &TRecentFiles::openRequested, [&](const QString& p) { requested = p; });
  a[2]->trigger();
  EXPECT_EQ(requested, "/one/Si.cif");
  // Stands for the opening that succeeded; the slot above merely keeps the path.
  recent.add(requested);
  EXPECT_EQ(a[0]->data().toString(), "/one/Si.cif");
  EXPECT_EQ(a[1]->text(), "&2 NaCl.at");
}

TEST_F(RecentFilesTest, AnAmpersandOfAFileNameShowsAsItselfNotAsAMnemonic) {
  TRecentFiles recent;
  recent.add("/data/Salt & Pepper.cif");
  recent.add("/data/R&D.at");
  const QList<QAction*>& a = recent.actions();
  // Shown as "1 R&D.at" with the 1 as its key, and "2 Salt & Pepper.cif".
  EXPECT_EQ(a[0]->text(), "&1 R&&D.at");
  EXPECT_EQ(a[1]->text(), "&2 Salt && Pepper.cif");
  EXPECT_EQ(a[1]->data().toString(), "/data/Salt & Pepper.cif");
}

TEST_F(RecentFilesTest, ALongerStoredListShowsItsFirstEightAndIsCutOnTheNextAdd) {
  QStringList many;
  for (int i = 0; i < 11; ++i) many << QStringLiteral("/f/%1.pdb").arg(i);
  // Stored before the TRecentFiles is built, because its constructor already shows the list.
  QSettings(QStringLiteral("halcyne"), QStringLiteral("Quarvel")).setValue("recentFileList", many);
  TRecentFiles recent;
  EXPECT_TRUE(recent.actions()[7]->isVisible());
  EXPECT_EQ(recent.actions()[7]->data().toString(), "/f/7.pdb");
  // Eleven stored paths and the new one make twelve, of which eight stay.
  recent.add("/f/new.pdb");
  EXPECT_EQ(QSettings(QStringLiteral("halcyne"), QStringLiteral("Quarvel")).value("recentFileList").toStringList().size(),
            8);
}

}  // namespace
