// The image information dialog: what it shows of a plain image, a stack slice
// and a volume section, the tied calibrations, units and representation it
// writes back on OK only, and TImage::Edit running it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "core/FourCC.h"
#include "image/TDM3File.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/ImageDialogs.h"
#include "imagewindow/TImageEditDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/imagewindow/ImageDialogsTestSupport.h"

using namespace imagedialogtest;

namespace {

// A stack or volume that owns a slice: only what the dialog asks.
class FakeOwner : public TImageVolumeOwner {
 public:
  FakeOwner(unsigned k, int d, float z) : kind(k), depth(d), zStep(z) {}
  unsigned ImageKind() const override { return kind; }
  int Depth() const override { return depth; }
  float ZStep() const override { return zStep; }
  int CurrentPosition() const override { return 0; }
  void ShowPosition(int) override {}
  void DeleteAll() override {}
  unsigned kind;
  int depth;
  float zStep;
};

float Value(int x, int y) { return float((x * 3 + y * 5) % 7) - 2.25f + 0.001f * x; }

std::unique_ptr<TImage> Image(int w, int h) {
  auto image = std::make_unique<TImage>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->SetPixel(x, y, Value(x, y));
  image->pixelArray->MarkStatisticsChanged();
  image->SetName("grain");
  return image;
}

bool Shown(QDialog& d, const char* name) {
  QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w && !w->isHidden();
}

bool Checked(QDialog& d, const char* name) {
  auto* b = Child<QAbstractButton>(d, name);
  return b && b->isChecked();
}

}  // namespace

TEST(ImageDialogsEdit, FormCarriesTheNamedWidgets) {
  auto image = Image(8, 6);
  TImageEditDialog d(image.get());
  EXPECT_EQ(d.objectName(), "TImageEditDialog");
  EXPECT_EQ(d.windowTitle(), "Image Information");
  // Drawn at one size but not held to it: room for its texts in any font,
  // a scrolled form on a screen too small for it.
  EXPECT_EQ(d.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_GE(d.width(), d.minimumSizeHint().width());
  EXPECT_GE(d.height(), d.minimumSizeHint().height());
  struct Named {
    const char* name;
    const char* text;
  };
  for (const Named& n : {Named{"pixel", "Pixel"}, Named{"angstrom", "Angstom"}, Named{"nanometer", "Nanometer"},
                         Named{"inversePixel", "1/Pixel"}, Named{"inverseAngstrom", "1/Angstrom"},
                         Named{"inverseNanometer", "1/Nanometer"}, Named{"realSpace", "Real Space"},
                         Named{"reciprocalSpace", "Reciprocal Space"}, Named{"realSpaceStorage", "Real Space"},
                         Named{"reciprocalSpaceStorage", "Reciprocal Space"},
                         Named{"xEqualYcalibration", "X = Y Calibration"},
                         Named{"adjustSize", "Adjust Image  Display Size (when dx neq dy)"}}) {
    auto* b = Child<QAbstractButton>(d, n.name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), n.text);
  }
  auto* storage = Child<QGroupBox>(d, "dataStorage");
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->title(), "Data Storage");
  EXPECT_EQ(Child<QWidget>(d, "realSpaceStorage")->font().pointSize(), 9);
  EXPECT_EQ(Text(d, "widthLabel"), "Width:");
  EXPECT_EQ(Text(d, "depthLabel"), "Depth:");
  EXPECT_EQ(Text(d, "zLabel"), "Z");
  ExpectFormFits(d);
}

