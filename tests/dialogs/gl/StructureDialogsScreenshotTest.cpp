// Pictures of the randomise dialog, the crystal preview and the multiple-CIF
// chooser as a display shows them (PNG files in the temporary folder): each
// must be exposed at its size and draw more than its background.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <set>

#include "dialogs/TChooseFromMultipleCIFStructuresDialog.h"
#include "dialogs/TCrystalDisplayWidget.h"
#include "dialogs/TRandomizeDialog.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Saves a picture of a widget that the caller has already shown, and checks that it is not blank.
// The checks are EXPECTs, so one bad picture does not keep the others from being made. A file of
// the same name from an earlier run is replaced.
QString Shot(QWidget& w, const char* name) {
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&w)) << name;
  QCoreApplication::processEvents();
  const QString dir = QDir::temp().filePath(QStringLiteral("s5-shots"));
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  const QImage image = w.grab().toImage();
  EXPECT_TRUE(image.save(path)) << path.toStdString();
  std::set<QRgb> colours;
  // Every third pixel in both directions is enough to tell a drawing from a blank. More than two
  // distinct colours are required, so a background with one flat colour on it still fails.
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 2u) << name;
  return path;
}

}  // namespace

TEST(StructureDialogPictures, RandomizePreviewAndChooser) {
  // The crystals are declared before the widgets and so destroyed after them; the widgets are
  // given only plain pointers.
  auto rockSalt = MakeCrystal({5.6402, 5.6402, 5.6402, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  auto copper = MakeCrystal({3.6147, 3.6147, 3.6147, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  rockSalt->SetName("rock_salt");
  copper->SetName("copper");

  RandomizeOptions options = {0.5, 10, 1.25, false, true, true, {{"Na", "Cl", 2.5}}};
  TRandomizeDialog randomize(rockSalt.get(), &options, nullptr);
  randomize.show();
  Shot(randomize, "randomize");
  randomize.reject();

  TCrystalDisplayWidget preview;
  preview.resize(400, 400);
  preview.setCrystal(rockSalt.get());
  preview.show();
  Shot(preview, "preview");
  preview.setCrystal(nullptr);
  preview.hide();

  TCrystal* array[2] = {copper.get(), rockSalt.get()};
  TChooseFromMultipleCIFStructuresDialog chooser(array, 2);
  chooser.show();
  // Copper is first in the array, so the picture is taken after a step on from it.
  chooser.nextCrystal();
  Shot(chooser, "chooser");
  chooser.reject();
}
