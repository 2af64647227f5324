#pragma once
// Many small balls and rods in one vertex-array draw. Drawn one by one (a
// matrix, a colour and a list call each) tens of thousands of them cost the
// software renderers more in calls and state changes than in pixels. Here each
// is laid out on the CPU as the very latitude-longitude mesh GLU makes (same
// vertices, same normals, same winding), coloured per vertex for the colour
// material, and everything goes to OpenGL in one call. Fixed-function OpenGL
// 1.1 vertex arrays only.

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "crystal/GLSpriteBatch.h"

namespace glbatch {

// The unit mesh of one division: vertex positions (which are also the normals)
// and the triangles, front faces outward.
struct UnitMesh {
  std::vector<float> xyz;  // 3 per vertex
  std::vector<float> normal;
  std::vector<uint32_t> triangles;
  int rows = 0;  // vertices along the axis (stacks + 1)
};

// A sphere of radius 1 as gluSphere lays it out: slice angle theta from 0 at
// +y toward +x, stack angle rho from 0 at +z; vertex (sin theta sin rho,
// cos theta sin rho, cos rho).
inline UnitMesh MakeSphere(int slices, int stacks) {
  const double pi = 3.14159265358979323846;
  UnitMesh m;
  m.rows = stacks + 1;
  for (int i = 0; i <= slices; ++i) {
    const float angle = static_cast<float>(2 * pi * (i % slices) / slices);
    const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
    for (int j = 0; j <= stacks; ++j) {
      const float rho = static_cast<float>(pi * j / stacks);
      float sr = static_cast<float>(std::sin(rho));
      const float cr = static_cast<float>(std::cos(rho));
      const float nsr = sr;
      if (j == 0 || j == stacks) sr = 0;  // the poles come to a point
      m.xyz.insert(m.xyz.end(), {sr * s, sr * c, cr});
      m.normal.insert(m.normal.end(), {s * nsr, c * nsr, cr});
    }
  }
  auto at = [&](int i, int j) { return static_cast<uint32_t>(i * m.rows + j); };
  for (int i = 0; i < slices; ++i)
    for (int j = 0; j < stacks; ++j) {
      // The quad between stacks j and j + 1 split as a quad strip splits it;
      // the pole rows leave one triangle.
      if (j + 1 != stacks) m.triangles.insert(m.triangles.end(), {at(i, j + 1), at(i, j), at(i + 1, j + 1)});
      if (j != 0) m.triangles.insert(m.triangles.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
    }
  return m;
}

// A cylinder of radius 1 from z = 0 to z = 1 as gluCylinder lays it out.
inline UnitMesh MakeRod(int slices, int stacks) {
  const double pi = 3.14159265358979323846;
  UnitMesh m;
  m.rows = stacks + 1;
  for (int i = 0; i <= slices; ++i) {
    const float angle = static_cast<float>(2 * pi * (i % slices) / slices);
    const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
    for (int j = 0; j <= stacks; ++j) {
      m.xyz.insert(m.xyz.end(), {s, c, static_cast<float>(j) / stacks});
      m.normal.insert(m.normal.end(), {s, c, 0.0f});
    }
  }
  auto at = [&](int i, int j) { return static_cast<uint32_t>(i * m.rows + j); };
  for (int i = 0; i < slices; ++i)
    for (int j = 0; j < stacks; ++j)
      m.triangles.insert(m.triangles.end(),
                         {at(i, j), at(i, j + 1), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
  return m;
}

class MeshBatch {
 public:
  // Colour channels 0 to 1.
  void Sphere(const double centre[3], double radius, int slices, int stacks, const float colour[3]) {
    const UnitMesh& m = Mesh(0, slices, stacks);
    const uint32_t base = Begin(m);
    const size_t n = m.xyz.size() / 3;
    for (size_t v = 0; v < n; ++v) {
      const float* u = &m.xyz[3 * v];
      Put(centre[0] + radius * u[0], centre[1] + radius * u[1], centre[2] + radius * u[2], &m.normal[3 * v], colour);
    }
    End(m, base);
  }

  // A rod from `from` to `to`, placed as the one-by-one drawing places the
  // unit cylinder: turned about z by the azimuth, then about y by the polar angle.
  void Rod(const double from[3], const double to[3], double radius, int slices, int stacks, const float colour[3]) {
    const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0)) return;
    const double phi = std::atan2(d[1], d[0]);
    const double theta = std::acos(std::fmax(-1.0, std::fmin(1.0, d[2] / length)));
    const double cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(theta), st = std::sin(theta);
    const double ex[3] = {cp * ct, sp * ct, -st}, ey[3] = {-sp, cp, 0}, ez[3] = {cp * st * length, sp * st * length, ct * length};
    const UnitMesh& m = Mesh(1, slices, stacks);
    const uint32_t base = Begin(m);
    const size_t n = m.xyz.size() / 3;
    for (size_t v = 0; v < n; ++v) {
      const float* u = &m.xyz[3 * v];
      const double a = radius * u[0], b = radius * u[1], t = u[2];
      float normal[3];
      for (int k = 0; k < 3; ++k) normal[k] = static_cast<float>(u[0] * ex[k] + u[1] * ey[k]);
      Put(from[0] + a * ex[0] + b * ey[0] + t * ez[0], from[1] + a * ex[1] + b * ey[1] + t * ez[1],
          from[2] + a * ex[2] + b * ey[2] + t * ez[2], normal, colour);
    }
    End(m, base);
  }

  // A rod a pixel or two thick as the half of its side that faces the viewer:
  // `bands` flat bands from one outline to the other with the cylinder's
  // normals. A single band takes normals turned toward the viewer so that its
  // middle is not darker than a rod's. With `prelit` the vertices carry the
  // colours that lighting gives them (draw with Draw(false)); else OpenGL lights them.
  void Ribbon(const double from[3], const double to[3], double radius, int bands, const float colour[3],
              const glsprite::Lighting* prelit = nullptr) {
    double u[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(length > 0) || bands < 1) return;
    for (double& v : u) v /= length;
    const double across = std::hypot(u[0], u[1]);
    if (!(across > 1e-9)) return;  // seen end on: an open tube shows nothing
    const double side[3] = {u[1] / across, -u[0] / across, 0};
    double front[3] = {-u[2] * u[0], -u[2] * u[1], 1 - u[2] * u[2]};
    const double fl = std::sqrt(front[0] * front[0] + front[1] * front[1] + front[2] * front[2]);
    for (double& v : front) v /= fl;
    const size_t count = 2 * static_cast<size_t>(bands + 1);
    if (vertices_.size() + count > kPieceVertices) Draw(!prelit);
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    const std::vector<BandAngle>& angles = Angles(bands);
    for (int k = 0; k <= bands; ++k) {
      const double c = angles[k].c, s = angles[k].s, ct = angles[k].ct, st = angles[k].st;
      float normal[3];
      double offset[3], n[3];
      for (int i = 0; i < 3; ++i) {
        n[i] = ct * front[i] + st * side[i];
        normal[i] = static_cast<float>(n[i]);
        offset[i] = radius * (c * front[i] + s * side[i]);
      }
      float lit[3];
      if (prelit) glsprite::LitColour(*prelit, n, colour, lit);
      const float* shade = prelit ? lit : colour;
      Put(from[0] + offset[0], from[1] + offset[1], from[2] + offset[2], normal, shade);
      Put(to[0] + offset[0], to[1] + offset[1], to[2] + offset[2], normal, shade);
    }
    // Counter-clockwise on screen (x right, y up), as the front faces are.
    const Vertex& a = vertices_[base];
    const Vertex& b = vertices_[base + 1];
    const Vertex& c = vertices_[base + 2];
    const bool flip = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0;
    for (int k = 0; k < bands; ++k) {
      const uint16_t f0 = static_cast<uint16_t>(base + 2 * k), t0 = static_cast<uint16_t>(f0 + 1);
      const uint16_t f1 = static_cast<uint16_t>(f0 + 2), t1 = static_cast<uint16_t>(f0 + 3);
      if (flip) indices_.insert(indices_.end(), {f0, f1, t0, t0, f1, t1});
      else indices_.insert(indices_.end(), {f0, t0, f1, t0, t1, f1});
    }
  }

  // A rod under a pixel thick as a line one pixel wide: one primitive where a
  // ribbon takes two, lit as the middle of the side that faces the viewer.
  // Seen end on it shows nothing, as a ribbon. Colours and `prelit` as for Ribbon.
  void Line(const double from[3], const double to[3], const float colour[3],
            const glsprite::Lighting* prelit = nullptr) {
    double u[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(length > 0)) return;
    for (double& v : u) v /= length;
    if (!(u[0] * u[0] + u[1] * u[1] > 1e-18)) return;
    double front[3] = {-u[2] * u[0], -u[2] * u[1], 1 - u[2] * u[2]};
    const double fl = std::sqrt(front[0] * front[0] + front[1] * front[1] + front[2] * front[2]);
    for (double& v : front) v /= fl;
    if (lines_.size() + 2 > kPieceVertices) Draw(!prelit);
    const float normal[3] = {static_cast<float>(front[0]), static_cast<float>(front[1]), static_cast<float>(front[2])};
    float lit[3];
    if (prelit) glsprite::LitColour(*prelit, front, colour, lit);
    const float* shade = prelit ? lit : colour;
    Put(lines_, from[0], from[1], from[2], normal, shade);
    Put(lines_, to[0], to[1], to[2], normal, shade);
  }

  // A ribbon's edges across its width: the same few angles for every rod, so
  // worked out once per band count.
  struct BandAngle {
    double c, s, ct, st;
  };
  static const std::vector<BandAngle>& Angles(int bands) {
    thread_local std::map<int, std::vector<BandAngle>> known;
    auto it = known.find(bands);
    if (it != known.end()) return it->second;
    const double pi = 3.14159265358979323846;
    const double tilt = bands == 1 ? 2.0 / 3.0 : 1.0;
    std::vector<BandAngle> angles;
    for (int k = 0; k <= bands; ++k) {
      const double angle = -pi / 2 + pi * k / bands;
      angles.push_back({std::cos(angle), std::sin(angle), std::cos(angle * tilt), std::sin(angle * tilt)});
    }
    return known.emplace(bands, std::move(angles)).first->second;
  }

  bool empty() const { return indices_.empty() && lines_.empty(); }
  size_t vertexCount() const { return vertices_.size() + lines_.size(); }

  // Draws what was added and empties the batch. The colour array feeds the
  // colour material; afterwards the current colour is the last one used.
  // With `lit` false the colours are drawn as they are, lighting off.
  void Draw(bool lit = true) {
    if (empty()) return;
    if (!lit) {
      glPushAttrib(GL_ENABLE_BIT);
      glDisable(GL_LIGHTING);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (lit) glEnableClientState(GL_NORMAL_ARRAY);
    else glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    auto point = [lit](const std::vector<Vertex>& v) {
      glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v[0].x);
      if (lit) glNormalPointer(GL_FLOAT, sizeof(Vertex), &v[0].nx);
      glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v[0].rgba[0]);
    };
    const Vertex* last = nullptr;
    if (!indices_.empty()) {
      point(vertices_);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT, indices_.data());
      last = &vertices_.back();
    }
    if (!lines_.empty()) {
      // Plain one-pixel lines whatever the line state was.
      glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT);
      glLineWidth(1.0f);
      glDisable(GL_LINE_SMOOTH);
      glDisable(GL_LINE_STIPPLE);
      point(lines_);
      glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines_.size()));
      glPopAttrib();
      last = &lines_.back();
    }
    glPopClientAttrib();
    if (!lit) glPopAttrib();
    glColor4ub(last->rgba[0], last->rgba[1], last->rgba[2], 255);
    vertices_.clear();
    indices_.clear();
    lines_.clear();
  }

 private:
  // Colour in bytes: the frame buffer holds no more, and the vertices stay small.
  struct Vertex {
    float x, y, z, nx, ny, nz;
    uint8_t rgba[4];
  };
  // Rounds as lround does (no library call: one per vertex); NaN gives 0.
  static uint8_t Byte(float v) {
    const float c = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
    return static_cast<uint8_t>(static_cast<double>(c * 255.0f) + 0.5);
  }

  const UnitMesh& Mesh(int kind, int slices, int stacks) {
    auto key = std::make_pair(kind, slices * 1000 + stacks);
    auto it = meshes_.find(key);
    if (it == meshes_.end())
      it = meshes_.emplace(key, kind == 0 ? MakeSphere(slices, stacks) : MakeRod(slices, stacks)).first;
    return it->second;
  }
  // Draws go out in pieces of at most 65536 vertices with 16-bit indices, the
  // size the software renderers handle best.
  uint32_t Begin(const UnitMesh& m) {
    if (vertices_.size() + m.xyz.size() / 3 > kPieceVertices) Draw();
    return static_cast<uint32_t>(vertices_.size());
  }
  static constexpr size_t kPieceVertices = 8192;
  void Put(double x, double y, double z, const float* n, const float* c) { Put(vertices_, x, y, z, n, c); }
  static void Put(std::vector<Vertex>& to, double x, double y, double z, const float* n, const float* c) {
    to.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), n[0], n[1], n[2],
                  {Byte(c[0]), Byte(c[1]), Byte(c[2]), 255}});
  }
  void End(const UnitMesh& m, uint32_t base) {
    for (uint32_t t : m.triangles) indices_.push_back(static_cast<uint16_t>(base + t));
  }

  std::map<std::pair<int, int>, UnitMesh> meshes_;
  std::vector<Vertex> vertices_;
  std::vector<uint16_t> indices_;
  std::vector<Vertex> lines_;  // two a line
};

}  // namespace glbatch
