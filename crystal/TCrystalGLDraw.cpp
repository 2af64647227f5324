// TCrystal: the OpenGL drawing of the crystal inside the GL widget's paint, in
// fixed-function OpenGL with GLU quadrics. The sphere and cylinder meshes are
// compiled once per frame into display lists (one per radius): an atom or bond
// then costs a matrix and a list call instead of thousands of immediate-mode
// vertex calls, with the very meshes GLU makes. Everything is placed in view
// Angstrom measured from the GL centre (block centre minus the pan); the widget
// sets up the orthographic projection, the lights and depth testing. Texts go to
// the crystal window, which paints them over the finished frame.

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLContext>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/SpatialGrid.h"
#include "core/TCoordinationShape.h"
#include "core/TObjectWindow.h"
#include "core/TPlane.h"
#include "crystal/GLBondLines.h"
#include "crystal/GLCoverage.h"
#include "crystal/GLMeshBatch.h"
#include "crystal/GLSpriteBatch.h"
#include "crystal/TCrystalView.h"
#include "crystal/TLineConnect.h"

namespace {

constexpr float kChannel = 1.0f / 65535.0f;

// One quadric for one drawing operation: smooth normals, filled, textured.
class Quadric {
 public:
  Quadric() : q_(gluNewQuadric()) {
    gluQuadricNormals(q_, GLU_SMOOTH);
    gluQuadricDrawStyle(q_, GLU_FILL);
    gluQuadricTexture(q_, GL_TRUE);
  }
  ~Quadric() { gluDeleteQuadric(q_); }
  Quadric(const Quadric&) = delete;
  Quadric& operator=(const Quadric&) = delete;
  GLUquadric* get() const { return q_; }

 private:
  GLUquadric* q_;
};

// The colour both as the current colour (colour-material lighting) and as the
// front and back material.
void Colour(float r, float g, float b, float a = 1.0f) {
  glColor4f(r, g, b, a);
  const GLfloat m[4] = {r, g, b, a};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, m);
}

void Colour(const RGBColorF& c, float factor = 1.0f) {
  Colour(c.red * kChannel * factor, c.green * kChannel * factor, c.blue * kChannel * factor);
}

void Specular(float v) {
  const GLfloat s[4] = {v, v, v, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, s);
}

// True when the GL state makes the depth test alone decide what shows.
bool DepthTestDecides() {
  GLfloat mv[16], pr[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, pr);
  // Model view: a scale along each axis, no turn; projection: orthographic,
  // z toward the viewer.
  if (!(mv[0] > 0 && mv[5] > 0 && mv[10] > 0) || mv[1] != 0 || mv[2] != 0 || mv[4] != 0 || mv[6] != 0 ||
      mv[8] != 0 || mv[9] != 0)
    return false;
  if (pr[3] != 0 || pr[7] != 0 || pr[11] != 0 || pr[8] != 0 || pr[9] != 0 || pr[15] != 1 || !(pr[10] < 0))
    return false;
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  GLint func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  return glIsEnabled(GL_DEPTH_TEST) && !glIsEnabled(GL_BLEND) && mask && (func == GL_LESS || func == GL_LEQUAL);
}

using glcoverage::MeshDetail;
constexpr MeshDetail kFullSphere{32, 32}, kFullRod{10, 10};

// GLU meshes compiled into display lists for one frame, one per radius and
// detail: spheres (32 x 32 at full detail) and unit-height cylinders (10 x 10).
// A cylinder's list is stretched along its axis; its normals lie across the
// axis, so the stretch leaves the lighting alone.
class MeshLists {
 public:
  explicit MeshLists(const Quadric& q) : q_(q) {}
  ~MeshLists() {
    for (const auto& [key, list] : lists_) glDeleteLists(list, 1);
  }
  MeshLists(const MeshLists&) = delete;
  MeshLists& operator=(const MeshLists&) = delete;

  void Sphere(double radius, MeshDetail d = kFullSphere) { glCallList(List(0, radius, d)); }
  void UnitCylinder(double radius, MeshDetail d = kFullRod) { glCallList(List(1, radius, d)); }

 private:
  GLuint List(int kind, double radius, MeshDetail d) {
    const Key key{kind, radius, d.slices, d.stacks};
    auto it = lists_.find(key);
    if (it != lists_.end()) return it->second;
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    if (kind == 0) gluSphere(q_.get(), radius, d.slices, d.stacks);
    else gluCylinder(q_.get(), radius, radius, 1.0, d.slices, d.stacks);
    glEndList();
    lists_.emplace(key, list);
    return list;
  }
  using Key = std::tuple<int, double, int, int>;
  const Quadric& q_;
  std::map<Key, GLuint> lists_;
};

