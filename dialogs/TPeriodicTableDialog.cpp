#include "dialogs/TPeriodicTableDialog.h"

#include <QPainter>
#include <QPixmap>

#include "ui_TPeriodicTableDialog.h"

TElementFrame::TElementFrame(QWidget* parent) : QFrame(parent) {}

void TElementFrame::mousePressEvent(QMouseEvent*) { emit frameClicked(); }

void TElementFrame::paintEvent(QPaintEvent*) {
  if (!selected) return;  // the picture and the form's frame show through
  QPainter painter(this);
  QPen pen(QColor(255, 0, 0));
  pen.setWidth(2);
  painter.setPen(pen);
  painter.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
}

TPeriodicTableDialog::TPeriodicTableDialog(int element, QWidget* parent)
    : QDialog(parent), elementNumber(element), ui(new Ui::TPeriodicTableDialog) {
  ui->setupUi(this);
  ui->label->setPixmap(QPixmap(QStringLiteral(":/Images/periodicTable.png")));
  for (int i = 1; i <= 92; ++i) {
    auto* frame = findChild<QFrame*>(QStringLiteral("frame_%1").arg(i));
    if (!frame) continue;
    auto* cell = new TElementFrame(this);
    cell->setObjectName(QStringLiteral("widget_%1").arg(i));
    cell->setGeometry(frame->geometry());
    connect(cell, &TElementFrame::frameClicked, this, &TPeriodicTableDialog::selectElement);
    if (i == element) {
      cell->selected = true;
      current = cell;
    }
  }
}

TPeriodicTableDialog::~TPeriodicTableDialog() { delete ui; }

void TPeriodicTableDialog::selectElement() {
  auto* cell = qobject_cast<TElementFrame*>(sender());
  if (!cell || cell == current) return;
  if (current) {
    current->selected = false;
    current->update();
  }
  QString name = cell->objectName();
  name.remove(QStringLiteral("widget_"));
  bool ok = false;
  const int number = name.toInt(&ok);
  elementNumber = ok ? number : 0;
  cell->selected = true;
  current = cell;
  cell->update();
  update();
}

void TPeriodicTableDialog::paintEvent(QPaintEvent* event) {
  // The cells lie above the picture label, so the outline is drawn after the
  // picture without asking them to repaint from here (which would schedule
  // paint after paint).
  QDialog::paintEvent(event);
}

bool ChooseElementFromPeriodicTable(int& atomicNumber, const QPoint& at) {
  TPeriodicTableDialog dialog(atomicNumber);
  dialog.move(at);
  if (dialog.exec() != QDialog::Accepted) return false;
  // OK before any cell was chosen leaves 0 (or whatever the caller had outside
  // 1..92): the caller keeps its element rather than indexing by it.
  if (dialog.elementNumber < 1 || dialog.elementNumber > 92) return false;
  atomicNumber = dialog.elementNumber;
  return true;
}
