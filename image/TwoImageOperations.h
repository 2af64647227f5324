#pragma once
// Operations on two images: pixel copies, dot product, correlations, convolution and
// deconvolution with a point-spread function, element-wise minimum and maximum, polar
// resampling and the rotation angle between two images.
//
// Results are new images owned by the caller, or null after a message
// ("Images need to have the same dimensions", "Images need to be real",
// "Image 2 (PSF) cannot be greater than image 1", or a memory failure); inputs are
// then unchanged. Nothing here shares state: different pairs may run on different
// threads at once.

#include "image/TImage.h"

// Whole array (no rectangles) or srcRect of src into dst; with dstRect nothing is copied.
void CopyImage(TImage* src, TImage* dst, TRect* srcRect, TRect* dstRect);
// srcRect of src, times factor, to dstRect of dst (same size, both inside, same kind).
void CopyImageToImage(TImage* src, TRect* srcRect, TImage* dst, TRect* dstRect, float factor);
double DotProduct(TImage* a, TImage* b, bool subtractMean);
// conj(FT a) FT b transformed back: real, zero lag at (0, 0), reciprocal calibration.
TImage* CrossCorrelationImage(TImage* a, TImage* b);
// Normalised correlation, 1 for a = b at the centre (width/2, height/2).
TImage* Correlate(TImage* a, TImage* b);
TImage* CrossCorrelate(TImage* a, TImage* b, TRect* ra, TRect* rb);
// The psf may be smaller than the image; it is padded (centred, zeros) in a copy.
// centred: the psf's middle element is its origin.
TImage* Convolve(TImage* image, TImage* psf, bool centred);
TImage* DeConvolve(TImage* image, TImage* psf, bool centred);
TImage* Min(TImage* a, TImage* b);
TImage* Max(TImage* a, TImage* b);
// Sums over radius columns (width/2) and `angles` angle rows.
TImage* polar(TImage* image, int angles, bool halfPlane);
// Rotation between the two images' Fourier moduli, degrees in 0..90.
float angleOfRotation(TImage* a, TImage* b);
