// The Image menu on a display: shown by image and graph windows after
// Commands, its entries act on the front window (the picture changes, derived
// images open in windows of their own) and are off where they do not apply.
// Surface Plot opens a 3D height map of the front image; its window belongs to
// the module the program loads on first use, known here by name only.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <Q3DSurface>
#include <QHeightMapSurfaceDataProxy>
#include <QMenu>
#include <QMenuBar>
#include <QSurface3DSeries>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <vector>

#include "app/ImageMenu.h"
#include "app/SharedMenus.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "core/FourCC.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"

namespace {

QAction* Action(const char* name) { return gTheApp->findChild<QAction*>(QString::fromLatin1(name)); }

// A w x h image (complex: real x + y, imaginary x - y) shown in its window.
TWindow* ShowImage(int w, int h, bool complex, const char* name = "gradient") {
  std::vector<float> values(size_t(w) * h * (complex ? 2 : 1));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      if (complex) {
        values[2 * i] = float(x + y);
        values[2 * i + 1] = float(x - y);
      } else {
        values[i] = float(std::sin(0.3 * x) * 50 + 2 * y);
      }
    }
  auto* image = new TImage(w, h, values.data(), 90.0f, complex ? kComplexFloatData : kFloatData);
  image->SetName(QString::fromLatin1(name));
  image->Display(nullptr, nullptr);
  TWindow* window = gFrontWindow;
  if (window) {
    window->activateWindow();
    (void)QTest::qWaitForWindowExposed(window);
    window->SetMenuItems();
  }
  return window;
}

QByteArray PictureOf(QWidget* w) {
  QCoreApplication::processEvents();
  const QImage picture = w->grab().toImage();
  return QCryptographicHash::hash(
      QByteArray::fromRawData(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes())),
      QCryptographicHash::Sha1);
}

QList<TWindow*> Documents() {
  QList<TWindow*> found;
  for (TWindow* w : qWindowList)
    if (w != gLogWindow) found.append(w);
  return found;
}

// Triggers the entry as the menu does and names the window that opened, if any.
TWindow* Trigger(const char* name) {
  const QList<TWindow*> before = Documents();
  QAction* action = Action(name);
  EXPECT_NE(action, nullptr) << name;
  if (!action) return nullptr;
  EXPECT_TRUE(action->isEnabled()) << name;
  action->trigger();
  QCoreApplication::processEvents();
  for (TWindow* w : Documents())
    if (!before.contains(w)) return w;
  return nullptr;
}

class ImageMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gTheApp, nullptr);
    ScriptedMessages().clear();
  }
  void TearDown() override {
    QCoreApplication::processEvents();
    for (TWindow* w : QList<TWindow*>(qWindowList))
      if (w != gLogWindow && qWindowList.contains(w)) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gFrontWindow = nullptr;
  }
};

QStringList MenuTitles(QMainWindow* w) {
  QStringList titles;
  for (QAction* a : w->menuBar()->actions()) titles << a->text();
  return titles;
}

TEST_F(ImageMenu, ShownAfterCommandsByImageAndGraphWindowsOnly) {
  TWindow* image = ShowImage(40, 30, false);
  ASSERT_NE(image, nullptr);
  QStringList titles = MenuTitles(image);
  ASSERT_TRUE(titles.contains("Image"));
  EXPECT_EQ(titles.indexOf("Image"), titles.indexOf("Commands") + 1);
  TWindow* graph = ShowImage(64, 1, false, "profile");
  ASSERT_TRUE(qobject_cast<TGraphWindow*>(graph));
  EXPECT_TRUE(MenuTitles(graph).contains("Image"));
  const QString path = TestDataDir("crystal") + "/silicon.at";
  TCrystalWindow* crystal = MakeCrystalDocumentWindow(FromDocument(path), path);
  crystal->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(crystal));
  EXPECT_FALSE(MenuTitles(crystal).contains("Image"));
  // In front, a crystal window leaves every entry off, Surface Plot included.
  gFrontWindow = crystal;
  crystal->SetMenuItems();
  for (const TImageMenuCommand& c : ImageMenuCommands()) EXPECT_FALSE(Action(c.action)->isEnabled()) << c.action;
  EXPECT_FALSE(Action("actionSurface_Plot")->isEnabled());
  crystal->crystal->modified = false;
}