// A plain image: its size, Depth 1, no Z field, and the statistics of its
// pixels (computed here), which are also stored in the image.
TEST(ImageDialogsEdit, PlainImageShowsSizeDepthOneAndStatistics) {
  auto image = Image(8, 6);
  image->scaleX = 0.5f;
  image->scaleY = 0.25f;
  image->unitKind = 2;
  double sum = 0.0, lo = 1e30, hi = -1e30;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      sum += Value(x, y);
      lo = std::min(lo, double(Value(x, y)));
      hi = std::max(hi, double(Value(x, y)));
    }
  const double mean = sum / 48.0;
  double ss = 0.0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ss += (Value(x, y) - mean) * (Value(x, y) - mean);
  const double sigma = std::sqrt(ss / 48.0);  // over the whole population

  image->mean = image->standardDeviation = -1.0;
  TImageEditDialog d(image.get());
  EXPECT_EQ(Text(d, "width"), "8");
  EXPECT_EQ(Text(d, "height"), "6");
  EXPECT_EQ(Text(d, "depth"), "1");
  EXPECT_FALSE(Shown(d, "zLabel"));
  EXPECT_FALSE(Shown(d, "calibrationZ"));
  EXPECT_EQ(Text(d, "imageName"), "grain");
  EXPECT_NEAR(Text(d, "minimum").toDouble(), lo, 1e-5);
  EXPECT_NEAR(Text(d, "maximum").toDouble(), hi, 1e-5);
  EXPECT_NEAR(Text(d, "mean").toDouble(), mean, 1e-5 * std::fabs(mean) + 1e-6);
  EXPECT_NEAR(Text(d, "sigma").toDouble(), sigma, 1e-5 * sigma);
  EXPECT_NEAR(image->mean, mean, 1e-5);
  EXPECT_NEAR(image->standardDeviation, sigma, 1e-5);
  EXPECT_EQ(Text(d, "calibrationX"), "0.5");
  EXPECT_EQ(Text(d, "calibrationY"), "0.25");
  EXPECT_FALSE(Checked(d, "xEqualYcalibration"));
  EXPECT_TRUE(Child<QWidget>(d, "calibrationY")->isEnabled());
  EXPECT_TRUE(Checked(d, "nanometer"));
  EXPECT_TRUE(Checked(d, "realSpace"));
  EXPECT_FALSE(Checked(d, "reciprocalSpace"));
  EXPECT_FALSE(Child<QWidget>(d, "dataStorage")->isEnabled());
}

// Slices show the stack's slice count and step; sections the volume's depth
// and z scale.
TEST(ImageDialogsEdit, SlicesAndSectionsShowTheirOwnersDepth) {
  struct Case {
    const char* kind;
    int depth;
    float z;
    const char* zText;
  };
  for (const Case& c : {Case{"stkI", 12, 2.5f, "2.5"}, Case{"sect", 64, 0.125f, "0.125"}}) {
    auto image = Image(16, 16);
    FakeOwner owner(FourCC(c.kind[0] == 's' && c.kind[1] == 't' ? "stkI" : "sect"), c.depth, c.z);
    image->volumeOwner = &owner;
    image->scaleX = image->scaleY = 1.5f;
    TImageEditDialog d(image.get());
    EXPECT_EQ(Text(d, "depth"), QString::number(c.depth)) << c.kind;
    EXPECT_TRUE(Shown(d, "zLabel")) << c.kind;
    EXPECT_TRUE(Shown(d, "calibrationZ")) << c.kind;
    EXPECT_EQ(Text(d, "calibrationZ"), c.zText);
    EXPECT_EQ(Text(d, "calibrationX"), "1.5");
    // The z field is never written back.
    Type(d, "calibrationZ", "9");
    Type(d, "calibrationX", "2");
    PressOk(d);
    EXPECT_FLOAT_EQ(owner.zStep, c.z);
    EXPECT_FLOAT_EQ(image->scaleX, 2.0f);
    image->volumeOwner = nullptr;
  }
}

