/*
 * Draws onto two targets: a QPainter for the reciprocal lattices and the unit cell being defined,
 * and the current OpenGL context for the atoms. The cell is drawn in screen pixels, whereas the
 * atoms are passed in view coordinates shifted to the slab centre, with projection and lighting
 * left to the caller. No state is kept here between calls.
 */
#include "interface/SectionDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QPainter>
#include <QPen>
#include <QWidget>
#include <cmath>

#include "core/Numerics.h"
#include "core/TAtom.h"
#include "core/TVolume.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"
#include "crystal/TUnitCell.h"
#include "interface/TSectionModel.h"

void DrawSectionLattices(QPainter& painter, TSectionModel& model, const QList<TCrystal*>& crystals) {
  // The drawing area wins over the window; with neither, the lattices get a null target and the
  // model's displayRect as bounds.
  QWidget* target = model.drawingArea ? model.drawingArea : model.window;
  const QRect bounds = target ? target->rect() : model.displayRect;
  for (TCrystal* crystal : crystals) {
    TCrystalLatticeView* lattice = crystal ? CrystalLatticeView(crystal, false) : nullptr;
    if (lattice) lattice->Draw(painter, target, bounds);
  }
}

namespace {

// Corner pairs of the cell's edges: 7 is the origin, 6 the a-end, 4 the b-end, 3 the c-end.
constexpr int kCellEdges[12][2] = {{7, 6}, {6, 5}, {5, 4}, {4, 7}, {3, 2}, {3, 0},
                                   {0, 1}, {1, 2}, {7, 3}, {6, 2}, {4, 0}, {5, 1}};

QPointF Pixel(const FPoint3D& p) { return QPointF(inear(p.x), inear(p.y)); }

void Label(QPainter& painter, const QPointF& at, double dx, double dy, const char* text) {
  painter.drawText(QPointF(at.x() + dx, at.y() + dy), QString::fromLatin1(text));
}

void Cross(QPainter& painter, const QPointF& at) {
  painter.drawLine(QPointF(at.x() - 4, at.y()), QPointF(at.x() + 4, at.y()));
  painter.drawLine(QPointF(at.x(), at.y() - 4), QPointF(at.x(), at.y() + 4));
}

// A slab point on the screen, its depth taken as 0.
QPointF ScreenPoint(TSectionModel& model, const FPoint3D& p) {
  FPoint3D q(p.x, p.y, 0);
  model.ModelToScreen3D(q);
  return QPointF(q.x, q.y);
}

}  // namespace

void DrawDefinedUnitCell(QPainter& painter, TSectionModel& model, TUnitCell& cell) {
  painter.save();
  painter.setPen(QPen(Qt::black, 3));
  painter.setFont(QFont());
  // Eight corners are required because the edge table indexes 0 to 7; a cell with fewer falls back
  // to the origin and a-end marks.
  const bool complete = cell.cellDefined && cell.selectionVolume && cell.selectionVolume->countCorners() >= 8;
  if (complete) {
    cell.SetScreenSelectionVolume();
    cell.SetActiveHandles();
    const TVolume& v = *cell.screenVolume;
    // With a, b and c ending at corners 6, 4 and 3, the pair 6-5 runs parallel to b, so 5 is a+b
    // and 1 is the far corner a+b+c.
    for (const auto& edge : kCellEdges) painter.drawLine(Pixel(v.corner(edge[0])), Pixel(v.corner(edge[1])));
    Label(painter, Pixel(v.corner(7)), 6, -4, "O");
    Label(painter, Pixel(v.corner(6)), 6, -4, "A");
    Label(painter, Pixel(v.corner(4)), 6, -4, "B");
    Label(painter, Pixel(v.corner(3)), -14, -4, "C");
  } else if (cell.originSet) {
    const QPointF o = ScreenPoint(model, cell.origin);
    Cross(painter, o);
    Label(painter, o, 6, -4, "O");
    if (cell.edgeASet) {
      const QPointF a = ScreenPoint(model, cell.edgeAEnd);
      painter.drawLine(o, a);
      Label(painter, a, 6, -4, "A");
      Cross(painter, a);
    }
  }
  if (complete && cell.IsSelected()) cell.DrawHandles(painter);
  painter.restore();
  // restore() has just brought back the caller's pen, so the painter is handed on with a black one
  // instead.
  painter.setPen(Qt::black);
}

void DrawSectionAtomsGL(TSectionModel& model, const std::function<bool(const SAtom&)>& shown) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLfloat specular[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  GLUquadric* quadric = gluNewQuadric();
  gluQuadricNormals(quadric, GLU_SMOOTH);
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluQuadricTexture(quadric, GL_TRUE);

  // About the slab centre, which the display rotation keeps in place.
  const float k[3] = {model.viewExtent[0] / 2, 0, model.viewExtent[2] / 2};
  // Colour channels are scaled from 0..65535 to OpenGL's 0..1: 65535 gives 1.0 and 32768 about
  // 0.5.
  constexpr float kChannel = 1.0f / 65535.0f;
  for (int i = 0; i < model.screenAtomCount && model.screenAtoms; ++i) {
    const SAtom& s = model.screenAtoms[i];
    if (shown && !shown(s)) continue;
    const TAtom* record = model.ViewAtom(s.viewIndex);
    if (!record) record = &s.atom;
    glPushMatrix();
    // With extents 50 and 10 in x and z, k is (25, 0, 5), so an atom at view x 30 lands at 5. The
    // push and pop keep this shift from adding to the next atom's.
    glTranslatef(float(s.viewX) - k[0], float(s.viewY) - k[1], float(s.viewZ) - k[2]);
    glColor3f(record->color.red * kChannel, record->color.green * kChannel, record->color.blue * kChannel);
    gluSphere(quadric, model.atomSizeFactor * record->radius, 32, 32);
    glPopMatrix();
  }
  gluDeleteQuadric(quadric);
}
