// The power spectrum sent to listening windows, the complex display modes and
// their extracts, and Copy / Paste of images and selections.
#include <QPointer>
#include <cmath>
#include <complex>

#include "app/TClipboard.h"
#include "selection/TSelection.h"
#include "selection/TOvalSelection.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

using namespace imagewindowtest;

namespace {

// A complex w x h image whose pixel (x, y) is (x + 1) + i (y - 2).
TImage* MakeComplexImage(int w, int h, const char* name) {
  // Real and imaginary parts are interleaved, so the buffer holds two floats per pixel. With w =
  // 64, pixel (3, 1) has its real part at 2 * (64 + 3) = 134 and its imaginary part at 135.
  // Starting from size_t keeps the product out of int arithmetic.
  std::vector<float> v(size_t(2) * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      v[2 * (size_t(y) * w + x)] = float(x + 1);
      v[2 * (size_t(y) * w + x) + 1] = float(y - 2);
    }
  auto* image = new TImage(w, h, v.data(), 90.0f, kComplexFloatData);
  image->SetName(name);
  image->modified = false;
  return image;
}

// Picks the window whose image has the highest windowTag, taking it that tags grow as windows
// open. Windows without an image are skipped, and null comes back if none qualifies. If a command
// opened nothing, the result is an older window, so callers compare it with their source window.
TImageWindow* NewestWindow() {
  QList<TImageWindow*> all = OpenImageWindows();
  TImageWindow* newest = nullptr;
  // Starts below 0 so that a window with tag 0 can still be chosen.
  int best = -1;
  for (TImageWindow* w : all)
    if (w->image && w->image->windowTag > best) {
      best = w->image->windowTag;
      newest = w;
    }
  return newest;
}

class ImageWindowMessagesTest : public ImageWindowTest {};

}  // namespace

TEST_F(ImageWindowMessagesTest, ThePowerSpectrumOfAPartIsItsDiscreteTransform) {
  // A cosine of 4 periods over 32 columns: all power at (+-4, 0).
  TImage* image = new TImage(32, 16, nullptr, 90.0f, kFloatData);
  // The cosine repeats every 8 columns, and exactly 4 periods fit into 32, so no power leaks into
  // neighbouring frequencies. All rows are equal, which leaves only the vertical frequency 0.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) image->pixels[y * 32 + x] = std::cos(2 * M_PI * 4 * x / 32.0);
  TRect part(0, 0, 32, 16);
  // The caller owns the returned spectrum; the source image stays separate and is deleted at the
  // end.
  std::unique_ptr<TImage> spectrum(TImageWindow::PowerSpectrumOf(image, &part));
  ASSERT_TRUE(spectrum);
  EXPECT_TRUE(spectrum->pixelArray->complex);
  EXPECT_FALSE(spectrum->realSpace);
  EXPECT_EQ(spectrum->complexDisplayMode, kShowModulusSquare);
  EXPECT_EQ(spectrum->width, 32);
  // Frequency (4, 0) holds half the energy whatever the transform's scaling:
  // compare with (-4, 0) and with an empty frequency.
  const float a = spectrum->GetPixelAmplitudeAt(16 + 4, 8);
  // Frequency 0 sits at the centre, (16, 8), so +4 and -4 are columns 20 and 12. A real image has
  // a symmetric spectrum, hence the two must agree.
  const float b = spectrum->GetPixelAmplitudeAt(16 - 4, 8);
  // Column 19 is right beside the peak, where a shift by one or leakage would show first.
  const float none = spectrum->GetPixelAmplitudeAt(16 + 3, 8);
  EXPECT_GT(a, 0.0f);
  EXPECT_NEAR(a, b, 1e-4f * a);
  EXPECT_LT(none, 1e-4f * a);
  delete image;
}

