// Reshaping an interface in its drawing area: a boundary line of straight
// segments that replaces the plane boundary, shifting and turning one grain;
// and the interface's own per-atom drawing and bond-kind selection.

#include "interface/InterfaceBoundary.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/UserMessages.h"
#include "crystal/TBondList.h"
#include "crystal/TCrystal.h"
#include "interface/TInterface.h"

// ---- the boundary store

const InterfaceSegment* InterfaceBoundary::SegmentAt(double x) const {
  // The half-open range gives a joint to the segment on its right. A vertical step overlaps its
  // successor by 0.1, and there the step wins because it comes first in the list.
  for (const auto& s : segments)
    if (s->x0 <= x && x < s->x1) return s.get();
  return nullptr;
}

InterfaceSegment* CreateSegment(FPoint* from, FPoint* to) {
  auto* s = new InterfaceSegment;
  s->x0 = from->x, s->y0 = from->y;
  // The widening keeps the slope's divisor from being zero: a step from (10, 0) to (10, 5) ends at
  // x1 = 10.1, with slope 50 and intercept -500.
  s->x1 = to->x == from->x ? to->x + 0.1 : to->x;
  s->y1 = to->y;
  s->slope = float((to->y - from->y) / (s->x1 - from->x));
  s->intercept = float(from->y - double(s->slope) * from->x);
  return s;
}

void InterfaceBoundary::Draw(QPainter& painter, TInterface* in) {
  auto screen = [in](double x, double y) {
    const FPoint3D p = in->ConvertFromInterfaceToViewPoint(FPoint3D(x, y, 0));
    return QPointF(p.x, p.y);
  };
  if (segments.empty()) {
    QPointF at = screen(lastX, lastY);
    drawCross(painter, at, 4, -1);
    return;
  }
  QPen pen = painter.pen();
  // The line is drawn from x = 0 at the first point's height, since that point may lie left of the
  // box; its cross still marks where it was set.
  QPointF start = screen(0, segments.front()->y0);
  QPainterPath path(start);
  drawCross(painter, start, 4, -1);
  pen.setWidth(2);
  painter.setPen(pen);
  for (const auto& s : segments) {
    QPointF a = screen(s->x0, s->y0), b = screen(s->x1, s->y1);
    path.lineTo(b);
    drawCross(painter, a, 4, -1);
    drawCross(painter, b, 4, -1);
  }
  painter.drawPath(path);
  pen.setWidth(1);
  painter.setPen(pen);
}

// ---- drawing a boundary line

void TInterface::DefineInterfaceSegment(QPoint const& p, bool constrain) {
  if (!boundary) boundary = std::make_unique<InterfaceBoundary>();
  InterfaceBoundary& b = *boundary;
  const FPoint3D q = ConvertFromViewToInterfacePoint(FPoint3D(p.x(), p.y(), 0));
  double x = q.x, y = q.y;
  if (!b.started) {
    b.segments.clear();
    // A refused first point leaves started at 0, so the next click is again taken as a first
    // point.
    if (x > 0) {
      PutMessage("First TPoint must be to the left of cross-section or at boundary !");
      return;
    }
    b.started = 1;
    b.lastX = x, b.lastY = y;
    UpdateWindow();
    return;
  }
  if (constrain) {
    const float dx = float(x - b.lastX), dy = float(y - b.lastY);
    // The point keeps only its larger move: after (0, 0), (10, 4) becomes (10, 0) and (4, 10)
    // becomes (0, 10). A tie counts as vertical. Only a horizontal move can backtrack, since a
    // vertical one keeps the last x.
    if (std::fabs(dy / dx) < 1) {
      y = b.lastY;
      if (b.lastX > x) {
        PutMessage("You cannot backtrack !");
        return;
      }
    } else {
      x = b.lastX;
    }
  } else if (b.lastX > x) {
    PutMessage("You cannot backtrack !");
    return;
  }
  FPoint from(b.lastX, b.lastY), to(x, y);
  b.segments.emplace_back(CreateSegment(&from, &to));
  b.lastX = x, b.lastY = y;
  if (x >= viewExtent[0] && !b.complete) {
    b.complete = 1;
    b.started = 0;
    // The generation uses the line up and deletes it.
    if (GeometryProblem().isEmpty()) {
      // Both grains are generated over the whole height and then cut along the line.
      // SetSegmentedInterfaceAtoms destroys the boundary, so the reference b must not be used
      // after that call.
      SetXSectionRotationMatrices(true);
      SetSegmentedInterfaceAtoms();
      CreateLayers(0);
      SetScreenPositions();
    }
  }
  UpdateWindow();
}

// ---- grain moves

