// TCrystal from everything an interface or cross-section view shows: the
// visible atoms, boxed in their view frame with a margin, become a P1 crystal
// whose a, b, c run along the view's x, y and depth. A cross-section also hands
// over its bond definitions.

#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewSource.h"

namespace {

struct ViewCut {
  float margin;  // added to each extent of the box, Angstrom
  float shift;   // added to each position before it is measured from the box
  bool fold;     // fractional coordinates folded into [0, 1)
};

ViewCut CutOf(TCrystalViewSource::SourceKind kind) {
  return kind == TCrystalViewSource::kInterfaceView ? ViewCut{2.0f, 1.0f, true} : ViewCut{1.0f, 0.5f, false};
}

bool IsShown(const SAtom& s) {
  return s.atom.occupancy > 0 && s.drawingState != kDrawHidden && s.drawingState != kDrawCut;
}

}  // namespace

TCrystal::TCrystal(TCrystalViewSource* view) : TCrystal() {
  StartFromNothing();
  const ViewCut cut = CutOf(view ? view->ViewSourceKind() : TCrystalViewSource::kCrossSectionView);
  const int screenCount = view && view->screenAtoms ? view->screenAtomCount : 0;
  SAtom* screen = screenCount > 0 ? view->screenAtoms.get() : nullptr;

  // Hidden atoms join only when the user says so.
  const bool anyHidden = std::any_of(screen, screen + screenCount, [](const SAtom& s) {
    return s.drawingState == kDrawHidden;
  });
  const bool includeHidden =
      anyHidden && TwoButtonDialog("There are Hidden Atoms. Include in the Unit Cell?", "Yes", "No", nullptr);
  auto taken = [includeHidden](const SAtom& s) {
    return s.atom.occupancy > 0 && s.drawingState != kDrawCut && (includeHidden || s.drawingState != kDrawHidden);
  };

  // The box of the shown atoms in single precision. Hidden atoms do not widen
  // it, except in a view that shows nothing else: then the atoms taken make the
  // box, and a view without any gives a cell of the margin alone.
  std::vector<const SAtom*> boxed;
  for (int i = 0; i < screenCount; ++i)
    if (IsShown(screen[i])) boxed.push_back(&screen[i]);
  if (boxed.empty())
    for (int i = 0; i < screenCount; ++i)
      if (taken(screen[i])) boxed.push_back(&screen[i]);
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  if (!boxed.empty()) {
    lo[0] = view->viewExtent[0], lo[1] = view->viewExtent[1], lo[2] = view->viewExtent[2];
    hi[0] = 0, hi[1] = -view->viewExtent[1], hi[2] = -view->viewExtent[2];
  }
  for (const SAtom* s : boxed) {
    const float p[3] = {static_cast<float>(s->viewX), static_cast<float>(s->viewY), static_cast<float>(s->viewZ)};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  const float edge[3] = {hi[0] - lo[0] + cut.margin, hi[1] - lo[1] + cut.margin, hi[2] - lo[2] + cut.margin};
  a = edge[0], b = edge[1], c = edge[2];
  for (int k = 0; k < 3; ++k) viewExtent[k] = edge[k];

  long count = 0;
  for (int i = 0; i < screenCount; ++i)
    if (taken(screen[i])) ++count;
  if (count > 0) basisAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(count));
  long next = 0;
  for (int i = 0; i < screenCount; ++i) {
    const SAtom& s = screen[i];
    if (!taken(s)) continue;
    TAtom& atom = basisAtoms[next++];
    atom = s.atom;
    double p[3] = {s.viewX, s.viewY, s.viewZ};
    for (int k = 0; k < 3; ++k) {
      p[k] = (p[k] + cut.shift - lo[k]) / edge[k];
      if (cut.fold) p[k] = one(p[k]);
    }
    atom.x = p[0], atom.y = p[1], atom.z = p[2];
    atom.drawingState = kDrawNormal;
  }
  numBasisAtoms = count;

  spaceGroup = 1;
  numSymops = 1;
  std::strcpy(symopTexts[0], "x,y,z");
  CompleteFromSource(kComputedCosines | kIdentityRotation | kStartsModified | kNoBonds);

  if (view) {
    SetName(QStringLiteral("Crystal from %1").arg(QString::fromLatin1(view->name)));
    ResetInfoText();
    if (view->ViewSourceKind() == TCrystalViewSource::kCrossSectionView && view->bondsCreated) {
      bondList.CopyFrom(view->bondList);
      bondsCreated = true;
    }
  }
}