TEST_F(ImageWindowMessagesTest, AListeningWindowTakesTheSpectrumAndStopsOnANullOne) {
  TImageWindow* source = Show(MakeImage(32, 32, "source"));
  TImageWindow* listener = Show(MakeImage(32, 32, "listener"));
  // The listener names the message it takes and is then attached to the window that sends it.
  listener->AddMessage(kPowerSpectrumMessage);
  AddListenerToCommander(source, listener);
  source->SendPowerSpectrum();
  ASSERT_TRUE(listener->image->pixelArray->complex);  // same width: the array was taken over
  EXPECT_EQ(listener->image->name, QStringLiteral("listener"));
  // A selection of another width replaces the listener's image by a copy.
  TRect part(4, 4, 20, 12);
  // The part spans columns 4 to 20 and rows 4 to 12, so its spectrum is 16 x 8 and cannot fit the
  // listener's 32 x 32 array.
  source->currentSelection = new TSelection(part, source);
  source->SendPowerSpectrum();
  EXPECT_EQ(listener->image->width, 16);
  EXPECT_EQ(listener->image->height, 8);
  // The replacement image has to point back to the window that now shows it.
  EXPECT_EQ(listener->image->window, listener);
  // The deleted selection tells the listener to stop.
  delete source->currentSelection;
  // Cleared before the broadcast so that the window holds no pointer to the deleted selection.
  source->currentSelection = nullptr;
  source->BroadcastSelectionDeleted();
  EXPECT_FALSE(listener->messages->SupportsMessage(kPowerSpectrumMessage));
  EXPECT_FALSE(source->IsAnyoneListeningToMessage(kPowerSpectrumMessage));
}

TEST_F(ImageWindowMessagesTest, ASelectionOffTheImageSendsNothing) {
  TImageWindow* source = Show(MakeImage(32, 32, "source"));
  TRect outside(40, 40, 80, 90);
  auto* selection = new TSelection(outside, source);
  // The fields are set directly, so the rectangle under test is exactly this one whatever the
  // constructor made of it.
  selection->selectionRect.left = 40;
  selection->selectionRect.top = 40;
  selection->selectionRect.right = 80;
  selection->selectionRect.bottom = 90;
  source->currentSelection = selection;
  TRect r;
  EXPECT_FALSE(source->SelectionImageRect(r));
  // Columns -10 to 10 and rows 30 to 60 overlap the 32 x 32 image only in part: left rises to 0
  // and bottom drops to 32, while top 30 and right 10 stay.
  selection->selectionRect.left = -10;
  selection->selectionRect.top = 30;
  selection->selectionRect.right = 10;
  selection->selectionRect.bottom = 60;
  ASSERT_TRUE(source->SelectionImageRect(r));
  EXPECT_EQ(r, TRect(0, 30, 10, 32));  // clipped to the image
}