void TInterface::Rebuild(bool wholeHeight) {
  // The builders finish with CreateLayers(0), so the layer number is saved here and set again at
  // the end. On a geometry problem the old atoms stay. Modes other than 4 get a plane boundary,
  // even after a drawn line, which its own build has used up.
  const short layer = currentLayer;
  if (!GeometryProblem().isEmpty()) return;
  SetXSectionRotationMatrices(wholeHeight);
  if (latticeDisplayMode == 4) SetPenetratingLatticeAtoms();
  else SetIFCrossSectionAtoms();
  SetLayer(layer);
}

void TInterface::ShiftGrain(QPoint const&, float dx, float dy) {
  // Nothing grabbed: nothing moves, and nothing is rebuilt.
  if (!grabbedCrystal || (grabbedCrystal != crystalA && grabbedCrystal != crystalB)) return;
  ForgetDefinedUnitCell();
  const double s = scale != 0 ? scale : 1.0;
  // The transpose of a rotation is its inverse, so this takes the drag from the turned view back
  // to the interface axes, after the scale has turned pixels into lengths.
  TMatrix back = disRotMatrix;
  back.Transpose();
  TVector v = back * TVector(dx / s, dy / s, 0, 0);
  // Only the largest component survives, so the grain slides along one interface axis per call:
  // (3, -4, 1) becomes (0, -4, 0). A tie between x and y goes to x.
  const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  if (az > std::max(ax, ay)) v.x = v.y = 0;
  else if (ay > ax) v.x = v.z = 0;
  else v.y = v.z = 0;
  v.t = 0;
  if (grabbedCrystal == crystalA) translationA += v;
  else translationB += v;
  // The view matrix is kept across the rebuild so that the drag continues in the same view; the
  // screen positions are then computed again with it.
  const TMatrix view = disRotMatrix;
  Rebuild(true);
  orientation.rotationA = record.orientation.rotationA = rotationA;
  orientation.rotationB = record.orientation.rotationB = rotationB;
  disRotMatrix = view;
  SetScreenPositions();
  UpdateWindow();
}

void TInterface::RotateInterfaceGrains(QPoint const&, float, float) {
  const TVector a = previousRotationVector, b = rotationVector;
  // Stored before the test for a grabbed grain, so the next call measures its turn from here even
  // when this one moves nothing.
  previousRotationVector = rotationVector;
  const TVector cross = a * b;
  const double la = a.length(), lb = b.length();
  float angle = 0;
  if (la > 0 && lb > 0) {
    // The sine of the angle is the cross product's length over both lengths; the cap at 1 keeps
    // rounding from giving NaN. A turn with positive z in the cross product lowers the grain's
    // angle.
    angle = float(std::asin(std::min(1.0, cross.length() / (la * lb))));
    if (!(float(cross.z) < 0)) angle = -angle;
    RadToDegree(&angle);
  }
  // Nothing grabbed: nothing moves, and nothing is rebuilt.
  if (!grabbedCrystal || (grabbedCrystal != crystalA && grabbedCrystal != crystalB)) return;
  ForgetDefinedUnitCell();
  float& r = grabbedCrystal == crystalA ? rotationA : rotationB;
  const float turned = r + angle;
  // Whole turns are dropped and the sign is kept: 365 becomes 5 and -370 becomes -10.
  r = turned - 360 * std::trunc(turned / 360);
  Rebuild(true);
  disRotMatrix = TMatrix();
  orientation.rotationA = record.orientation.rotationA = rotationA;
  orientation.rotationB = record.orientation.rotationB = rotationB;
  SetScreenPositions();
  UpdateWindow();
}

// ---- per-atom drawing

void TInterface::Draw2DScreenBalls(QPainter& painter) {
  if (screenAtomCount <= 0 || !screenAtoms) return;
  const bool wireframe = modelView == 1;
  displayWidth = short(displayRect.right() - displayRect.left() + 1);
  displayHeight = short(displayRect.bottom() - displayRect.top() + 1);
  // Each atom's bonds to the atoms drawn before it, found once.
  EarlierBonds earlier;
  // Partners of atom i lie in entries first[i] up to, but not including, first[i + 1]. Drawing
  // bonds only to earlier atoms paints each bond once, and before atom i itself, which then covers
  // its end.
  if (showBonds || wireframe) CollectEarlierBonds(earlier);
  const bool bonds = !earlier.empty();
  const DepthLayer* layer = CurrentDepthLayer();
  for (int i = 0; i < screenAtomCount; ++i) {
    SAtom& s = screenAtoms[i];
    TCrystal* owner = OwnerOf(s);
    if ((owner == crystalA && !showCrystalA) || (owner == crystalB && !showCrystalB)) continue;
    const TAtom* rec = RecordOf(s);
    const int state = rec->drawingState;
    // A hidden atom still goes on while polyhedra are shown; a cut one never does.
    if (state == kDrawCut || (state == kDrawHidden && !showPolyhedra)) continue;
    double occupancy = s.atom.occupancy;
    if (layer) {
      const float z = float(rec->z);
      if (!(z >= layer->lowerDepth && z <= layer->upperDepth)) {
        if (outlineAtomsNotInLayer && s.atom.occupancy > 0 && !wireframe) DrawAtomOutline(painter, &s);
        continue;
      }
      occupancy = rec->occupancy;
    }
    // RemoveTooCloseAtoms sets the occupancy to 0 in both tables, so atoms it took out stop here
    // with or without a layer.
    if (!(occupancy > 0)) continue;
    if (bonds) {
      for (int b = earlier.first[size_t(i)]; b < earlier.first[size_t(i) + 1]; ++b) {
        SAtom& o = screenAtoms[earlier.partner[size_t(b)]];
        TCrystal* other = OwnerOf(o);
        if ((other == crystalA && !showCrystalA) || (other == crystalB && !showCrystalB)) continue;
        // The atom itself is in the layer, so a partner within 0.05 of its depth counts as being
        // there too.
        if (layer && !drawBondsNotInVisibleLayer && std::fabs(o.viewZ - s.viewZ) > 0.05) continue;
        const double d = std::sqrt((o.viewX - s.viewX) * (o.viewX - s.viewX) +
                                   (o.viewY - s.viewY) * (o.viewY - s.viewY) +
                                   (o.viewZ - s.viewZ) * (o.viewZ - s.viewZ));
        if (d > 0) DrawBondHalves(painter, s, o, earlier.thickness[size_t(b)], d);
      }
      painter.setPen(Qt::black);
    }
    if (!wireframe) DrawAtom(painter, &s);
    else if (showPolyhedra) DrawShapeOf(painter, s, true);
  }
}

