#pragma once
// Helpers of the crystal data, basis, operator and atom-table tests: crystals
// of known structure, typing into fields and tables as the user does, and
// answering a modal dialog once it is up without ever leaving one hanging.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace celldialogs {

// Silicon (Fd-3m, origin choice 1): one basis atom, 8 in the cell, 192 operators
// (48 point operations times the 4 face centrings).
constexpr double kSiliconA = 5.4307;
inline std::unique_ptr<TCrystal> Silicon() {
  auto crystal = crystaltest::MakeCrystal({kSiliconA, kSiliconA, kSiliconA, 90, 90, 90}, 227, {{14, 0, 0, 0}});
  crystal->SetName(QStringLiteral("Si"));
  return crystal;
}

// A triclinic P1 crystal with a general cell.
inline std::unique_ptr<TCrystal> Triclinic() {
  return crystaltest::MakeCrystal({4.1, 5.2, 6.3, 80, 85, 95}, 1, {{29, 0.1, 0.2, 0.3}});
}

// Runs `act` on the modal dialog of kind D as soon as it is the active modal
// widget (looked for every 5 ms for up to 5 s). When it does not come, the
// test fails and whatever modal dialog is up is rejected, so nothing hangs.
// The wait ends with `context`.
template <class D>
void WhenModal(QObject* context, std::function<void(D*)> act, int triesLeft = 1000) {
  QTimer::singleShot(5, context, [context, act, triesLeft] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<D*>(modal)) {
      act(dialog);
      return;
    }
    if (triesLeft > 0) {
      WhenModal<D>(context, act, triesLeft - 1);
      return;
    }
    ADD_FAILURE() << "no modal " << D::staticMetaObject.className();
    if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
  });
}

// Replaces the field's text by typing (one edit per key).
inline void Type(QLineEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
  ASSERT_EQ(field->text(), text) << field->objectName().toStdString();
}

inline QString Cell(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QStringLiteral("<none>");
}

// Opens the cell's editor, types the text over what it held and leaves the
// editor open: the dialog has to commit it.
inline void TypeInCell(QTableWidget* table, int row, int column, const QString& text) {
  table->setCurrentCell(row, column);  // a table that edits on any trigger opens the editor here
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!editor || !table->viewport()->isAncestorOf(editor)) {
    table->editItem(table->item(row, column));
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  }
  ASSERT_NE(editor, nullptr) << "no editor at " << row << ", " << column;
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, text);
}

// Shows the dialog and waits until it is the active window (the editors of a
// table need the focus).
inline bool ShowActive(QWidget* dialog) {
  dialog->show();
  dialog->activateWindow();
  return QTest::qWaitForWindowActive(dialog);
}

// Where the tests leave their pictures of the dialogs.
inline QString ShotPath(const QString& name) {
  QDir dir(QDir::temp().filePath(QStringLiteral("quarvel-dialog-shots")));
  dir.mkpath(QStringLiteral("."));
  return dir.filePath(name + QStringLiteral(".png"));
}

}  // namespace celldialogs
