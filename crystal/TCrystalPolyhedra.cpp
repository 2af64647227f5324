// Coordination polyhedra of a crystal: a tetrahedron or an octahedron round every
// unit-cell atom with exactly four (not coplanar) or six bonded neighbours of one
// partner element, one prototype per kind in the crystal's shape list.

#include <QString>
#include <memory>
#include <vector>

#include "core/PlaneGeometry.h"
#include "core/Colors.h"
#include "core/RGBColor.h"
#include "core/TCoordinationShape.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"

namespace {

// Turns bond definitions into coordination shapes and spreads them, with their styles, over three
// holders: a prototype list, the unit-cell records and the screen atoms. A search folds the drawn
// bonds into element-pair cut-offs, collects each record's neighbours across the cell faces, and
// attaches a shape where the count and geometry fit. Screen atoms then receive copies through
// their viewIndex. Later style changes travel the same way, from prototype to record to screen
// atom, so the records must be brought up to date before the screen atoms.
const char kNoPolyhedra[] = "No Valid Polyhedra found for the structure";

// The drawn definitions, each run of consecutive ones for the same ordered pair
// of elements folded into one with the run's largest maximum distance.
std::vector<TBondData> ReducedBondList(TBondList& list) {
  // Two consecutive drawn windows of one pair with maxima 2.1 and 2.4 leave a single entry with
  // 2.4; its other fields come from the first. An undrawn or null definition ends the run, and the
  // pair in reversed order starts a new entry.
  std::vector<TBondData> out;
  bool lastWasRun = false;
  const int n = list.GetNumberOfBonds();
  for (int i = 0; i < n; ++i) {
    TBondData* bond = list.GetBond(i);
    if (!bond || !bond->draw) {
      lastWasRun = false;
      continue;
    }
    if (lastWasRun && out.back().firstElement == bond->firstElement &&
        out.back().secondElement == bond->secondElement) {
      if (bond->maximumDistance > out.back().maximumDistance) out.back().maximumDistance = bond->maximumDistance;
    } else {
      out.push_back(*bond);
    }
    lastWasRun = true;
  }
  return out;
}

// The roles are not interchangeable: a shape centred on one element does not match one centred on
// its ligand. The prototype may change here, since its vertices are built from its planes on first
// need; without that the count would be 0 and never match.
bool SameKind(TCoordinationShape* prototype, int central, int ligand, int vertexCount) {
  if (prototype->centralAtomNumber != central || prototype->ligandNumber != ligand) return false;
  if (prototype->vertices.GetCount() == 0) prototype->createVerticesFromPlanes();
  return prototype->vertices.GetCount() == vertexCount;
}

bool HasPrototype(TListArray<TCoordinationShape>& list, int central, int ligand, int vertexCount) {
  for (int i = 0; i < list.GetCount(); ++i) {
    TCoordinationShape* p = list.GetItem(i);
    if (p && SameKind(p, central, ligand, vertexCount)) return true;
  }
  return false;
}

// Looser than HasPrototype: either element may be the centre and the vertex count is ignored, so
// one prototype is enough to mark the pair as already handled.
bool HasPrototypeForPair(TListArray<TCoordinationShape>& list, int z1, int z2) {
  for (int i = 0; i < list.GetCount(); ++i) {
    TCoordinationShape* p = list.GetItem(i);
    if (p && ((p->centralAtomNumber == z1 && p->ligandNumber == z2) ||
              (p->centralAtomNumber == z2 && p->ligandNumber == z1)))
      return true;
  }
  return false;
}

// Six neighbours pass without a geometric test. Four are checked in Cartesian space on copies,
// because the conversion overwrites its argument and the caller still needs the relative offsets.
bool KeepsCoordinationShape(TCrystal& crystal, std::vector<TVector>& offsets) {
  if (offsets.size() == 6) return true;
  if (offsets.size() != 4) return false;
  TVector cartesian[4];
  for (int i = 0; i < 4; ++i) {
    cartesian[i] = offsets[i];
    crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(cartesian[i]);
  }
  return !inPlane(cartesian[3], Plane(cartesian));
}

// The offsets are already relative to the central atom, hence the centre at (0, 0, 0). Colour,
// ligand and visibility are set before the shape is offered as a prototype, and the record takes
// ownership last, replacing any shape it held.
void PlaceCoordinationShape(TCrystal& crystal, TAtom& centre, std::vector<TVector>& offsets, int ligand,
                            const RGBColorF& colour) {
  auto shape = std::make_unique<TCoordinationShape>(static_cast<TCrystalCoordinates*>(&crystal));
  for (const TVector& v : offsets) shape->AddVertex(v);
  shape->setCenter(0, 0, 0);
  shape->opacity = 0.6f;
  shape->color = colour;
  shape->createPlanesFromVerticies();
  shape->setCentralAtom(centre.atomicNumber, nullptr);
  shape->ligandNumber = static_cast<int16_t>(ligand);
  // Shapes centred on oxygen start out not shown.
  if (centre.atomicNumber == 8) shape->shown = false;
  const int vertexCount = static_cast<int>(offsets.size());
  if (!HasPrototype(crystal.coordinationShapes, centre.atomicNumber, ligand, vertexCount))
    crystal.AddCoordinationShape(shape.get());
  centre.coordinationShape = std::move(shape);
}

}  // namespace

