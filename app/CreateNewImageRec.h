#pragma once
// The parameters of a synthetic new image, kept by the application for the
// whole run so that the New Image dialog opens with the last values entered.

#include <cstdint>

struct CreateNewImageRec {
  int32_t imageWidth = 512;
  int32_t imageHeight = 512;
  int16_t type = 1;  // content: 1 constant, 2 Gaussian, 3 discrete grid, 4 random
  bool complex = false;
  float realValue = 1.0f;
  float imaginaryValue = 0.0f;
  float heightGaussian = 1.0f;
  float sigmaGaussian = 5.0f;
  int32_t gridSpacingX = 10;
  int32_t gridSpacingY = 10;
};

extern CreateNewImageRec gCreateNewImageRec;
