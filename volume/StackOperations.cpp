// Per-slice operations of an image stack: one kernel per slice on Qt's global
// pool, the caller waiting. A kernel touches only its own slice; it rebuilds the
// slice's picture but never a window (line traces, which feed graph windows,
// are brought up to date on the calling thread afterwards).

#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <cmath>
#include <functional>

#include "volume/TImageStack.h"

namespace {

// The picture of the slice, without its line trace.
void Redraw(TImage* image) {
  // The trace is detached while the picture is rebuilt, so that Update, running on a pool thread,
  // finds none to refresh and no graph window is reached from there. It has to be put back before
  // the kernel ends, because RunOnSlices looks for it afterwards.
  TImageTrace* trace = image->lineTrace;
  image->lineTrace = nullptr;
  image->SyncFromArray();
  image->Update(true);
  image->lineTrace = trace;
}

// Statistics are held twice, in the array and as copies in the image. Both are dropped together;
// otherwise one of them would still describe the old pixels.
void MarkStale(TImage* image) {
  if (image->pixelArray) image->pixelArray->MarkStatisticsChanged();
  image->mean = TArray::kNotComputed;
  image->standardDeviation = TArray::kNotComputed;
}

// What an image's own value operations do after changing the pixels.
void ValueBookkeeping(TImage* image) {
  // This comes before the redraw, so that nothing the redraw reads can be a statistic of the old
  // pixels.
  MarkStale(image);
  image->contrast = 1.0f;
  image->brightness = 0.5f;
  // Limits chosen by the user belong to the old value range and would not fit the new one.
  image->userLimits = false;
  Redraw(image);
}

// The slice became real and shows its values as they are.
void BecameReal(TImage* image) {
  // Call this after the array has been converted, since SyncFromArray takes the image's state from
  // it. The flags and the display mode are set before ValueBookkeeping because that call draws the
  // picture.
  image->SyncFromArray();
  image->isComplex = false;
  image->realSourceTransform = true;
  image->complexDisplayMode = kShowModulus;
  ValueBookkeeping(image);
}

// Runs the kernel once on each slice that exists and returns when all are done. An empty stack
// does nothing. The slices are collected into a list first, so the workers never ask the stack for
// them.
void RunOnSlices(TImageStack* stack, const std::function<void(TImage*)>& kernel) {
  QList<TImage*> slices;
  slices.reserve(stack->Count());
  for (int i = 0; i < stack->Count(); ++i)
    if (TStackImage* s = stack->Slice(i)) slices.append(s);
  if (slices.isEmpty()) return;
  // The call blocks until the last slice is finished, so the kernel and whatever it captured by
  // reference outlive the workers. One function object serves several threads at once: a kernel
  // may read its captures but must not change them.
  QtConcurrent::blockingMap(QThreadPool::globalInstance(), slices, [&kernel](TImage* image) { kernel(image); });
  // Back on the calling thread with no worker left, the traces that Redraw held back can be
  // refreshed. Slices that are not displayed are passed over.
  for (TImage* image : slices)
    if (image->lineTrace && image->isDisplayed) image->lineTrace->SetTraceData();
}

void stack_fft(TImage* image) {
  // A failed transform ends the work on this slice alone: its flag and picture stay as they are,
  // and the other slices carry on.
  if (!image->ForwardTransform()) return;
  // Both real-origin flags, as a transformed copy gets them.
  image->realSourceTransformPending = image->realSourceTransform;
  Redraw(image);
}

void stack_ifft(TImage* image, bool keepComplex) {
  // Cleared before the transform is tried, so it stays cleared even when InverseTransform fails
  // and the redraw is skipped.
  image->realSourceTransformPending = false;
  if (!image->InverseTransform(keepComplex, kShowModulus)) return;
  Redraw(image);
}

// An image operation followed by the redraw.
template <class F>
void WithRedraw(TImageStack* stack, F operation) {
  // Only the picture is renewed here. Unlike ArrayValues, this resets neither statistics nor
  // contrast, brightness and limits, so an operation that needs that has to do it itself. The
  // operation is captured by reference, which is sound because RunOnSlices waits.
  RunOnSlices(stack, [&operation](TImage* image) {
    operation(image);
    Redraw(image);
  });
}

// A pixel-array function followed by the value bookkeeping.
template <class F>
void ArrayValues(TImageStack* stack, F operation) {
  // The operation works on the bare array, behind the image's back, so the image's own statistics
  // and display settings must be brought in line afterwards. A slice without an array is skipped,
  // with no redraw.
  RunOnSlices(stack, [&operation](TImage* image) {
    if (!image->pixelArray) return;
    operation(*image->pixelArray);
    ValueBookkeeping(image);
  });
}

}  // namespace

