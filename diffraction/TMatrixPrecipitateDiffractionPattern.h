#pragma once
// TMatrixPrecipitateDiffractionPattern: the superimposed spot patterns of a
// matrix crystal and up to three precipitates, all seen down one zone axis of
// the matrix. Each precipitate is laid on the matrix by an orientation
// relationship (a plane and a direction of each that are parallel). Every
// crystal is a copy with its own reciprocal lattice, which draws its spots; the
// pattern orders them, gives each its label side, adds double diffraction and
// turns the patterns about the beam axis with the mouse.
//
// The last configuration lives in the settings group "MatrixPrecipitate".

#include <QList>
#include <array>
#include <QString>

#include "core/TMatrix.h"
#include "core/TObject.h"
#include "core/TVector.h"

class QWidget;
class TCrystal;
class TRecipLattice;

// ---- the open crystal windows
// Crystal windows sit above this library; the program installs the reader
// that tells the crystal a crystal window ("CryW") shows.
typedef TCrystal* (*CrystalWindowCrystalReader)(QWidget* window);
void SetCrystalWindowCrystalReader(CrystalWindowCrystalReader reader);
bool HasCrystalWindowCrystalReader();

struct TCrystalWindowEntry {
  QWidget* window = nullptr;
  QString title;
  TCrystal* crystal = nullptr;  // the window's own crystal
};
// The open crystal windows in the order of the document list, oldest first;
// windows without a crystal are left out.
QList<TCrystalWindowEntry> OpenCrystalWindows();

class TMatrixPrecipitateDiffractionPattern : public TObject {
 public:
  // Index of each crystal in the four-element arrays.
  enum : int { kMatrix = 0, kPrecipitate1 = 1, kPrecipitate2 = 2, kPrecipitate3 = 3 };

  // ---- fields
  TCrystal* mMatrix = nullptr;  // the four crystals are owned copies
  TCrystal* mPrecipitate1 = nullptr;
  TCrystal* mPrecipitate2 = nullptr;
  TCrystal* mPrecipitate3 = nullptr;
  TRecipLattice* mSelectedLattice = nullptr;  // not owned: the lattice that took the last press
  QString mMatrixName, mPrecipitate1Name, mPrecipitate2Name, mPrecipitate3Name;
  TMatrix mPrecipitateRelationMatrix[3];
  // Per precipitate: the matrix plane (hkl), then the matrix direction [uvw].
  TVector mMatrixOrientation[3][2];
  // Per precipitate: its plane (hkl), then its direction [uvw].
  TVector mPrecipitateOrientation[3][2];
  TVector mMatrixZone;     // along the beam
  TVector mMatrixYNormal;  // the plane whose normal points up the screen
  TMatrix mBaseOrientation[4];  // each view matrix without the user's turn
  TMatrix mUserRotation[4];     // each turn about the beam axis
  TVector mPressVector;         // last mouse position minus the window centre (y down)
  bool mShowMatrix = true, mShowPrecipitate1 = true, mShowPrecipitate2 = false, mShowPrecipitate3 = false;
  bool mShowDoubleDiffraction = false;
  bool mLockCameraLength = false, mLockDiskRadius = true;
  double mCommonCameraLength = 150;  // pixels per 1/A
  double mMicroscopeVoltage = 200;   // kV
  double mCommonMaxExcitationError = 0.025;  // 1/A
  double mDoubleDiffractionSensitivity = 5;  // limit 10^-s
  double mMatrixRotation = 0, mPrecipitate1Rotation = 0, mPrecipitate2Rotation = 0,
         mPrecipitate3Rotation = 0;  // degrees, clockwise on the screen

  // Copies of the crystals named in the settings whose windows are open; when
  // the matrix or the first precipitate is missing, both become copies of
  // `crystal` with the defaults.
  explicit TMatrixPrecipitateDiffractionPattern(TCrystal* crystal);
  TMatrixPrecipitateDiffractionPattern(const TMatrixPrecipitateDiffractionPattern&) = delete;
  TMatrixPrecipitateDiffractionPattern& operator=(const TMatrixPrecipitateDiffractionPattern&) = delete;
  ~TMatrixPrecipitateDiffractionPattern() override;

  // ---- per-crystal access by index (kMatrix ... kPrecipitate3)
  TCrystal*& CrystalAt(int i);
  QString& NameAt(int i);
  double& RotationAt(int i);
  bool& ShowAt(int i);
  // The crystal's lattice, or null when the crystal or its lattice is absent.
  TRecipLattice* LatticeAt(int i);
  bool IsShown(int i);

  // ---- settings
  void readPersistentSettings();
  void writePersistentSettings();

  // ---- orientation
  // The inverse of the frame that lays `direction` along x and `normalDirection`
  // along y (both Cartesian through `cartesian`). False, result untouched, when
  // a vector is zero or the two are parallel.
  static bool SetRotationMatrix(TVector& direction, TVector& normalDirection, TMatrix& cartesian, TMatrix& result);
  // Why the given crystals and vectors give no orientation (a zero or parallel
  // pair); empty when they do. Crystals may be null except the matrix.
  static QString OrientationProblem(TCrystal* const crystals[4], const TVector matrixPairs[3][2],
                                    const TVector precipitatePairs[3][2], const TVector& zone,
                                    const TVector& yNormal);
  // Orients every crystal from the relations, zone and y normal, then writes the
  // settings. Refuses with a message (nothing changed, false) when the vectors
  // give no orientation.
  bool SetMatrixPrecipitateRotationMatrices();

  void SetCameraLength(float f);
  void SetLockCameraLength(bool b);
  void SetLockDiskRadius(bool b);
  void SetCenter(QPoint& p);
  void SetOptions();
  // Forgets the selected lattice when it belongs to `crystal`.
  void ForgetLatticeOf(TCrystal* crystal);

  // ---- TObject
  void Draw(QPainter& painter) override;
  void Draw(QWidget*) override {}
  void Rotate(QMouseEvent* e) override;
  void Rotate(short dx, short dy, bool aboutZ) override;
  bool mousePressEvent(QMouseEvent* e, int mode) override;
  bool mouseDoubleClickEvent(QMouseEvent* e, int mode) override;
  bool mouseMoveEvent(QMouseEvent* e, int mode) override;
  bool contextMenuEvent(QContextMenuEvent*) override { return false; }
  void SetWindow(QWidget* w) override;
  void SetMagnification(double m) override;
  double GetMagnification() override { return magnification; }
  void Edit() override;

 private:
  QPoint WindowCentre() const;
  // The orientation vectors kept in the settings, in the order of their arrays there.
  std::array<TVector*, 14> SettingsVectors();
  // Puts the view matrix on the crystal (its lattice draws from it in this window).
  void SetViewMatrix(int i, const TMatrix& view);
};

// The Commands menu's matrix/precipitate pattern for the crystal of a crystal
// window: the dialog over `parent`, then on OK the pattern in its window with
// the pointer tool. Without an open crystal window a message and nothing else.
// True when a window opened.
bool OpenMatrixPrecipitatePattern(TCrystal* crystal, QWidget* parent);
