#pragma once
// Display groups of the ring and DNA perception and the holder of their lists.
// The crystal objects hold these lists by value, so they live with the crystal
// model; the perception (dna/, above) fills the groups with their atoms and
// geometry. Positions are Cartesian Angstrom of the owning crystal object and go
// through its view conversions at every draw and hit test.

#include <QList>
#include <QString>

#include <cstdint>

#include "core/Geometry.h"
#include "core/RGBColor.h"
#include "core/TObject.h"

class TCrystalObject;
class TCrystal;

// One atom of a ring, in ring order. Kept to sixteen bytes: a block of a
// million atoms holds two million rings, twelve million of these.
struct RingAtom {
  int32_t atomIndex = -1;     // into the owner's atom records (viewAtoms)
  float xyzF[3] = {0, 0, 0};  // Cartesian A, single precision as perceived
  FPoint3D xyz() const { return FPoint3D(xyzF[0], xyzF[1], xyzF[2]); }
};

// One ring of atoms, filled with its colour at alpha 0.5.
class TRingGroup : public TObject {
 public:
  TCrystalObject* owner = nullptr;  // not owned
  QList<RingAtom> atoms;
  TRGBColor color{0.5f, 0.5f, 0.8f};
  float alpha = 0.5f;  // the fourth float of the fill colour
  float planarity = 0;  // largest distance of an atom from the mean plane, A

  TRingGroup() = default;
  // Copies every field and, of the object base, only the selected flag.
  TRingGroup(const TRingGroup& source);
  TRingGroup& operator=(const TRingGroup& source);
  ~TRingGroup() override;

  // The owner's view position of an atom's xyz: x, y in pixels and depth;
  // without an owner the xyz itself. Worked out when asked, so it follows the view.
  FPoint3D screenPosition(const RingAtom& atom) const;
  FPoint3D ringXYZPosition() const;  // mean xyz
  FPoint3D ringPosition() const;     // mean screen position
  float drawDepth() const override;  // nearest screen depth minus 0.001
  bool InObject(QPoint& p) override;
  // Marks (2) or unmarks (0) the owner's atom records; hidden and cut atoms keep their state.
  void Select(bool on) override;
  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;

  // The polygon handed to OpenGL: the vertices (the atoms' xyz) in Cartesian A, in the order sent,
  // and the unit normal sent with them (never pointing away from the viewer, -z).
  struct GLPolygon {
    QList<FPoint3D> vertices;
    FPoint3D normal;
  };
  GLPolygon glPolygon() const;
};

// One nucleobase: drawn as its rings or, as a stick, from its sugar through the
// centres of its rings.
class TDnaBaseGroup : public TObject {
 public:
  QString name;         // "A", "C", "G", "T" or "Unknown"
  int32_t strand = -1;  // backbone component
  int32_t sugar = -1;   // sugar index in the analysis
  bool hasAnchor = false;
  bool drawAsStick = true;  // refreshed from the owner at every draw; never copied
  FPoint3D anchor;          // where the base meets its sugar, Cartesian A
  QList<int> atoms;
  QList<TRingGroup> rings;

  TDnaBaseGroup() = default;
  TDnaBaseGroup(const TDnaBaseGroup& source);
  TDnaBaseGroup& operator=(const TDnaBaseGroup& source);
  ~TDnaBaseGroup() override;

  bool InObject(QPoint& p) override;
  void Select(bool on) override;
  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;

  // The stick's points in Cartesian A: the anchor, then the ring centres (smoothed
  // through the five- and six-ring centres for a purine). Empty without an anchor or rings.
  QList<FPoint3D> stickPoints() const;
};

// Two paired bases joined by a line in the two base colours.
class TDnaBasePairGroup : public TObject {
 public:
  QString name;  // first letter, "-", second letter
  TDnaBaseGroup first, second;
  QList<int> atoms;
  QList<TRingGroup> rings;

  TDnaBasePairGroup() = default;
  TDnaBasePairGroup(const TDnaBasePairGroup& source);
  TDnaBasePairGroup& operator=(const TDnaBasePairGroup& source);
  ~TDnaBasePairGroup() override;

  bool InObject(QPoint& p) override;
  void Select(bool on) override;
  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
};

// One sugar ring, always yellow.
class TDnaFuranoseGroup : public TObject {
 public:
  int32_t strand = -1;
  QList<int> atoms;
  TRingGroup ring;

  TDnaFuranoseGroup();
  TDnaFuranoseGroup(const TDnaFuranoseGroup& source);
  TDnaFuranoseGroup& operator=(const TDnaFuranoseGroup& source);
  ~TDnaFuranoseGroup() override;

  bool InObject(QPoint& p) override;
  void Select(bool on) override;
  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
};

// One strand: a cyan tube along its curve. It has no hit test of its own; the
// views hit-test and select its rings.
class TDnaBackboneGroup : public TObject {
 public:
  QList<int> atoms;
  QList<int> phosphorus;  // chain order
  QList<FPoint3D> curve;  // Cartesian A
  QList<TRingGroup> rings;  // the first one's owner places the curve

  TDnaBackboneGroup() = default;
  TDnaBackboneGroup(const TDnaBackboneGroup& source);
  TDnaBackboneGroup& operator=(const TDnaBackboneGroup& source);
  ~TDnaBackboneGroup() override;

  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
};

// The colour of a base letter: "A" red, else "T" yellow, else "C" green, else blue.
RGBColorF DnaBaseLetterColor(const QString& letter);
TRGBColor DnaBaseLetterTColor(const QString& letter);

// A drawable holder of one crystal's group lists; its drawing goes through the
// crystal's own operations.
class TDNAStructure : public TObject {
 public:
  QList<TDnaBasePairGroup> basePairs;
  QList<TDnaBaseGroup> bases;
  QList<TDnaFuranoseGroup> furanoses;
  QList<TRingGroup> rings;
  QList<TDnaBackboneGroup> backbones;
  bool showBasePairs = false, showBases = true, showBackbones = true, showFuranoseRings = true;
  TCrystal* crystal = nullptr;  // not owned

  TDNAStructure() = default;
  TDNAStructure(const TDNAStructure&) = delete;
  TDNAStructure& operator=(const TDNAStructure&) = delete;
  ~TDNAStructure() override = default;

  // Runs the perception on the crystal's atoms and replaces the five lists.
  void create(TCrystal* source);

  void DrawRingGroups(QPainter& painter);
  void DrawRingGroups();
  void DrawBasePairs(QPainter& painter);
  void DrawBasePairs();
  void DrawBaseGroups(QPainter& painter);
  void DrawBaseGroups();
  void DrawFuranoseRings(QPainter& painter);
  void DrawFuranoseRings();
  void DrawBackBones(QPainter& painter);
  void DrawBackBones();
  // Furanose rings, bases, base pairs and backbones, each when shown.
  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
};