// This and the three kernels after it need a slice that has a pixel array. They change the values
// and drop the statistics but do not redraw, so the picture keeps showing the old values until
// something else rebuilds it.
void stack_PlusEqualConstant(TImage* image, float value) {
  *image->pixelArray += value;
  MarkStale(image);
}
void stack_MinusEqualConstant(TImage* image, float value) {
  *image->pixelArray -= value;
  MarkStale(image);
}
void stack_MultiplyEqualConstant(TImage* image, float value) {
  *image->pixelArray *= value;
  MarkStale(image);
}
void stack_DivideEqualConstant(TImage* image, float value) {
  *image->pixelArray /= value;
  MarkStale(image);
}
void stack_normalizeImage(TImage* image) {
  const double mean = image->pixelArray->Mean(nullptr);
  image->mean = mean;
  if (mean > 0.001 || mean < -0.001)
    *image->pixelArray /= float(mean);
  else
    *image->pixelArray += 1.0f;
  image->pixelArray->MarkStatisticsChanged();
}
// Scales the slice so that its mean becomes the target: mean 200 and target 100 give a factor of
// 0.5. When the mean is too near zero for a ratio, the difference is added, so mean 0 and target
// 100 shift each pixel by 100.
void stack_normalizeImageToMean(TImage* image, float target) {
  const double mean = image->pixelArray->Mean(nullptr);
  image->mean = mean;
  // The tolerance is absolute, whatever the size of the values: mean 100.05 passes for a target of
  // 100, and mean 0.05 also passes for a target of 0.1. The pixels then stay untouched.
  if (std::fabs(double(target) - mean) <= 0.1) return;
  // Dividing by the target would not reach it; the ratio of the two does.
  if (mean > 0.001 || mean < -0.001)
    *image->pixelArray *= float(double(target) / mean);
  else
    *image->pixelArray += float(double(target) - mean);
  image->pixelArray->MarkStatisticsChanged();
}

void TImageStack::FFT() { RunOnSlices(this, stack_fft); }
void TImageStack::IFFT(bool keepComplex) {
  RunOnSlices(this, [keepComplex](TImage* image) { stack_ifft(image, keepComplex); });
}
void TImageStack::PowerSpectrum() { WithRedraw(this, [](TImage* i) { i->PS(); }); }
void TImageStack::Smooth() { WithRedraw(this, [](TImage* i) { i->Smooth(); }); }
void TImageStack::Sharpen() { WithRedraw(this, [](TImage* i) { i->Sharpen(); }); }
void TImageStack::Laplacian() { WithRedraw(this, [](TImage* i) { i->Laplacian(); }); }
void TImageStack::Sobel() { WithRedraw(this, [](TImage* i) { i->Sobel(); }); }
void TImageStack::Invert() { WithRedraw(this, [](TImage* i) { i->Invert(); }); }
void TImageStack::Inverse() { WithRedraw(this, [](TImage* i) { i->Inverse(); }); }
void TImageStack::round() { WithRedraw(this, [](TImage* i) { i->round(); }); }
void TImageStack::trunc() { WithRedraw(this, [](TImage* i) { i->trunc(); }); }
void TImageStack::factorial() { WithRedraw(this, [](TImage* i) { i->factorial(); }); }
void TImageStack::PadToPowersOf2() { WithRedraw(this, [](TImage* i) { i->PadToPowersOf2(); }); }
void TImageStack::FlipHorizontal() { WithRedraw(this, [](TImage* i) { i->FlipHorizontal(); }); }
void TImageStack::FlipVertical() { WithRedraw(this, [](TImage* i) { i->FlipVertical(); }); }
void TImageStack::RotateLeft() { WithRedraw(this, [](TImage* i) { i->RotateLeft(); }); }
void TImageStack::RotateRight() { WithRedraw(this, [](TImage* i) { i->RotateRight(); }); }
void TImageStack::Oversample(int n) { WithRedraw(this, [n](TImage* i) { i->Oversample(n); }); }
// All slices get the same region pointer while they run side by side, so it has to stay unchanged
// until the call returns.
void TImageStack::ZeroMean(FRect* region) { WithRedraw(this, [region](TImage* i) { i->ZeroMean(region); }); }
void TImageStack::Scale(float sx, float sy) { WithRedraw(this, [sx, sy](TImage* i) { i->Scale(sx, sy); }); }
void TImageStack::Repeat(short nx, short ny) { WithRedraw(this, [nx, ny](TImage* i) { i->Repeat(int(nx), int(ny)); }); }
void TImageStack::RotateClockWise(float degrees) {
  WithRedraw(this, [degrees](TImage* i) { i->RotateClockWise(degrees); });
}
void TImageStack::Convolute(TKernel* kernel) {
  // Without a kernel the stack is left alone, picture included. With one, the same object serves
  // all slices at once.
  if (!kernel) return;
  WithRedraw(this, [kernel](TImage* i) { *i *= *kernel; });
}
void TImageStack::Mask(int type, short radius, short edge) {
  WithRedraw(this, [=](TImage* i) { i->Mask(type, radius, edge); });
}
void TImageStack::BesselJ(int order, float x0, float x1) {
  WithRedraw(this, [=](TImage* i) { i->BesselJ(order, x0, x1); });
}
void TImageStack::BesselY(int order, float x0, float x1) {
  WithRedraw(this, [=](TImage* i) { i->BesselY(order, x0, x1); });
}
void TImageStack::PadWithConstant(int w, int h, PaddingOption option, float re, float im) {
  WithRedraw(this, [=](TImage* i) { i->PadWithConstant(w, h, option, re, im); });
}
void TImageStack::ApplyAnnularMask(short r1, short r2, short edge, bool invert, bool keepOrigin) {
  WithRedraw(this, [=](TImage* i) { i->ApplyAnnularMask(r1, r2, edge, invert, keepOrigin); });
}
void TImageStack::AnnularLowPassFilter(float radius, short edge) {
  WithRedraw(this, [=](TImage* i) { i->AnnularLowPassFilter(radius, edge); });
}
void TImageStack::AnnularHighPassFilter(float radius, short edge, bool keepOrigin) {
  WithRedraw(this, [=](TImage* i) { i->AnnularHighPassFilter(radius, edge, keepOrigin); });
}
void TImageStack::AnnularLowHighPassFilter(float inner, float outer, bool keepOrigin) {
  WithRedraw(this, [=](TImage* i) { i->AnnularLowHighPassFilter(inner, outer, keepOrigin); });
}
void TImageStack::GaussianLowPassFilter(float s) { WithRedraw(this, [s](TImage* i) { i->GaussianLowPassFilter(s); }); }
void TImageStack::GaussianHighPassFilter(float s, bool keepOrigin) {
  WithRedraw(this, [=](TImage* i) { i->GaussianHighPassFilter(s, keepOrigin); });
}
void TImageStack::RemoveCCDDefects(float k) { WithRedraw(this, [k](TImage* i) { i->RemoveCCDDefects(k); }); }

