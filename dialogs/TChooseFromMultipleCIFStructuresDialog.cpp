/*
 * Pages through an array of crystals that stays the caller's. The constructor and both page
 * buttons go through setCurrentCrystal, which fills the fields and tables, sets the buttons and
 * hands the crystal to the live preview. The preview works on the caller's crystal itself, so the
 * array and its crystals must outlive the dialog; choosing one opens a copy instead. The second
 * class is independent of this: a window whose central widget carries labels placed by a border
 * layout.
 */
#include "dialogs/TChooseFromMultipleCIFStructuresDialog.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTableWidget>

#include "app/BorderLayout.h"
#include "crystal/TCrystal.h"
#include "dialogs/TCrystalDisplayWidget.h"
#include "formats/AtomData.h"
#include "ui_TChooseFromMultipleCIFStructuresDialog.h"

namespace {

constexpr int kRowHeight = 18;

// Table items are editable by default, so the flag is removed to make the lists display only. The
// table owns the item once setItem has taken it.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

TChooseFromMultipleCIFStructuresDialog::TChooseFromMultipleCIFStructuresDialog(TCrystal** crystals, int count)
    : QDialog(nullptr), ui(new Ui::TChooseFromMultipleCIFStructuresDialog), crystals(crystals), count(count) {
  ui->setupUi(this);
  // The 11-point font would otherwise hold rows and columns wider.
  ui->basisList->horizontalHeader()->setMinimumSectionSize(20);
  // A text wider than its column is cut off rather than shortened with dots, which would cost
  // digits in these narrow columns.
  ui->basisList->setTextElideMode(Qt::ElideNone);
  // A section cannot be made smaller than the header's minimum, so this is needed for the later
  // setRowHeight calls to take effect.
  ui->basisList->verticalHeader()->setMinimumSectionSize(kRowHeight);
  ui->symmetryList->verticalHeader()->setMinimumSectionSize(kRowHeight);
  const int widths[4] = {22, 54, 54, 54};
  for (int c = 0; c < 4; ++c) ui->basisList->setColumnWidth(c, widths[c]);
  ui->symmetryList->horizontalHeader()->setStretchLastSection(true);
  connect(ui->previousStructure, &QPushButton::clicked, this, &TChooseFromMultipleCIFStructuresDialog::previousCrystal);
  connect(ui->nextStructure, &QPushButton::clicked, this, &TChooseFromMultipleCIFStructuresDialog::nextCrystal);
  connect(ui->chooseStructure, &QPushButton::clicked, this, &TChooseFromMultipleCIFStructuresDialog::selectCrystal);
  connect(ui->closeWindow, &QPushButton::clicked, this, &QDialog::reject);
  // Fills the widgets before they move into the scrolled form below; the ui pointers stay valid
  // because only the parents change.
  if (count > 0) setCurrentCrystal(0);
  // The form is drawn at one size; on a screen too small for it (a desktop
  // scaled by 2) it scrolls inside the dialog instead of running off the screen.
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("scrolledForm"));
  // Direct children are enough, since their own children move with them. The list is taken before
  // the scroll area exists, so that is not moved into its own contents.
  const QList<QWidget*> parts = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* part : parts) {
    // setParent hides a widget, so its state is read first and restored afterwards. isHidden is
    // asked because isVisible would be false for every part while the dialog itself is not shown.
    const bool hidden = part->isHidden();
    part->setParent(form);
    part->setVisible(!hidden);
  }
  // A scroll area leaves its widget's size alone by default, so this fixed size is what brings up
  // the scroll bars when the dialog is smaller.
  form->setFixedSize(797, 568);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("formScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(form);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addWidget(scroll);
  // Lifts size limits the form may have set; otherwise the dialog could not shrink below the form.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setGeometry(140, 200, 797, 568);
}

TChooseFromMultipleCIFStructuresDialog::~TChooseFromMultipleCIFStructuresDialog() {
  // The preview must not keep a crystal that its owner may delete next.
  ui->crystalDisplay->setCrystal(nullptr);
  // Comes last because the preview above is reached through ui.
  delete ui;
}

