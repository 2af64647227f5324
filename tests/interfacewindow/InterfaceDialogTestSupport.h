#pragma once
// Shared by the interface dialog tests: crystal windows of silicon, germanium
// and magnesium (hexagonal axes), typing into fields as a user does, and the
// check that a dialog fits a 640 x 400 screen (1280 x 800 at scale 2) with its
// texts whole.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <memory>

#include "app/ScreenFit.h"
#include "crystalwindow/TCrystalWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace interfacedialogtest {

constexpr double kSi = 5.431, kGe = 5.658;
constexpr double kMgA = 3.209, kMgC = 5.211;

inline std::unique_ptr<TCrystal> Named(std::unique_ptr<TCrystal> c, const char* name) {
  c->SetName(QString::fromUtf8(name));
  return c;
}
inline std::unique_ptr<TCrystal> Silicon() {
  return Named(crystaltest::MakeCrystal({kSi, kSi, kSi, 90, 90, 90}, 227, {{14, 0, 0, 0}}), "Si");
}
inline std::unique_ptr<TCrystal> Germanium() {
  return Named(crystaltest::MakeCrystal({kGe, kGe, kGe, 90, 90, 90}, 227, {{32, 0, 0, 0}}), "Ge");
}
// hcp magnesium on hexagonal axes.
inline std::unique_ptr<TCrystal> Magnesium() {
  auto c = Named(crystaltest::MakeCrystal({kMgA, kMgA, kMgC, 90, 90, 120}, 194, {{12, 1.0 / 3, 2.0 / 3, 0.25}}), "Mg");
  c->hexagonalAxes = true;
  return c;
}

template <class T>
T* Child(QWidget& parent, const char* name) {
  T* w = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}
inline QString Text(QWidget& parent, const char* name) {
  auto* edit = Child<QLineEdit>(parent, name);
  return edit ? edit->text() : QString();
}

// Replaces the field's text key by key, as typing does (textEdited fires).
inline void Type(QLineEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  if (!edit->text().isEmpty()) QCoreApplication::sendEvent(edit, &erase);
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &press);
  }
  ASSERT_EQ(edit->text(), text);
}
inline void Type(QWidget& parent, const char* name, const QString& text) { Type(Child<QLineEdit>(parent, name), text); }

inline void Click(QWidget& parent, const char* name) {
  auto* button = Child<QAbstractButton>(parent, name);
  ASSERT_NE(button, nullptr);
  button->click();
}

// Presses OK of a shown dialog.
inline void PressOk(QDialog& dialog) {
  auto* box = Child<QDialogButtonBox>(dialog, "buttonBox");
  ASSERT_NE(box, nullptr);
  box->button(QDialogButtonBox::Ok)->click();
}

inline bool ShownIn(QWidget& dialog, const char* name) {
  QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(name));
  return w && w->isVisibleTo(&dialog);
}

// The dialog fitted to a 640 x 400 screen as the application fits every
// window it shows: OK in view, every label and button text whole, the body
// scrolling instead of squeezing.
inline void ExpectFitsLowScreen(QDialog& dialog) {
  // At the form's own size the body needs no sideways scrolling.
  dialog.show();
  QCoreApplication::processEvents();
  if (auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("scrollArea")))
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << dialog.size().width();
  dialog.hide();
  const QRect screen(0, 0, 640, 400);
  const QRect fitted = FitFrameInside(QRect(QPoint(20, 20), dialog.size()), kAssumedWindowFrame, screen,
                                      dialog.minimumSize());
  EXPECT_TRUE(screen.contains(fitted.marginsAdded(kAssumedWindowFrame)));
  dialog.resize(fitted.size());
  dialog.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.size(), fitted.size());
  EXPECT_LE(dialog.width() + kAssumedWindowFrame.left() + kAssumedWindowFrame.right(), screen.width());
  EXPECT_LE(dialog.height() + kAssumedWindowFrame.top() + kAssumedWindowFrame.bottom(), screen.height());
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&dialog)) continue;
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
    EXPECT_LE(label->minimumSizeHint().height(), label->height()) << label->objectName().toStdString();
  }
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&dialog) || qobject_cast<QPushButton*>(button)) continue;
    EXPECT_LE(button->sizeHint().width(), button->width()) << button->objectName().toStdString();
  }
  for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
    if (!edit->isVisibleTo(&dialog)) continue;
    EXPECT_GE(edit->width(), edit->minimumSizeHint().width()) << edit->objectName().toStdString();
  }
  auto* body = Child<QScrollArea>(dialog, "scrollArea");
  ASSERT_NE(body, nullptr);
  EXPECT_GE(body->widget()->width(), body->widget()->minimumSizeHint().width());
  EXPECT_GE(body->widget()->height(), body->widget()->minimumSizeHint().height());
  auto* box = Child<QDialogButtonBox>(dialog, "buttonBox");
  ASSERT_NE(box, nullptr);
  for (QDialogButtonBox::StandardButton which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
    QPushButton* b = box->button(which);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(dialog.rect().contains(QRect(b->mapTo(&dialog, QPoint(0, 0)), b->size())));
  }
  dialog.hide();
}

// Opens crystal windows for a test and closes them after it.
class CrystalWindows : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const QPointer<TCrystalWindow>& w : windows)
      if (w) w->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TCrystal* Open(std::unique_ptr<TCrystal> crystal) {
    crystal->modified = false;
    auto* w = new TCrystalWindow(crystal.release(), QString());
    windows.append(w);
    return w->crystal;
  }
  QList<QPointer<TCrystalWindow>> windows;
};

}  // namespace interfacedialogtest