// From here to floor the function runs on the slice's array through ArrayValues, so each call also
// puts contrast, brightness and limits back to their defaults.
void TImageStack::log10() { ArrayValues(this, [](TArray& a) { a.log10(); }); }
void TImageStack::log2() { ArrayValues(this, [](TArray& a) { a.log2(); }); }
void TImageStack::pow2() { ArrayValues(this, [](TArray& a) { a.pow2(); }); }
void TImageStack::pow10() { ArrayValues(this, [](TArray& a) { a.pow10(); }); }
void TImageStack::abs() { ArrayValues(this, [](TArray& a) { a.abs(); }); }
void TImageStack::log() { ArrayValues(this, [](TArray& a) { a.log(); }); }
void TImageStack::sq() { ArrayValues(this, [](TArray& a) { a.sq(); }); }
void TImageStack::sqrt() { ArrayValues(this, [](TArray& a) { a.sqrt(); }); }
void TImageStack::exp() { ArrayValues(this, [](TArray& a) { a.exp(); }); }
void TImageStack::sin() { ArrayValues(this, [](TArray& a) { a.sin(); }); }
void TImageStack::cos() { ArrayValues(this, [](TArray& a) { a.cos(); }); }
void TImageStack::tan() { ArrayValues(this, [](TArray& a) { a.tan(); }); }
void TImageStack::asin() { ArrayValues(this, [](TArray& a) { a.asin(); }); }
void TImageStack::acos() { ArrayValues(this, [](TArray& a) { a.acos(); }); }
void TImageStack::atan() { ArrayValues(this, [](TArray& a) { a.atan(); }); }
void TImageStack::sinh() { ArrayValues(this, [](TArray& a) { a.sinh(); }); }
void TImageStack::cosh() { ArrayValues(this, [](TArray& a) { a.cosh(); }); }
void TImageStack::tanh() { ArrayValues(this, [](TArray& a) { a.tanh(); }); }
void TImageStack::asinh() { ArrayValues(this, [](TArray& a) { a.asinh(); }); }
void TImageStack::acosh() { ArrayValues(this, [](TArray& a) { a.acosh(); }); }
void TImageStack::atanh() { ArrayValues(this, [](TArray& a) { a.atanh(); }); }
void TImageStack::polar() { ArrayValues(this, [](TArray& a) { a.polar(); }); }
void TImageStack::rect() { ArrayValues(this, [](TArray& a) { a.rect(); }); }
void TImageStack::log_polar() { ArrayValues(this, [](TArray& a) { a.log_polar(); }); }
void TImageStack::log_rect() { ArrayValues(this, [](TArray& a) { a.log_rect(); }); }
void TImageStack::clip(float low, float high) { ArrayValues(this, [=](TArray& a) { a.clip(low, high); }); }
void TImageStack::pow(float p) { ArrayValues(this, [p](TArray& a) { a.pow(p); }); }
void TImageStack::ceiling(float c) { ArrayValues(this, [c](TArray& a) { a.ceiling(c); }); }
void TImageStack::floor(float f) { ArrayValues(this, [f](TArray& a) { a.floor(f); }); }

