#pragma once
// What a window needs of the stack or 3D image that a shown slice or section
// belongs to. Image windows and graph windows use only this; the volume library
// implements it for its image stacks and 3D images.

class TImage;

class TImageVolumeOwner {
 public:
  virtual ~TImageVolumeOwner() = default;
  // 'stkI' for a stack's slice, 'sect' for a 3D image's section.
  virtual unsigned ImageKind() const = 0;
  // Slices of a stack, nz of a 3D image.
  virtual int Depth() const = 0;
  // Distance between slices or sections in the image's units (a stack's slice
  // step, a 3D image's z scale).
  virtual float ZStep() const = 0;
  // The slice or section now shown, 0 first.
  virtual int CurrentPosition() const = 0;
  // Makes slice or section `index` the shown one (clamped to 0..Depth()-1) and
  // hands it to the window that shows the owner.
  virtual void ShowPosition(int index) = 0;
  // Deletes the owner with all its slices or its section image; the caller
  // must not touch the slice or section afterwards.
  virtual void DeleteAll() = 0;
};

// The owner of `image` when it is a slice or a section, else null.
TImageVolumeOwner* VolumeOwnerOf(const TImage* image);
