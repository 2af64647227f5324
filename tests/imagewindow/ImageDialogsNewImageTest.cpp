// New Image: the dialog on the application's record, the images each kind of
// content makes (checked against the formulas computed here), the sizes and
// parameters refused, and the command through the application's hook.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QRadioButton>
#include <cmath>
#include <memory>

#include "app/CreateNewImageRec.h"
#include "app/WindowShellHooks.h"
#include "image/TImage.h"
#include "imagewindow/ImageDialogs.h"
#include "imagewindow/TCreateNewImageDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/imagewindow/ImageDialogsTestSupport.h"

using namespace imagedialogtest;

namespace {

CreateNewImageRec Rec(int w, int h, int16_t type, bool complex = false) {
  CreateNewImageRec r;
  r.imageWidth = w;
  r.imageHeight = h;
  r.type = type;
  r.complex = complex;
  return r;
}

float Re(const TImage& image, int x, int y) {
  const size_t i = size_t(y) * size_t(image.width) + size_t(x);
  return image.isComplex ? image.pixelArray->data[2 * i] : image.pixelArray->data[i];
}
float Im(const TImage& image, int x, int y) {
  const size_t i = size_t(y) * size_t(image.width) + size_t(x);
  return image.isComplex ? image.pixelArray->data[2 * i + 1] : 0.0f;
}

// The application's record as it starts, put back after a case.
struct KeepRecord {
  CreateNewImageRec saved = gCreateNewImageRec;
  ~KeepRecord() { gCreateNewImageRec = saved; }
};

}  // namespace

TEST(ImageDialogsNewImage, RecordStartsWithTheApplicationDefaults) {
  const CreateNewImageRec r;
  EXPECT_EQ(r.imageWidth, 512);
  EXPECT_EQ(r.imageHeight, 512);
  EXPECT_EQ(r.type, 1);
  EXPECT_FALSE(r.complex);
  EXPECT_FLOAT_EQ(r.realValue, 1.0f);
  EXPECT_FLOAT_EQ(r.imaginaryValue, 0.0f);
  EXPECT_FLOAT_EQ(r.heightGaussian, 1.0f);
  EXPECT_FLOAT_EQ(r.sigmaGaussian, 5.0f);
  EXPECT_EQ(r.gridSpacingX, 10);
  EXPECT_EQ(r.gridSpacingY, 10);
}

TEST(ImageDialogsNewImage, DialogShowsTheRecord) {
  CreateNewImageRec r = Rec(300, 200, 3, true);
  r.realValue = 2.5f;
  r.imaginaryValue = -0.125f;
  r.heightGaussian = 1234567.0f;  // six significant digits: 1.23457e+06
  r.sigmaGaussian = 0.1f;
  r.gridSpacingX = 7;
  r.gridSpacingY = 9;
  TCreateNewImageDialog d(&r);
  EXPECT_EQ(d.objectName(), "TCreateNewImageDialog");
  EXPECT_EQ(d.windowTitle(), "Create New Image");
  // Every group says what it holds: no form placeholder is left.
  const struct {
    const char* group;
    const char* title;
  } groups[] = {{"groupBox", "Image Properties"}, {"groupBox_2", "Type"}, {"groupBox_3", "Content"}};
  for (const auto& g : groups) {
    auto* box = d.findChild<QGroupBox*>(g.group);
    ASSERT_NE(box, nullptr) << g.group;
    EXPECT_EQ(box->title(), g.title);
  }
  // Drawn at one size but not held to it: room for its texts in any font,
  // a scrolled form on a screen too small for it.
  EXPECT_EQ(d.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_GE(d.width(), d.minimumSizeHint().width());
  EXPECT_GE(d.height(), d.minimumSizeHint().height());
  EXPECT_EQ(Text(d, "imageWidth"), "300");
  EXPECT_EQ(Text(d, "imageHeight"), "200");
  EXPECT_EQ(Text(d, "realValue"), "2.5");
  EXPECT_EQ(Text(d, "imaginaryValue"), "-0.125");
  EXPECT_EQ(Text(d, "heightGaussian"), "1.23457e+06");
  EXPECT_EQ(Text(d, "sigmaGaussian"), "0.1");
  EXPECT_EQ(Text(d, "gridSpacingX"), "7");
  EXPECT_EQ(Text(d, "gridSpacingY"), "9");
  EXPECT_TRUE(Child<QRadioButton>(d, "complexData")->isChecked());
  EXPECT_FALSE(Child<QRadioButton>(d, "realData")->isChecked());
  const char* kinds[] = {"constantValue", "gaussian", "discreteGrid", "randomValue"};
  for (int t = 1; t <= 4; ++t) {
    CreateNewImageRec k = Rec(8, 8, int16_t(t));
    TCreateNewImageDialog dk(&k);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Child<QRadioButton>(dk, kinds[i])->isChecked(), i == t - 1) << t;
  }
  ExpectFormFits(d);
}

