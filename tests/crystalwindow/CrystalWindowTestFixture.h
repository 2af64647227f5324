#pragma once
// Shared by the crystal window's command and file tests: a message handler that
// also answers the save question and names the filter chosen in a save dialog,
// crystals of known structure and windows that are closed after each test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <deque>
#include <memory>
#include <vector>

#include "crystalwindow/TCrystalWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace crystalwindowtest {

class TWindowMessages : public TScriptedMessages {
 public:
  std::deque<TSaveAnswer> saveAnswers;  // empty: Cancel
  std::deque<QString> filterAnswers;    // the filter chosen with each file answer; empty: none told
  std::vector<QString> saveQuestions;
  std::vector<TFileDialogRequest> fileRequests;

  TSaveAnswer askSaveChanges(const QString& text, QWidget*) override {
    saveQuestions.push_back(text);
    if (saveAnswers.empty()) return TSaveAnswer::Cancel;
    const TSaveAnswer a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }
  QString saveFileName(const TFileDialogRequest& r) override {
    fileRequests.push_back(r);
    if (r.selectedFilter && !filterAnswers.empty()) {
      *r.selectedFilter = filterAnswers.front();
      filterAnswers.pop_front();
    }
    return TScriptedMessages::saveFileName(r);
  }
};

// Silicon, a = 5.4307 A (Fd-3m, origin at -43m): 8 atoms in the cell, nearest
// neighbours a sqrt(3) / 4 = 2.35156 A apart.
constexpr double kSiliconA = 5.4307;
inline std::unique_ptr<TCrystal> Silicon() {
  auto crystal = crystaltest::MakeCrystal({kSiliconA, kSiliconA, kSiliconA, 90, 90, 90}, 227, {{14, 0, 0, 0}});
  crystal->SetName(QStringLiteral("Si"));
  return crystal;
}

// A primitive cubic crystal of one atom at the origin.
inline std::unique_ptr<TCrystal> SimpleCubic(int z, double a) {
  return crystaltest::MakeCrystal({a, a, a, 90, 90, 90}, 1, {{z, 0, 0, 0}});
}

// The smallest distance in Angstrom between two unit-cell atoms (no images).
inline double NearestDistance(TCrystal& crystal) {
  double best = 1e30;
  for (int i = 0; i < crystal.numAtoms; ++i)
    for (int j = i + 1; j < crystal.numAtoms; ++j) {
      TVector p(crystal.viewAtoms[i].x, crystal.viewAtoms[i].y, crystal.viewAtoms[i].z);
      TVector q(crystal.viewAtoms[j].x, crystal.viewAtoms[j].y, crystal.viewAtoms[j].z);
      crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
      crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(q);
      best = std::min(best, (p - q).length());
    }
  return best;
}

class CrystalWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserMessageHandler(&messages);
    // The keys the tests hold with QTest's key events, which the toolkit's
    // state follows on any platform (a display server's query does not).
    SetModifiersNowSource([] { return QGuiApplication::keyboardModifiers(); });
  }
  void TearDown() override {
    SetModifiersNowSource(nullptr);
    for (const QPointer<TWindow>& w : windows)
      if (w) w->CloseWindow();
    for (TCrystalWindow* w : QList<TCrystalWindow*>(gCrystalWindowList)) w->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetUserMessageHandler(&ScriptedMessages());
  }
  // A window of the crystal built from `path`, in front.
  TCrystalWindow* Open(std::unique_ptr<TCrystal> crystal, const QString& path = QString()) {
    auto* w = new TCrystalWindow(crystal.release(), path);
    w->crystal->modified = false;  // a crystal built in the test starts clean
    windows.append(w);
    MakeFrontWindow(w);
    return w;
  }
  // Closes through the toolkit; true when the window went.
  bool Close(TCrystalWindow* w) {
    const bool closed = w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed;
  }

  // Holds Option and/or Shift with key presses to `w`, as a user does.
  static void Hold(QWidget* w, Qt::KeyboardModifiers keys) {
    Qt::KeyboardModifiers held;
    if (keys & Qt::AltModifier) QTest::keyPress(w, Qt::Key_Alt, held |= Qt::AltModifier);
    if (keys & Qt::ShiftModifier) QTest::keyPress(w, Qt::Key_Shift, held |= Qt::ShiftModifier);
  }
  // Lets go of both keys, the releases going to `w`.
  static void Release(QWidget* w) {
    QTest::keyRelease(w, Qt::Key_Shift, Qt::AltModifier);
    QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
  }

  TWindowMessages messages;
  QList<QPointer<TWindow>> windows;
};

}  // namespace crystalwindowtest
