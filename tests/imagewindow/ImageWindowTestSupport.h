#pragma once
// Shared by the image window tests: a message handler that also answers the
// save question, images of known pixels, and windows closed after each test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <cstring>
#include <deque>
#include <vector>

#include "app/TLogWindow.h"
#include "app/TTable.h"
#include "app/TWindow.h"
#include "app/TWindowList.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"

namespace imagewindowtest {

class TWindowMessages : public TScriptedMessages {
 public:
  std::deque<TSaveAnswer> saveAnswers;  // empty: Cancel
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
    return TScriptedMessages::saveFileName(r);
  }
};

// Every image window still open.
inline QList<TImageWindow*> OpenImageWindows() {
  QList<TImageWindow*> out;
  const int count = gQuarvelDocuments.count;
  for (int i = 0; i < count; ++i)
    if (auto* w = qobject_cast<TImageWindow*>(gQuarvelDocuments.GetListObject(i))) out.append(w);
  return out;
}

// Runs the deletions that closed windows posted.
inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class ImageWindowTest : public ::testing::Test {
 protected:
  TWindowMessages messages;

  void SetUp() override {
    SetUserMessageHandler(&messages);
    ResetTags();
    SetImageWindowScreenArea(QRect(0, 0, 1440, 900));
  }
  void TearDown() override {
    FlushDeletes();
    for (TImageWindow* w : OpenImageWindows()) delete w;
    SetImageWindowScreenArea(QRect());
    ResetTags();
    SetUserMessageHandler(&ScriptedMessages());
  }
  static void ResetTags() {
    if (gImageWindowTags) std::memset(gImageWindowTags, 0, kImageWindowTagCount);
  }

  // A w x h float image whose pixel (x, y) is x + 1000 y, not modified.
  static TImage* MakeImage(int w, int h, const char* name = "test") {
    auto* image = new TImage(w, h, nullptr, 90.0f, kFloatData);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image->pixels[size_t(y) * w + x] = float(x + 1000 * y);
    image->SetName(name);
    image->modified = false;
    return image;
  }

  // Shows the image the way every image is shown and answers its window.
  static TImageWindow* Show(TImage* image) {
    EXPECT_TRUE(image->Display(nullptr, nullptr));
    auto* w = qobject_cast<TImageWindow*>(image->window);
    EXPECT_NE(w, nullptr);
    return w;
  }

  // Places the next window at (x, y): the window base advances the cascade
  // position once before the image window reads it.
  static void NextWindowAt(int x, int y) {
    gWindowPosition = QPoint(x, y);
    if (x == kCascadeRestartX && y == kCascadeRestartY) gWindowPosition = QPoint(kCascadeWrapX, kCascadeWrapY);
  }
};

}  // namespace imagewindowtest
