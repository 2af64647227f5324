// TRecipLattice and the mouse: picking reflections and lines as they were last
// painted, dragging the centre, rescaling by a dragged reflection, measuring,
// and the CBED image rectangle.
#include "diffraction/PatternInteraction.h"

#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/PlaneGeometry.h"
#include "diffraction/PatternDraw.h"

// Turns mouse positions into picks, drags and measurements on a lattice as it was last painted. A
// press records its point and starts a centre drag or picks a reflection; moves then shift the
// centre or rescale the pattern from that state, and a release close to the press selects lines.
// Finding a reflection depends on the drawn flag, pixel position and radius stored in the table,
// so painting has to come first. The last methods place the CBED image rectangle, collect the
// beams inside it and convert its corners to pattern coordinates.
QVector<TVector> gCBEDBeamsInImage;
int16_t gNumCBEDBeamsInImage = 0;

namespace {

constexpr double kLineHitDistance = 6.0;
constexpr double kRingHitDistance = 3.5;
// A release this many pixels or more from the press counts as a drag and selects no line.
constexpr int kClickDistance = 4;

QPoint RoundedPosition(const QMouseEvent* e) {
  const QPointF p = e->position();
  return QPoint(inear(p.x()), inear(p.y()));
}

double Distance(QPoint a, QPoint b) { return std::hypot(double(a.x() - b.x()), double(a.y() - b.y())); }

// Distance of a point from the ring centre, the centre in 16 bits.
double RingDistance(const TRecipLattice& lat, QPoint p) {
  return std::hypot(double(p.x() - int16_t(lat.mCenter.x())), double(p.y() - int16_t(lat.mCenter.y())));
}

// The first drawn entry, in table order, that the test accepts.
template <class Test>
TReflection* FirstDrawn(TRecipLattice& lat, Test test) {
  TReflection* found = nullptr;
  ForEachReflectionAscending(lat, [&](TReflection& r) {
    // The walk has no early exit, so the test on found keeps the first match; where spots overlap,
    // the earlier table entry wins. The result is the address of the entry itself, not a copy.
    if (!found && r.drawn && test(r)) found = &r;
  });
  return found;
}

// Takes the first line in the list within reach, which need not be the nearest. A zero vector
// means no line was hit, and WriteLinePick stays silent on it.
TVector FirstLineNear(const QList<TDiffractionLine>& lines, QPoint p) {
  for (const TDiffractionLine& line : lines)
    if (dist_Point_to_Segment(FPoint(p), line.segment) < kLineHitDistance) return line.indices;
  return TVector(0, 0, 0, 0);
}

void WriteReflection(TRecipLattice& lat, const char* format, const TReflection& r) {
  char text[256];
  std::snprintf(text, sizeof text, format, r.h, r.k, r.l, double(r.vg), double(r.g));
  lat.WriteInfo(text);
}

void WriteLinePick(TRecipLattice& lat, const char* format, const TVector& v) {
  if (v.length() == 0) return;
  char text[128];
  std::snprintf(text, sizeof text, format, inear(v.x), inear(v.y), inear(v.z));
  lat.WriteInfo(text);
}

// The angle between two reflections through the crystal's reciprocal metric.
double AngleBetween(TRecipLattice& lat, const TReflection& a, const TReflection& b) {
  TVector g1(a.h, a.k, a.l, 0), g2(b.h, b.k, b.l, 0);
  if (lat.mCrystal) return lat.mCrystal->AngleBetweenReflections(g1, g2);
  const TVector p1 = lat.mReciprocalMetric * g1, p2 = lat.mReciprocalMetric * g2;
  // Cosine of the angle in the reciprocal metric; for a unit metric, (1,0,0) and (1,1,0) give
  // 1/sqrt(2), or 45 degrees. A g of no length yields 0 degrees instead of a division by zero.
  const double c = (g1 ^ p1) > 0 && (g2 ^ p2) > 0 ? (g1 ^ p2) / std::sqrt((g1 ^ p1) * (g2 ^ p2)) : 1.0;
  // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN; the clamp
  // prevents that.
  return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / Pi;
}

}  // namespace

