#pragma once
// The crystal surface object: the displayed atoms' thin outer shells as a
// volume (0.25 A voxels in the viewing frame), shown as the 3D image "Crystal
// Surface". The volume is made on a worker (progress in the crystal window's
// status line, Escape cancels); the object itself draws nothing.

#include <QPainter>
#include <memory>

#include "core/TObject.h"
#include "volumedisplay/IsoSurfaceFields.h"

class TArray3D;
class TCrystal;
class TSurfaceJob;

class TSurface : public TObject {
 public:
  explicit TSurface(TCrystal* crystal);
  ~TSurface() override;

  // Starts the volume; the image opens when it is done. The answer carries no meaning.
  int CreateFromCrystal();
  using TObject::Draw;
  void Draw(QPainter&) override {}
  // Blocks until the volume is done (and shown).
  void waitForVolume();

  // The shell volume, null until it is done (or when there was none to make).
  TArray3D* volume = nullptr;  // owned
  TCrystal* crystal;           // not owned
  float boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
  float step = kShellStep;

 private:
  friend class TSurfaceJob;
  void take(TShellVolume& shell);
  std::unique_ptr<TSurfaceJob> job;
};

// The displayed atoms of a crystal in its viewing frame.
std::vector<TShellAtom> DisplayedShellAtoms(TCrystal& crystal);
