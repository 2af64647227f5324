// Per-slice operations of a stack on the global pool against the same
// operation on each slice alone, and the flags each leaves.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <random>

#include "../common/TestSupport.h"
#include "VolumeTestSupport.h"

namespace {

// n real w x h slices of random values in [lo, hi), calibrated in nm.
StackPtr RandomStack(int n, int w, int h, float lo = -1.0f, float hi = 1.0f, unsigned seed = 5) {
  StackPtr stack(new TImageStack);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  for (int z = 0; z < n; ++z) {
    auto* s = new TStackImage(stack.get(), w, h, kFloatData);
    for (long i = 0; i < s->pixelArray->FloatCount(); ++i) s->pixelArray->data[i] = u(rng);
    // The loop writes straight into the pixels, so statistics kept from before, such as the mean,
    // must be marked stale.
    s->pixelArray->MarkStatisticsChanged();
    s->unitKind = kImageNanometre;
    s->UpdateCalibrationUnitString();
    s->scaleX = s->scaleY = 0.2f;
    s->sizeX = 0.2f * w;
    s->sizeY = 0.2f * h;
    stack->AddImage(s);
  }
  return stack;
}

// Copies the slice into a plain TImage outside the stack, so an operation on the copy runs on one
// image alone and leaves the stack as it was.
std::unique_ptr<TImage> Copy(const TImage* s) { return std::make_unique<TImage>(s, nullptr); }

// Reports only the largest difference instead of one failure per pixel. A tolerance of 0 asks for
// equal values. The ASSERT on the length ends this helper only; the calling test goes on.
void ExpectClose(const TImage& a, const TImage& b, double tolerance, const char* what) {
  ASSERT_EQ(a.pixelArray->FloatCount(), b.pixelArray->FloatCount()) << what;
  double worst = 0.0;
  for (long i = 0; i < a.pixelArray->FloatCount(); ++i)
    worst = std::max(worst, std::fabs(double(a.pixelArray->data[i]) - double(b.pixelArray->data[i])));
  EXPECT_LE(worst, tolerance) << what;
}

}  // namespace

TEST(ImageStackOperations, FFTOfEachSliceEqualsTheImagesOwnTransform) {
  StackPtr stack = RandomStack(3, 256, 256);
  // Not the starting position, so that a transform which resets the position fails the check at
  // the end.
  stack->currentPosition = 1;
  std::vector<std::unique_ptr<TImage>> alone;
  // Must run before stack->FFT(), which replaces the slices' pixels. FourierTransform gives a new
  // image, which the unique_ptr frees.
  for (int z = 0; z < 3; ++z) alone.emplace_back(stack->Slice(z)->FourierTransform());
  stack->FFT();
  for (int z = 0; z < 3; ++z) {
    TStackImage* s = stack->Slice(z);
    SCOPED_TRACE(z);
    ExpectClose(*s, *alone[size_t(z)], 1e-4, "transform");
    EXPECT_TRUE(s->isComplex);
    EXPECT_TRUE(s->pixelArray->complex);
    EXPECT_FALSE(s->realSpace);
    EXPECT_TRUE(s->logDisplay);
    EXPECT_EQ(s->complexDisplayMode, kShowModulusSquare);
    EXPECT_TRUE(s->realSourceTransform);
    EXPECT_TRUE(s->realSourceTransformPending);
    EXPECT_STREQ(s->unitString, "1/nm");
    EXPECT_EQ(s->unitKind, kImageReciprocalNanometre);
    // 1 / (0.2 nm x 256)
    EXPECT_FLOAT_EQ(s->scaleX, 1.0f / 51.2f);
    EXPECT_EQ(s->stack, stack.get());
  }
  EXPECT_EQ(stack->currentPosition, 1);
  EXPECT_EQ(stack->window, nullptr);
}