// OK reads the size and only the checked content's own fields; unreadable
// numbers become 0; Cancel writes nothing.
TEST(ImageDialogsNewImage, AcceptReadsOnlyTheCheckedContentsFields) {
  CreateNewImageRec r = Rec(512, 512, 1);
  {
    TCreateNewImageDialog d(&r);
    Type(d, "imageWidth", "64");
    Click(d, "complexData");
    PressCancel(d);
  }
  EXPECT_EQ(r.imageWidth, 512);
  EXPECT_FALSE(r.complex);

  TCreateNewImageDialog d(&r);
  Type(d, "imageWidth", "640");
  Type(d, "imageHeight", "junk");
  Type(d, "realValue", "9");
  Type(d, "imaginaryValue", "8");
  Type(d, "heightGaussian", "3.5");
  Type(d, "sigmaGaussian", "x");
  Type(d, "gridSpacingX", "4");
  Click(d, "gaussian");
  PressOk(d);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(r.imageWidth, 640);
  EXPECT_EQ(r.imageHeight, 0);
  EXPECT_EQ(r.type, 2);
  EXPECT_FLOAT_EQ(r.heightGaussian, 3.5f);
  EXPECT_FLOAT_EQ(r.sigmaGaussian, 0.0f);
  EXPECT_FLOAT_EQ(r.realValue, 1.0f);  // not the checked content: kept
  EXPECT_FLOAT_EQ(r.imaginaryValue, 0.0f);
  EXPECT_EQ(r.gridSpacingX, 10);
  EXPECT_FALSE(r.complex);

  struct Case {
    const char* button;
    int16_t type;
  };
  for (const Case& c : {Case{"constantValue", 1}, Case{"discreteGrid", 3}, Case{"randomValue", 4}}) {
    CreateNewImageRec k = Rec(16, 16, 2);
    k.heightGaussian = 7.0f;
    TCreateNewImageDialog dk(&k);
    Type(dk, "realValue", "-2");
    Type(dk, "gridSpacingY", "3");
    Type(dk, "imageWidth", "99999999999");  // past 32 bits: 0
    Type(dk, "heightGaussian", "1");
    Click(dk, c.button);
    Click(dk, "complexData");
    PressOk(dk);
    EXPECT_EQ(k.type, c.type);
    EXPECT_TRUE(k.complex);
    EXPECT_EQ(k.imageWidth, 0);
    EXPECT_FLOAT_EQ(k.heightGaussian, 7.0f) << c.button;
    EXPECT_FLOAT_EQ(k.realValue, c.type == 1 ? -2.0f : 1.0f) << c.button;
    EXPECT_EQ(k.gridSpacingY, c.type == 3 ? 3 : 10) << c.button;
  }
}

TEST(ImageDialogsNewImage, ConstantImages) {
  for (bool complex : {false, true}) {
    CreateNewImageRec r = Rec(7, 5, 1, complex);
    r.realValue = 1.5f;
    r.imaginaryValue = -2.0f;
    std::unique_ptr<TImage> image(CreateNewImage(r));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 7);
    EXPECT_EQ(image->Height(), 5);
    EXPECT_EQ(image->isComplex, complex);
    EXPECT_EQ(image->name, "untitled");
    EXPECT_TRUE(image->realSpace);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(Re(*image, x, y), 1.5f);
        EXPECT_EQ(Im(*image, x, y), complex ? -2.0f : 0.0f);
      }
    if (!complex) {
      EXPECT_NEAR(image->mean, 1.5, 1e-6);
      EXPECT_NEAR(image->standardDeviation, 0.0, 1e-6);
    }
  }
}

