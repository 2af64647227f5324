#pragma once
// The view, cell-count and bounding-volume dialog tests find their number
// fields by name and retype them as the user does.

#include <QDialog>
#include <QLineEdit>
#include <QTest>

namespace viewdialogs {

inline QLineEdit* Field(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(name); }

// Selects the whole text, erases it and types `text` key by key.
inline void Retype(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

}  // namespace viewdialogs