TEST(ImageStackOperations, FFTMatchesNumpyOnEverySlice) {
  if (!PythonHasMrcfile()) GTEST_SKIP() << "python3 with numpy is not installed";
  struct Shape {
    int w, h, slices;
  };
  // Powers of two, even and odd widths and heights, rows wide enough that the half
  // spectrum starts on a vector boundary inside the result and rows that are not.
  const Shape shapes[] = {{16, 8, 2}, {96, 40, 3}, {65, 33, 2}, {18, 5, 2}, {7, 12, 2}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    StackPtr stack = RandomStack(s.slices, s.w, s.h, 0.0f, 1.0f, 9);
    QTemporaryDir dir;
    QString path = dir.filePath("s.mrc");
    ASSERT_TRUE(stack->Save(path));
    stack->FFT();
    bool ok = false;
    // The file has sections first, so axes 1 and 2 are y and x. The transform is done in double
    // precision and only then rounded to pairs of 32-bit floats, which ReadFloats takes in.
    const QString out = RunPython(QStringLiteral(R"(
import mrcfile, numpy as np
with mrcfile.open('%1') as m:
    f = np.fft.fft2(np.asarray(m.data, dtype=np.float64), axes=(1, 2))
np.ascontiguousarray(f.astype(np.complex64)).view(np.float32).astype('<f4').tofile('%1.fft')
print('ok')
)")
                                      .arg(path),
                                  &ok);
    ASSERT_TRUE(ok) << out.toStdString();
    const std::vector<float> expected = ReadFloats(path + ".fft");
    const size_t section = size_t(s.w) * s.h;
    ASSERT_EQ(expected.size(), 2 * section * s.slices);
    // The tolerance grows with the area as rounding errors add up: 16 x 8 gives about 0.0015 and
    // 96 x 40 about 0.039, next to a zero-frequency value near half the area, 1920.
    const float tolerance = 2e-4f + 1e-5f * float(section);  // sums of up to w x h values in [0, 1)
    for (int z = 0; z < s.slices; ++z) {
      TArray& a = *stack->Slice(z)->pixelArray;
      ASSERT_EQ(a.storageMode, kReciprocalSpaceStorage);  // frequency 0 at element 0, as numpy has it
      // h and k are frequency indices over the full width and height, so the half of the spectrum
      // that follows from the symmetry of real input is checked as well.
      for (int k = 0; k < s.h; ++k)
        for (int h = 0; h < s.w; ++h) {
          const float* v = a.GetRealHK(h, k);
          // Two floats per element: in the 16 x 8 case z = 1, k = 2, h = 3 starts at 2 * (128 + 32
          // + 3) = 326.
          const size_t e = 2 * (size_t(z) * section + size_t(k) * s.w + size_t(h));
          ASSERT_NEAR(v[0], expected[e], tolerance) << z << " " << h << " " << k;
          ASSERT_NEAR(v[1], expected[e + 1], tolerance) << z << " " << h << " " << k;
        }
    }
  }
}

TEST(ImageStackOperations, InverseTransformBringsTheSlicesBack) {
  StackPtr stack = RandomStack(3, 64, 32);
  std::vector<std::unique_ptr<TImage>> before;
  for (int z = 0; z < 3; ++z) before.push_back(Copy(stack->Slice(z)));
  stack->FFT();
  stack->IFFT(false);
  for (int z = 0; z < 3; ++z) {
    TStackImage* s = stack->Slice(z);
    ExpectClose(*s, *before[size_t(z)], 1e-5, "round trip");
    EXPECT_FALSE(s->isComplex);
    EXPECT_TRUE(s->realSpace);
    EXPECT_FALSE(s->logDisplay);
    EXPECT_EQ(s->complexDisplayMode, kShowModulus);
    EXPECT_STREQ(s->unitString, "nm");
    // 0.2 becomes 1 / (0.2 x 64) = 0.078125 per nm and then 1 / (0.078125 x 64) = 0.2 again; the
    // roundings on the way call for a small tolerance.
    EXPECT_NEAR(s->scaleX, 0.2f, 1e-6);
    EXPECT_FALSE(s->realSourceTransformPending);
  }
}

