/*
 * Builds the search window in one pass of setupUi: widgets are created, configured and put into
 * nested layouts under the central widget. A vertical layout stacks the database choice, the
 * criteria grid, the search row, the results with table and preview, and the closing buttons;
 * spare height goes to the results. Small helpers give the widgets their parent and object name
 * and look up the translated texts. No signals are connected here, so the controls only get their
 * idle state, and the code that uses the form has to drive them.
 */
#include "dbsearch/DatabaseSearchForm.h"

#include <QCoreApplication>
#include <QSpacerItem>

namespace {
// The form struct is no QObject and has no tr() of its own, so the context is passed by hand.
// Translations are found under exactly this class name; with another context the texts would stay
// untranslated.
QString Tr(const char* text) {
  return QCoreApplication::translate("TCrystallographicDatabaseSearchWindow", text);
}
// The parent owns the new widget, so nothing here is deleted by hand. The object name is what
// style sheets and findChild() go by.
template <class W>
W* Make(QWidget* parent, const char* name) {
  auto* w = new W(parent);
  w->setObjectName(QLatin1String(name));
  return w;
}
// The spacer has no parent; the layout that receives it through addItem() takes ownership.
QSpacerItem* HSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }
// Fixed vertically means the widget keeps the height of its size hint, so enlarging the window
// does not stretch it.
void FixedHeight(QWidget* w) { w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
}  // namespace

