// A plane or volume loaded from an HDF5 file is as the file holds it: closing
// its window (or quitting) asks nothing until the user changes it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "HDF5TestSupport.h"
#include "app/TWindowList.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/TImageWindow.h"

namespace {

// Loads a dataset of an HDF5 fixture as a plane and then as a volume, and checks that closing the
// image window raises no save question until the image is changed. The message handler counts the
// questions and answers each with Cancel, so a refused close and a count of 1 both show that one
// was asked.
class SaveQuestions : public TScriptedMessages {
 public:
  int asked = 0;
  TSaveAnswer askSaveChanges(const QString&, QWidget*) override {
    ++asked;
    return TSaveAnswer::Cancel;
  }
};

// Searches from the end of the document list; the cast skips entries that are not image windows,
// and null means there is none.
TImageWindow* NewestImageWindow() {
  for (int i = gQuarvelDocuments.count - 1; i >= 0; --i)
    if (auto* w = qobject_cast<TImageWindow*>(gQuarvelDocuments.GetListObject(i))) return w;
  return nullptr;
}

}  // namespace

TEST(HDFLoaded, APlaneOrVolumeLoadedAsksNothingOnClosingUntilChanged) {
  SaveQuestions messages;
  SetUserMessageHandler(&messages);
  struct Case {
    const char* what;
    bool volume;
  } cases[] = {{"plane", false}, {"volume", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // kinds.h5 "cube" is [4][3][5] int16; with its frames' box checked it loads as a volume.
    auto w = InspectorOn(Fixture("kinds.h5"));
    ASSERT_TRUE(w);
    w->show();
    ASSERT_TRUE(Click(w.get(), "cube"));
    if (c.volume) {
      // Setting a box to the state it already has emits no signal, so box 0 is cleared first to
      // make the last call a real change.
      w->dimensionCheckBoxes[0]->setChecked(false);
      w->dimensionCheckBoxes[2]->setChecked(true);
      w->dimensionCheckBoxes[0]->setChecked(true);
    }
    // Compared with the window found after the click, so one left from earlier cannot pass as the
    // new one.
    TImageWindow* before = NewestImageWindow();
    QTest::mouseClick(w->loadImageButton, Qt::LeftButton);
    TImageWindow* window = NewestImageWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window, before);
    ASSERT_NE(window->image, nullptr);
    EXPECT_EQ(VolumeOwnerOf(window->image) != nullptr, c.volume);
    EXPECT_FALSE(window->image->modified);
    if (c.volume) {
      QTest::keyClick(window, Qt::Key_Right);
      EXPECT_FALSE(window->image->modified) << "the next section is as read too";
    }
    EXPECT_TRUE(window->AttemptClose());
    EXPECT_EQ(messages.asked, 0);
    window->UpdateImage(false);
    EXPECT_FALSE(window->AttemptClose()) << "a change asks, and Cancel keeps the window";
    EXPECT_EQ(messages.asked, 1);
    messages.asked = 0;
    window->image->modified = false;
    delete window;
    // No event loop runs here, so deletions queued with deleteLater are carried out before the
    // next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  SetUserMessageHandler(&ScriptedMessages());
}