TEST_F(ImageMenu, PalettesChangeTheFrontPictureAndTheCheckFollows) {
  TWindow* window = ShowImage(60, 40, false);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Action("actionGray_Scale_Palette")->isChecked());
  const QByteArray grey = PictureOf(window);
  Trigger("actionRainbow_Palette");
  window->SetMenuItems();
  const QByteArray rainbow = PictureOf(window);
  EXPECT_NE(rainbow, grey);
  EXPECT_TRUE(Action("actionRainbow_Palette")->isChecked());
  EXPECT_FALSE(Action("actionGray_Scale_Palette")->isChecked());
  Trigger("actionBlack_Body_Palette");
  EXPECT_NE(PictureOf(window), rainbow);
  Trigger("actionGray_Scale_Palette");
  EXPECT_EQ(PictureOf(window), grey);
  // A real image has no complex display: the entries are off.
  EXPECT_FALSE(Action("actionDisplay_Phase")->isEnabled());
  EXPECT_FALSE(Action("actionExtract_Modulus")->isEnabled());
  // The information dialog comes up (and is closed here).
  QString shown;
  QTimer::singleShot(0, [&shown] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      shown = modal->windowTitle();
      static_cast<QDialog*>(modal)->reject();
    }
  });
  Trigger("actionImage_Information");
  EXPECT_FALSE(shown.isEmpty());
}

// Commands that act once carry no check mark; only the entries that name a
// state (the palettes, the complex display modes) do.
TEST_F(ImageMenu, OnlyTheEntriesThatNameAStateCarryACheckMark) {
  for (bool graph : {false, true}) {
    TWindow* window = graph ? ShowImage(64, 1, false, "profile") : ShowImage(40, 30, true);
    ASSERT_NE(window, nullptr);
    window->SetMenuItems();
    for (const char* command : {"actionImage_Information", "actionFourier_Transform", "actionInverse_Fourier_Transform",
                                "actionPower_Spectrum", "actionInvert_Image", "actionExtract_Phase",
                                "actionSurface_Plot"}) {
      EXPECT_FALSE(Action(command)->isCheckable()) << command << (graph ? " (graph)" : "");
      EXPECT_FALSE(Action(command)->isChecked()) << command;
    }
    EXPECT_TRUE(Action("actionFourier_Transform")->isEnabled());
    if (!graph) {
      EXPECT_TRUE(Action("actionImage_Information")->isEnabled());
      for (const char* choice : {"actionGray_Scale_Palette", "actionRainbow_Palette", "actionDisplay_Modulus"})
        EXPECT_TRUE(Action(choice)->isCheckable()) << choice;
    }
  }
}

TEST_F(ImageMenu, TransformsOpenTheirResultInAWindowOfItsOwn) {
  TWindow* window = ShowImage(64, 32, false);
  ASSERT_NE(window, nullptr);
  const QByteArray before = PictureOf(window);
  struct Case {
    const char* action;
    const char* title;
  } cases[] = {{"actionFourier_Transform", "Fourier Transform of gradient"},
               {"actionPower_Spectrum", "Power Spectrum of gradient"},
               {"actionInvert_Image", "Inverse of gradient"},
               {"actionInverse_Fourier_Transform", "Inverse Fourier Transform of gradient"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    gFrontWindow = window;
    window->SetMenuItems();
    auto* result = qobject_cast<TImageWindow*>(Trigger(c.action));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->windowTitle().endsWith(QLatin1String(c.title))) << result->windowTitle().toStdString();
    EXPECT_EQ(result->image->Width(), 64);
    EXPECT_EQ(result->image->Height(), 32);
  }
  gFrontWindow = window;
  window->SetMenuItems();
  auto* fft = qobject_cast<TImageWindow*>(Trigger("actionFourier_Transform"));
  ASSERT_NE(fft, nullptr);
  EXPECT_TRUE(fft->image->isComplex);
  // The source is left as it was.
  EXPECT_EQ(PictureOf(window), before);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  // A graph window in front: the transforms act on its curve, the image entries are off.
  TWindow* graph = ShowImage(64, 1, false, "profile");
  ASSERT_TRUE(qobject_cast<TGraphWindow*>(graph));
  EXPECT_FALSE(Action("actionRainbow_Palette")->isEnabled());
  EXPECT_FALSE(Action("actionSurface_Plot")->isEnabled());
  TWindow* spectrum = Trigger("actionFourier_Transform");
  ASSERT_NE(spectrum, nullptr);
  EXPECT_TRUE(spectrum->windowTitle().endsWith("Fourier Transform of profile"));
}

