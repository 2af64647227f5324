#pragma once
// Crystals for the tests of the live editors (bonds, sites, polyhedra, plane):
// P1 cubic cells of tagged atoms, and polyhedron types made by hand.

#include <QTreeWidget>
#include <memory>
#include <vector>

#include "core/Numerics.h"
#include "core/TCoordinationShape.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace editortest {

struct TaggedSite {
  int z;
  const char* tag;
  double debyeWaller;
  double x, y, zc;
};

// A P1 crystal of a = 5 A holding the sites in the order given, named `name`,
// not modified.
inline std::unique_ptr<TCrystal> SiteCrystal(const std::vector<TaggedSite>& sites, const char* name = "Sites") {
  crystaltest::EnsureElementTable();
  auto crystal = std::make_unique<TCrystal>();
  crystal->a = crystal->b = crystal->c = 5.0;
  crystal->alpha = crystal->beta = crystal->gamma = Pi / 2;
  std::vector<TAtom> atoms;
  for (const TaggedSite& s : sites) {
    TAtom atom = crystaltest::MakeAtom({s.z, s.x, s.y, s.zc, s.debyeWaller});
    SetCovalentRadiusAndColor(&atom);
    atom.SetName(s.tag);
    atoms.push_back(atom);
  }
  crystal->SetBasisAtoms(atoms.data(), static_cast<long>(atoms.size()));
  crystal->SetAtomTypes();
  crystal->UpdateUnitCellParameters();
  crystal->SetTMatrix();
  crystal->SetSMatrix();
  crystal->SetSpacegroup(1, false);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->SetName(name);
  crystal->modified = false;
  return crystal;
}

// A polyhedron type of the crystal: `vertices` ligand offsets round a centre.
inline TCoordinationShape* AddPolyhedronType(TCrystal& crystal, int central, int ligand, int vertices,
                                             float opacity = 1.0f) {
  auto* shape = new TCoordinationShape(&crystal);
  shape->setCentralAtom(central, ElementSymbol(central));
  shape->ligandNumber = static_cast<int16_t>(ligand);
  const double corners[6][3] = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}, {0, 0, 1.5}, {0, 0, -1.5}};
  for (int k = 0; k < vertices && k < 6; ++k)
    shape->AddVertex(TVector(0.1 * corners[k][0], 0.1 * corners[k][1], 0.1 * corners[k][2], 0));
  shape->opacity = opacity;
  crystal.coordinationShapes.Add(shape);  // takes it over
  crystal.hasCoordinationShapes = true;
  return shape;
}

// Texts of column 0 of the rows below `parent` (the top level for null).
inline QStringList ChildTexts(QTreeWidget* tree, QTreeWidgetItem* parent = nullptr) {
  QStringList out;
  const int n = parent ? parent->childCount() : tree->topLevelItemCount();
  for (int i = 0; i < n; ++i) out << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
  return out;
}

}  // namespace editortest
