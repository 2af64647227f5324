#pragma once
// Kernel filters returning a new image, and the kinds of TImage::Mask.
#include "image/TImage.h"
#include "numeric/TKernel.h"

// The first argument of TImage::Mask.
using ImageMaskType = int;
constexpr ImageMaskType kSineWindowMask = 0;      // sine window about the mean
constexpr ImageMaskType kHannWindowMask = 1;      // von Hann window about the mean
constexpr ImageMaskType kCircularEdgeMask = 2;    // disc with a cos^2 edge

// A copy of the image (whole, with its calibration and name) whose pixels are the
// kernel-filtered pixels of the given one, divided by the kernel's sum when positive.
// The given image is not changed.
TImage operator*(const TKernel& kernel, TImage& image);
TImage operator*(TImage& image, const TKernel& kernel);