TEST_F(ImageWindowMessagesTest, DisplaySlotsSetTheModeAndExtractsOpenRealImages) {
  TImageWindow* w = Show(MakeComplexImage(64, 64, "wave"));
  const struct {
    const char* slot;
    int mode;
  } modes[] = {{"displayImagePhase", 2}, {"displayImageModulusSquare", 3}, {"displayImageRealPart", 4},
               {"displayImageImaginaryPart", 5}, {"displayImageModulus", 1}};
  gFrontWindow = nullptr;  // display modes act in any window
  for (const auto& m : modes) {
    // invokeMethod looks the slot up by name and returns false if there is none, so a renamed slot
    // fails here. Each row asks for a mode different from the one before, so a slot that does
    // nothing is caught as well.
    ASSERT_TRUE(QMetaObject::invokeMethod(w, m.slot));
    EXPECT_EQ(w->image->complexDisplayMode, m.mode) << m.slot;
  }
  // The extracts run with the source window in front, and the loop puts it back after each one
  // because a new window has opened.
  gFrontWindow = w;
  TRect part(8, 4, 24, 12);
  w->currentSelection = new TSelection(part, w);
  struct Extract {
    const char* slot;
    const char* prefix;
    // Computes the expected value from the complex source pixel. For 12 + 7i the modulus is about
    // 13.892, the phase about 0.528 and the squared modulus 193.
    std::function<float(std::complex<float>)> value;
  } extracts[] = {
      {"extractImageModulus", "Modulus of ", [](std::complex<float> z) { return std::abs(z); }},
      {"extractImagePhase", "Phase of ", [](std::complex<float> z) { return std::arg(z); }},
      {"extractImageModulusSquare", "Modulus Square of ", [](std::complex<float> z) { return std::norm(z); }},
      {"extractImageRealPart", "Real Part of ", [](std::complex<float> z) { return z.real(); }},
      {"extractImageImaginaryPart", "Imaginary Part of ", [](std::complex<float> z) { return z.imag(); }},
  };
  for (const Extract& e : extracts) {
    ASSERT_TRUE(QMetaObject::invokeMethod(w, e.slot));
    TImageWindow* made = NewestWindow();
    ASSERT_NE(made, w) << e.slot;
    TImage* image = made->image;
    EXPECT_EQ(image->name, QString::fromLatin1(e.prefix) + "wave");
    EXPECT_FALSE(image->pixelArray->complex) << e.slot;
    EXPECT_EQ(image->complexDisplayMode, kShowModulus);
    // The size is asserted first because the pixel index below, 5 * 16 + 3 = 83, is right only for
    // rows of 16.
    ASSERT_EQ(image->width, 16);
    ASSERT_EQ(image->height, 8);
    // Copy pixel (3, 5) is source pixel (11, 9): 12 + 7i.
    EXPECT_NEAR(image->pixels[5 * 16 + 3], e.value(std::complex<float>(12, 7)), 1e-4) << e.slot;
    gFrontWindow = w;
  }
}

TEST_F(ImageWindowMessagesTest, CopyOfAnOvalSelectionZeroesOutsideAndPasteOpensIt) {
  TImageWindow* w = Show(MakeImage(40, 40, "disc"));
  // With every source pixel at 1, a 0 in the copy can only come from the oval's mask.
  for (int i = 0; i < 40 * 40; ++i) w->image->pixels[i] = 1.0f;
  gFrontWindow = w;
  TRect disc(10, 10, 30, 30);
  auto* oval = new TOvalSelection(disc, w);
  oval->SetDefined(true);  // as the release that ends the drag does
  w->currentSelection = oval;
  w->doCommandCopy();
  TObject* clip = gClipBoard->ClipObject();
  ASSERT_NE(clip, nullptr);
  // The static_cast below checks nothing at run time, so the type code has to be verified first.
  ASSERT_EQ(clip->GetObjectType(), FourCC("imag"));
  auto* copy = static_cast<TImage*>(clip);
  ASSERT_EQ(copy->width, 20);
  EXPECT_EQ(copy->Pixel(0, 0), 0.0f);    // a corner lies outside the disc
  EXPECT_EQ(copy->Pixel(10, 10), 1.0f);  // the centre inside
  w->doCommandPaste();
  TImageWindow* pasted = NewestWindow();
  ASSERT_NE(pasted, w);
  // The pasted image does not take over the name "disc".
  EXPECT_EQ(pasted->image->name, QStringLiteral("untitled"));
  EXPECT_EQ(pasted->image->width, 20);
  // The clipboard is global and outlives this test, so the copy is not left there as its current
  // object.
  gClipBoard->AddObjectToClipBoard(nullptr);
}

TEST_F(ImageWindowMessagesTest, DuplicateOpensACopyUnderTheSameName) {
  TImageWindow* w = Show(MakeImage(12, 10, "twin"));
  gFrontWindow = w;
  w->doCommandDuplicate();
  TImageWindow* copy = NewestWindow();
  ASSERT_NE(copy, w);
  EXPECT_EQ(copy->image->name, QStringLiteral("twin"));
  // The name is shared but the image object is not.
  EXPECT_NE(copy->image, w->image);
  // This is the last pixel of the 12 x 10 image, 9 * 1000 + 11, so a copy cut short would miss it.
  EXPECT_EQ(copy->image->Pixel(11, 9), 9011.0f);
}
