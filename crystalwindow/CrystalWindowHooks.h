#pragma once
// The crystal window's reach into the libraries above it. crystalwindow/ sits
// below diffraction/, builders/, dialogs/, volume/ and volumedisplay/, so each of
// their services arrives here as a hook that the library itself (or
// app/main.cpp) installs at start-up. A command whose hook is missing stays
// wired to it and does nothing beyond the crystal window's own part; tests
// install fakes and put the defaults back with ResetCrystalWindowHooks().
//
// Who installs what:
//   diffraction/  patternMaker (SAD, powder, CBED), matrixPrecipitate
//   builders/     octahedralShape (GenerateOctahedralShape), brillouinZone
//                 (createBrillouinZone, through SetBrillouinZoneMaker)
//   dialogs/      the crystal editing dialogs (the members under "dialogs")
//   volume/, volumedisplay/  the surface and volume windows

#include <QString>
#include <functional>
#include <vector>

class QWidget;
class TCrystal;
class TCrystalObject;
class TObject;
class TShape;
struct CrystalViewRecord;
struct RandomizeData;

// Diffraction pattern kinds, numbered as the reciprocal lattice numbers them.
enum TCrystalPatternKind : int { kCrystalSADPattern = 0, kCrystalRingPattern = 1, kCrystalKCBEDPattern = 2 };

// A float volume (x fastest, then y, then z) built by the crystal window's
// surface commands and handed to the volume libraries to show.
struct TCrystalVolume {
  int width = 0, height = 0, depth = 0;
  std::vector<float> voxels;
  QString name;
  float& at(int x, int y, int z) { return voxels[(static_cast<size_t>(z) * height + y) * width + x]; }
};

struct TCrystalWindowHooks {
  // ---- diffraction
  // Takes `copy` (always: it deletes it when nothing opens), builds the pattern
  // of the kind, runs its options dialog over `parent` and, when accepted, shows
  // a pattern window titled `title` and lists it in the Windows menu. True when
  // a window opened.
  std::function<bool(TCrystal* copy, TCrystalPatternKind kind, QWidget* parent, const QString& title)> patternMaker;
  // The matrix/precipitate pattern of the crystal (copied by the callee) with
  // its orientation dialog; true when its window opened.
  std::function<bool(TCrystal* crystal, QWidget* parent)> matrixPrecipitate;

  // ---- builders
  // A new octahedral shape of the given size in cell units (caller owns it).
  std::function<TShape*(float size)> octahedralShape;
  // The first Brillouin zone of the crystal as a new shape, or null.
  std::function<TShape*(TCrystal* crystal)> brillouinZone;

  // ---- dialogs (each modal one returns true when accepted)
  // Cell counts along a, b, c (in: start values; out: the answer).
  std::function<bool(short counts[3], QWidget* parent)> extendCrystal;
  std::function<bool(int counts[3], QWidget* parent)> numberOfUnitCells;
  // Scale factors of the bounding volume along a, b, c.
  std::function<bool(TCrystal* crystal, float factors[3], QWidget* parent)> boundingVolume;
  std::function<bool(CrystalViewRecord& record, QWidget* parent)> viewCrystal;
  // Edits a copy of the crystal's data; a new crystal (owned by the caller)
  // when accepted with changes, else null.
  std::function<TCrystal*(TCrystal* crystal, QWidget* parent)> crystalData;
  std::function<bool(TCrystalObject* object, RandomizeData& options, QWidget* parent)> randomize;
  // Modeless dialogs of the crystal (plane, polyhedra styles), owned by the caller.
  std::function<QWidget*(TCrystal* crystal, QWidget* parent)> editPlane;
  std::function<void(QWidget* planeDialog)> updatePlaneDialog;  // refills it from the crystal
  std::function<QWidget*(TCrystal* crystal, QWidget* parent)> editPolyhedra;

  // ---- surfaces and volumes
  // The crystal surface object, added to the window's display list by the caller.
  std::function<TObject*(TCrystal* crystal)> surfaceObject;
  // The iso-surface window of the crystal's potential, shown with its surface.
  std::function<void(TCrystal* crystal)> findCrystalSurface;
  // Shows a volume's current section in an image window (the volume is given over).
  std::function<void(TCrystalVolume&& volume)> showVolume;
  // An iso-surface window of a copy of the volume, shown.
  std::function<void(const TCrystalVolume& volume)> renderVolumeSurface;
};

// The installed hooks; installers assign members.
TCrystalWindowHooks& CrystalWindowHooks();
void ResetCrystalWindowHooks();
// The Brillouin-zone builder (installed from builders/).
void SetBrillouinZoneMaker(std::function<TShape*(TCrystal*)> maker);
void SetOctahedralShapeMaker(std::function<TShape*(float)> maker);
void SetDiffractionPatternMaker(
    std::function<bool(TCrystal*, TCrystalPatternKind, QWidget*, const QString&)> maker);