// The culling record for this frame, when the view allows one (see GLCoverage.h).
// One record per thread, reused from frame to frame.
glcoverage::Coverage* FrameCoverage() {
  if (!DepthTestDecides()) return nullptr;
  GLfloat mv[16], pr[16];
  GLint viewport[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glcoverage::ViewMap map;
  if (!glcoverage::MakeViewMap(mv, pr, viewport, map)) return nullptr;
  thread_local glcoverage::Coverage record(glcoverage::ViewMap{});
  record.Reset(map);
  return &record;
}

// In an orthographic view down z with depth testing, a shape hides every copy
// of itself that lies straight behind it, so only the front copy of each stack
// needs drawing (a crystal seen down a lattice row stacks dozens). Copies share
// a key: the shape and its x and y, rounded to 1e-4 A.
class ColumnCulling {
 public:
  using Key = std::array<int64_t, 6>;
  // Half away from zero, as llround, without the library call (two per rod).
  static int64_t Round(double v) {
    const double t = v * 1e4;
    return static_cast<int64_t>(t < 0 ? t - 0.5 : t + 0.5);
  }

  static bool Applies() { return DepthTestDecides(); }

  // Room for `count` keys. The table is one of two kept per thread (`table`
  // 0 for balls, 1 for rods), so a frame neither allocates nor clears it:
  // a slot counts only when it carries this frame's stamp.
  ColumnCulling(bool on, size_t count, int table) : on_(on), store_(Stores()[table]) {
    if (!on_) return;
    size_t capacity = 64;
    while (capacity < 2 * count) capacity *= 2;
    if (store_.cells.size() != capacity) {
      store_.cells.assign(capacity, Slot{});
      store_.stamp = 0;
    }
    if (++store_.stamp == 0) {  // the stamps wrapped: start clean
      std::fill(store_.cells.begin(), store_.cells.end(), Slot{});
      store_.stamp = 1;
    }
    mask_ = capacity - 1;
    room_ = capacity / 2;
  }
  ColumnCulling(const ColumnCulling&) = delete;
  ColumnCulling& operator=(const ColumnCulling&) = delete;

  // Returns the key's place, for HiddenAt (the table keeps its places while
  // it is noted into).
  size_t Note(const Key& key, double z) {
    if (!on_) return 0;
    Slot* slot = Find(key);
    if (slot->stamp == store_.stamp) {
      slot->z = std::max(slot->z, z);
    } else if (used_ < room_) {
      *slot = Slot{key, z, store_.stamp};
      ++used_;
    }
    // A full table leaves later keys out: they are then simply drawn.
    return static_cast<size_t>(slot - store_.cells.data());
  }
  // Behind the front copy (at the place Note gave its key) by more than the
  // depth buffer resolves.
  bool HiddenAt(size_t place, double z) const {
    if (!on_) return false;
    const Slot& slot = store_.cells[place];
    return slot.stamp == store_.stamp && z < slot.z - kDepthMargin;
  }

 private:
  static constexpr double kDepthMargin = 1e-3;  // A
  struct Slot {
    Key key{};
    double z = 0;
    uint32_t stamp = 0;
  };
  struct Store {
    std::vector<Slot> cells;
    uint32_t stamp = 0;
  };
  static std::array<Store, 2>& Stores() {
    thread_local std::array<Store, 2> tables;
    return tables;
  }
  static size_t Hash(const Key& k) {
    uint64_t h = 1469598103934665603ULL;
    for (int64_t w : k) h = (h ^ static_cast<uint64_t>(w)) * 1099511628211ULL;
    return static_cast<size_t>(h ^ (h >> 31));
  }
  // The key's slot, or the empty slot where it would go.
  Slot* Find(const Key& key) const {
    for (size_t k = Hash(key) & mask_;; k = (k + 1) & mask_) {
      Slot& slot = store_.cells[k];
      if (slot.stamp != store_.stamp || slot.key == key) return &slot;
    }
  }
  bool on_;
  Store& store_;
  size_t mask_ = 0, room_ = 0, used_ = 0;
};

// One batch per thread, kept from frame to frame so its arrays keep their room.
glbatch::MeshBatch& FrameBatch() {
  thread_local glbatch::MeshBatch batch;
  return batch;
}

glsprite::SpriteBatch& FrameSprites() {
  thread_local glsprite::SpriteBatch sprites;
  return sprites;
}

// Draws the sprites, their shading pictures kept in the current context's
// textures from frame to frame (uploading them took a share of every frame);
// they are let go with the context.
void DrawSprites(glsprite::SpriteBatch& sprites, const glsprite::Lighting& light) {
  if (sprites.empty()) return;
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (context && !sprites.Keeps(context))
    QObject::connect(
        context, &QOpenGLContext::aboutToBeDestroyed, context,
        [&sprites, context] { sprites.ForgetContext(context, QOpenGLContext::currentContext() == context); },
        Qt::DirectConnection);
  sprites.Draw(light, context);
}

// The screen atoms from the nearest to the farthest, atoms at equal depth in
// their own order. The crystal keeps them sorted by depth, farthest first, so
// as a rule this is their order read backwards by runs of equal depth; an
// unsorted list is sorted.
void NearestAtomsFirst(const SAtom* atoms, int count, std::vector<int>& order) {
  bool ascending = true;
  for (int i = 1; i < count && ascending; ++i) ascending = !(atoms[i].viewZ < atoms[i - 1].viewZ);
  if (ascending) {
    size_t out = 0;
    for (int end = count; end > 0;) {
      int begin = end - 1;
      while (begin > 0 && atoms[begin - 1].viewZ == atoms[end - 1].viewZ) --begin;
      for (int i = begin; i < end; ++i) order[out++] = i;
      end = begin;
    }
    return;
  }
  thread_local std::vector<double> depth;
  depth.resize(order.size());
  for (int i = 0; i < count; ++i) depth[i] = atoms[i].viewZ;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[a] > depth[b]; });
}

// What the atoms of a frame leave to the bonds drawn after them.
struct BallFrame {
  glcoverage::Coverage* coverage = nullptr;
  // Per screen atom: the radius of the ball certainly drawn (or certainly
  // hidden) around it, 0 when nothing is.
  std::vector<double> solid;
  bool crowded = false;      // thin rods as ribbons
  bool columnsPay = false;   // the view looks down rows of the lattice
};
BallFrame* gBallFrame = nullptr;

