/*
 * Fills the dialog from its form; the destructor sits here because deleting `ui` needs the
 * complete type.
 */
#include "movie/TCreateMovieDialog.h"

#include "ui_TCreateMovieDialog.h"

TCreateMovieDialog::TCreateMovieDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCreateMovieDialog>()) {
  ui->setupUi(this);
}

TCreateMovieDialog::~TCreateMovieDialog() = default;