// height x exp(-r^2 / sigma^2) about pixel (w/2, h/2), 0 beyond r = 5 sigma:
// the peak is the height, r = sigma gives height / e, and the area over the
// plane is pi sigma^2 height.
TEST(ImageDialogsNewImage, GaussianPeakAndSigma) {
  struct Case {
    int w, h;
    float height, sigma;
  };
  for (const Case& c : {Case{64, 48, 2.5f, 4.0f}, Case{65, 33, -1.0f, 3.0f}, Case{40, 40, 10.0f, 2.0f},
                        Case{1, 1, 3.0f, 1.0f}}) {
    CreateNewImageRec r = Rec(c.w, c.h, 2);
    r.heightGaussian = c.height;
    r.sigmaGaussian = c.sigma;
    r.realValue = 99.0f;  // the other contents' values play no part
    std::unique_ptr<TImage> image(CreateNewImage(r));
    ASSERT_TRUE(image);
    const int cx = c.w / 2, cy = c.h / 2;
    EXPECT_FLOAT_EQ(image->Pixel(cx, cy), c.height);
    double sum = 0.0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const double r2 = double(x - cx) * (x - cx) + double(y - cy) * (y - cy);
        const double expected = r2 > 25.0 * c.sigma * c.sigma ? 0.0 : c.height * std::exp(-r2 / (c.sigma * c.sigma));
        EXPECT_NEAR(image->Pixel(x, y), expected, 1e-6 * std::fabs(c.height)) << x << "," << y;
        sum += image->Pixel(x, y);
      }
    if (cx >= int(c.sigma) && c.w - cx > int(c.sigma))
      EXPECT_NEAR(image->Pixel(cx + int(c.sigma), cy), c.height / M_E, 1e-6 * std::fabs(c.height));
    if (c.w == 64) EXPECT_NEAR(sum, M_PI * c.sigma * c.sigma * c.height, 1e-3 * std::fabs(sum));
  }
  // The cut at r^2 = 25 sigma^2: sigma 2 on 64 x 64, r = 10 still in, (10, 1) out.
  CreateNewImageRec r = Rec(64, 64, 2);
  r.heightGaussian = 1.0f;
  r.sigmaGaussian = 2.0f;
  std::unique_ptr<TImage> image(CreateNewImage(r));
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->Pixel(42, 32), std::exp(-25.0), 1e-15);
  EXPECT_GT(image->Pixel(42, 32), 0.0f);
  EXPECT_EQ(image->Pixel(42, 33), 0.0f);
  EXPECT_EQ(image->Pixel(32, 41 - 19), std::exp(-25.0f));  // (32, 22): r = 10
}

// Ones where the column is a multiple of the x spacing and the row a multiple
// of the y spacing, zeros elsewhere.
TEST(ImageDialogsNewImage, GridOfOnesAtMultiplesOfTheSpacings) {
  struct Case {
    int w, h, dx, dy;
    std::vector<int> xs, ys;
  };
  const Case cases[] = {
      {25, 17, 5, 4, {0, 5, 10, 15, 20}, {0, 4, 8, 12, 16}},
      {10, 10, 10, 10, {0}, {0}},
      {6, 3, 1, 2, {0, 1, 2, 3, 4, 5}, {0, 2}},
      {9, 9, 100, 3, {0}, {0, 3, 6}},
  };
  for (const Case& c : cases) {
    for (bool complex : {false, true}) {
      CreateNewImageRec r = Rec(c.w, c.h, 3, complex);
      r.gridSpacingX = c.dx;
      r.gridSpacingY = c.dy;
      std::unique_ptr<TImage> image(CreateNewImage(r));
      ASSERT_TRUE(image);
      int ones = 0;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const bool on = std::count(c.xs.begin(), c.xs.end(), x) && std::count(c.ys.begin(), c.ys.end(), y);
          EXPECT_EQ(Re(*image, x, y), on ? 1.0f : 0.0f) << c.w << " " << x << "," << y;
          EXPECT_EQ(Im(*image, x, y), 0.0f);
          ones += Re(*image, x, y) == 1.0f;
        }
      EXPECT_EQ(ones, int(c.xs.size() * c.ys.size()));
    }
  }
}