// ---- bond kinds

void TInterface::SortBonds() {
  const int n = bondList.GetNumberOfBonds();
  if (n <= 0) return;
  std::vector<short> groups;
  for (int i = 0; i < n; ++i) {
    TBondData* b = bondList.GetBond(i);
    b->draw = true;
    // Groups are the distinct second elements in order of first appearance, at most 200.
    if (groups.size() < 200 && std::find(groups.begin(), groups.end(), b->secondElement) == groups.end())
      groups.push_back(b->secondElement);
  }
  std::vector<TBondData> copy;
  for (int i = 0; i < n; ++i) copy.push_back(*bondList.GetBond(i));
  std::vector<int> groupCount(groups.size(), 0);
  int written = 0;
  for (size_t p = 0; p < groups.size() && written < n; ++p) {
    const short e = groups[p];
    for (TBondData& b : copy) {
      if (written >= n) break;
      if (b.firstElement != e && b.secondElement != e) continue;
      if (!(b.maximumDistance > 0)) continue;
      TBondData oriented = b;
      // Bonds are gathered by group with the group's element first: (1, 2), (3, 2), (1, 3) give
      // groups 2 and 3 and the order (2, 1), (2, 3), (3, 1).
      if (oriented.firstElement != e) std::swap(oriented.firstElement, oriented.secondElement);
      *bondList.GetBond(written++) = oriented;
      ++groupCount[p];
      // The negative maximum marks the copy as taken, so a later group that shares the bond's
      // other element passes it over.
      b.maximumDistance = -b.maximumDistance;
    }
  }
  int start = 0;
  for (size_t p = 0; p < groups.size(); ++p) {
    if (groupCount[p] >= 2) SortBondsByLength(&bondList, start, groupCount[p], SortDirection(1));
    start += groupCount[p];
  }
  auto groupOf = [&groups](short element) {
    // An element that is in no group gets the index one past the last, so it ranks after every
    // group.
    auto it = std::find(groups.begin(), groups.end(), element);
    return int(it - groups.begin());
  };
  for (size_t p = 0; p < groups.size(); ++p) {
    const short e = groups[p];
    TBondData* best = nullptr;
    float least = 1000;
    for (int i = 0; i < n; ++i) {
      TBondData* b = bondList.GetBond(i);
      if (b->firstElement != e && b->secondElement != e) continue;
      const short other = b->firstElement == e ? b->secondElement : e;
      if (b->minimumDistance < least) {
        least = b->minimumDistance;
        // The flag is shared by all groups, so a later group can show a bond again that an earlier
        // one hid; the group order matters.
        b->draw = true;
        if (best) {
          if (b->firstElement == best->firstElement && b->secondElement == best->secondElement) {
            // For one pair of elements, a longer range is hidden unless it adjoins the shorter:
            // 2.4 to 2.8 goes when 1.8 to 2.3 is found, but stays beside 1.8 to 2.4.
            if (best->maximumDistance > 2.2f && b->maximumDistance != best->minimumDistance) best->draw = false;
          } else if (groupOf(other) > int(p)) {
            best->draw = false;
          }
        }
        best = b;
      } else if (other == e && best) {
        // A gap above 5 percent hides the longer bond: with the best ending at 2.0, one starting
        // at 2.2 goes and one at 2.05 stays.
        if (b->minimumDistance - best->maximumDistance > 0.05f * best->maximumDistance) b->draw = false;
      }
    }
  }
}
