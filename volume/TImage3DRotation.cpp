// Turning a whole volume about one of its axes: the array comes from the
// rotation kernel, the image takes it with its new sizes and calibration.
#include <QWidget>
#include <memory>

#include "image/ImageScreen.h"
#include "volume/TImage3D.h"
#include "volume/VolumeRotation.h"

void TImage3D::RotateAbout(TypeRotAxis axis, float degrees) {
  if (!array) return;
  float sizes[3] = {sizeX, sizeY, sizeZ};
  // The new array first: a failed allocation leaves the volume as it was.
  std::unique_ptr<TArray3D> turned(RotatedArray(*array, axis, degrees, sizes));
  if (!turned) return;
  delete fillWeights;  // a fill in progress was for the old sizes
  fillWeights = nullptr;
  DropSectionImage();
  delete array;
  array = turned.release();
  SetSizes(array->nx, array->ny, array->nz);
  sizeX = sizes[0], sizeY = sizes[1], sizeZ = sizes[2];
  scaleX = sizeX / float(nx);
  scaleY = sizeY / float(ny);
  scaleZ = sizeZ / float(nz);
  currentSection = 0;
  ResetData();
  // The section has new sides: drawn into the old frame it would be stretched.
  if (window)
    if (TImageWindowLink* link = ImageWindowLinkOf(window)) link->RefitToImage();
}

void TImage3D::RotateAboutX(float degrees) { RotateAbout(kRotXAxis, degrees); }
void TImage3D::RotateAboutY(float degrees) { RotateAbout(kRotYAxis, degrees); }
void TImage3D::RotateAboutZ(float degrees) { RotateAbout(kRotZAxis, degrees); }