// Uniform values in [0, 1): mean 1/2 and variance 1/12 within a few standard
// errors for 128 x 128 pixels, and two images differ.
TEST(ImageDialogsNewImage, RandomValuesAreUniform) {
  CreateNewImageRec r = Rec(128, 128, 4);
  std::unique_ptr<TImage> a(CreateNewImage(r)), b(CreateNewImage(r));
  ASSERT_TRUE(a && b);
  const int n = 128 * 128;
  double sum = 0.0, sum2 = 0.0;
  int same = 0, low = 0;
  for (int i = 0; i < n; ++i) {
    const float v = a->pixels[i];
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    sum += v;
    sum2 += double(v) * v;
    same += v == b->pixels[i];
    low += v < 0.25f;
  }
  const double mean = sum / n, variance = sum2 / n - mean * mean;
  EXPECT_NEAR(mean, 0.5, 5 * std::sqrt(1.0 / 12.0 / n));
  EXPECT_NEAR(variance, 1.0 / 12.0, 0.005);
  EXPECT_NEAR(low, n / 4, 5 * std::sqrt(n * 0.25 * 0.75));
  EXPECT_LT(same, 10);
  r.complex = true;
  std::unique_ptr<TImage> c(CreateNewImage(r));
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->isComplex);
  for (int y = 0; y < 128; y += 17)
    for (int x = 0; x < 128; x += 13) {
      EXPECT_GE(Re(*c, x, y), 0.0f);
      EXPECT_LT(Re(*c, x, y), 1.0f);
      EXPECT_EQ(Im(*c, x, y), 0.0f);
    }
}

// Sizes outside 1..32767, a zero sigma or a zero spacing: a message, no image.
TEST(ImageDialogsNewImage, RefusesWhatCannotBeMade) {
  struct Case {
    int w, h;
    int16_t type;
    float sigma;
    int dx, dy;
    const char* says;  // null: made
  };
  const Case cases[] = {
      {0, 10, 1, 5, 10, 10, "1 to 32767"},    {10, 0, 1, 5, 10, 10, "1 to 32767"},
      {-4, 10, 1, 5, 10, 10, "1 to 32767"},   {32768, 1, 1, 5, 10, 10, "1 to 32767"},
      {1, 40000, 4, 5, 10, 10, "1 to 32767"}, {32767, 1, 1, 5, 10, 10, nullptr},
      {1, 1, 1, 5, 10, 10, nullptr},          {8, 8, 2, 0.0f, 10, 10, "sigma"},
      {8, 8, 2, -2.0f, 10, 10, nullptr},      {8, 8, 2, NAN, 10, 10, "sigma"},
      {8, 8, 2, INFINITY, 10, 10, "sigma"},   {8, 8, 3, 5, 0, 10, "spacings"},
      {8, 8, 3, 5, 10, 0, "spacings"},        {8, 8, 1, 0.0f, 0, 0, nullptr},  // not asked for: no matter
      {8, 8, 7, 5, 10, 10, nullptr},  // an unknown kind leaves zeros
  };
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    CreateNewImageRec r = Rec(c.w, c.h, c.type);
    r.sigmaGaussian = c.sigma;
    r.gridSpacingX = c.dx;
    r.gridSpacingY = c.dy;
    std::unique_ptr<TImage> image(CreateNewImage(r));
    if (c.says) {
      EXPECT_FALSE(image) << c.w << " x " << c.h;
      ASSERT_EQ(ScriptedMessages().messages().size(), 1u) << c.w << " x " << c.h;
      EXPECT_TRUE(ScriptedMessages().messages()[0].contains(c.says)) << ScriptedMessages().messages()[0].toStdString();
    } else {
      ASSERT_TRUE(image) << c.w << " x " << c.h;
      EXPECT_TRUE(ScriptedMessages().messages().empty());
      EXPECT_EQ(image->Width(), c.w);
      EXPECT_EQ(image->Height(), c.h);
      if (c.type == 7) EXPECT_EQ(image->Pixel(0, 0), 0.0f);
    }
  }
}

