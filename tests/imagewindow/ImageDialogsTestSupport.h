#pragma once
// Shared by the image dialog tests: finding widgets by object name, typing
// into fields as a user does, and running a dialog through the script seam.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "imagewindow/ImageDialogs.h"

namespace imagedialogtest {

template <class T>
T* Child(QWidget& parent, const char* name) {
  T* w = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

inline QString Text(QWidget& parent, const char* name) {
  if (auto* edit = parent.findChild<QLineEdit*>(QString::fromLatin1(name))) return edit->text();
  if (auto* label = parent.findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
  ADD_FAILURE() << "no field " << name;
  return QString();
}

// Replaces the field's text key by key, as typing does (textEdited fires).
inline void Type(QLineEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  if (!edit->text().isEmpty()) {
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &erase);
  }
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &press);
  }
}
inline void Type(QWidget& parent, const char* name, const QString& text) { Type(Child<QLineEdit>(parent, name), text); }

inline void Click(QWidget& parent, const char* name) {
  auto* button = Child<QAbstractButton>(parent, name);
  ASSERT_NE(button, nullptr);
  button->click();
}

inline QPushButton* Button(QDialog& dialog, QDialogButtonBox::StandardButton which) {
  auto* box = Child<QDialogButtonBox>(dialog, "buttonBox");
  return box ? box->button(which) : nullptr;
}
inline bool OkEnabled(QDialog& dialog) {
  QPushButton* ok = Button(dialog, QDialogButtonBox::Ok);
  return ok && ok->isEnabled();
}
// Clicks OK as a user does: a disabled button does nothing.
inline void PressOk(QDialog& dialog) {
  if (QPushButton* ok = Button(dialog, QDialogButtonBox::Ok)) ok->click();
}
inline void PressCancel(QDialog& dialog) {
  if (QPushButton* cancel = Button(dialog, QDialogButtonBox::Cancel)) cancel->click();
}

// Installs a script for the dialogs the code under test runs; removed on scope exit.
struct ScriptedDialogs {
  int runs = 0;
  explicit ScriptedDialogs(std::function<void(QDialog&)> script) {
    SetImageDialogScript([this, script](QDialog& d) {
      ++runs;
      script(d);
    });
  }
  ~ScriptedDialogs() { SetImageDialogScript(nullptr); }
};

// Every visible label and button text whole, every field at least its minimum,
// at the dialog's fixed size.
inline void ExpectFormFits(QDialog& dialog) {
  dialog.show();
  QCoreApplication::processEvents();
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&dialog) || label->text().isEmpty()) continue;
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
    EXPECT_LE(label->minimumSizeHint().height(), label->height()) << label->objectName().toStdString();
  }
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&dialog)) continue;
    EXPECT_LE(button->sizeHint().width(), button->width()) << button->objectName().toStdString();
  }
  for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
    if (!edit->isVisibleTo(&dialog)) continue;
    EXPECT_GE(edit->width(), edit->minimumSizeHint().width()) << edit->objectName().toStdString();
    EXPECT_GE(edit->height(), edit->minimumSizeHint().height()) << edit->objectName().toStdString();
  }
  dialog.hide();
}

}  // namespace imagedialogtest