// Tied calibrations: typing 0.25 into X shows it in Y, and OK sets both scales
// and the calibrated sizes; untied, each field its own.
TEST(ImageDialogsEdit, TiedCalibrationsFollowEachOther) {
  auto image = Image(8, 6);
  image->scaleX = image->scaleY = 0.5f;
  {
    TImageEditDialog d(image.get());
    EXPECT_TRUE(Checked(d, "xEqualYcalibration"));
    EXPECT_FALSE(Child<QWidget>(d, "calibrationY")->isEnabled());
    Type(d, "calibrationX", "0.25");
    EXPECT_EQ(Text(d, "calibrationY"), "0.25");
    PressOk(d);
  }
  EXPECT_FLOAT_EQ(image->scaleX, 0.25f);
  EXPECT_FLOAT_EQ(image->scaleY, 0.25f);
  EXPECT_FLOAT_EQ(image->sizeX, 8 * 0.25f);
  EXPECT_FLOAT_EQ(image->sizeY, 6 * 0.25f);
  {
    TImageEditDialog d(image.get());
    Click(d, "xEqualYcalibration");  // untie
    EXPECT_TRUE(Child<QWidget>(d, "calibrationY")->isEnabled());
    Type(d, "calibrationY", "3");
    EXPECT_EQ(Text(d, "calibrationX"), "0.25");
    Type(d, "calibrationX", "nonsense");
    EXPECT_EQ(Text(d, "calibrationY"), "3");
    PressOk(d);
  }
  EXPECT_FLOAT_EQ(image->scaleX, 0.0f);  // unreadable: 0
  EXPECT_FLOAT_EQ(image->scaleY, 3.0f);
  EXPECT_FLOAT_EQ(image->sizeY, 18.0f);
  {
    TImageEditDialog d(image.get());
    EXPECT_FALSE(Checked(d, "xEqualYcalibration"));
    Click(d, "xEqualYcalibration");  // tying copies X into Y
    EXPECT_EQ(Text(d, "calibrationY"), "0");
  }
}

// Each unit button sets its kind and the unit texts on OK.
TEST(ImageDialogsEdit, UnitButtonsSetTheUnitKind) {
  struct Case {
    const char* button;
    int kind;
    const char* unit;
  };
  for (const Case& c : {Case{"pixel", 0, "Pixels"}, Case{"angstrom", 1, "A"}, Case{"nanometer", 2, "nm"},
                        Case{"inversePixel", 3, "1/Pixels"}, Case{"inverseAngstrom", 4, "1/A"},
                        Case{"inverseNanometer", 5, "1/nm"}}) {
    auto image = Image(4, 4);
    image->unitKind = c.kind == 2 ? 1 : 2;
    image->UpdateCalibrationUnitString();
    TImageEditDialog d(image.get());
    Click(d, c.button);
    PressOk(d);
    EXPECT_EQ(image->unitKind, c.kind) << c.button;
    EXPECT_STREQ(image->unitString, c.unit) << c.button;
  }
  // eV has no button: none is checked, and OK keeps the kind.
  auto image = Image(4, 4);
  image->unitKind = 6;
  TImageEditDialog d(image.get());
  for (const char* b : {"pixel", "angstrom", "nanometer", "inversePixel", "inverseAngstrom", "inverseNanometer"})
    EXPECT_FALSE(Checked(d, b)) << b;
  PressOk(d);
  EXPECT_EQ(image->unitKind, 6);
}

// Cancel writes nothing back, whatever was edited.
TEST(ImageDialogsEdit, CancelLeavesTheImageAsItWas) {
  auto image = Image(8, 6);
  image->scaleX = image->scaleY = 0.5f;
  const std::vector<float> before(image->pixels, image->pixels + 48);
  TImageEditDialog d(image.get());
  Type(d, "imageName", "renamed");
  Type(d, "calibrationX", "7");
  Click(d, "inverseNanometer");
  Click(d, "reciprocalSpace");
  Click(d, "realSpaceStorage");
  PressCancel(d);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(image->name, "grain");
  EXPECT_FLOAT_EQ(image->scaleX, 0.5f);
  EXPECT_EQ(image->unitKind, 0);
  EXPECT_TRUE(image->realSpace);
  EXPECT_EQ(image->pixelArray->storageMode, kRealSpaceStorage);
  EXPECT_EQ(std::vector<float>(image->pixels, image->pixels + 48), before);
}

TEST(ImageDialogsEdit, NameIsWrittenOnlyWhenEdited) {
  auto image = Image(4, 4);
  {
    TImageEditDialog d(image.get());
    image->name = "changed meanwhile";  // OK without an edit keeps this
    PressOk(d);
  }
  EXPECT_EQ(image->name, "changed meanwhile");
  TImageEditDialog d(image.get());
  Type(d, "imageName", "annealed");
  PressOk(d);
  EXPECT_EQ(image->name, "annealed");
}