TReflection* TRecipLattice::FindReflection(QPoint p) {
  if (!mReflections || mPatternType > kUnnamedPattern) return nullptr;
  // A ring is hit near its circumference, not inside it: with radius 100, a point at distance 103
  // hits and one at 104 misses.
  if (mPatternType == kRingPattern) {
    const double d = RingDistance(*this, p);
    return FirstDrawn(*this, [&](const TReflection& r) { return std::fabs(d - r.radius) <= kRingHitDistance; });
  }
  return FirstDrawn(*this, [&](const TReflection& r) {
    return std::hypot(double(p.x() - r.x), double(p.y() - r.y)) < r.radius;
  });
}

TVector TRecipLattice::FindKikuchiLine(QPoint p) { return FirstLineNear(mKikuchiLines, p); }
TVector TRecipLattice::FindHOLZLine(QPoint p) { return FirstLineNear(mHOLZLines, p); }

// Sets above and left only when it returns true, so callers must check the result first. Spots and
// discs are tested by their enclosing square, which accepts corners that FindReflection rejects.
bool TRecipLattice::InPattern(QPoint p, bool& above, bool& left) {
  if (!mReflections) return false;
  TReflection* hit = nullptr;
  if (mPatternType == kRingPattern) {
    const double d = RingDistance(*this, p);
    hit = FirstDrawn(*this, [&](const TReflection& r) { return std::fabs(d - r.radius) <= kRingHitDistance; });
  } else {
    hit = FirstDrawn(*this, [&](const TReflection& r) {
      QRect square(QPoint(int(r.x - r.radius), int(r.y - r.radius)), QPoint(int(r.x + r.radius), int(r.y + r.radius)));
      return PtInRect(p, &square);
    });
  }
  if (!hit) return false;
  above = p.y() < mCenter.y();
  left = p.x() < mCenter.x();
  return true;
}

bool TRecipLattice::inSelectionRect(QPoint p) { return PtInRect(p, &mCenterHandle); }

bool TRecipLattice::InObject(QPoint& p) { return inSelectionRect(p) || FindReflection(p) != nullptr; }

bool TRecipLattice::mousePressEvent(QMouseEvent* e, int tool) {
  // An installed hook replaces the whole press handling, including the reset of the drag state
  // below.
  if (mousePressHook) return mousePressHook(this, e, tool);
  mPressPoint = RoundedPosition(e);
  // Clears what an earlier press left, so a press that hits nothing cannot go on dragging the old
  // reflection.
  mPickedReflection = nullptr;
  mDraggingCenter = false;
  if (tool == 0 || tool == 9) {
    // The handle is tested before the reflections, so with tool 0 it takes the press even when a
    // spot lies under it. Tool 9 skips this and can only pick.
    if (tool == 0 && inSelectionRect(mPressPoint)) {
      mDraggingCenter = true;
      return true;
    }
    if (mPatternType == kUnnamedPattern) return false;
    TReflection* r = FindReflection(mPressPoint);
    if (!r) return false;
    mPickedReflection = r;
    // g2 = 0 is the direct beam, which has no useful indices; spot and disc patterns report the
    // zone axis instead.
    if (r->g2 != 0.0f) {
      WriteReflection(*this, " g = [%d,%d,%d] V=%.2fV g=%.2f A-1", *r);
    } else if (mPatternType == kSADPattern || mPatternType == kKCBEDPattern) {
      TVector zone;
      GetCurrentZoneAxis(zone);
      char text[128];
      std::snprintf(text, sizeof text, "Zone Axis [%d,%d,%d] V0 = %.2fV", inear(zone.x), inear(zone.y),
                    inear(zone.z), double(r->vg));
      WriteInfo(text);
    }
    return true;
  }
  if (tool == 18 && inSelectionRect(mPressPoint)) {
    mDraggingCenter = true;
    return true;
  }
  return false;
}