// The depth buffer as the culling record: afterwards everything drawn so far
// hides what lies behind it, rods included. False (record unchanged) when the
// buffer cannot be read back.
bool LoadDepthBuffer(glcoverage::Coverage& coverage) {
  GLint sampleBuffers = 0, bits = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  GLfloat range[2] = {0, 1}, pr[16];
  glGetFloatv(GL_DEPTH_RANGE, range);
  glGetFloatv(GL_PROJECTION_MATRIX, pr);
  if (sampleBuffers != 0 || bits < 16 || range[0] != 0 || range[1] != 1) return false;
  const glcoverage::ViewMap& m = coverage.map();
  thread_local std::vector<float> depth;
  depth.resize(static_cast<size_t>(m.width) * m.height);
  for (int k = 0; k < 16 && glGetError() != GL_NO_ERROR; ++k) {
  }
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(m.left, m.bottom, m.width, m.height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glPopClientAttrib();
  if (glGetError() != GL_NO_ERROR) return false;
  // A few steps of the buffer, and the transform's rounding, in eye units.
  const double step = 2.0 / std::fabs(pr[10]) / std::ldexp(1.0, std::min<int>(bits, 32));
  coverage.LoadDepth(depth.data(), pr[10], pr[14], 4 * step + 2e-3 * std::fabs(m.az));
  return true;
}

// A frame with more balls than this draws balls and rods in their cheap forms
// whatever their size: shaded sprites and ribbons. Below it every ball of 8
// pixels and more keeps the full mesh, so small structures look as they
// always did.
constexpr int kFullMeshBalls = 250;
// A crowded frame goes to OpenGL in this many parts, each flushed: a software
// renderer draws one while the next is laid out (10^4 atoms under llvmpipe on
// two cores: 17-20 frames a second in eight parts, 13-16 in one).
constexpr int kParts = 8;
// Rods beyond which reading the depth buffer back may pay. Each read stalls
// the renderer and costs in proportion to the view's pixels, so it pays only
// where the rods also outnumber a quarter of the pixels: measured under a
// software renderer, 7 x 10^4 rods in a 10^6-pixel view drew in 60 % of the
// time without reads, 6 x 10^5 rods took 20 % longer without.
constexpr size_t kReadBackRods = 20000;
bool ReadBackPays(size_t rods, const glcoverage::ViewMap& view) {
  const size_t pixels = static_cast<size_t>(view.width) * static_cast<size_t>(view.height);
  return rods > kReadBackRods && rods > pixels / 4;
}

// The model view scales the three axes alike (the sprites' shading assumes round balls).
bool UniformScale() {
  GLfloat mv[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  return std::fabs(mv[0] - mv[5]) <= 1e-5f * std::fabs(mv[0]) && std::fabs(mv[0] - mv[10]) <= 1e-5f * std::fabs(mv[0]);
}

// A cylinder from `from` to `to`: turned about z by the azimuth, then about y by
// the polar angle of the segment (none for zero length).
void Cylinder(MeshLists& meshes, const FPoint3D& from, const FPoint3D& to, double radius, MeshDetail detail = kFullRod) {
  const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(length > 0)) return;
  glPushMatrix();
  glTranslatef(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(from.z));
  glRotatef(static_cast<float>(std::atan2(dy, dx) * gRadToDegree), 0, 0, 1);
  glRotatef(static_cast<float>(std::acos(std::clamp(dz / length, -1.0, 1.0)) * gRadToDegree), 0, 1, 0);
  glScaled(1.0, 1.0, length);
  meshes.UnitCylinder(radius, detail);
  glPopMatrix();
}

FPoint3D Minus(const FPoint3D& a, const FPoint3D& b) { return FPoint3D(a.x - b.x, a.y - b.y, a.z - b.z); }

// The crystal window's label sink, when the crystal is in one.
TCrystalGLViewHost* LabelHost(TCrystal& crystal) {
  if (WindowKindOf(crystal.window) != FourCC("CryW")) return nullptr;
  return dynamic_cast<TCrystalGLViewHost*>(crystal.window);
}

void PostLabel(TCrystalGLViewHost* host, const FPoint3D& at, const QString& text, const QColor& colour, double dx = 0,
               double dy = 0) {
  if (!host) return;
  FPoint a(at.x, at.y);
  const FPoint pixel = host->convertAngstromToScreenPixelPosition(a);
  host->addOverlayLabel({QPointF(pixel.x + dx, pixel.y + dy), text, colour});
}

}  // namespace

void TCrystal::Draw(QWidget* widget) {
  if (latticeView == 0 || latticeView == 2) DrawUnitCell(widget);
  DrawObjects(widget);
  if (latticeView == 1 || latticeView == 2) {
    if (TCrystalLatticeView* lattice = CrystalLatticeView(this, true)) lattice->Draw(widget);
  }
  if (drawZoneAxis) DrawZoneAxis(widget);
  glFlush();
}