TEST_F(ImageMenu, ComplexDisplayModesAndExtractsActOnAComplexImage) {
  TWindow* window = ShowImage(32, 32, true, "wave");
  ASSERT_NE(window, nullptr);
  auto* iw = qobject_cast<TImageWindow*>(window);
  ASSERT_NE(iw, nullptr);
  EXPECT_TRUE(FindSharedMenu("menuComplex_Image")->isEnabled());
  EXPECT_TRUE(Action("actionDisplay_Modulus")->isChecked());
  const QByteArray modulus = PictureOf(window);
  Trigger("actionDisplay_Phase");
  EXPECT_EQ(iw->image->complexDisplayMode, kShowPhase);
  EXPECT_NE(PictureOf(window), modulus);
  window->SetMenuItems();
  EXPECT_TRUE(Action("actionDisplay_Phase")->isChecked());
  EXPECT_FALSE(Action("actionDisplay_Modulus")->isChecked());
  auto* real = qobject_cast<TImageWindow*>(Trigger("actionExtract_Real_Part"));
  ASSERT_NE(real, nullptr);
  EXPECT_FALSE(real->image->isComplex);
  EXPECT_TRUE(real->windowTitle().endsWith("Real Part of wave"));
  EXPECT_FLOAT_EQ(real->image->Pixel(3, 5), 8.0f);  // x + y
}

// The module's window, its graph and the series' proxy, found by their types.
TEST_F(ImageMenu, SurfacePlotShowsTheFrontImageAsAHeightMap) {
  TWindow* window = ShowImage(48, 24, false);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Action("actionSurface_Plot")->isEnabled());
  TWindow* plot = Trigger("actionSurface_Plot");
  ASSERT_NE(plot, nullptr) << (ScriptedMessages().messages().empty() ? std::string()
                                                                     : ScriptedMessages().messages()[0].toStdString());
  EXPECT_TRUE(plot->inherits("TSurfacePlotWindow"));
  EXPECT_EQ(plot->windowTitle(), "Surface Plot of gradient");
  EXPECT_TRUE(plot->isVisible());
  QSurface3DSeries* series = nullptr;
  // The graph is a window of its own, embedded in the plot window.
  for (QWindow* w : QGuiApplication::allWindows())
    if (auto* graph = qobject_cast<Q3DSurface*>(w); graph && graph->objectName() == "surfacePlotGraph" &&
                                                    !graph->seriesList().isEmpty())
      series = graph->seriesList().first();
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->itemLabelFormat(), "(@xLabel, @zLabel): @yLabel");
  auto* proxy = qobject_cast<QHeightMapSurfaceDataProxy*>(series->dataProxy());
  ASSERT_NE(proxy, nullptr);
  // The height map is read from the picture after the window shows.
  QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), 24, 10000);
  EXPECT_EQ(proxy->columnCount(), 48);
  EXPECT_FLOAT_EQ(proxy->minXValue(), 0.0f);
  EXPECT_FLOAT_EQ(proxy->maxXValue(), 47.0f);
  EXPECT_FLOAT_EQ(proxy->maxZValue(), 23.0f);
  // The heights follow the picture: not flat, and within the grey levels.
  float low = 1e9f, high = -1e9f;
  for (int r = 0; r < proxy->rowCount(); ++r)
    for (int c = 0; c < proxy->columnCount(); ++c) {
      const float y = proxy->itemAt(r, c)->y();
      low = std::min(low, y);
      high = std::max(high, y);
    }
  EXPECT_GT(high - low, 100.0f);
  EXPECT_GE(low, 0.0f);
  EXPECT_LE(high, 255.0f);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

}  // namespace
