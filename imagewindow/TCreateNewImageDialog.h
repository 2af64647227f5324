#pragma once
// "Create New Image": size, real or complex pixels and the content of a
// synthetic image, on the caller's record, written only on OK.

#include <QDialog>

#include "app/CreateNewImageRec.h"

namespace Ui {
class TCreateNewImageDialog;
}

class TCreateNewImageDialog : public QDialog {
  Q_OBJECT

 public:
  TCreateNewImageDialog(CreateNewImageRec* record, QWidget* parent = nullptr);
  ~TCreateNewImageDialog() override;

 public slots:
  void accept() override;

 private:
  // The fields show the record.
  void initialize();
  Ui::TCreateNewImageDialog* ui;  // owned
  CreateNewImageRec* record;      // not owned
};