void TCrystal::DrawUnitCell(QWidget* widget) {
  glDisable(GL_BLEND);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Specular(0.6f);
  GLfloat projection[16], modelViewMatrix[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelViewMatrix);
  const float W = widget ? static_cast<float>(widget->width()) : static_cast<float>(displayWidth);
  const float fitted = 1.0f / (2.0f / projection[0] / W / modelViewMatrix[0]);
  if (std::isfinite(fitted) && fitted > 0) scale = fitted;
  viewOrigin = TVector(GLCentre());
  if (latticeView != 0 && latticeView != 2) return;

  switch (modelView) {
    case 0:
      if (drawFuranoseRings) DrawFuranoseRings();
      if (drawBaseGroups) DrawBaseGroups();
      if (drawBasePairConnections) DrawBasePairs();
      if (drawBackbones) DrawBackBones();
      break;
    case 1:
      if (drawFuranoseRings) DrawFuranoseRings();
      if (drawBaseGroups) DrawBaseGroups();
      if (drawBasePairConnections) DrawBasePairs();
      DrawWireframe();
      if (drawBackbones) DrawBackBones();
      break;
    default:
      break;
  }
  const FPoint3D centre(viewOrigin.x, viewOrigin.y, viewOrigin.z);
  // The atoms' culling record, which the bonds drawn next consult.
  glcoverage::Coverage* coverage = nullptr;
  BallFrame balls;
  if (modelView != 1 && screenAtoms) {
    Quadric q;
    MeshLists meshes(q);
    TCrystalGLViewHost* host = drawLabels ? LabelHost(*this) : nullptr;
    auto shown = [&](SAtom& s) {
      const int state = modelView == 0 ? RecordOf(s)->drawingState : s.drawingState;
      if (state == kDrawHidden || state == kDrawCut) return -1;
      if (showPlane && CutAway(*this, s.atom)) return -1;
      return state;
    };
    auto key = [&](const SAtom& s) {
      return ColumnCulling::Key{ColumnCulling::Round(s.viewX), ColumnCulling::Round(s.viewY),
                                ColumnCulling::Round(atomSizeFactor * s.atom.radius), 0, 0, 0};
    };
    ColumnCulling columns(ColumnCulling::Applies(), static_cast<size_t>(screenAtomCount), 0);
    // Per-frame arrays keep their room from frame to frame: fresh pages cost
    // a fault each at 10^5 atoms.
    thread_local std::vector<signed char> states;
    thread_local std::vector<size_t> places;  // in the column table
    states.assign(static_cast<size_t>(screenAtomCount), 0);
    places.resize(static_cast<size_t>(screenAtomCount));
    int shownCount = 0;
    for (int i = 0; i < screenAtomCount; ++i) {
      states[i] = static_cast<signed char>(std::clamp(shown(screenAtoms[i]), -1, 127));
      if (states[i] < 0) continue;
      ++shownCount;
      places[i] = columns.Note(key(screenAtoms[i]), screenAtoms[i].viewZ);
    }
    coverage = FrameCoverage();
    // Few balls cost little to record, and their record may hide rods.
    glcoverage::RecordChoice& choice = glcoverage::FrameRecordChoice();
    const bool record =
        coverage && (shownCount <= kFullMeshBalls || choice.Decide(this, static_cast<size_t>(shownCount), coverage->map()));
    size_t looked = 0;
    glbatch::MeshBatch& batch = FrameBatch();
    glsprite::SpriteBatch& sprites = FrameSprites();
    glsprite::Lighting light;
    const bool spritesApply =
        coverage && UniformScale() && glsprite::Supported() && glsprite::CurrentLighting(light);
    // In a crowded frame balls of a few pixels go out as single points.
    const bool pointsApply =
        spritesApply && glsprite::PointsSupported(glsprite::kPointAcross * glsprite::kPointPixels);
    balls.crowded = shownCount > kFullMeshBalls;
    balls.solid.assign(static_cast<size_t>(screenAtomCount), 0.0);
    int columnHidden = 0;
    // Nearest first: what is drawn early hides what lies behind it.
    thread_local std::vector<int> order;
    order.resize(static_cast<size_t>(screenAtomCount));
    std::iota(order.begin(), order.end(), 0);
    if (coverage) NearestAtomsFirst(screenAtoms.get(), screenAtomCount, order);
    // A crowded frame's balls go out in parts, so that a software renderer
    // draws one while the next is laid out.
    const int partSize = balls.crowded && spritesApply ? std::max(1, shownCount / kParts) : 0;
    int laidOut = 0;
    auto sendBalls = [&] {
      batch.Draw();
      DrawSprites(sprites, light);
      // A software renderer starts on what it has while the rest is laid out.
      if (balls.crowded) glFlush();
    };
    for (int i : order) {
      SAtom& s = screenAtoms[i];
      const int state = states[i];
      if (state < 0) continue;
      if (partSize && ++laidOut % partSize == 0) sendBalls();
      const double radius = atomSizeFactor * s.atom.radius;
      if (columns.HiddenAt(places[i], s.viewZ)) {
        ++columnHidden;
        balls.solid[i] = std::fabs(radius);
        continue;
      }
      const double at[3] = {s.viewX - centre.x, s.viewY - centre.y, s.viewZ - centre.z};
      MeshDetail detail = kFullSphere;
      double pixels = 0;
      if (coverage) {
        ++looked;
        if (coverage->BallHidden(at[0], at[1], at[2], radius)) {
          balls.solid[i] = std::fabs(radius);
          continue;
        }
        pixels = std::fabs(radius) * coverage->PixelsPerUnit();
        detail = glcoverage::SphereDetail(pixels);
      }
      const bool marked = state == kDrawMarked && !ringGroups.isEmpty();
      const float factor = state == kDrawSelected ? 0.4f : 0.8f;
      if (spritesApply && radius > 0 && (pixels < 8 || balls.crowded)) {
        const RGBColorF& c = marked ? RGBcyan : s.atom.color;
        const float f = marked ? 1.0f : factor;
        const float rgb[3] = {c.red * kChannel * f, c.green * kChannel * f, c.blue * kChannel * f};
        double inner;
        if (pointsApply && balls.crowded && pixels < glsprite::kPointPixels) {
          sprites.Point(at, radius, pixels, rgb);
          inner = glsprite::SpriteBatch::PointInner(radius);
        } else {
          const glsprite::CapDetail cap = glsprite::CapFor(pixels, balls.crowded);
          // Faces behind the balls recorded so far are left out (a third of
          // them in a space-filling block): the record is looked up before
          // this ball goes into it.
          if (record)
            sprites.Ball(at, radius, cap, rgb, pixels, [&](double x0, double x1, double y0, double y1, double front) {
              return coverage->PieceHidden(x0, x1, y0, y1, front);
            });
          else
            sprites.Ball(at, radius, cap, rgb, pixels);
          inner = sprites.Inner(radius, cap);
        }
        balls.solid[i] = inner;
        if (record) coverage->CoverBall(at[0], at[1], at[2], inner);
        continue;
      }
      balls.solid[i] = glcoverage::InnerRadius(std::fabs(radius), detail);
      if (detail == kFullSphere) {
        glPushMatrix();
        glTranslatef(static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2]));
        if (marked) Colour(RGBcyan);
        else Colour(s.atom.color, factor);
        meshes.Sphere(radius, detail);
        glPopMatrix();
      } else {
        const RGBColorF& c = marked ? RGBcyan : s.atom.color;
        const float f = marked ? 1.0f : factor;
        const float rgb[3] = {c.red * kChannel * f, c.green * kChannel * f, c.blue * kChannel * f};
        batch.Sphere(at, radius, detail.slices, detail.stacks, rgb);
      }
      if (record) coverage->CoverBall(at[0], at[1], at[2], glcoverage::InnerRadius(std::fabs(radius), detail));
    }
    sendBalls();
    if (coverage && shownCount > kFullMeshBalls) choice.Found(looked, coverage->CoveredCount());
    // Bonds pile up in columns where the atoms do.
    balls.columnsPay = columnHidden * 10 > shownCount;
    if (host)
      for (int i = 0; i < screenAtomCount; ++i) {
        SAtom& s = screenAtoms[i];
        if (shown(s) < 0) continue;
        const FPoint3D at(s.viewX - centre.x, s.viewY - centre.y, s.viewZ - centre.z);
        const QString text = QString::fromLatin1(s.atom.symbol ? s.atom.symbol : "") + QString::fromLatin1(s.atom.name);
        PostLabel(host, at, text, Qt::black, 2, 2);
        PostLabel(host, at, text, Qt::white);
      }
  }
  if (modelView != 1 && showBonds) {
    balls.coverage = coverage;
    if (balls.solid.size() != static_cast<size_t>(screenAtomCount)) balls.solid.clear();
    gBallFrame = &balls;
    DrawBonds();
    gBallFrame = nullptr;
  }
  if (showPolyhedra && screenAtoms) {
    for (int i = 0; i < screenAtomCount; ++i) {
      SAtom& s = screenAtoms[i];
      if (showPlane && CutAway(*this, s.atom)) continue;
      TCoordinationShape* shape = s.atom.coordinationShape.get();
      if (!shape || !shape->shown) continue;
      shape->setCenter(static_cast<float>(s.atom.x), static_cast<float>(s.atom.y), static_cast<float>(s.atom.z));
      shape->Draw(widget);
    }
  }
  if (showPlane) DrawPlane();
  if (drawUnitCellOutline) DrawUnitCellOutline();
  if (drawOrigin) DrawOrigin(widget);
}

