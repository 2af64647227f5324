#pragma once
// Thin bonds of a crowded frame as one line each. A bond a few pixels thick
// drawn as two ribbons (one per atom's half) costs a software renderer four
// triangles, and at 10^4 atoms the triangles' count, not their pixels, is what
// a frame costs. Here the whole bond is a single line primitive of the rod's
// width: its two colours come from a texture of two texels per colour pair,
// the texture coordinate crossing from one texel to the other where the halves
// meet; the lighting of the rod's side that faces the viewer comes with the
// vertex colours, the colour factor as the primary colour (halved, doubled back
// by the combiner) and the specular light as the secondary colour. Fixed-function
// OpenGL 1.4 (texture combiners, colour sum) only.
//
// One-colour bonds that continue each other in a straight line (the rows of a
// lattice) go out as one line from the row's first atom to its last: the same
// pixels, and a software renderer sets up one line instead of dozens.

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "crystal/GLMeshBatch.h"
#include "crystal/GLSpriteBatch.h"

// OpenGL 1.4; the library exports it whatever the headers declare.
extern "C" void glSecondaryColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);

namespace glbatch {

class BondLines {
 public:
  // True when the current context draws bond lines up to `widest` pixels wide
  // in the shading of `light` (a colour factor of at most 2, as the combiner
  // doubles at most 1).
  static bool Supported(const glsprite::Lighting& light, double widest) {
    if (!glsprite::Supported() || !glsprite::VersionAtLeast(1, 4)) return false;
    for (int k = 0; k < 3; ++k)
      if (light.lit && !(light.ambient[k] + light.diffuse[k] <= 2.0f && light.ambient[k] >= 0 && light.diffuse[k] >= 0))
        return false;
    GLfloat range[2] = {0, 0};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    return range[0] <= 1 && range[1] >= widest;
  }

  // The width OpenGL is given for a line seen along screen direction (dx, dy)
  // to stand `across` pixels thick: a wide line's width is measured across
  // its major axis, not square to it.
  static int GLWidth(double dx, double dy, double across) {
    const double length = std::hypot(dx, dy);
    if (!(length > 0) || !(across > 1)) return 1;
    const double major = std::max(std::fabs(dx), std::fabs(dy)) / length;
    return std::max(1, static_cast<int>(std::lround(across / major)));
  }

  // A bond from `a` to `b`, coloured `colourA` up to the fraction `split` of
  // the way and `colourB` after it (channels 0 to 1), `width` as GLWidth gives
  // it, lit by the colour `factor` and the specular light `shine` (see
  // glsprite::LightTerms). `atomA` and `atomB` name the atoms at the ends
  // (-1: none): one-colour bonds of one width that meet at an atom in a
  // straight line are joined. False (and nothing added) when the bond shows
  // nothing seen end on, or the colour table is full: draw it another way then.
  bool Add(const double a[3], const double b[3], double split, const float colourA[3], const float colourB[3],
           const double factor[3], const double shine[3], int width, int atomA = -1, int atomB = -1) {
    double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(length > 0)) return false;
    for (double& v : u) v /= length;
    if (!(u[0] * u[0] + u[1] * u[1] > 1e-18)) return false;
    // A bond of one colour needs no table: its lit colour goes with the
    // vertices, and the renderer neither samples nor sums colours for it.
    if (Byte(colourA[0]) == Byte(colourB[0]) && Byte(colourA[1]) == Byte(colourB[1]) &&
        Byte(colourA[2]) == Byte(colourB[2])) {
      PlainVertex p{};
      for (int k = 0; k < 3; ++k) {
        // As the combiner takes it: clamp(2 x texel x primary) + secondary, clamped.
        const double lit = std::min(1.0, 2.0 * Byte(colourA[k]) / 255.0 * Byte(factor[k] / 2) / 255.0) +
                           Byte(shine[k]) / 255.0;
        p.rgba[k] = Byte(lit);
      }
      p.rgba[3] = 255;
      std::vector<PlainVertex>& to = plain_[width];
      p.x = static_cast<float>(a[0]), p.y = static_cast<float>(a[1]), p.z = static_cast<float>(a[2]);
      to.push_back(p);
      p.x = static_cast<float>(b[0]), p.y = static_cast<float>(b[1]), p.z = static_cast<float>(b[2]);
      to.push_back(p);
      std::vector<int32_t>& ends = plainAtoms_[width];
      ends.push_back(atomA);
      ends.push_back(atomB);
      ++count_;
      ++plainCount_;
      return true;
    }
    const int row = Row(colourA, colourB);
    if (row < 0) return false;
    Vertex v{};
    for (int k = 0; k < 3; ++k) {
      v.primary[k] = Byte(factor[k] / 2);
      v.secondary[k] = Byte(shine[k]);
    }
    v.primary[3] = v.secondary[3] = 255;
    // The texel boundary, s = 1/2, falls at the split; both ends within [0, 1].
    const double f = std::clamp(split, 0.0, 1.0);
    const double q = 0.5 / std::max(std::max(f, 1 - f), 1e-9);
    v.t = static_cast<float>((row + 0.5) / kMaxRows);
    std::vector<Vertex>& to = groups_[width];
    v.x = static_cast<float>(a[0]), v.y = static_cast<float>(a[1]), v.z = static_cast<float>(a[2]);
    v.s = static_cast<float>(0.5 - f * q);
    to.push_back(v);
    v.x = static_cast<float>(b[0]), v.y = static_cast<float>(b[1]), v.z = static_cast<float>(b[2]);
    v.s = static_cast<float>(0.5 + (1 - f) * q);
    to.push_back(v);
    ++count_;
    return true;
  }

