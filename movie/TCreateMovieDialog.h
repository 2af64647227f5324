#pragma once
// The modal "Create Movie" dialog: the axis a rotation movie turns about.

#include <QDialog>
#include <memory>

namespace Ui {
class TCreateMovieDialog;
}

class TCreateMovieDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TCreateMovieDialog(QWidget* parent = nullptr);
  ~TCreateMovieDialog() override;

 private:
  std::unique_ptr<Ui::TCreateMovieDialog> ui;
};
