/*
 * Turns cell events of the table into two signals, textChanged and colorChanged, which the parent
 * dialog may receive. The table changes no atom record itself. CommitTableEdit is a separate
 * helper that a dialog calls before it reads its rows.
 */
#include "dialogs/TAtomTable.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>

#include "core/UserMessages.h"

namespace {

constexpr int kColorColumn = 8;

// A connection to a parent slot, made only when the parent has that slot (a
// dialog that only shows atoms has none).
void ConnectToParentSlot(QObject* table, const char* signal, QObject* parent, const char* slot) {
  if (!parent) return;
  // SLOT() puts a code digit before the signature; slot + 1 skips it, since indexOfSlot expects
  // the bare, normalized text.
  const QByteArray normalized = QMetaObject::normalizedSignature(slot + 1);
  if (parent->metaObject()->indexOfSlot(normalized.constData()) < 0) return;
  QObject::connect(table, signal, parent, slot);
}

}  // namespace

TAtomTable::TAtomTable(QWidget* parent) : QTableWidget(parent) {
  connect(this, &QTableWidget::cellDoubleClicked, this, &TAtomTable::handleCellDoubleClicked);
  connect(this, &QTableWidget::cellChanged, this, &TAtomTable::handleCellChanged);
  ConnectToParentSlot(this, SIGNAL(colorChanged(int,QColor)), parent, SLOT(handleColorChanged(int,QColor)));
  ConnectToParentSlot(this, SIGNAL(textChanged(int,int,QString)), parent,
                      SLOT(handleTextChanged(int,int,QString)));
}

void TAtomTable::handleCellChanged(int row, int column) {
  // Changes in the colour column are not passed on, so a dialog can repaint a colour cell without
  // getting a text edit back.
  if (column < 0 || column > 7) return;
  const QTableWidgetItem* cell = item(row, column);
  emit textChanged(row, column, cell ? cell->text() : QString());
}

void TAtomTable::handleCellDoubleClicked(int row, int column) {
  if (column != kColorColumn) return;
  const QTableWidgetItem* cell = item(row, column);
  QColor colour = cell ? cell->data(Qt::DecorationRole).value<QColor>() : QColor();
  // The cell is not recoloured here; that is left to the receiver of the signal.
  if (ChooseColor(&colour)) emit colorChanged(row, colour);
}

void CommitTableEdit(QAbstractItemView* view) {
  if (!view) return;
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(view, &tab);
  // An editor still open holds the focus inside the viewport.
  QWidget* editor = QApplication::focusWidget();
  // commitData is a protected slot of the view, so it is called by name through the meta-object.
  if (editor && view->viewport()->isAncestorOf(editor))
    QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
}