  // The lighting of a rod along the unit direction `u` seen as a line: that of
  // the middle of its side facing the viewer, or with `asRibbon` the mean of a
  // one-band ribbon's two edges (MeshBatch::Ribbon), whose look it takes over.
  static void RodLighting(const glsprite::Lighting& light, const double u[3], bool asRibbon, double factor[3],
                          double shine[3]) {
    const double across = std::hypot(u[0], u[1]);
    double front[3] = {-u[2] * u[0], -u[2] * u[1], 1 - u[2] * u[2]};
    const double fl = std::sqrt(front[0] * front[0] + front[1] * front[1] + front[2] * front[2]);
    if (!(fl > 0) || !(across > 0)) {
      glsprite::LightTerms(light, u, factor, shine);
      return;
    }
    for (double& v : front) v /= fl;
    if (!asRibbon) {
      glsprite::LightTerms(light, front, factor, shine);
      return;
    }
    const double side[3] = {u[1] / across, -u[0] / across, 0};
    const std::vector<MeshBatch::BandAngle>& edges = MeshBatch::Angles(1);
    for (int k = 0; k < 3; ++k) factor[k] = shine[k] = 0;
    for (const MeshBatch::BandAngle& e : edges) {
      double n[3], f[3], s[3];
      for (int i = 0; i < 3; ++i) n[i] = e.ct * front[i] + e.st * side[i];
      glsprite::LightTerms(light, n, f, s);
      for (int k = 0; k < 3; ++k) {
        factor[k] += f[k] / static_cast<double>(edges.size());
        shine[k] += s[k] / static_cast<double>(edges.size());
      }
    }
  }

  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // Lines the last Draw sent (joined rows count once).
  size_t LinesDrawn() const { return drawn_; }