// Meant for one call per form: a second call would create another set of widgets and overwrite the
// pointers to the first.
void TDatabaseSearchForm::setupUi(QMainWindow* window) {
  // A name the caller has already set is kept.
  if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("TCrystallographicDatabaseSearchWindow"));
  window->setMinimumSize(640, 540);
  // 16777215 is Qt's largest widget size, so the window has no upper limit in practice.
  window->setMaximumSize(16777215, 16777215);
  centralwidget = Make<QWidget>(window, "centralwidget");
  auto* vertical = new QVBoxLayout(centralwidget);
  vertical->setObjectName(QStringLiteral("verticalLayout"));

  databaseGroupBox = Make<QGroupBox>(centralwidget, "databaseGroupBox");
  databaseGroupBox->setTitle(Tr("Database Selection"));
  FixedHeight(databaseGroupBox);
  auto* dbLayout = new QHBoxLayout(databaseGroupBox);
  dbLayout->setObjectName(QStringLiteral("databaseLayout"));
  codRadioButton = Make<QRadioButton>(databaseGroupBox, "codRadioButton");
  codRadioButton->setText(Tr("Crystallography Open Database (COD)"));
  // Radio buttons with the same parent exclude each other, so this initial choice ends as soon as
  // another one is picked. Moving a button to another parent would break that exclusion.
  codRadioButton->setChecked(true);
  materialsProjectRadioButton = Make<QRadioButton>(databaseGroupBox, "materialsProjectRadioButton");
  materialsProjectRadioButton->setText(Tr("Materials Project (uses OPTIMADE)"));
  optimadeRadioButton = Make<QRadioButton>(databaseGroupBox, "optimadeRadioButton");
  optimadeRadioButton->setText(Tr("OPTIMADE (Multiple DBs)"));
  dbLayout->addWidget(codRadioButton);
  dbLayout->addWidget(materialsProjectRadioButton);
  dbLayout->addWidget(optimadeRadioButton);
  dbLayout->addItem(HSpacer());
  vertical->addWidget(databaseGroupBox);

  searchCriteriaGroupBox = Make<QGroupBox>(centralwidget, "searchCriteriaGroupBox");
  searchCriteriaGroupBox->setTitle(Tr("Search Criteria"));
  FixedHeight(searchCriteriaGroupBox);
  auto* grid = new QGridLayout(searchCriteriaGroupBox);
  grid->setObjectName(QStringLiteral("searchGridLayout"));
  // Creates a label and places it in the grid cell; the returned pointer goes into the form's
  // field.
  auto label = [&](const char* name, const char* text, int row, int col) {
    auto* l = Make<QLabel>(searchCriteriaGroupBox, name);
    l->setText(Tr(text));
    grid->addWidget(l, row, col);
    return l;
  };
  // The counterpart for input fields: the hint is placeholder text, so an untouched field still
  // reads as empty.
  auto edit = [&](const char* name, const char* placeholder, int row, int col) {
    auto* e = Make<QLineEdit>(searchCriteriaGroupBox, name);
    e->setPlaceholderText(Tr(placeholder));
    grid->addWidget(e, row, col);
    return e;
  };
  // Labels sit in columns 0 and 2, their fields in 1 and 3. Rows 0 and 3 stay empty and take no
  // space.
  elementsLabel = label("elementsLabel", "Required Elements:", 1, 0);
  elementsLineEdit = edit("elementsLineEdit", "e.g., Si, O (comma separated)", 1, 1);
  excludeLabel = label("excludeLabel", "Exclude Elements:", 1, 2);
  excludeLineEdit = edit("excludeLineEdit", "e.g., H, C (comma separated)", 1, 3);
  formulaLabel = label("formulaLabel", "Chemical Formula:", 2, 0);
  formulaLineEdit = edit("formulaLineEdit", "e.g., SiO2, C8H10N4O2", 2, 1);
  authorLabel = label("authorLabel", "Author:", 2, 2);
  authorLineEdit = edit("authorLineEdit", "Author surname", 2, 3);
  codIdLabel = label("codIdLabel", "Database ID:", 4, 0);
  codIdLineEdit = edit("codIdLineEdit", "e.g., 1000000, 100000*", 4, 1);
  maxResultsLabel = label("maxResultsLabel", "Max Results:", 4, 2);
  // Created without a parent, since it becomes a single cell of the grid; addLayout() below gives
  // it its owner.
  auto* maxLayout = new QHBoxLayout();
  maxLayout->setObjectName(QStringLiteral("maxResultsLayout"));
  maxResultsSpinBox = Make<QSpinBox>(searchCriteriaGroupBox, "maxResultsSpinBox");
  // The special text replaces the number at the range's minimum, so 0 shows as "All Results". With
  // a minimum of 1 the text would stand for 1 instead.
  maxResultsSpinBox->setRange(0, 99999);
  maxResultsSpinBox->setSpecialValueText(Tr("All Results"));
  maxResultsSpinBox->setToolTip(Tr("Set to 0 for all results, or enter a number to limit results"));
  allResultsCheckBox = Make<QCheckBox>(searchCriteriaGroupBox, "allResultsCheckBox");
  allResultsCheckBox->setText(Tr("All Results"));
  maxLayout->addWidget(maxResultsSpinBox);
  maxLayout->addWidget(allResultsCheckBox);
  grid->addLayout(maxLayout, 4, 3);
  vertical->addWidget(searchCriteriaGroupBox);

  searchButtonWidget = Make<QWidget>(centralwidget, "searchButtonWidget");
  FixedHeight(searchButtonWidget);
  auto* sbLayout = new QHBoxLayout(searchButtonWidget);
  sbLayout->setObjectName(QStringLiteral("searchButtonLayout"));
  // Without its own margins the row lines up with the group boxes above and below.
  sbLayout->setContentsMargins(0, 0, 0, 0);
  searchButton = Make<QPushButton>(searchButtonWidget, "searchButton");
  searchButton->setText(Tr("Search Database"));
  searchButton->setDefault(true);
  clearButton = Make<QPushButton>(searchButtonWidget, "clearButton");
  clearButton->setText(Tr("Clear"));
  searchProgressBar = Make<QProgressBar>(searchButtonWidget, "searchProgressBar");
  // A hidden widget takes no room in the layout, so the row closes up until the bar is shown.
  searchProgressBar->setVisible(false);
  statusLabel = Make<QLabel>(searchButtonWidget, "statusLabel");
  statusLabel->setText(Tr("Ready to search"));
  // The status takes the room the buttons leave, so its texts show whole.
  statusLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sbLayout->addWidget(searchButton);
  sbLayout->addWidget(clearButton);
  sbLayout->addItem(HSpacer());
  sbLayout->addWidget(searchProgressBar);
  sbLayout->addWidget(statusLabel, 1);
  vertical->addWidget(searchButtonWidget);

  resultsGroupBox = Make<QGroupBox>(centralwidget, "resultsGroupBox");
  resultsGroupBox->setTitle(Tr("Search Results"));
  QSizePolicy expanding(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // The other blocks of the vertical layout have a fixed height and no stretch, so this one
  // absorbs all the height gained by enlarging the window.
  expanding.setVerticalStretch(1);
  resultsGroupBox->setSizePolicy(expanding);
  auto* resultsLayout = new QVBoxLayout(resultsGroupBox);
  resultsLayout->setObjectName(QStringLiteral("resultsLayout"));
  resultsSplitter = Make<QSplitter>(resultsGroupBox, "resultsSplitter");
  resultsSplitter->setOrientation(Qt::Horizontal);
  // A widget created with the splitter as parent becomes a pane of it, without an addWidget()
  // call. The order of creation is therefore the order on screen: list left, preview right.
  resultsListWidget = Make<QWidget>(resultsSplitter, "resultsListWidget");
  auto* listLayout = new QVBoxLayout(resultsListWidget);
  listLayout->setObjectName(QStringLiteral("resultsListLayout"));
  listLayout->setContentsMargins(0, 0, 0, 0);
  // Only the weight is set, so the labels keep the family and size they inherit.
  QFont bold;
  bold.setWeight(QFont::Bold);
  resultsListLabel = Make<QLabel>(resultsListWidget, "resultsListLabel");
  resultsListLabel->setText(Tr("Found Structures:"));
  resultsListLabel->setFont(bold);
  resultsTableView = Make<QTableView>(resultsListWidget, "resultsTableView");
  resultsTableView->setAlternatingRowColors(true);
  // A click selects the entire row, since one row stands for one found entry.
  resultsTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The view hands a header click to its model's sort(), so sorting works only with a model that
  // implements it. After sorting, a view row need not match the order in which the entries
  // arrived.
  resultsTableView->setSortingEnabled(true);
  listLayout->addWidget(resultsListLabel);
  listLayout->addWidget(resultsTableView);
  crystalPreviewWidget = Make<QWidget>(resultsSplitter, "crystalPreviewWidget");
  auto* previewLayout = new QVBoxLayout(crystalPreviewWidget);
  previewLayout->setObjectName(QStringLiteral("crystalPreviewLayout"));
  previewLayout->setContentsMargins(0, 0, 0, 0);
  crystalPreviewLabel = Make<QLabel>(crystalPreviewWidget, "crystalPreviewLabel");
  crystalPreviewLabel->setText(Tr("Structure Preview:"));
  crystalPreviewLabel->setFont(bold);
  // An empty frame at this point: it gets no layout and no child here, only a size and a style.
  crystalDisplayContainer = Make<QWidget>(crystalPreviewWidget, "crystalDisplayContainer");
  QSizePolicy both(QSizePolicy::Expanding, QSizePolicy::Expanding);
  both.setVerticalStretch(1);
  crystalDisplayContainer->setSizePolicy(both);
  crystalDisplayContainer->setMinimumSize(300, 200);
  // The selector names the object, so border and background apply to the container alone; a plain
  // QWidget rule would also reach the widgets inside it. The name must stay equal to the object
  // name given above.
  crystalDisplayContainer->setStyleSheet(
      QStringLiteral("QWidget#crystalDisplayContainer { border: 1px solid gray; background-color: #f0f0f0; }"));
  previewLayout->addWidget(crystalPreviewLabel);
  previewLayout->addWidget(crystalDisplayContainer);
  resultsLayout->addWidget(resultsSplitter);

  auto* actions = new QHBoxLayout();
  actions->setObjectName(QStringLiteral("resultActionsLayout"));
  resultCountLabel = Make<QLabel>(resultsGroupBox, "resultCountLabel");
  resultCountLabel->setText(Tr("0 results found"));
  previousPageButton = Make<QPushButton>(resultsGroupBox, "previousPageButton");
  previousPageButton->setText(Tr("Previous"));
  pageInfoLabel = Make<QLabel>(resultsGroupBox, "pageInfoLabel");
  nextPageButton = Make<QPushButton>(resultsGroupBox, "nextPageButton");
  nextPageButton->setText(Tr("Next"));
  goToPageLabel = Make<QLabel>(resultsGroupBox, "goToPageLabel");
  goToPageLabel->setText(Tr("Go to:"));
  goToPageSpinBox = Make<QSpinBox>(resultsGroupBox, "goToPageSpinBox");
  // With the range 1 to 1 the only value is page 1; the maximum has to be raised before another
  // page can be entered.
  goToPageSpinBox->setRange(1, 1);
  goToPageButton = Make<QPushButton>(resultsGroupBox, "goToPageButton");
  goToPageButton->setText(Tr("Go"));
  // The paging controls start hidden while the result count stays visible. The list's type is
  // spelled out because the pointers have different widget types and no common type would be
  // deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{previousPageButton, pageInfoLabel, nextPageButton, goToPageLabel,
                                                     goToPageSpinBox, goToPageButton})
    w->setVisible(false);
  // Being disabled is separate from being hidden: making these buttons visible does not yet make
  // them clickable.
  previousPageButton->setEnabled(false);
  nextPageButton->setEnabled(false);
  downloadCIFButton = Make<QPushButton>(resultsGroupBox, "downloadCIFButton");
  downloadCIFButton->setText(Tr("Download CIF"));
  // This button, the data view and the load button start disabled, as there is no selected entry
  // to act on yet.
  downloadCIFButton->setEnabled(false);
  viewCIFTextButton = Make<QPushButton>(resultsGroupBox, "viewCIFTextButton");
  viewCIFTextButton->setText(Tr("View Data File"));
  viewCIFTextButton->setEnabled(false);
  actions->addWidget(resultCountLabel);
  actions->addWidget(previousPageButton);
  actions->addWidget(pageInfoLabel);
  actions->addWidget(nextPageButton);
  actions->addWidget(goToPageLabel);
  actions->addWidget(goToPageSpinBox);
  actions->addWidget(goToPageButton);
  actions->addItem(HSpacer());
  actions->addWidget(downloadCIFButton);
  actions->addWidget(viewCIFTextButton);
  resultsLayout->addLayout(actions);
  vertical->addWidget(resultsGroupBox);

  dialogButtonWidget = Make<QWidget>(centralwidget, "dialogButtonWidget");
  FixedHeight(dialogButtonWidget);
  auto* dlgLayout = new QHBoxLayout(dialogButtonWidget);
  dlgLayout->setObjectName(QStringLiteral("dialogButtonLayout"));
  dlgLayout->setContentsMargins(0, 0, 0, 0);
  loadStructureButton = Make<QPushButton>(dialogButtonWidget, "loadStructureButton");
  loadStructureButton->setText(Tr("Load Selected Structure"));
  loadStructureButton->setEnabled(false);
  cancelButton = Make<QPushButton>(dialogButtonWidget, "cancelButton");
  cancelButton->setText(Tr("Close"));
  dlgLayout->addItem(HSpacer());
  dlgLayout->addWidget(loadStructureButton);
  dlgLayout->addWidget(cancelButton);
  vertical->addWidget(dialogButtonWidget);
  // The window takes ownership of the central widget, and through it of everything built above.
  window->setCentralWidget(centralwidget);

  // The order of the Tab key, from the database choice to the closing button. The paging controls
  // are not in the list. A new input control has to be entered here at its place, or it keeps the
  // position Qt gives it by creation.
  QWidget* order[] = {codRadioButton, materialsProjectRadioButton, optimadeRadioButton, elementsLineEdit,
                      excludeLineEdit, formulaLineEdit, authorLineEdit, codIdLineEdit, maxResultsSpinBox,
                      allResultsCheckBox, searchButton, clearButton, resultsTableView, downloadCIFButton,
                      viewCIFTextButton, loadStructureButton, cancelButton};
  // Links neighbours pairwise from front to back: 17 widgets give 16 calls. The i + 1 bound keeps
  // the last step from reading past the array.
  for (size_t i = 0; i + 1 < sizeof(order) / sizeof(order[0]); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}