namespace {

// One half of a bond, in single precision (the vertices are floats): a frame
// of 10^5 atoms holds more than half a million of them, and every pass over
// them reads them all.
struct HalfBond {
  float from[3], to[3];
  float radius;
  float rgb[3];  // colour channels 0 to 1
  int owner;     // the screen atom at one end, -1 when not known

  FPoint3D From() const { return FPoint3D(from[0], from[1], from[2]); }
  FPoint3D To() const { return FPoint3D(to[0], to[1], to[2]); }
};

// The two halves of a bond as BondHalves draws them.
void SplitBond(std::vector<HalfBond>& out, const FPoint3D& a, const FPoint3D& b, double ra, double rb,
               const RGBColorF& ca, const RGBColorF& cb, double radius, int ia = -1, int ib = -1) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(d > 0)) return;
  const double ux = dx / d, uy = dy / d, uz = dz / d;
  const float split[3] = {static_cast<float>((a.x + ra * ux + b.x - rb * ux) / 2),
                          static_cast<float>((a.y + ra * uy + b.y - rb * uy) / 2),
                          static_cast<float>((a.z + ra * uz + b.z - rb * uz) / 2)};
  const float fa[3] = {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
  const float fb[3] = {static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z)};
  const float r = static_cast<float>(radius);
  out.push_back({{fa[0], fa[1], fa[2]}, {split[0], split[1], split[2]}, r,
                 {ca.red * kChannel, ca.green * kChannel, ca.blue * kChannel}, ia});
  out.push_back({{split[0], split[1], split[2]}, {fb[0], fb[1], fb[2]}, r,
                 {cb.red * kChannel, cb.green * kChannel, cb.blue * kChannel}, ib});
}

// The rods' order by their nearest point, nearest first.
void NearestFirst(const std::vector<HalfBond>& halves, std::vector<uint32_t>& order) {
  thread_local std::vector<float> nearness;
  nearness.resize(halves.size());
  for (size_t k = 0; k < halves.size(); ++k) {
    const HalfBond& h = halves[k];
    nearness[k] = std::max(h.from[2], h.to[2]) + std::fabs(h.radius);
  }
  glcoverage::OrderNearestFirst(nearness, order);
}

// The two halves of a bond, split halfway between the two sphere surfaces; the
// first atom's half in its colour, the second's in its own.
void BondHalves(MeshLists& q, const FPoint3D& a, const FPoint3D& b, double ra, double rb, const RGBColorF& ca,
                const RGBColorF& cb, double radius) {
  std::vector<HalfBond> halves;
  SplitBond(halves, a, b, ra, rb, ca, cb, radius);
  for (const HalfBond& h : halves) {
    Colour(h.rgb[0], h.rgb[1], h.rgb[2]);
    Cylinder(q, h.From(), h.To(), h.radius);
  }
}

}  // namespace