bool TRecipLattice::mouseMoveEvent(QMouseEvent* e, int tool) {
  const QPoint at = RoundedPosition(e);
  if (mDraggingCenter) {
    mCenter = at;
    // QRect's right() is left + width - 1, so a handle 9 pixels wide gives w = 8 and is placed
    // from 4 pixels left to 4 pixels right of the mouse.
    const int w = mCenterHandle.right() - mCenterHandle.left(), h = mCenterHandle.bottom() - mCenterHandle.top();
    mCenterHandle.moveTo(at.x() - w / 2, at.y() - h / 2);
    RepaintOwner(*this);
    return true;
  }
  // Movement of less than 2 pixels from the press point is ignored, so a slightly shaky click does
  // not rescale the pattern.
  if (!mPickedReflection || tool != 0 || Distance(at, mPressPoint) < 2 || mPatternType == kUnnamedPattern)
    return true;
  const double dx = at.x() - mCenter.x(), dy = at.y() - mCenter.y();
  const double d2 = dx * dx + dy * dy;
  const double g2 = mPickedReflection->g2;
  switch (mPatternType) {
    case kSADPattern:
      if (g2 != 0) {
        // Chooses the scale that puts the picked reflection at the mouse's distance from the
        // centre: 150 pixels with g2 = 0.25 gives 150 / 0.5 = 300.
        if (!mLockCameraLength) mCameraLength = float(std::sqrt(d2 / g2));
      } else if (!mLockDiskRadius && mPickedReflection->radius > 0) {
        // Dragging the direct beam scales the spot size by mouse distance over drawn radius: 20
        // pixels against a radius of 10 doubles mDiskRadius.
        const double r = std::sqrt(d2) * (mDiskRadius / mPickedReflection->radius);
        // The factor is applied to the current value, so a size of 0 could not be dragged back up;
        // tiny results are dropped.
        if (r > 0.0001) mDiskRadius = float(r);
      }
      break;
    case kRingPattern:
      if (g2 > 0 && !mLockCameraLength) mCameraLength = float(std::sqrt(d2 / g2));
      break;
    case kKCBEDPattern:
      if (g2 != 0) {
        if (!mLockCameraLength) mCameraLength = float(std::sqrt(d2 / g2));
        char text[64];
        std::snprintf(text, sizeof text, "Camera Length = %.2f", double(mCameraLength));
        WriteInfo(text);
      } else if (!mLockDiskRadius && mCameraLength > 0) {
        // Pixels over camera length gives 1/A: 30 pixels at camera length 300 sets a disc radius
        // of 0.1.
        mDiskRadiusReciprocal = float(std::sqrt(d2) / mCameraLength);
      }
      break;
    default: break;
  }
  mOrientationChanged = true;
  RepaintOwner(*this);
  return true;
}

void TRecipLattice::mouseReleaseEvent(QMouseEvent* e, int) {
  // Comes before the distance test, so the drag ends even when the release is too far away to
  // count as a click.
  mDraggingCenter = false;
  const QPoint at = RoundedPosition(e);
  if (Distance(at, mPressPoint) >= kClickDistance) return;
  if (mDrawKikuchiLines) {
    // A click that misses stores the zero vector, which clears the earlier selection; the repaint
    // is therefore needed either way.
    mSelectedKikuchiLine = FindKikuchiLine(at);
    WriteLinePick(*this, "Kikuchi Line [%d,%d,%d]", mSelectedKikuchiLine);
    RepaintOwner(*this);
  }
  if (mDrawHOLZLines) {
    mSelectedHOLZLine = FindHOLZLine(at);
    WriteLinePick(*this, "HOLZ Line [%d,%d,%d]", mSelectedHOLZLine);
    RepaintOwner(*this);
  }
}

bool TRecipLattice::mouseDoubleClickEvent(QMouseEvent*, int tool) {
  if (tool == 8) RotateToNearestMajorZone();
  return true;
}

void TRecipLattice::MeasureDistance(QPoint const& p, bool) {
  TReflection* r = FindReflection(p);
  if (!r || r->g2 == 0.0f) return;
  mPickedReflection = r;
  WriteReflection(*this, " [%d,%d,%d] V = %.2fV , g=%.2f A-1", *r);
}

void TRecipLattice::MeasureAngle(QPoint const& p, bool) {
  TReflection* r = FindReflection(p);
  if (!r || r->g2 == 0.0f) return;
  // Picks alternate: the first starts a pair, the second completes it, and a third starts a new
  // pair. The reflections are copied, so the measurement does not depend on the table entries
  // staying in place.
  if (mFirstReflectionChosen && !mSecondReflectionChosen) {
    mSecondReflection = *r;
    mSecondReflectionChosen = true;
  } else {
    mFirstReflection = *r;
    mFirstReflectionChosen = true;
    mSecondReflectionChosen = false;
    WriteReflection(*this, " Reflection 1: [%d,%d,%d] V=%.2fV g=%.2f A-1", *r);
  }
  if (!mSecondReflectionChosen) return;
  const TReflection& a = mFirstReflection;
  const TReflection& b = mSecondReflection;
  char text[256];
  std::snprintf(text, sizeof text, " Angle between  [%d,%d,%d] g=%.2f A-1 and [%d,%d,%d] g=%.2f A-1 = %.2f deg", a.h,
                a.k, a.l, double(a.g), b.h, b.k, b.l, double(b.g), AngleBetween(*this, a, b));
  WriteInfo(text);
}

