#pragma once
// THDFFileInspector: the simpler, fixed-size HDF5 inspector dialog: a tree of
// the file's groups and datasets, each with its attributes. Its table, text and
// spin boxes are laid out but nothing fills them; OK and Cancel close it. It
// owns the content record; the file stays open until the record goes.

#include <QDialog>
#include <memory>

#include "hdf5/HDFFileContent.h"

class QDockWidget;
class QTreeWidget;

class THDFFileInspector : public QDialog {
  Q_OBJECT

 public:
  THDFFileInspector(HDFFileContent* content, QWidget* parent);
  ~THDFFileInspector() override;

  QDockWidget* fileItemsDock = nullptr;
  QDockWidget* dataDock = nullptr;
  QTreeWidget* fileItems = nullptr;
  std::unique_ptr<HDFFileContent> fileContent;
};