// Adds 1 before the logarithm, so a pixel of 0 becomes log(1) = 0 instead of minus infinity.
void TImageStack::log1() {
  RunOnSlices(this, [](TImage* image) {
    *image->pixelArray += 1.0f;
    // The addition has already changed the pixels, so the old statistics are dropped before log()
    // works on the array.
    MarkStale(image);
    image->pixelArray->log();
    ValueBookkeeping(image);
  });
}

// Takes 1 off the exponential, so a pixel of 0 goes to 1 and back to 0.
void TImageStack::exp1() {
  RunOnSlices(this, [](TImage* image) {
    image->pixelArray->exp();
    ValueBookkeeping(image);
    *image->pixelArray -= 1.0f;
    // ValueBookkeeping has already drawn the slice from the values before the subtraction, so the
    // statistics must be dropped and the picture built a second time.
    MarkStale(image);
    Redraw(image);
  });
}

// Makes the same array call as Intensity() but does not go through BecameReal: of the display
// settings it resets only contrast and brightness, and it leaves the display mode alone.
void TImageStack::norm() {
  RunOnSlices(this, [](TImage* image) {
    image->contrast = 1.0f;
    image->brightness = 0.5f;
    image->pixelArray->Intensity(false);
    Redraw(image);
  });
}

void TImageStack::ComplexConjugate() {
  RunOnSlices(this, [](TImage* image) {
    // Conjugation keeps the modulus of a value (3+4i and 3-4i both have 5), so contrast,
    // brightness and limits can stay and a redraw is enough.
    image->pixelArray->ComplexConjugate();
    Redraw(image);
  });
}

void TImageStack::Modulus() {
  RunOnSlices(this, [](TImage* image) {
    // The array is converted first because BecameReal synchronises the image from it; 3+4i becomes
    // 5 here.
    image->pixelArray->Modulus(false);
    BecameReal(image);
  });
}

void TImageStack::Intensity() {
  RunOnSlices(this, [](TImage* image) {
    // The squared modulus, so 3+4i becomes 25 where Modulus() gives 5.
    image->pixelArray->Intensity(false);
    BecameReal(image);
  });
}

void TImageStack::Phase() {
  RunOnSlices(this, [](TImage* image) {
    image->pixelArray->Phase(false);
    // Switched off before BecameReal draws the slice: a positive real value has phase 0, which has
    // no finite logarithm.
    image->logDisplay = false;
    BecameReal(image);
  });
}

void TImageStack::Real(bool keepComplex) {
  RunOnSlices(this, [keepComplex](TImage* image) {
    image->pixelArray->RealPart(keepComplex);
    BecameReal(image);
    // BecameReal has just cleared this flag, but with keepComplex the array may still be complex.
    // Copying the array's own state has to come last, or BecameReal would overwrite it.
    image->isComplex = image->pixelArray->complex;
  });
}

void TImageStack::Imaginary(bool keepComplex) {
  RunOnSlices(this, [keepComplex](TImage* image) {
    image->pixelArray->ImaginaryPart(keepComplex);
    BecameReal(image);
    // Taken from the array after BecameReal, for the same reason as in Real().
    image->isComplex = image->pixelArray->complex;
  });
}

void TImageStack::atan2() {
  RunOnSlices(this, [](TImage* image) {
    image->pixelArray->atan2();
    // Both flags are set before ValueBookkeeping, which draws the slice. The complex display mode
    // and the log display keep their settings, unlike in Phase().
    image->isComplex = false;
    image->realSourceTransform = true;
    ValueBookkeeping(image);
  });
}

void TImageStack::MakeReal() {
  RunOnSlices(this, [](TImage* image) {
    // No flag is set by hand here; the image learns of the array's new state through the
    // SyncFromArray call inside the redraw.
    image->pixelArray->MakeReal();
    ValueBookkeeping(image);
  });
}

void TImageStack::MakeComplex() {
  RunOnSlices(this, [](TImage* image) {
    // As in MakeReal(), the conversion must precede ValueBookkeeping, whose redraw synchronises
    // the image with the converted array.
    image->pixelArray->MakeComplex();
    ValueBookkeeping(image);
  });
}
