#pragma once
// The fixture of the slicing tests: the program's settings in a folder of their
// own and the structure folder, where the slice files go, in another.

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

class SliceFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.isValid());
    ASSERT_TRUE(out_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    QSettings().setValue("structurefile/opendirectory", out_.path());
  }
  void TearDown() override { QSettings().remove("structurefile/opendirectory"); }

  // A file of the structure folder.
  QString Out(const QString& name) const { return out_.path() + "/" + name; }

  QTemporaryDir settings_, out_;
};