void TCrystal::DrawBonds() {
  CreateBonds();
  if (bondList.GetNumberOfBonds() <= 0 || !screenAtoms) return;
  Specular(0.0f);
  const FPoint3D centre = GLCentre();
  Quadric quadric;
  MeshLists q(quadric);
  const BallFrame* balls = gBallFrame && !gBallFrame->solid.empty() ? gBallFrame : nullptr;
  // Every bond of the frame within the balls at its ends, whatever its length
  // and elements (space filling, as a rule): none is looked up. The bounds
  // hold for each bond the test below makes, with room for rounding.
  if (balls) {
    double longest = 0, thickest = 0, rmin = HUGE_VAL, rmax = 0, smin = HUGE_VAL;
    for (int b = 0; b < bondList.GetNumberOfBonds(); ++b)
      if (const TBondData* bond = bondList.GetBond(b); bond && bond->draw) {
        longest = std::max(longest, static_cast<double>(bond->maximumDistance));
        thickest = std::max(thickest, std::fabs(static_cast<double>(bond->thickness)));
      }
    for (int i = 0; i < screenAtomCount; ++i) {
      const double r = static_cast<double>(atomSizeFactor) * screenAtoms[i].atom.radius;
      rmin = std::min(rmin, r);
      rmax = std::max(rmax, r);
      smin = std::min(smin, balls->solid[static_cast<size_t>(i)]);
    }
    // Pairs are taken up to 1.005 of the longest distance, compared in float.
    const double reach = (longest * 1.005 * (1 + 1e-6) + rmax - rmin) / 2, r = thickest * std::fabs(atomSizeFactor);
    if (screenAtomCount > 0 && smin > 0 && reach * reach + r * r <= (1 - 2e-5) * smin * smin) return;
  }
  // Kept from frame to frame: a large structure has hundreds of thousands.
  thread_local std::vector<HalfBond> halves;
  halves.clear();
  ForEachScreenBond([&](int i, int k, const TBondData& bond) {
    if (screenAtoms[i].atom.atomicNumber != bond.firstElement) std::swap(i, k);
    const SAtom* first = &screenAtoms[i];
    const SAtom* second = &screenAtoms[k];
    const FPoint3D a(first->viewX - centre.x, first->viewY - centre.y, first->viewZ - centre.z);
    const FPoint3D b(second->viewX - centre.x, second->viewY - centre.y, second->viewZ - centre.z);
    const double ra = atomSizeFactor * first->atom.radius, rb = atomSizeFactor * second->atom.radius;
    const double r = bond.thickness * atomSizeFactor;
    if (balls) {
      // Both halves inside their atoms' balls (as below, with a margin for
      // the halves' single precision): nothing of the bond shows. Space
      // filling hides every bond so, and need not lay them out.
      const double d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
      const double da = (d + ra - rb) / 2, db = d - da;
      const double sa = balls->solid[static_cast<size_t>(i)], sb = balls->solid[static_cast<size_t>(k)];
      constexpr double kMargin = 1 - 1e-5;
      if (da * da + r * r <= kMargin * sa * sa && db * db + r * r <= kMargin * sb * sb) return;
    }
    SplitBond(halves, a, b, ra, rb, first->atom.color, second->atom.color, r, i, k);
  });
  // A half that lies wholly inside its own atom's ball never shows (space
  // filling hides every bond that way). The halves of a bond stay side by
  // side, the first atom's first: `partner` is the other half's place, or -1.
  thread_local std::vector<int32_t> partner;
  {
    auto inside = [&](const HalfBond& h) {
      if (!balls || h.owner < 0) return false;
      const double solid = balls->solid[static_cast<size_t>(h.owner)];
      const double dx = double(h.to[0]) - h.from[0], dy = double(h.to[1]) - h.from[1],
                   dz = double(h.to[2]) - h.from[2];
      const double r = h.radius;
      return dx * dx + dy * dy + dz * dz + r * r <= solid * solid;
    };
    partner.clear();
    size_t kept = 0;
    for (size_t k = 0; k + 1 < halves.size(); k += 2) {
      const bool first = !inside(halves[k]), second = !inside(halves[k + 1]);
      const int32_t at = static_cast<int32_t>(kept);
      if (first) halves[kept++] = halves[k];
      if (second) halves[kept++] = halves[k + 1];
      if (first && second) partner.insert(partner.end(), {at + 1, at});
      else if (first || second) partner.push_back(-1);
    }
    halves.resize(kept);
  }
  auto key = [](const HalfBond& h) {
    using C = ColumnCulling;
    return C::Key{C::Round(h.from[0]), C::Round(h.from[1]), C::Round(double(h.to[0]) - h.from[0]),
                  C::Round(double(h.to[1]) - h.from[1]), C::Round(double(h.to[2]) - h.from[2]), C::Round(h.radius)};
  };
  ColumnCulling columns(ColumnCulling::Applies() && (!balls || balls->columnsPay), halves.size(), 1);
  float thickest = 0;
  thread_local std::vector<size_t> places;  // in the column table
  places.resize(halves.size());
  for (size_t k = 0; k < halves.size(); ++k) {
    places[k] = columns.Note(key(halves[k]), halves[k].from[2]);
    thickest = std::max(thickest, std::fabs(halves[k].radius));
  }
  glcoverage::Coverage* coverage = balls ? balls->coverage : nullptr;
  const bool crowded = balls && balls->crowded;
  glbatch::MeshBatch& batch = FrameBatch();
  // Ribbons take their colours from the lighting here, so that the renderer
  // only places them.
  thread_local glbatch::MeshBatch ribbons;
  glsprite::Lighting light;
  const bool prelit = coverage && glsprite::CurrentLighting(light);
  glbatch::MeshBatch& ribbonBatch = prelit ? ribbons : batch;
  // In a crowded frame a thin bond whose halves both show is one line.
  constexpr int kWidestLine = 8;
  thread_local glbatch::BondLines bondLines;
  const bool linesApply = prelit && crowded && glbatch::BondLines::Supported(light, kWidestLine);
  // One-colour lines wait for the end, where the rows they make are joined.
  auto drawAll = [&] {
    batch.Draw();
    ribbonBatch.Draw(!prelit);
    bondLines.Draw(true);
  };
  // Many rods: nearest first, in growing slices; before each slice the depth
  // buffer tells which of the rest what is drawn already hides.
  std::vector<size_t> slices{halves.size()};
  thread_local std::vector<uint32_t> drawOrder;
  drawOrder.resize(halves.size());
  std::iota(drawOrder.begin(), drawOrder.end(), 0u);
  // Reads pay for rods drawn as triangles; bonds as single lines cost the
  // renderer less than the stalls (10^5 atoms: 3.2-3.7 frames a second
  // without reads, 2.7-3.0 with).
  const bool allLines = linesApply && thickest * coverage->PixelsPerUnit() < 2;
  if (coverage && !allLines && ReadBackPays(halves.size(), coverage->map()) && LoadDepthBuffer(*coverage)) {
    NearestFirst(halves, drawOrder);
    slices.clear();
    // Few reads: each stops the renderer. After the nearest sixteenth most
    // of the rest is known hidden (10^5 atoms: 1.8-2.1 frames a second with
    // reads after a sixteenth and a quarter, 1.3-1.6 with six reads).
    for (size_t end = halves.size() / 16; end < halves.size(); end *= 4) slices.push_back(end);
    slices.push_back(halves.size());
  }
  // What becomes of a half: hidden, a line (rods under a pixel thick), a thin
  // ribbon (in a crowded frame, under two pixels), or a rod mesh of `detail`.
  enum class Form { kHidden, kLine, kThin, kMesh };
  struct Fate {
    Form form = Form::kMesh;
    double pixels = 0;
    MeshDetail detail = kFullRod;
  };
  auto fateOf = [&](size_t at) {
    const HalfBond& h = halves[at];
    Fate fate;
    if (columns.HiddenAt(places[at], h.from[2])) return Fate{Form::kHidden};
    if (!coverage) return fate;
    fate.pixels = std::fabs(h.radius) * coverage->PixelsPerUnit();
    // A bond that may go out as a line is not looked up: a hidden line costs
    // the renderer little, and whole rows of lines join into one.
    const bool mayBeLine = linesApply && (fate.pixels < 1 || (crowded && fate.pixels < 2));
    const double a[3] = {h.from[0], h.from[1], h.from[2]}, b[3] = {h.to[0], h.to[1], h.to[2]};
    if (!mayBeLine && coverage->RodHidden(a, b, std::fabs(h.radius))) return Fate{Form::kHidden};
    if (fate.pixels < 1) fate.form = Form::kLine;
    else if (crowded && fate.pixels < 3) fate.form = Form::kThin;
    else fate.detail = glcoverage::RodDetail(fate.pixels);
    return fate;
  };
  // The bond of two showing halves as one line, when both would be lines or
  // both thin ribbons under two pixels; true when drawn.
  auto asOneLine = [&](size_t at, const Fate& fate) {
    if (!linesApply || partner[at] < 0) return false;
    if (fate.form != Form::kLine && !(fate.form == Form::kThin && fate.pixels < 2)) return false;
    const size_t other = static_cast<size_t>(partner[at]);
    const Fate otherFate = fateOf(other);
    if (otherFate.form != fate.form || (fate.form == Form::kThin && !(otherFate.pixels < 2))) return false;
    const HalfBond& first = halves[std::min(at, other)];
    const HalfBond& second = halves[std::max(at, other)];
    const double a[3] = {first.from[0], first.from[1], first.from[2]}, b[3] = {second.to[0], second.to[1], second.to[2]};
    const double whole = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    const double part = std::hypot(double(first.to[0]) - a[0], double(first.to[1]) - a[1], double(first.to[2]) - a[2]);
    const int width = fate.form == Form::kLine ? 1 : glbatch::BondLines::GLWidth(b[0] - a[0], b[1] - a[1], 2 * fate.pixels);
    if (!(whole > 0) || width > kWidestLine) return false;
    const double u[3] = {(b[0] - a[0]) / whole, (b[1] - a[1]) / whole, (b[2] - a[2]) / whole};
    double factor[3], shine[3];
    glbatch::BondLines::RodLighting(light, u, fate.form == Form::kThin, factor, shine);
    return bondLines.Add(a, b, part / whole, first.rgb, second.rgb, factor, shine, width, first.owner, second.owner);
  };
  // Without reads a crowded frame goes out in parts, so that a software
  // renderer draws one while the next is laid out.
  std::vector<size_t> flushes;
  if (crowded && slices.size() == 1)
    for (size_t part = 1; part < static_cast<size_t>(kParts); ++part) flushes.push_back(halves.size() * part / kParts);
  flushes.push_back(halves.size());
  thread_local std::vector<uint8_t> drawn;
  drawn.assign(halves.size(), 0);
  size_t next = 0, nextFlush = 0;
  for (size_t k = 0; k < halves.size(); ++k) {
    if (k == slices[next] && next + 1 < slices.size()) {
      ++next;
      drawAll();
      LoadDepthBuffer(*coverage);
    }
    if (k == flushes[nextFlush]) {
      ++nextFlush;
      drawAll();
      glFlush();
    }
    const size_t at = drawOrder[k];
    if (drawn[at]) continue;
    drawn[at] = 1;
    const HalfBond& h = halves[at];
    const Fate fate = fateOf(at);
    if (fate.form == Form::kHidden) continue;
    const double a[3] = {h.from[0], h.from[1], h.from[2]}, b[3] = {h.to[0], h.to[1], h.to[2]};
    const float* rgb = h.rgb;
    if (asOneLine(at, fate)) {
      drawn[static_cast<size_t>(partner[at])] = 1;
      continue;
    }
    switch (fate.form) {
      case Form::kLine:
        ribbonBatch.Line(a, b, rgb, prelit ? &light : nullptr);
        break;
      case Form::kThin:
        ribbonBatch.Ribbon(a, b, std::fabs(h.radius), fate.pixels < 2 ? 1 : 2, rgb, prelit ? &light : nullptr);
        break;
      default:
        if (fate.detail == kFullRod) {
          Colour(rgb[0], rgb[1], rgb[2]);
          Cylinder(q, h.From(), h.To(), h.radius, fate.detail);
        } else {
          batch.Rod(a, b, h.radius, fate.detail.slices, fate.detail.stacks, rgb);
        }
        break;
    }
  }
  drawAll();
  bondLines.Draw();
}