// The representation and the order of the pixels in memory.
TEST(ImageDialogsEdit, AReciprocalCalibrationShowsReciprocalSpace) {
  // A diffraction pattern as the microscope's file gives it: calibrated in 1/nm.
  std::unique_ptr<TImage> pattern(ImportGatanDM3File(TestDataDir("imagewindow") + "/dm3-diffraction.dm3"));
  ASSERT_TRUE(pattern);
  ASSERT_EQ(pattern->unitKind, kImageReciprocalNanometre);
  {
    TImageEditDialog d(pattern.get());
    EXPECT_TRUE(Checked(d, "inverseNanometer"));
    EXPECT_TRUE(Checked(d, "reciprocalSpace"));
    EXPECT_FALSE(Checked(d, "realSpace"));
    EXPECT_TRUE(Child<QWidget>(d, "dataStorage")->isEnabled());
  }
  // Every unit: a length is real space, a reciprocal length reciprocal space.
  const struct {
    int unit;
    bool real;
  } units[] = {{kImagePixels, true},           {kImageAngstrom, true},           {kImageNanometre, true},
               {kImageReciprocalPixels, false}, {kImageReciprocalAngstrom, false}, {kImageReciprocalNanometre, false}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit);
    auto image = Image(8, 6);
    image->unitKind = u.unit;
    image->UpdateCalibrationUnitString();
    TImageEditDialog d(image.get());
    EXPECT_EQ(Checked(d, "realSpace"), u.real);
    EXPECT_EQ(Checked(d, "reciprocalSpace"), !u.real);
    // OK without touching the representation writes none.
    const std::vector<float> before(image->pixels, image->pixels + 48);
    PressOk(d);
    EXPECT_EQ(std::vector<float>(image->pixels, image->pixels + 48), before);
  }
}