namespace {
TImage* gShown = nullptr;
int gShowCalls = 0;
bool CaptureShown(TImage* image, QWidget*, TRect*) {
  ++gShowCalls;
  gShown = image;
  return true;
}
bool RefuseToShow(TImage*, QWidget*, TRect*) {
  ++gShowCalls;
  return false;
}
struct KeepDisplayHook {
  ImageDisplayHook saved = GetImageDisplayHook();
  ~KeepDisplayHook() { SetImageDisplayHook(saved); }
};
}  // namespace

// The application's New Image runs the dialog on its record and shows the
// image made from the answers; the record keeps them for the next time.
TEST(ImageDialogsNewImage, CommandRunsTheDialogAndShowsTheImage) {
  KeepRecord keepRecord;
  KeepDisplayHook keepHook;
  ASSERT_TRUE(bool(WindowShellHooks().newImage));
  SetImageDisplayHook(&CaptureShown);
  gCreateNewImageRec = CreateNewImageRec();
  gShown = nullptr;
  gShowCalls = 0;
  QString widthShown;
  {
    ScriptedDialogs script([&](QDialog& d) {
      widthShown = Text(d, "imageWidth");
      Type(d, "imageWidth", "40");
      Type(d, "imageHeight", "30");
      Type(d, "heightGaussian", "4");
      Type(d, "sigmaGaussian", "3");
      Click(d, "gaussian");
      PressOk(d);
    });
    WindowShellHooks().newImage();
    EXPECT_EQ(script.runs, 1);
  }
  EXPECT_EQ(widthShown, "512");
  ASSERT_EQ(gShowCalls, 1);
  ASSERT_NE(gShown, nullptr);
  std::unique_ptr<TImage> shown(gShown);
  EXPECT_EQ(shown->Width(), 40);
  EXPECT_EQ(shown->Height(), 30);
  EXPECT_EQ(shown->name, "untitled");
  EXPECT_FLOAT_EQ(shown->Pixel(20, 15), 4.0f);
  EXPECT_NEAR(shown->Pixel(23, 15), 4.0 / M_E, 1e-6);
  EXPECT_EQ(gCreateNewImageRec.imageWidth, 40);
  EXPECT_EQ(gCreateNewImageRec.type, 2);

  // Opened again, the dialog shows the last answers; Cancel makes nothing.
  {
    ScriptedDialogs script([&](QDialog& d) {
      widthShown = Text(d, "imageWidth");
      EXPECT_TRUE(Child<QRadioButton>(d, "gaussian")->isChecked());
      Type(d, "imageWidth", "77");
      PressCancel(d);
    });
    WindowShellHooks().newImage();
  }
  EXPECT_EQ(widthShown, "40");
  EXPECT_EQ(gShowCalls, 1);
  EXPECT_EQ(gCreateNewImageRec.imageWidth, 40);

  // Sizes out of range: a message after OK, nothing shown.
  ScriptedMessages().clear();
  {
    ScriptedDialogs script([&](QDialog& d) {
      Type(d, "imageWidth", "40000");
      PressOk(d);
    });
    WindowShellHooks().newImage();
  }
  EXPECT_EQ(gShowCalls, 1);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);

  // No window takes it: said, and the image is not leaked.
  ScriptedMessages().clear();
  SetImageDisplayHook(&RefuseToShow);
  {
    ScriptedDialogs script([&](QDialog& d) {
      Type(d, "imageWidth", "8");
      PressOk(d);
    });
    WindowShellHooks().newImage();
  }
  EXPECT_EQ(gShowCalls, 2);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}