void TCrystal::DrawWireframe() {
  CreateBonds();
  const int kinds = bondList.GetNumberOfBonds();
  if (kinds <= 0 || !screenAtoms) return;
  float longest = 0;
  for (int b = 0; b < kinds; ++b)
    if (TBondData* bond = bondList.GetBond(b)) longest = std::max(longest, bond->maximumDistance);
  const float reach = 1.02f * longest;
  std::vector<int> members;
  std::vector<double> xyz;
  for (int i = 0; i < screenAtomCount; ++i) {
    const SAtom& s = screenAtoms[i];
    if (!(s.atom.occupancy > 0)) continue;
    members.push_back(i);
    xyz.insert(xyz.end(), {s.viewX, s.viewY, s.viewZ});
  }
  TSpatialGrid grid;
  grid.Build(xyz.data(), static_cast<int>(members.size()), reach);
  const FPoint3D centre = GLCentre();
  Quadric quadric;
  MeshLists q(quadric);
  constexpr double kWire = 0.05;
  for (int p = 0; p < static_cast<int>(members.size()); ++p) {
    grid.ForEachNear(xyz[3 * p], xyz[3 * p + 1], xyz[3 * p + 2], reach, [&](int k) {
      if (k >= p) return;  // each pair once, with the earlier atom
      const double dx = xyz[3 * k] - xyz[3 * p], dy = xyz[3 * k + 1] - xyz[3 * p + 1], dz = xyz[3 * k + 2] - xyz[3 * p + 2];
      const float d2 = static_cast<float>(dx * dx + dy * dy + dz * dz);
      if (d2 > reach * reach) return;
      SAtom* first = &screenAtoms[members[p]];
      SAtom* second = &screenAtoms[members[k]];
      for (int b = 0; b < kinds; ++b) {
        TBondData* bond = bondList.GetBond(b);
        if (!bond || !bond->draw || !bond->Joins(first->atom.atomicNumber, second->atom.atomicNumber)) continue;
        const float lo = bond->minimumDistance, hi = bond->maximumDistance;
        if (!(lo * lo * 0.99f <= d2 && d2 <= hi * hi * 1.01f)) continue;
        if (first->atom.atomicNumber != bond->firstElement) std::swap(first, second);
        const FPoint3D a(first->viewX - centre.x, first->viewY - centre.y, first->viewZ - centre.z);
        const FPoint3D c(second->viewX - centre.x, second->viewY - centre.y, second->viewZ - centre.z);
        if (first->atom.atomicNumber == second->atom.atomicNumber) {
          Colour(first->atom.color);
          Cylinder(q, a, c, kWire);
        } else {
          BondHalves(q, a, c, atomSizeFactor * first->atom.radius, atomSizeFactor * second->atom.radius,
                     first->atom.color, second->atom.color, kWire);
        }
      }
    });
  }
}