TEST(ImageDialogsEdit, RepresentationAndStorage) {
  const int w = 8, h = 6;
  // A reciprocal image stored with its origin at element (0, 0): choosing the
  // centred storage marks the pixels as centred and moves none.
  {
    auto image = Image(w, h);
    image->realSpace = false;
    image->pixelArray->storageMode = kRealSpaceStorage;
    const std::vector<float> before(image->pixels, image->pixels + w * h);
    TImageEditDialog d(image.get());
    EXPECT_TRUE(Checked(d, "reciprocalSpace"));
    EXPECT_TRUE(Checked(d, "realSpaceStorage"));
    EXPECT_TRUE(Child<QWidget>(d, "dataStorage")->isEnabled());
    Click(d, "reciprocalSpaceStorage");
    PressOk(d);
    EXPECT_FALSE(image->realSpace);
    EXPECT_EQ(image->pixelArray->storageMode, kReciprocalSpaceStorage);
    EXPECT_EQ(std::vector<float>(image->pixels, image->pixels + w * h), before);
  }
  // A real image taken as reciprocal with origin-at-(0, 0) storage chosen: the
  // pixels move by half the size each way (element (0, 0) to the centre,
  // the centre's neighbours to (1, 1)), and the mode ends as 0. The picture
  // of a shown image follows.
  {
    auto image = Image(w, h);
    image->isDisplayed = true;
    image->CreateQImage(true, false);
    ASSERT_NE(image->displayImage, nullptr);
    image->displayImage->fill(0);  // a stale picture is all black
    std::vector<float> before(image->pixels, image->pixels + w * h);
    auto old = [&](int x, int y) { return before[size_t(y) * w + x]; };
    TImageEditDialog d(image.get());
    EXPECT_TRUE(Checked(d, "realSpace"));
    Click(d, "reciprocalSpace");
    EXPECT_TRUE(Child<QWidget>(d, "dataStorage")->isEnabled());
    Click(d, "realSpaceStorage");
    PressOk(d);
    EXPECT_FALSE(image->realSpace);
    EXPECT_EQ(image->pixelArray->storageMode, kRealSpaceStorage);
    EXPECT_EQ(image->Pixel(w / 2, h / 2), old(0, 0));
    for (int y = 1; y < h; ++y)
      for (int x = 1; x < w; ++x)
        EXPECT_EQ(image->Pixel(x, y), old((x + w / 2) % w, (y + h / 2) % h)) << x << "," << y;
    // The picture was rebuilt from the moved pixels: their statistics are the image's.
    ASSERT_NE(image->displayImage, nullptr);
    int lit = 0;
    for (int y = 0; y < image->displayImage->height(); ++y)
      for (int x = 0; x < image->displayImage->width(); ++x) lit += image->displayImage->pixelIndex(x, y) != 0;
    EXPECT_GT(lit, 0);
    double sum = 0.0;
    for (int i = 0; i < w * h; ++i) sum += image->pixels[i];
    EXPECT_NEAR(image->mean, sum / (w * h), 1e-5);
    image->isDisplayed = false;
  }
  // A real image taken as reciprocal, centred storage chosen: the pixels as
  // they stand are taken as centred.
  {
    auto image = Image(w, h);
    const std::vector<float> before(image->pixels, image->pixels + w * h);
    TImageEditDialog d(image.get());
    Click(d, "reciprocalSpace");
    PressOk(d);  // the form starts with the centred storage checked
    EXPECT_FALSE(image->realSpace);
    EXPECT_EQ(image->pixelArray->storageMode, kReciprocalSpaceStorage);
    EXPECT_EQ(std::vector<float>(image->pixels, image->pixels + w * h), before);
  }
  // Real Space clicked on a real image: the storage buttons are off and must
  // not move its pixels.
  {
    auto image = Image(w, h);
    const std::vector<float> before(image->pixels, image->pixels + w * h);
    TImageEditDialog d(image.get());
    Click(d, "realSpace");
    PressOk(d);
    EXPECT_TRUE(image->realSpace);
    EXPECT_EQ(image->pixelArray->storageMode, kRealSpaceStorage);
    EXPECT_EQ(std::vector<float>(image->pixels, image->pixels + w * h), before);
  }
  // A centred reciprocal image taken as real: the pixels stay, the mode is 0.
  {
    auto image = Image(w, h);
    image->realSpace = false;
    image->pixelArray->storageMode = kReciprocalSpaceStorage;
    const std::vector<float> before(image->pixels, image->pixels + w * h);
    TImageEditDialog d(image.get());
    EXPECT_TRUE(Checked(d, "reciprocalSpaceStorage"));
    Click(d, "realSpace");
    EXPECT_FALSE(Child<QWidget>(d, "dataStorage")->isEnabled());
    PressOk(d);
    EXPECT_TRUE(image->realSpace);
    EXPECT_EQ(image->pixelArray->storageMode, kRealSpaceStorage);
    EXPECT_EQ(std::vector<float>(image->pixels, image->pixels + w * h), before);
  }
}

// TImage::Edit runs the installed dialog for an image shown in a window and
// repaints; not shown, it says so and runs nothing.
TEST(ImageDialogsEdit, ImageEditRunsTheDialog) {
  ASSERT_EQ(GetImageEditRunner(), &RunImageEditDialog);
  auto image = Image(8, 6);
  QWidget window;
  image->window = &window;
  {
    ScriptedDialogs script([&](QDialog& d) {
      EXPECT_EQ(d.parentWidget(), &window);
      EXPECT_EQ(Text(d, "depth"), "1");
      Type(d, "imageName", "edited");
      Click(d, "angstrom");
      PressOk(d);
    });
    image->Edit();
    EXPECT_EQ(script.runs, 1);
  }
  EXPECT_EQ(image->name, "edited");
  EXPECT_EQ(image->unitKind, 1);
  {
    ScriptedDialogs script([&](QDialog& d) {
      Type(d, "imageName", "not kept");
      // left open: cancelled
    });
    image->Edit();
  }
  EXPECT_EQ(image->name, "edited");
  image->window = nullptr;
  ScriptedMessages().clear();
  {
    ScriptedDialogs script([&](QDialog&) { ADD_FAILURE() << "no dialog for an image not shown"; });
    image->Edit();
    EXPECT_EQ(script.runs, 0);
  }
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}
