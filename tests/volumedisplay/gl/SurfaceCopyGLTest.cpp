// Copy in the 3D surface windows, through the Edit menu's command: the picture
// of the surface goes to the desktop clipboard, and the object clipboard is
// emptied, so Paste cannot bring back an object copied before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "app/TClipboard.h"
#include "app/TWindow.h"
#include "app/WindowCommands.h"
#include "core/FourCC.h"
#include "crystal/TCrystal.h"
#include "crystalwindow/CrystalWindowCommands.h"
#include "image/TImage.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "volume/TImage3D.h"
#include "volumedisplay/GL_Widget.h"
#include "volumedisplay/T3DSurfaceWindow.h"
#include "volumedisplay/TCrystal3DSurfaceDisplayWindow.h"
#include "volumedisplay/TCrystal3DSurfaceWidget.h"
#include "tests/volumedisplay/gl/SurfaceWindowSupport.h"

namespace {

// Members are destroyed in reverse order of declaration, so the window goes before the data it
// reads. The view belongs to the window and is not freed through this struct.
struct Opened {
  std::shared_ptr<void> keep;  // what the window reads and does not own: it goes last
  std::unique_ptr<TWindow> window;
  QOpenGLWidget* view = nullptr;
};

// The window is made by a function rather than held here, so each one is built only when the loop
// reaches its case.
struct CopyCase {
  const char* name;
  std::function<Opened()> open;
};

}  // namespace

TEST(SurfaceWindowCopy, PutsThePictureOnTheDesktopAndEmptiesTheObjectClipboard) {
  const CopyCase cases[] = {
      {"crystal iso-surface",
       [] {
         Opened o;
         // The shared pointer takes over the released crystal. Stored later as a pointer to void,
         // it still deletes the object as a TCrystal.
         auto crystal = std::shared_ptr<TCrystal>(
             crystaltest::MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0.5, 0.5, 0.5}}).release());
         crystal->SetName(QStringLiteral("block"));
         auto* window = new TCrystal3DSurfaceDisplayWindow(crystal.get(), &Potential);
         // The order matters: the potential must be ready before a surface is generated from it,
         // and the mesh must be finished before the case is handed back.
         window->waitForPotential();
         window->generateIsoSurface();
         window->surfaceWidget()->waitForMeshing();
         o.view = window->surfaceWidget();
         o.window.reset(window);
         o.keep = crystal;
         return o;
       }},
      {"sample surfaces",
       [] {
         Opened o;
         auto* window = new T3DSurfaceWindow(12);
         window->surfaceWidget()->waitForLevelSets();
         o.view = window->surfaceWidget();
         o.window.reset(window);
         return o;
       }},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Opened opened = c.open();
    ASSERT_TRUE(WaitValid(opened.view));
    opened.window->resize(500, 400);
    QApplication::processEvents();
    // An image copied earlier from an image window.
    gClipBoard->AddObjectToClipBoard(new TImage(8, 8, nullptr, 90.0f, kFloatData));
    QString label;
    ASSERT_TRUE(ClipboardPasteLabel(&label));
    // The desktop clipboard is cleared so that an image found on it later can only come from this
    // Copy.
    QGuiApplication::clipboard()->clear();

    MakeFrontWindow(opened.window.get());
    ASSERT_TRUE(DispatchWindowCommand(opened.window.get(), int(FourCC("copy"))));
    EXPECT_TRUE(gClipBoard->IsEmpty()) << "the earlier object is gone";
    EXPECT_FALSE(ClipboardPasteLabel(&label));
    EXPECT_EQ(label, "Paste");
    EXPECT_TRUE(gClipBoardIsConverted);
    const QImage onDesktop = QGuiApplication::clipboard()->image();
    const QImage surface = static_cast<QOpenGLWidget*>(opened.view)->grabFramebuffer();
    ASSERT_FALSE(onDesktop.isNull()) << "the surface's picture is on the desktop clipboard";
    EXPECT_EQ(onDesktop.size(), surface.size());
    // Both pictures go to the same format without alpha, so only a difference in colour can fail
    // the comparison.
    EXPECT_EQ(onDesktop.convertToFormat(QImage::Format_RGB32), surface.convertToFormat(QImage::Format_RGB32));
    // The window is destroyed when this pass of the loop ends, so the global pointer must not keep
    // its address.
    gFrontWindow = nullptr;
  }
}