// A bad index or a null entry changes nothing: the crystal on show and its index stay as they
// were.
void TChooseFromMultipleCIFStructuresDialog::setCurrentCrystal(int index) {
  if (index < 0 || index >= count || !crystals[index]) return;
  currentCrystal = crystals[index];
  currentIndex = index;
  TCrystal& x = *currentCrystal;
  ui->dataBlock->setTitle(QString::fromLatin1(x.name));
  if (x.spaceGroup >= 1 && x.spaceGroup <= 230)
    ui->spacegroupSymbol->setText(QString::fromLatin1(gSpaceGroupSymbol[x.spaceGroup - 1]));
  ui->latticeParameterA->setText(QString::asprintf("%.4f", x.a));
  ui->latticeParameterB->setText(QString::asprintf("%.4f", x.b));
  ui->latticeParameterC->setText(QString::asprintf("%.4f", x.c));
  // The cell angles are held in radians: 1.5708 is shown as 90.00.
  const float toDegrees = float(gRadToDegree);
  ui->alpha->setText(QString::asprintf("%.2f", double(float(x.alpha) * toDegrees)));
  ui->beta->setText(QString::asprintf("%.2f", double(float(x.beta) * toDegrees)));
  ui->gamma->setText(QString::asprintf("%.2f", double(float(x.gamma) * toDegrees)));

  // Without a basis array the count is taken as 0, whatever numBasisAtoms says, so the loop never
  // reads a null array.
  const int atoms = x.basisAtoms ? int(x.numBasisAtoms) : 0;
  ui->basisList->clearContents();
  ui->basisList->setRowCount(atoms);
  for (int i = 0; i < atoms; ++i) {
    const TAtom& atom = x.basisAtoms[i];
    ui->basisList->setRowHeight(i, kRowHeight);
    ui->basisList->setItem(i, 0, Cell(QString::fromLatin1(atom.symbol ? atom.symbol : "")));
    ui->basisList->setItem(i, 1, Cell(QString::asprintf("%.3f", atom.x)));
    ui->basisList->setItem(i, 2, Cell(QString::asprintf("%.3f", atom.y)));
    ui->basisList->setItem(i, 3, Cell(QString::asprintf("%.3f", atom.z)));
  }
  ui->symmetryList->clearContents();
  ui->symmetryList->setRowCount(x.numSymops);
  for (int k = 0; k < x.numSymops; ++k) {
    ui->symmetryList->setRowHeight(k, kRowHeight);
    ui->symmetryList->setItem(k, 0, Cell(QString::fromLatin1(x.symopTexts[k])));
  }
  // With a single crystal both page buttons end up disabled.
  ui->nextStructure->setEnabled(currentIndex != count - 1);
  ui->previousStructure->setEnabled(currentIndex != 0);
  ui->crystalDisplay->setCrystal(currentCrystal);
}

void TChooseFromMultipleCIFStructuresDialog::nextCrystal() {
  if (currentIndex < count - 1) setCurrentCrystal(currentIndex + 1);
}

void TChooseFromMultipleCIFStructuresDialog::previousCrystal() {
  if (currentIndex > 0) setCurrentCrystal(currentIndex - 1);
}

// The new window gets its own copy, so it does not depend on the caller's crystals. If Display
// returns false the copy is still ours and is deleted here. The dialog is not closed.
void TChooseFromMultipleCIFStructuresDialog::selectCrystal() {
  if (!currentCrystal) return;
  auto* copy = new TCrystal(currentCrystal);
  if (!copy->Display()) delete copy;  // no window took it
}

// ---- TMultipleCIFCrystalWindow

namespace {

// A QMainWindow keeps its own layout: the border layout goes on the central widget.
BorderLayout* BorderLayoutOf(TWindow* window) {
  auto* centre = new QWidget(window);
  auto* layout = new BorderLayout(centre);
  window->setCentralWidget(centre);
  return layout;
}

}  // namespace

TMultipleCIFCrystalWindow::TMultipleCIFCrystalWindow(TCommander* commander) : TWindow(commander) {
  BorderLayout* layout = BorderLayoutOf(this);
  layout->addWidget(new QWidget, BorderLayout::Center);
  layout->addWidget(createLabel(QStringLiteral("West")), BorderLayout::West);
  layout->addWidget(createLabel(QStringLiteral("South")), BorderLayout::South);
  setWindowTitle(QStringLiteral("Border Layout"));
  SetupMenuCallBacks();
}

// Places labels on all four sides, two of them in East, and sets no title, unlike the other
// constructor.
TMultipleCIFCrystalWindow::TMultipleCIFCrystalWindow(TCrystal** crystals) : TWindow(nullptr), crystals(crystals) {
  BorderLayout* layout = BorderLayoutOf(this);
  layout->addWidget(new QWidget, BorderLayout::Center);
  layout->addWidget(createLabel(QStringLiteral("North")), BorderLayout::North);
  layout->addWidget(createLabel(QStringLiteral("West")), BorderLayout::West);
  layout->addWidget(createLabel(QStringLiteral("East 1")), BorderLayout::East);
  layout->addWidget(createLabel(QStringLiteral("East 2")), BorderLayout::East);
  layout->addWidget(createLabel(QStringLiteral("South")), BorderLayout::South);
  SetupMenuCallBacks();
}

TMultipleCIFCrystalWindow::~TMultipleCIFCrystalWindow() = default;

QLabel* TMultipleCIFCrystalWindow::createLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setFrameStyle(QFrame::Box | QFrame::Raised);
  return label;
}
