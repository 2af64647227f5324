#pragma once
// Helpers of the cross-section and interface tests: a copper section built
// from its atoms, clicks at model points, and answers to the number-of-slices
// dialog.

#include <QApplication>
#include <QLabel>
#include <QPoint>
#include <QSpinBox>
#include <QTimer>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Numerics.h"
#include "interface/TSectionModel.h"
#include "interface/getNumberOfSlicesDialog.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace sectiontest {

constexpr double kCu = 3.615;  // Angstrom

// The atoms of fcc copper seen down [001] in the slab frame: x from 0 to W,
// y from -H/2 to H/2, z from 0 to D, a lattice site at the origin.
inline std::vector<TAtom> CopperSlab(double W, double H, double D) {
  crystaltest::EnsureElementTable();
  std::vector<TAtom> atoms;
  const double h = kCu / 2;
  const int nx = static_cast<int>(std::floor(W / h + 1e-6)), ny = static_cast<int>(std::floor(H / 2 / h + 1e-6));
  const int nz = static_cast<int>(std::floor(D / h + 1e-6));
  for (int i = 0; i <= nx; ++i)
    for (int j = -ny; j <= ny; ++j)
      for (int k = 0; k <= nz; ++k)
        if (((i + j + k) % 2 + 2) % 2 == 0) atoms.push_back(crystaltest::MakeAtom({29, i * h, j * h, k * h}));
  for (TAtom& a : atoms) a.radius = 1.28;
  return atoms;
}

// Puts the atoms in the model with the extents W, H, D and fits it into the
// 880 x 657 display the objects are built at.
inline void Place(TSectionModel& model, const std::vector<TAtom>& atoms, double W, double H, double D) {
  if (atoms.empty()) SetViewFrameAtoms(model, nullptr, 0);
  else SetViewFrameAtoms(model, atoms.data(), static_cast<int>(atoms.size()));
  model.viewExtent[0] = static_cast<float>(W);
  model.viewExtent[1] = static_cast<float>(H);
  model.viewExtent[2] = static_cast<float>(D);
  model.SetScale(880, 657);
  model.UpdateAtomSize();
  model.SetScreenPositions();
}

// The window point of a model point (x, y).
inline QPoint At(TSectionModel& model, double x, double y) {
  FPoint3D p(x, y, 0);
  model.ModelToScreen3D(p);
  return QPoint(inear(p.x), inear(p.y));
}

inline void Click(TSectionModel& model, double x, double y, bool option = false, bool shift = false) {
  QPoint p = At(model, x, y);
  model.DefineUCell(p, option, shift);
}

// Answers the next number-of-slices dialog with `answer` (0: Cancel) and keeps
// what it offered. Stops looking when it goes out of scope.
class SliceDialogAnswer {
 public:
  int offeredMax = -1, offeredValue = -1;
  QString title, thickness;
  int seen = 0;

  explicit SliceDialogAnswer(int answer) : answer_(answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }

 private:
  void Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<getNumberOfSlicesDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      ++seen;
      title = dialog->windowTitle();
      offeredMax = dialog->numberBox()->maximum();
      offeredValue = dialog->numberBox()->value();
      if (answer_ <= 0) {
        dialog->reject();
      } else {
        dialog->numberBox()->setValue(answer_);
        thickness = dialog->thicknessLabel()->text();
        dialog->accept();
      }
      timer_.stop();
      return;
    }
  }
  int answer_;
  QTimer timer_;
};

}  // namespace sectiontest