// Both searches share the walk over atom pairs; they differ in the cut-off, the
// images tried and the colour of the shapes.
void TCrystal::SearchCoordinationShapes(bool onlyNewPairs) {
  const std::vector<TBondData> reduced = ReducedBondList(bondList);
  const double cell[3] = {a, b, c};
  for (const TBondData& entry : reduced) {
    if (numAtoms <= 0 || !viewAtoms) break;
    const int e1 = entry.firstElement, e2 = entry.secondElement;
    if (onlyNewPairs && HasPrototypeForPair(coordinationShapes, e1, e2)) continue;
    const float d = entry.maximumDistance * (onlyNewPairs ? 1.02f : 1.05f);
    float margin[3];
    // Margin of each face as a fraction of the axis, used by the full search only. With a maximum
    // of 2.4, d is 2.52; on an axis of 12 the margin is 0.2625, so a centre at 0.1 and a neighbour
    // at 0.9 bring in the image one cell down.
    for (int k = 0; k < 3; ++k) margin[k] = (d / static_cast<float>(cell[k])) * 1.25f;

    for (int ci = 0; ci < numAtoms; ++ci) {
      TAtom& centre = viewAtoms[ci];
      if (centre.occupancy <= 0) continue;
      TVector P(centre.x, centre.y, centre.z);
      ConvertFromRelativeABCCoordinatesToXYZCoordinates(P);
      int lo[3], hi[3];
      for (int k = 0; k < 3; ++k) lo[k] = hi[k] = 0;
      // Axes of at most 10 Angstrom get all three images from the outset; longer ones start with
      // the home cell alone.
      if (!onlyNewPairs)
        for (int k = 0; k < 3; ++k)
          if (cell[k] <= 10.0) lo[k] = -1, hi[k] = 1;
      std::vector<TVector> offsets;
      int found = 0;
      int ligand = 0;
      const double rc[3] = {centre.x, centre.y, centre.z};

      for (int ni = 0; ni < numAtoms; ++ni) {
        if (ni == ci) continue;
        const TAtom& other = viewAtoms[ni];
        // Like elements are never paired, so a definition joining an element to itself yields no
        // shape.
        if (other.occupancy <= 0 || other.atomicNumber == centre.atomicNumber) continue;
        if (!((centre.atomicNumber == e1 && other.atomicNumber == e2) ||
              (centre.atomicNumber == e2 && other.atomicNumber == e1)))
          continue;
        const double rn[3] = {other.x, other.y, other.z};
        if (onlyNewPairs) {
          TVector Q(other.x, other.y, other.z);
          ConvertFromRelativeABCCoordinatesToXYZCoordinates(Q);
          const double q[3] = {Q.x, Q.y, Q.z};
          for (int k = 0; k < 3; ++k) {
            lo[k] = q[k] > cell[k] - d ? -1 : 0;
            hi[k] = q[k] < d ? 1 : 0;
          }
        } else {
          // A long axis is crossed only next to its faces; once widened it stays so.
          for (int k = 0; k < 3; ++k) {
            if (cell[k] <= 10.0) continue;
            if (rc[k] < margin[k] && rn[k] > 1.0 - margin[k]) lo[k] = -1;
            if (rc[k] > 1.0 - margin[k] && rn[k] < margin[k]) hi[k] = 1;
          }
        }
        for (int i = lo[0]; i <= hi[0]; ++i)
          for (int j = lo[1]; j <= hi[1]; ++j)
            for (int l = lo[2]; l <= hi[2]; ++l) {
              TVector rel(other.x + i, other.y + j, other.z + l);
              TVector Q = rel;
              ConvertFromRelativeABCCoordinatesToXYZCoordinates(Q);
              const double dx = Q.x - P.x, dy = Q.y - P.y, dz = Q.z - P.z;
              if (dx * dx + dy * dy + dz * dz >= static_cast<double>(d) * d) continue;
              ++found;
              // Every hit for this centre has the same element, the other one of the pair, so
              // overwriting is harmless.
              ligand = other.atomicNumber;
              // Counting goes on after storing stops, so that nine neighbours are not mistaken for
              // six. A centre at 0.05 and a neighbour at 0.95 shifted by -1 give the offset -0.10.
              if (found <= 6) offsets.push_back(TVector(rel.x - rc[0], rel.y - rc[1], rel.z - rc[2]));
            }
      }
      // More than six neighbours: no polyhedron, however many more there are.
      if (found > 6 || !KeepsCoordinationShape(*this, offsets)) continue;
      RGBColorF colour = centre.color;
      if (onlyNewPairs) colour = offsets.size() == 4 ? RGByellow : RGBred;
      PlaceCoordinationShape(*this, centre, offsets, ligand, colour);
    }
  }
}

