#pragma once
// Helpers of the HDF5 tests: fixtures, a window over a fixture, clicks on
// tree items by full name, and h5py through /usr/bin/python3 as the reference.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QCheckBox>
#include <QDockWidget>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "../common/TestSupport.h"
#include "hdf5/HDF5Support.h"
#include "hdf5/THDFFileInspector.h"
#include "hdf5/THDFFileInspectorWindow.h"

inline QString Fixture(const char* name) { return TestDataDir("hdf5") + "/" + name; }

inline std::unique_ptr<THDFFileInspectorWindow> InspectorOn(const QString& path) {
  QString error;
  std::unique_ptr<HDFFileContent> content = ReadHDFFileContent(path, false, &error);
  if (!content) return nullptr;
  return std::make_unique<THDFFileInspectorWindow>(content.release());
}

// Makes the item of this full name current and clicks it; false without one.
inline bool Click(THDFFileInspectorWindow* w, const QString& fullName) {
  QList<QTreeWidgetItem*> all = w->fileItemsTree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive);
  for (QTreeWidgetItem* item : all)
    if (THDFFileInspectorWindow::FullName(item) == fullName) {
      w->fileItemsTree->setCurrentItem(item);
      w->itemClicked(QModelIndex());
      return true;
    }
  return false;
}

// Identifiers of the library still open (files, groups, datasets, types, spaces, attributes).
// (Datatypes are left out: the object interface keeps its predefined copies.)
inline ssize_t OpenHDF5Objects() {
  return H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE | H5F_OBJ_DATASET | H5F_OBJ_GROUP | H5F_OBJ_ATTR);
}

inline bool HaveH5py() {
  QProcess p;
  p.start("/usr/bin/python3", {"-c", "import h5py, numpy"});
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs python with h5py as h5py and numpy as np; the script prints float
// values separated by blanks, which are returned.
inline std::vector<double> PythonNumbers(const QString& script) {
  QProcess p;
  p.start("/usr/bin/python3", {"-c", "import h5py\nimport numpy as np\n" + script});
  p.waitForFinished(120000);
  std::vector<double> out;
  for (const QString& s : QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
    out.push_back(s.toDouble());
  return out;
}