void TCrystal::DrawPlane() {
  const int n = std::min<int>(planeVertexCount, kMaxPlaneVertices);
  if (n < 3) return;
  FPoint3D unused[kMaxPlaneVertices];
  PlaneScreenVertices(*this, unused);
  FPoint3D v[kMaxPlaneVertices];
  for (int k = 0; k < n; ++k) {
    TVector f = planeVertices[k];
    f.t = 0;
    ConvertFromCrystalObjectABCToXYZVector(f);
    v[k] = FPoint3D(f.x, f.y, f.z);
  }
  const FPoint3D e1 = Minus(v[1], v[0]), e2 = Minus(v[2], v[0]);
  FPoint3D nrm(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
  const double length = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
  if (length > 0) nrm = FPoint3D(nrm.x / length, nrm.y / length, nrm.z / length);
  const bool reversed = nrm.z < 0;
  if (reversed) nrm = FPoint3D(-nrm.x, -nrm.y, -nrm.z);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Colour(planeColor.red * kChannel, planeColor.green * kChannel, planeColor.blue * kChannel, planeOpacity);
  glBegin(GL_POLYGON);
  glNormal3f(static_cast<float>(nrm.x), static_cast<float>(nrm.y), static_cast<float>(nrm.z));
  for (int k = 0; k < n; ++k) {
    const FPoint3D& p = v[reversed ? n - 1 - k : k];
    glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  }
  glEnd();
  glDisable(GL_BLEND);
}

void TCrystal::DrawUnitCellOutline() {
  Colour(0, 1, 1);
  viewOrigin = TVector(GLCentre());
  const FPoint3D centre(viewOrigin.x, viewOrigin.y, viewOrigin.z);
  const TMatrix& M = abcToXYZMatrix;
  auto corner = [&](int i, int j, int k) {
    const double u = i * na, v = j * nb, w = k * nc;
    return FPoint3D(M(0, 0) * u + M(0, 1) * v + M(0, 2) * w - centre.x, M(1, 0) * u + M(1, 1) * v + M(1, 2) * w - centre.y,
                    M(2, 0) * u + M(2, 1) * v + M(2, 2) * w - centre.z);
  };
  Quadric quadric;
  MeshLists q(quadric);
  constexpr double kEdge = 0.025;
  // Each corner with a 0 along an axis joins the corner with a 1 there.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        if (i == 0) Cylinder(q, corner(0, j, k), corner(1, j, k), kEdge);
        if (j == 0) Cylinder(q, corner(i, 0, k), corner(i, 1, k), kEdge);
        if (k == 0) Cylinder(q, corner(i, j, 0), corner(i, j, 1), kEdge);
      }
}

void TCrystal::DrawOrigin(QWidget*) {
  const FPoint3D centre = GLCentre();
  const TMatrix& M = abcToXYZMatrix;
  auto at = [&](double u, double v, double w) {
    return FPoint3D(M(0, 0) * u + M(0, 1) * v + M(0, 2) * w - centre.x, M(1, 0) * u + M(1, 1) * v + M(1, 2) * w - centre.y,
                    M(2, 0) * u + M(2, 1) * v + M(2, 2) * w - centre.z);
  };
  Colour(1, 1, 0);
  Quadric quadric;
  MeshLists q(quadric);
  const FPoint3D o = at(0, 0, 0);
  Cylinder(q, o, at(0.3, 0, 0), 0.1);
  Cylinder(q, o, at(0, 0.3, 0), 0.1);
  Cylinder(q, o, at(0, 0, 0.3), 0.1);
  Colour(1, 0, 0);
  if (TCrystalGLViewHost* host = LabelHost(*this)) {
    PostLabel(host, at(0.31, 0, 0), QStringLiteral("A"), Qt::red);
    PostLabel(host, at(0, 0.31, 0), QStringLiteral("B"), Qt::red);
    PostLabel(host, at(0, 0, 0.31), QStringLiteral("C"), Qt::red);
  }
}

void TCrystal::DrawZoneAxis(QWidget*) {
  TCrystalGLViewHost* host = LabelHost(*this);
  if (!host) return;
  const RGBColorF colour = CrystalTextColour(this);
  Colour(colour.red * kChannel, colour.green * kChannel, colour.blue * kChannel);
  host->addOverlayLabel({QPointF(10, 20), ZoneAxisText(), ToQColor(colour)});
}

void TCrystal::DrawAtom(SAtom* atom) {
  if (!atom || atom->atom.occupancy == 0) return;
  const TAtom* record = RecordOf(*atom);
  if (record->visibility == 0) return;
  float factor;
  int state = record->drawingState;
  if (state == kDrawNormal && atom->atom.drawingState == kDrawDimmed) state = kDrawDimmed;
  switch (state) {
    case kDrawNormal:
      factor = 1.0f;
      break;
    case kDrawSelected:
    case kDrawOutlined:
      factor = 0.75f;
      break;
    case kDrawMarked:
      factor = ringGroups.isEmpty() ? 1.25f : -1.0f;
      break;
    case kDrawDimmed:
      factor = 0.2f;
      break;
    default:
      return;
  }
  if (factor < 0) Colour(RGBcyan);
  else Colour(atom->atom.color, factor);
  Quadric q;
  glPushMatrix();
  glTranslatef(static_cast<float>(atom->viewX), static_cast<float>(atom->viewY), static_cast<float>(atom->viewZ));
  gluSphere(q.get(), atomSizeFactor * atom->atom.radius, 32, 32);
  glPopMatrix();
}