// Hands every screen atom a copy of its record's shape; true when any record has one.
bool TCrystal::ShareCoordinationShapesWithScreenAtoms() {
  // A shape the screen atom already holds is kept, yet still counts towards the result. Records
  // that no screen atom names do not count.
  bool any = false;
  const int records = ViewAtomCount();
  for (int i = 0; i < screenAtomCount; ++i) {
    SAtom& s = screenAtoms[i];
    if (s.viewIndex < 0 || s.viewIndex >= records) continue;
    TCoordinationShape* shape = viewAtoms[s.viewIndex].coordinationShape.get();
    if (!shape) continue;
    any = true;
    if (!s.atom.coordinationShape) s.atom.coordinationShape = std::make_unique<TCoordinationShape>(shape);
  }
  return any;
}

void TCrystal::FindCoordinationSites() {
  // Both conditions are needed to skip the work: a previous search that left no prototypes is
  // repeated.
  if (hasCoordinationShapes && coordinationShapes.GetCount() > 0) return;
  // The search reads bondList, so the bonds have to exist first.
  if (!bondsCreated) CreateBonds();
  hasCoordinationShapes = true;
  SearchCoordinationShapes(false);
  if (!ShareCoordinationShapesWithScreenAtoms()) {
    // Without a window the log still hears it.
    if (ObjectWindowOf(window)) WriteInfo(kNoPolyhedra);
    else Report(QString::fromLatin1(kNoPolyhedra) + QLatin1Char('\n'));
  }
}

// Works from the bond list as it stands and stays silent when nothing is found.
void TCrystal::FindNewCoordinationSites() {
  SearchCoordinationShapes(true);
  ShareCoordinationShapesWithScreenAtoms();
}

// The first matching prototype styles a record's shape; a shape without a match keeps its style.
void TCrystal::UpdatePolyhedraStyles() {
  for (int i = 0; i < numAtoms && viewAtoms; ++i) {
    TCoordinationShape* shape = viewAtoms[i].coordinationShape.get();
    if (!shape) continue;
    const int vertexCount = shape->vertices.GetCount();
    for (int k = 0; k < coordinationShapes.GetCount(); ++k) {
      TCoordinationShape* p = coordinationShapes.GetItem(k);
      if (p && SameKind(p, viewAtoms[i].atomicNumber, shape->ligandNumber, vertexCount)) {
        shape->updateStyle(p);
        break;
      }
    }
  }
  // Runs second because it reads the styles just written to the records.
  const int records = ViewAtomCount();
  for (int i = 0; i < screenAtomCount; ++i) {
    SAtom& s = screenAtoms[i];
    if (s.viewIndex < 0 || s.viewIndex >= records || !s.atom.coordinationShape) continue;
    if (TCoordinationShape* shape = viewAtoms[s.viewIndex].coordinationShape.get())
      s.atom.coordinationShape->updateStyle(shape);
  }
}
