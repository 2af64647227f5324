/*
 * Gathers pointers to the search window's widgets in one plain struct, so that the window's code
 * can reach them by field. They are null until setupUi() has run, and from then on the Qt parents
 * own the widgets.
 */
#pragma once
// The widgets of the structure-database search window, by their object names.

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

// Copying the struct copies pointers only; they dangle once the window has deleted its widgets.
struct TDatabaseSearchForm {
  QWidget* centralwidget = nullptr;
  QGroupBox* databaseGroupBox = nullptr;
  QRadioButton* codRadioButton = nullptr;
  QRadioButton* materialsProjectRadioButton = nullptr;
  QRadioButton* optimadeRadioButton = nullptr;
  QGroupBox* searchCriteriaGroupBox = nullptr;
  QLabel* elementsLabel = nullptr;
  QLineEdit* elementsLineEdit = nullptr;
  QLabel* excludeLabel = nullptr;
  QLineEdit* excludeLineEdit = nullptr;
  QLabel* formulaLabel = nullptr;
  QLineEdit* formulaLineEdit = nullptr;
  QLabel* authorLabel = nullptr;
  QLineEdit* authorLineEdit = nullptr;
  QLabel* codIdLabel = nullptr;
  // Labelled "Database ID" on screen; the hint shows a trailing * as a possible entry.
  QLineEdit* codIdLineEdit = nullptr;
  QLabel* maxResultsLabel = nullptr;
  // 0, the lowest value, is shown as "All Results".
  QSpinBox* maxResultsSpinBox = nullptr;
  QCheckBox* allResultsCheckBox = nullptr;
  QWidget* searchButtonWidget = nullptr;
  QPushButton* searchButton = nullptr;
  QPushButton* clearButton = nullptr;
  QProgressBar* searchProgressBar = nullptr;
  QLabel* statusLabel = nullptr;
  QGroupBox* resultsGroupBox = nullptr;
  QSplitter* resultsSplitter = nullptr;
  QWidget* resultsListWidget = nullptr;
  QLabel* resultsListLabel = nullptr;
  QTableView* resultsTableView = nullptr;
  QWidget* crystalPreviewWidget = nullptr;
  QLabel* crystalPreviewLabel = nullptr;
  // Left empty by setupUi(), as a place for the structure preview.
  QWidget* crystalDisplayContainer = nullptr;
  QLabel* resultCountLabel = nullptr;
  QPushButton* previousPageButton = nullptr;
  QLabel* pageInfoLabel = nullptr;
  QPushButton* nextPageButton = nullptr;
  QLabel* goToPageLabel = nullptr;
  QSpinBox* goToPageSpinBox = nullptr;
  QPushButton* goToPageButton = nullptr;
  QPushButton* downloadCIFButton = nullptr;
  QPushButton* viewCIFTextButton = nullptr;
  QWidget* dialogButtonWidget = nullptr;
  QPushButton* loadStructureButton = nullptr;
  // Its caption is "Close".
  QPushButton* cancelButton = nullptr;

  // Creates the widgets inside the window and makes them its central widget; call it before using
  // a field.
  void setupUi(QMainWindow* window);
};