TEST(ImageStackOperations, ImageOperationsEqualThoseOfEachSliceAlone) {
  // Pairs the stack's form of an operation with the image's. Lambdas that capture nothing convert
  // to these plain function pointers.
  struct Case {
    const char* name;
    void (*onStack)(TImageStack&);
    void (*onImage)(TImage&);
  };
  const Case cases[] = {
      {"Sharpen", [](TImageStack& s) { s.Sharpen(); }, [](TImage& i) { i.Sharpen(); }},
      {"Smooth", [](TImageStack& s) { s.Smooth(); }, [](TImage& i) { i.Smooth(); }},
      {"Laplacian", [](TImageStack& s) { s.Laplacian(); }, [](TImage& i) { i.Laplacian(); }},
      {"Sobel", [](TImageStack& s) { s.Sobel(); }, [](TImage& i) { i.Sobel(); }},
      {"Invert", [](TImageStack& s) { s.Invert(); }, [](TImage& i) { i.Invert(); }},
      {"RotateLeft", [](TImageStack& s) { s.RotateLeft(); }, [](TImage& i) { i.RotateLeft(); }},
      {"FlipVertical", [](TImageStack& s) { s.FlipVertical(); }, [](TImage& i) { i.FlipVertical(); }},
      {"PadToPowersOf2", [](TImageStack& s) { s.PadToPowersOf2(); }, [](TImage& i) { i.PadToPowersOf2(); }},
      {"GaussianLowPass", [](TImageStack& s) { s.GaussianLowPassFilter(0.5f); },
       [](TImage& i) { i.GaussianLowPassFilter(0.5f); }},
      {"Scale", [](TImageStack& s) { s.Scale(150.0f, 50.0f); }, [](TImage& i) { i.Scale(150.0f, 50.0f); }},
      {"PowerSpectrum", [](TImageStack& s) { s.PowerSpectrum(); }, [](TImage& i) { i.PS(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Width and height differ, so an operation that swaps them shows in the size checks.
    StackPtr stack = RandomStack(4, 24, 20);
    std::vector<std::unique_ptr<TImage>> alone;
    for (int z = 0; z < 4; ++z) {
      alone.push_back(Copy(stack->Slice(z)));
      c.onImage(*alone.back());
    }
    c.onStack(*stack);
    for (int z = 0; z < 4; ++z) {
      EXPECT_EQ(stack->Slice(z)->pixelArray->width, alone[size_t(z)]->pixelArray->width);
      // The slice keeps its own width beside that of its array, and both must follow an operation
      // that changes the size.
      EXPECT_EQ(stack->Slice(z)->width, alone[size_t(z)]->pixelArray->width);
      // Zero tolerance: a slice processed within the stack must get the very same floats as one
      // processed alone.
      ExpectClose(*stack->Slice(z), *alone[size_t(z)], 0.0, c.name);
    }
  }
}

TEST(ImageStackOperations, ValueFunctionsOfEverySlice) {
  struct Case {
    const char* name;
    void (*apply)(TImageStack&);
    double (*expected)(double);
    float lo, hi;
  };
  // The ranges keep the functions defined and finite: log10 starts at 0.5 and atanh stays within
  // 0.9 of zero. For clip the range is wider than the limits, so both ends get cut.
  const Case cases[] = {
      {"log10", [](TImageStack& s) { s.log10(); }, [](double v) { return std::log10(v); }, 0.5f, 4.0f},
      {"sqrt", [](TImageStack& s) { s.sqrt(); }, [](double v) { return std::sqrt(v); }, 0.0f, 4.0f},
      {"exp", [](TImageStack& s) { s.exp(); }, [](double v) { return std::exp(v); }, -1.0f, 1.0f},
      {"log1", [](TImageStack& s) { s.log1(); }, [](double v) { return std::log1p(v); }, 0.0f, 2.0f},
      {"exp1", [](TImageStack& s) { s.exp1(); }, [](double v) { return std::expm1(v); }, -1.0f, 1.0f},
      {"clip", [](TImageStack& s) { s.clip(-0.25f, 0.5f); },
       [](double v) { return std::min(0.5, std::max(-0.25, v)); }, -1.0f, 1.0f},
      {"atanh", [](TImageStack& s) { s.atanh(); }, [](double v) { return std::atanh(v); }, -0.9f, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackPtr stack = RandomStack(3, 16, 8, c.lo, c.hi);
    std::vector<std::vector<float>> before;
    for (int z = 0; z < 3; ++z) {
      // Set away from the values expected after apply, so the checks below show that the display
      // settings are really put back; limits chosen for the old values need not suit the new ones.
      stack->Slice(z)->contrast = 3.0f;
      stack->Slice(z)->userLimits = true;
      const TArray& a = *stack->Slice(z)->pixelArray;
      before.emplace_back(a.data, a.data + a.count);
    }
    c.apply(*stack);
    for (int z = 0; z < 3; ++z) {
      TStackImage* s = stack->Slice(z);
      // The tolerance is absolute near zero and relative for larger values: for exp(1) = 2.718 it
      // is 2e-6 * 3.718, about 7.4e-6.
      for (size_t i = 0; i < before[size_t(z)].size(); ++i)
        ASSERT_NEAR(s->pixelArray->data[i], c.expected(before[size_t(z)][i]), 2e-6 * (1 + std::fabs(c.expected(before[size_t(z)][i]))));
      EXPECT_FLOAT_EQ(s->contrast, 1.0f);
      EXPECT_FALSE(s->userLimits);
      EXPECT_EQ(s->pixelArray->mean, TArray::kNotComputed);
    }
  }
  // log1 and exp1 of zeros are zeros.
  for (bool log : {true, false}) {
    StackPtr zeros = RandomStack(2, 4, 4, 0.0f, 0.0f);
    log ? zeros->log1() : zeros->exp1();
    for (int z = 0; z < 2; ++z)
      for (int i = 0; i < 16; ++i) EXPECT_EQ(zeros->Slice(z)->pixelArray->data[i], 0.0f);
  }
}

TEST(ImageStackOperations, ModulusAndPhaseLeaveRealSlicesShowingTheirValues) {
  StackPtr stack = RandomStack(2, 8, 8);
  stack->FFT();
  std::vector<std::vector<float>> moduli;
  for (int z = 0; z < 2; ++z) {
    const TArray& a = *stack->Slice(z)->pixelArray;
    std::vector<float> m;
    // count is in complex elements, so element i has its real part at float 2 * i and its
    // imaginary part right after it.
    for (long i = 0; i < a.count; ++i) m.push_back(std::hypot(a.data[2 * i], a.data[2 * i + 1]));
    moduli.push_back(m);
  }
  stack->Modulus();
  for (int z = 0; z < 2; ++z) {
    TStackImage* s = stack->Slice(z);
    EXPECT_FALSE(s->isComplex);
    EXPECT_FALSE(s->pixelArray->complex);
    EXPECT_EQ(s->complexDisplayMode, kShowModulus);
    EXPECT_TRUE(s->realSourceTransform);
    for (long i = 0; i < s->pixelArray->count; ++i) ASSERT_NEAR(s->pixelArray->data[i], moduli[size_t(z)][size_t(i)], 1e-5);
  }
  StackPtr phased = RandomStack(2, 8, 8);
  phased->MakeComplex();
  EXPECT_TRUE(phased->Slice(0)->isComplex);
  // Set on the second slice rather than the first, so a Phase that tidies up only the first slice
  // fails.
  phased->Slice(1)->logDisplay = true;
  phased->Phase();
  EXPECT_FALSE(phased->Slice(1)->isComplex);
  EXPECT_FALSE(phased->Slice(1)->logDisplay);
}

TEST(ImageStackOperations, AnEmptyStackIsLeftAsItIs) {
  TImageStack empty;
  // With no slices there is none to read sizes or flags from; these calls have to return and leave
  // the count and position at 0.
  empty.FFT();
  empty.Sharpen();
  empty.log1();
  empty.Oversample(2);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.currentPosition, 0);
}

TEST(ImageStackOperations, ValueOperatorKernelsAndNormalisation) {
  StackPtr stack = RandomStack(1, 4, 4, 1.0f, 3.0f);
  TImage* s = stack->Slice(0);
  // Taken before the kernels change the slice in place. For v0 = 2 the chain gives 4, 12, 11 and
  // at last 2.75.
  const float v0 = s->pixelArray->data[5];
  stack_PlusEqualConstant(s, 2.0f);
  stack_MultiplyEqualConstant(s, 3.0f);
  stack_MinusEqualConstant(s, 1.0f);
  stack_DivideEqualConstant(s, 4.0f);
  EXPECT_FLOAT_EQ(s->pixelArray->data[5], ((v0 + 2.0f) * 3.0f - 1.0f) / 4.0f);
  stack_normalizeImage(s);
  double sum = 0.0;
  for (int i = 0; i < 16; ++i) sum += s->pixelArray->data[i];
  EXPECT_NEAR(sum / 16.0, 1.0, 1e-5);
  // A mean of 0 cannot be divided out; such a slice is expected to hold 1 afterwards, checked at
  // one pixel.
  StackPtr zeros = RandomStack(1, 4, 4, 0.0f, 0.0f);
  stack_normalizeImage(zeros->Slice(0));
  EXPECT_EQ(zeros->Slice(0)->pixelArray->data[7], 1.0f);
}

TEST(ImageStackOperations, NormalisationToAMean) {
  // Sums the pixels anew rather than reading s->mean, which is expected to keep the mean from
  // before the normalisation.
  auto meanOf = [](TImage* s) {
    double sum = 0.0;
    for (int i = 0; i < 16; ++i) sum += s->pixelArray->data[i];
    return sum / 16.0;
  };
  // The cases cover a change of sign, values spread around zero and a slice of zeros, where
  // scaling by target / mean has nothing to work on.
  struct Case {
    float lo, hi, target;
  } cases[] = {{1.0f, 3.0f, 10.0f}, {1.0f, 3.0f, -4.0f}, {-0.5f, 0.5f, 3.0f}, {0.0f, 0.0f, 2.0f}};
  for (const Case& c : cases) {
    StackPtr stack = RandomStack(1, 4, 4, c.lo, c.hi);
    TImage* s = stack->Slice(0);
    const double before = meanOf(s);
    stack_normalizeImageToMean(s, c.target);
    EXPECT_NEAR(s->mean, before, 1e-5);
    EXPECT_NEAR(meanOf(s), c.target, 1e-4) << c.lo << " " << c.target;
  }
  // Already within 0.1 of the target: untouched.
  StackPtr stack = RandomStack(1, 4, 4, 1.0f, 3.0f);
  TImage* s = stack->Slice(0);
  const float v = s->pixelArray->data[3];
  // 0.05 above the present mean lies within the 0.1, so the pixel must keep exactly its value.
  stack_normalizeImageToMean(s, float(meanOf(s)) + 0.05f);
  EXPECT_EQ(s->pixelArray->data[3], v);
}