void TRecipLattice::SnapRectToReflections(QRectF* rect) {
  const int w = int(rect->width()), h = int(rect->height());
  const QPoint centre(int(rect->x() + w / 2), int(rect->y() + h / 2));
  // A reflection under the rectangle's centre takes the rectangle; otherwise it goes midway
  // between the two nearest drawn ones.
  if (TReflection* r = FindReflection(centre)) {
    *rect = QRectF(r->x - w / 2, r->y - h / 2, w, h);
  } else {
    TReflection *nearest = nullptr, *second = nullptr;
    float best = std::numeric_limits<float>::max(), secondBest = best;
    ForEachReflectionAscending(*this, [&](TReflection& r) {
      if (!r.drawn) return;
      const float dx = float(r.x - centre.x()), dy = float(r.y - centre.y());
      const float d2 = dx * dx + dy * dy;
      // Keeps the two smallest squared distances in one pass. For 25, 9, 16 the 9 pushes 25 down
      // to second, and 16 then replaces it.
      if (d2 < best) {
        second = nearest;
        secondBest = best;
        nearest = &r;
        best = d2;
      } else if (d2 < secondBest) {
        second = &r;
        secondBest = d2;
      }
    });
    if (nearest && second) {
      *rect = QRectF((nearest->x + second->x) / 2 - w / 2, (nearest->y + second->y) / 2 - h / 2, w, h);
      char text[128];
      std::snprintf(text, sizeof text, "Between [%d,%d,%d] & [%d,%d,%d]", nearest->h, nearest->k, nearest->l,
                    second->h, second->k, second->l);
      WriteInfo(text);
    }
  }
  // Stored even when fewer than two reflections were drawn and the rectangle stayed where it was.
  mCBEDImageRect = *rect;
}

void TRecipLattice::SnapDiskToReflection() {
  // At half the shortest g, discs of neighbouring reflections that far apart just touch.
  mDiskRadiusReciprocal = mShortestGLength / 2;
  char text[64];
  std::snprintf(text, sizeof text, "Rad = %.2f", double(mDiskRadiusReciprocal));
  WriteInfo(text);
}

void TRecipLattice::SetBeamsInImage(bool widen) {
  QRectF area = mCBEDImageRect;
  if (widen && mReciprocalPerPixel > 0) {
    // Widens by the disc radius in pixels, so beams whose centre is outside but whose disc reaches
    // in are counted: 0.1 1/A at 0.01 per pixel adds 10 on each side.
    const double grow = int16_t(inear(std::min(double(mDiskRadiusReciprocal / mReciprocalPerPixel), 32767.0)));
    area.adjust(-grow, -grow, grow, grow);
  }
  // Room for every reflection of the table, so no pick can overrun the list.
  gCBEDBeamsInImage.clear();
  gCBEDBeamsInImage.reserve(qsizetype(mReflectionCount));
  ForEachReflectionAscending(*this, [&](TReflection& r) {
    QPoint at(r.x, r.y);
    if (r.drawn && PtInRect(at, &area)) gCBEDBeamsInImage.push_back(TVector(r.h, r.k, r.l, 0));
  });
  // The count stops at 32767 to fit 16 bits, while the list itself keeps all its entries.
  gNumCBEDBeamsInImage = int16_t(std::min<qsizetype>(gCBEDBeamsInImage.size(), 32767));
}

void TRecipLattice::GetCBEDImageRect(CBEDImageRect& out) {
  const float cx = float(mDisplayRect.center().x()), cy = float(mDisplayRect.center().y());
  const double s = mCameraLength;
  const double left = mCBEDImageRect.x(), top = mCBEDImageRect.y();
  const double right = left + mCBEDImageRect.width(), bottom = top + mCBEDImageRect.height();
  // Corners go out as x, y pairs in the order top left, top right, bottom left, bottom right. With
  // the centre at 300 and camera length 200, x = 400 becomes 0.5. The camera length must not be 0.
  const double xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    out.v[2 * i] = (xs[i] - cx) / s;
    out.v[2 * i + 1] = (cy - ys[i]) / s;
  }
}

