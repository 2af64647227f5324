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

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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
  // glsprite::LightTerms). False (and nothing added) when the bond shows
  // nothing seen end on, or the colour table is full: draw it another way then.
  bool Add(const double a[3], const double b[3], double split, const float colourA[3], const float colourB[3],
           const double factor[3], const double shine[3], int width) {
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
      ++count_;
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

  // Draws what was added and empties the batch; the OpenGL state is left as it was.
  void Draw() {
    if (count_ == 0) return;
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
      if (vertices.empty()) continue;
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
      }
      glPopMatrix();  // the texture matrix; the matrix mode comes back with the attributes
    }
    glPopClientAttrib();
    glPopAttrib();
    if (colourSum) glEnable(GL_COLOR_SUM);
    else glDisable(GL_COLOR_SUM);
    if (texture) glDeleteTextures(1, &texture);
    for (auto& [width, vertices] : groups_) vertices.clear();
    for (auto& [width, vertices] : plain_) vertices.clear();
    rows_.clear();
    lastRow_ = -1;
    count_ = 0;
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
  size_t count_ = 0;
};

}  // namespace glbatch