  // Draws what was added and empties the batch; the OpenGL state is left as it
  // was. With `keepOneColour` the one-colour bonds stay for a later Draw, so
  // that rows laid out in parts are still joined whole.
  void Draw(bool keepOneColour = false) {
    drawn_ = 0;
    if (count_ == 0 || (keepOneColour && count_ == plainCount_)) return;
    if (!keepOneColour)
      for (auto& [width, vertices] : plain_) JoinRows(vertices, plainAtoms_[width]);
    const bool textured = !rows_.empty();
    // Not every implementation counts the colour sum among the enables it saves.
    const GLboolean colourSum = glIsEnabled(GL_COLOR_SUM);
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT | GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_LINE_STIPPLE);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_SUM);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const auto& [width, vertices] : plain_) {
      if (vertices.empty() || keepOneColour) continue;
      drawn_ += vertices.size() / 2;
      glLineWidth(static_cast<float>(width));
      glVertexPointer(3, GL_FLOAT, sizeof(PlainVertex), &vertices[0].x);
      glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PlainVertex), vertices[0].rgba);
      glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size()));
    }
    GLuint texture = 0;
    if (textured) {
      // The table at its full height, so that the texture coordinates are final when added.
      const int height = kMaxRows;
      std::vector<uint8_t> texels(static_cast<size_t>(height) * 2 * 3, 0);
      for (const auto& [colours, row] : rows_) std::copy(colours.begin(), colours.end(), texels.begin() + 6 * row);
      glEnable(GL_TEXTURE_2D);
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 2, height, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // colour = clamp(2 * texel * primary) + secondary
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
      glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
      glEnable(GL_COLOR_SUM);
      glMatrixMode(GL_TEXTURE);
      glPushMatrix();
      glLoadIdentity();
      glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      for (const auto& [width, vertices] : groups_) {
        if (vertices.empty()) continue;
        glLineWidth(static_cast<float>(width));
        const Vertex* v = vertices.data();
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->s);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), v->primary);
        glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, sizeof(Vertex), v->secondary);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size()));
        drawn_ += vertices.size() / 2;
      }
      glPopMatrix();  // the texture matrix; the matrix mode comes back with the attributes
    }
    glPopClientAttrib();
    glPopAttrib();
    if (colourSum) glEnable(GL_COLOR_SUM);
    else glDisable(GL_COLOR_SUM);
    if (texture) glDeleteTextures(1, &texture);
    for (auto& [width, vertices] : groups_) vertices.clear();
    if (!keepOneColour) {
      for (auto& [width, vertices] : plain_) vertices.clear();
      for (auto& [width, atoms] : plainAtoms_) atoms.clear();
      plainCount_ = 0;
    }
    rows_.clear();
    lastRow_ = -1;
    count_ = plainCount_;
  }

 private:
  struct Vertex {
    float x, y, z, s, t;
    uint8_t primary[4], secondary[4];
  };
  // Rows beyond this many colour pairs a frame are not taken (the smallest
  // texture height an OpenGL implementation must offer is 64).
  static constexpr int kMaxRows = 64;

  static uint8_t Byte(double v) {
    const double c = v > 0 ? (v < 1 ? v : 1.0) : 0.0;
    return static_cast<uint8_t>(c * 255.0 + 0.5);
  }
  int Row(const float a[3], const float b[3]) {
    const std::array<uint8_t, 6> key{Byte(a[0]), Byte(a[1]), Byte(a[2]), Byte(b[0]), Byte(b[1]), Byte(b[2])};
    if (lastRow_ >= 0 && key == lastKey_) return lastRow_;  // bonds come in runs of one kind
    lastKey_ = key;
    auto it = rows_.find(key);
    if (it != rows_.end()) return lastRow_ = it->second;
    if (rows_.size() >= static_cast<size_t>(kMaxRows)) return lastRow_ = -1;
    const int row = static_cast<int>(rows_.size());
    rows_.emplace(key, row);
    return lastRow_ = row;
  }

  std::map<std::array<uint8_t, 6>, int> rows_;
  std::array<uint8_t, 6> lastKey_{};
  int lastRow_ = -1;
  std::map<int, std::vector<Vertex>> groups_;  // by line width
  struct PlainVertex {
    float x, y, z;
    uint8_t rgba[4];
  };
  std::map<int, std::vector<PlainVertex>> plain_;  // one-colour bonds, by line width
  std::map<int, std::vector<int32_t>> plainAtoms_;  // the atom at each of their ends, or -1
  size_t count_ = 0, plainCount_ = 0, drawn_ = 0;

  // Replaces runs of lines that continue each other straight on through a
  // shared atom, in one colour, by one line from end to end. Straight on: the
  // joint lies off the joined line by less than 1e-5 of the shorter bond's
  // length (a thousandth of a pixel on a bond of 100), so the line covers the
  // pixels the pieces cover and its depth runs as theirs.
  static void JoinRows(std::vector<PlainVertex>& v, const std::vector<int32_t>& atoms) {
    const size_t n = v.size() / 2;
    if (n < 2 || atoms.size() != v.size()) return;
    int32_t most = -1;
    for (int32_t a : atoms) most = std::max(most, a);
    if (most < 0) return;
    // The line ends at each atom (counting sort by atom).
    thread_local std::vector<int32_t> first, ends, link;
    first.assign(static_cast<size_t>(most) + 2, 0);
    for (int32_t a : atoms)
      if (a >= 0) ++first[static_cast<size_t>(a) + 1];
    for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
    ends.resize(v.size());
    thread_local std::vector<int32_t> next;
    next.assign(first.begin(), first.end() - 1);
    for (size_t e = 0; e < atoms.size(); ++e)
      if (atoms[e] >= 0) ends[static_cast<size_t>(next[static_cast<size_t>(atoms[e])]++)] = static_cast<int32_t>(e);
    // Per line end (vertex): the end of the line that goes on from it, or -1.
    link.assign(v.size(), -1);
    auto colour = [&](size_t e) {
      uint32_t c;
      std::memcpy(&c, v[e].rgba, sizeof c);
      return c;
    };
    for (size_t atom = 0; atom + 1 < first.size(); ++atom)
      for (int32_t j = first[atom]; j < first[atom + 1]; ++j) {
        const size_t ej = static_cast<size_t>(ends[static_cast<size_t>(j)]);
        if (link[ej] >= 0) continue;
        const PlainVertex& p = v[ej];
        const PlainVertex& q1 = v[ej ^ 1];
        const double d1[3] = {double(q1.x) - p.x, double(q1.y) - p.y, double(q1.z) - p.z};
        for (int32_t k = j + 1; k < first[atom + 1]; ++k) {
          const size_t ek = static_cast<size_t>(ends[static_cast<size_t>(k)]);
          if (link[ek] >= 0 || colour(ek) != colour(ej) || !Same(v[ek], p)) continue;
          const PlainVertex& q2 = v[ek ^ 1];
          const double d2[3] = {double(q2.x) - p.x, double(q2.y) - p.y, double(q2.z) - p.z};
          const double dot = d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2];
          if (!(dot < 0)) continue;
          const double c[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
          // |d1 x d2| / |d1| / |d2| is the sine of the bend: under 1e-5.
          const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
          if (!(cc <= 1e-10 * dot * dot)) continue;
          link[ej] = static_cast<int32_t>(ek);
          link[ek] = static_cast<int32_t>(ej);
          break;
        }
      }
    thread_local std::vector<PlainVertex> out;
    thread_local std::vector<uint8_t> done;
    out.clear();
    done.assign(n, 0);
    for (size_t s = 0; s < n; ++s) {
      if (done[s]) continue;
      // From a free end along the run to its other free end.
      size_t e = link[2 * s] < 0 ? 2 * s : link[2 * s + 1] < 0 ? 2 * s + 1 : v.size();
      if (e == v.size()) continue;  // inside a run: reached from its start
      const size_t start = e;
      for (;;) {
        done[e / 2] = 1;
        const size_t exit = e ^ 1;
        if (link[exit] < 0) {
          out.push_back(v[start]);
          out.push_back(v[exit]);
          break;
        }
        e = static_cast<size_t>(link[exit]);
      }
    }
    for (size_t s = 0; s < n; ++s)  // a closed loop cannot be straight; kept as it was all the same
      if (!done[s]) out.insert(out.end(), {v[2 * s], v[2 * s + 1]});
    v.swap(out);
  }
  static bool Same(const PlainVertex& a, const PlainVertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

}  // namespace glbatch
