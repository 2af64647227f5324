#pragma once
// Balls as shaded sprites. A ball in the orthographic view looks the same
// wherever it stands: the light is fixed to the viewer and the balls never turn
// in eye space, so its shading is one picture scaled by its radius and tinted by
// its colour. The picture is computed here with the fixed-function lighting of
// the current OpenGL state (per pixel rather than per vertex), and each ball is
// a low cap of a few triangles that gives the depth test a surface close to the
// sphere's, so balls still cut into each other and into rods. A few dozen
// vertices a ball instead of a thousand; fixed-function OpenGL 1.3
// (multitexture, texture combiners) only.
//
// A frame of few colours reads one picture per ball: the shading already
// applied to each colour (what the two-picture combiner computes, made once
// per colour and lighting), so the renderer samples one texture per pixel
// instead of two.

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

// OpenGL 1.4; the library exports it whatever the headers declare.
extern "C" void glPointParameteri(GLenum pname, GLint param);

namespace glsprite {

// The lighting a ball receives, as fixed-function OpenGL computes it for a
// vertex with normal n: colour c * (global ambient + light ambient + light
// diffuse * max(n.L, 0)) + light specular * material specular * max(n.H, 0)^shininess.
struct Lighting {
  float l[3] = {0, 0, 1};        // unit direction to the light, eye space
  float ambient[3] = {0, 0, 0};  // global + light ambient
  float diffuse[3] = {1, 1, 1};
  float specular[3] = {0, 0, 0};  // light specular times material specular
  float shininess = 0;
  bool lit = true;
  bool operator==(const Lighting& o) const {
    return std::equal(l, l + 3, o.l) && std::equal(ambient, ambient + 3, o.ambient) &&
           std::equal(diffuse, diffuse + 3, o.diffuse) && std::equal(specular, specular + 3, o.specular) &&
           shininess == o.shininess && lit == o.lit;
  }
};

// x^e for the specular term. Shininess is an integer as a rule (the view sets
// 50): then by squaring, a handful of multiplies instead of a pow call for each
// ribbon vertex.
inline double Power(double x, float e) {
  if (e >= 0 && e <= 128 && e == static_cast<float>(static_cast<int>(e))) {
    double result = 1, base = x;
    for (int n = static_cast<int>(e); n > 0; n >>= 1) {
      if (n & 1) result *= base;
      base *= base;
    }
    return result;
  }
  return std::pow(x, static_cast<double>(e));
}

// The two terms of that lighting for a unit normal `u`: the factor the colour
// is multiplied by and the specular light added to it.
inline void LightTerms(const Lighting& light, const double u[3], double factor[3], double shine[3]) {
  if (!light.lit) {
    for (int k = 0; k < 3; ++k) factor[k] = 1, shine[k] = 0;
    return;
  }
  const double diffuse = u[0] * light.l[0] + u[1] * light.l[1] + u[2] * light.l[2];
  double highlight = 0;
  if (diffuse > 0) {
    double h[3] = {light.l[0], light.l[1], light.l[2] + 1.0};
    const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const double nh = hl > 0 ? std::max(0.0, (u[0] * h[0] + u[1] * h[1] + u[2] * h[2]) / hl) : 0.0;
    highlight = light.shininess > 0 ? Power(nh, light.shininess) : 1.0;
  }
  for (int k = 0; k < 3; ++k) {
    factor[k] = light.ambient[k] + light.diffuse[k] * std::max(diffuse, 0.0);
    shine[k] = light.specular[k] * highlight;
  }
}

// The colour fixed-function lighting gives a vertex of colour `c` (channels 0
// to 1) and normal `n` under `light`, clamped as OpenGL clamps it.
inline void LitColour(const Lighting& light, const double n[3], const float c[3], float out[3]) {
  if (!light.lit) {
    std::copy(c, c + 3, out);
    return;
  }
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double u[3] = {n[0] / length, n[1] / length, n[2] / length};
  double factor[3], shine[3];
  LightTerms(light, u, factor, shine);
  for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(std::clamp(c[k] * factor[k] + shine[k], 0.0, 1.0));
}

// Cap mesh of a ball: `slices` around, `rings` from the top to the rim.
struct CapDetail {
  int slices, rings;
  bool operator==(const CapDetail& o) const { return slices == o.slices && rings == o.rings; }
};

// Fewer triangles the smaller the ball; the outline stays within half a pixel
// of the circle (a ball of a few pixels is a fan of four or five: in a frame
// of 10^4 of them each triangle costs the renderer more than its pixels),
// the depth surface within about half a pixel of the sphere's from 8 pixels up.
// A `crowded` frame (thousands of balls, where the triangles' count sets the
// frame rate) takes two rings from 8 to 40 pixels, and twelve slices as long
// as they hold the outline: the outline stays as close, the depth surface
// within a tenth of the radius (where two balls cut into each other the line
// moves by a pixel or three).
inline CapDetail CapFor(double pixels, bool crowded = false) {
  if (pixels < 2.9) return {4, 1};
  if (pixels < 4.7) return {5, 1};
  if (pixels < 5) return {6, 1};
  if (pixels < 8) return {8, 1};
  if (crowded && pixels < 40) return pixels < 24 ? CapDetail{12, 2} : CapDetail{16, 2};
  if (pixels < 16) return {16, 3};
  if (pixels < 40) return {24, 4};
  return {48, 10};
}

// The unit cap: vertex offsets (x, y, z) for a ball of radius 1, triangles
// counter-clockwise seen from +z, and the radius of the largest concentric
// ball lying wholly below it (what may be recorded as covered).
struct UnitCap {
  std::vector<float> xyz;
  std::vector<uint16_t> triangles;
  double inner = 0;
};

inline UnitCap MakeCap(CapDetail d) {
  const double pi = 3.14159265358979323846;
  UnitCap cap;
  // The rim polygon is the outline: its sides cut the circle and its corners
  // stand out, by the same small fraction of the radius. No alpha test then,
  // so the renderer may test depth before it shades.
  const double outer = 2.0 / (1.0 + std::cos(pi / d.slices));
  // A single ring's faces run from the top to the corners; where the corners
  // stand far out (a fan of four) the top comes down so that the faces stay
  // inside the sphere up to near its rim.
  double top = 1;
  if (d.rings == 1)
    for (double r = 0.5; r <= 0.99; r += 0.001) top = std::min(top, std::sqrt(1 - r * r) / (1 - r / outer));
  cap.xyz = {0, 0, static_cast<float>(top)};
  for (int k = 1; k <= d.rings; ++k) {
    const double polar = pi / 2 * k / d.rings;
    const double radius = k == d.rings ? outer : std::sin(polar);
    const double z = k == d.rings ? 0.0 : std::cos(polar);
    for (int s = 0; s < d.slices; ++s) {
      const double phi = 2 * pi * (s + 0.5) / d.slices;
      cap.xyz.insert(cap.xyz.end(), {static_cast<float>(radius * std::cos(phi)), static_cast<float>(radius * std::sin(phi)),
                                     static_cast<float>(z)});
    }
  }
  auto at = [&](int ring, int s) {
    return static_cast<uint16_t>(ring == 0 ? 0 : 1 + (ring - 1) * d.slices + (s % d.slices));
  };
  for (int s = 0; s < d.slices; ++s) cap.triangles.insert(cap.triangles.end(), {at(0, 0), at(1, s), at(1, s + 1)});
  for (int k = 1; k < d.rings; ++k)
    for (int s = 0; s < d.slices; ++s)
      cap.triangles.insert(cap.triangles.end(),
                           {at(k, s), at(k + 1, s), at(k + 1, s + 1), at(k, s), at(k + 1, s + 1), at(k, s + 1)});
  // The cap is convex: the nearest face plane bounds the ball below it.
  cap.inner = 1;
  for (size_t t = 0; t < cap.triangles.size(); t += 3) {
    const float* a = &cap.xyz[3 * cap.triangles[t]];
    const float* b = &cap.xyz[3 * cap.triangles[t + 1]];
    const float* c = &cap.xyz[3 * cap.triangles[t + 2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0) cap.inner = std::min(cap.inner, std::fabs(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]) / length);
  }
  cap.inner *= 0.995;  // the vertices are floats
  return cap;
}

// Texture coordinates put the unit disc in the middle of the texture, with a
// little room round it: a point sprite spends few fragments outside the disc
// (they all pass through the shading before the alpha test drops them), and
// the rim polygon's farthest corners clamp to the edge, which has the rim's shade.
constexpr double kTexSpan = 0.45;  // texture units per ball radius

// The shading pictures, one mip level after another from `size` down to 1:
// the ambient and diffuse factor halved (the combiner doubles it back; the
// factor reaches 1.2) and the specular light, whose alpha is the share of the
// texel inside the disc (a point sprite keeps the fragments where that share,
// doubled by the combiner, reaches 1).
struct Pictures {
  int size = 0;
  std::vector<std::vector<uint8_t>> factor, shine;  // RGBA per level
};

inline Pictures Shade(const Lighting& light, int size) {
  Pictures p;
  p.size = size;
  double h[3] = {light.l[0], light.l[1], light.l[2] + 1.0};
  const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  for (double& v : h) v = hl > 0 ? v / hl : 0;
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (int n = size; n >= 1; n /= 2) {
    std::vector<uint8_t> f(4 * n * n), s(4 * n * n);
    const int samples = std::clamp(256 / n, 4, 16);  // per texel side
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        double fa[3] = {0, 0, 0}, sp[3] = {0, 0, 0};
        int inside = 0, disc = 0;
        for (int b = 0; b < samples; ++b)
          for (int a = 0; a < samples; ++a) {
            const double tx = (i + (a + 0.5) / samples) / n, ty = (j + (b + 0.5) / samples) / n;
            double x = (tx - 0.5) / kTexSpan, y = (ty - 0.5) / kTexSpan;
            double rr = x * x + y * y;
            disc += rr <= 1;
            if (rr > 1) {
              // Where the rim polygon stands out of the disc it takes the rim's shade.
              const double r = std::sqrt(rr);
              x /= r;
              y /= r;
              rr = 1;
            }
            ++inside;
            const double nz = std::sqrt(1 - rr);
            if (!light.lit) {
              for (double& v : fa) v += 1;
              continue;
            }
            const double diffuse = x * light.l[0] + y * light.l[1] + nz * light.l[2];
            double highlight = 0;
            if (diffuse > 0) {
              const double nh = std::max(0.0, x * h[0] + y * h[1] + nz * h[2]);
              highlight = light.shininess > 0 ? std::pow(nh, light.shininess) : 1.0;
            }
            for (int k = 0; k < 3; ++k) {
              fa[k] += light.ambient[k] + light.diffuse[k] * std::max(diffuse, 0.0);
              sp[k] += light.specular[k] * highlight;
            }
          }
        uint8_t* fo = &f[4 * (j * n + i)];
        uint8_t* so = &s[4 * (j * n + i)];
        for (int k = 0; k < 3; ++k) {
          fo[k] = byte(inside ? fa[k] / inside / 2 : 0);
          so[k] = byte(inside ? sp[k] / inside : 0);
        }
        fo[3] = 255;
        so[3] = byte(inside ? static_cast<double>(disc) / inside : 0);
      }
    p.factor.push_back(std::move(f));
    p.shine.push_back(std::move(s));
  }
  return p;
}

// The lighting of the current OpenGL state, when sprites can show it: one
// directional light, colour material, no two-sided or local-viewer lighting.
inline bool CurrentLighting(Lighting& out) {
  out = Lighting();
  out.lit = glIsEnabled(GL_LIGHTING);
  if (!out.lit) return true;
  if (!glIsEnabled(GL_LIGHT0) || !glIsEnabled(GL_COLOR_MATERIAL)) return false;
  for (int k = 1; k < 8; ++k)
    if (glIsEnabled(GL_LIGHT0 + k)) return false;
  GLint twoSide = 0, localViewer = 0, face = 0, mode = 0;
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
  glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
  glGetIntegerv(GL_COLOR_MATERIAL_FACE, &face);
  glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &mode);
  if (twoSide || localViewer || mode != GL_AMBIENT_AND_DIFFUSE || (face != GL_FRONT && face != GL_FRONT_AND_BACK))
    return false;
  GLfloat position[4], global[4], la[4], ld[4], ls[4], ms[4], emission[4], shininess = 0, cutoff = 180;
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, global);
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, la);
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, ld);
  glGetLightfv(GL_LIGHT0, GL_SPECULAR, ls);
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, ms);
  glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  if (position[3] != 0 || cutoff != 180 || emission[0] != 0 || emission[1] != 0 || emission[2] != 0) return false;
  const double length = std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
  if (!(length > 0) || !std::isfinite(length)) return false;
  for (int k = 0; k < 3; ++k) {
    out.l[k] = static_cast<float>(position[k] / length);
    out.ambient[k] = global[k] + la[k];
    out.diffuse[k] = ld[k];
    out.specular[k] = ls[k] * ms[k];
  }
  out.shininess = shininess;
  return true;
}

inline bool VersionAtLeast(int wantMajor, int wantMinor) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

// True when this context has what the sprites need.
inline bool Supported() {
  if (!VersionAtLeast(1, 3)) return false;
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  return units >= 2;
}

// True when small balls may go out as point sprites (OpenGL 2.0) of up to
// `pixels` across.
inline bool PointsSupported(double pixels) {
  if (!Supported() || !VersionAtLeast(2, 0)) return false;
  GLfloat range[2] = {0, 0};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
  return range[0] <= 1 && range[1] >= pixels;
}

// A point sprite's ball is flat, this far in front of its centre (in radii):
// rods leaving the ball toward the viewer come out of it about where they
// leave the sphere, and where two balls cut into each other the nearer wins.
constexpr double kPointLift = 0.7;
// Balls of fewer pixels' radius than this may be points.
constexpr double kPointPixels = 8;
// Points across per pixel of ball radius: the picture's disc spans 2 kTexSpan
// of the point.
constexpr double kPointAcross = 1 / kTexSpan;

class SpriteBatch {
 public:
  // A draw of more colours than this takes the two pictures and the combiner
  // (a picture per colour would cost more to make than it saves).
  size_t mostShadedColours = 64;

  // Colour channels 0 to 1; the centre and radius in the units of the model view.
  // With the ball's radius on screen in `pixels` the picture is read from the
  // one level the mipmap filter would pick, without the filter (a software
  // renderer samples an unfiltered level at a fraction of the cost).
  void Ball(const double centre[3], double radius, CapDetail detail, const float colour[3], double pixels = -1) {
    Ball(centre, radius, detail, colour, pixels, [](double, double, double, double, double) { return false; });
  }
  // The same, leaving out each face that `hidden(x0, x1, y0, y1, front)`
  // finds hidden: a face lying within [x0, x1] x [y0, y1] (model units) with
  // its nearest point at z = front. Faces behind what is drawn already cost
  // the renderer their set-up and a depth test per pixel for no pixel.
  // Returns the faces kept.
  template <class Hidden>
  size_t Ball(const double centre[3], double radius, CapDetail detail, const float colour[3], double pixels,
              Hidden hidden) {
    const UnitCap& cap = Cap(detail);
    const size_t n = cap.xyz.size() / 3;
    thread_local std::vector<float> at;  // the vertices placed, x y z
    thread_local std::vector<uint16_t> kept, slot;
    at.resize(3 * n);
    for (size_t v = 0; v < n; ++v)
      for (int k = 0; k < 3; ++k) at[3 * v + k] = static_cast<float>(centre[k] + radius * cap.xyz[3 * v + k]);
    kept.resize(cap.triangles.size());
    constexpr uint16_t kUnused = 0xFFFF;
    slot.assign(n, kUnused);
    uint16_t used = 0;
    size_t keptCount = 0;
    for (size_t t = 0; t < cap.triangles.size(); t += 3) {
      const float* a = &at[3 * cap.triangles[t]];
      const float* b = &at[3 * cap.triangles[t + 1]];
      const float* c = &at[3 * cap.triangles[t + 2]];
      if (hidden(std::min({a[0], b[0], c[0]}), std::max({a[0], b[0], c[0]}), std::min({a[1], b[1], c[1]}),
                 std::max({a[1], b[1], c[1]}), std::max({a[2], b[2], c[2]})))
        continue;
      for (int k = 0; k < 3; ++k) {
        uint16_t& s = slot[cap.triangles[t + k]];
        if (s == kUnused) s = used++;
        kept[keptCount++] = s;
      }
    }
    if (keptCount == 0) return 0;
    const uint8_t rgb[3] = {Byte(colour[0]), Byte(colour[1]), Byte(colour[2])};
    const int level = pixels > 0 ? 1 + Level(kPictureSize * kTexSpan / pixels) : 0;
    Caps& to = groups_[(Rgb(rgb) << 8) | static_cast<uint32_t>(level)];
    size_t piece = to.pieces.empty() ? 0 : to.pieces.back().first;
    if (to.vertices.size() - piece + used > kPieceVertices) {
      to.pieces.push_back({to.vertices.size(), to.indices.size()});
      piece = to.vertices.size();
    }
    const uint32_t base = static_cast<uint32_t>(to.vertices.size() - piece);
    const size_t first = to.vertices.size();
    to.vertices.resize(first + used);
    for (size_t v = 0; v < n; ++v) {
      if (slot[v] == kUnused) continue;
      const float* u = &cap.xyz[3 * v];
      to.vertices[first + slot[v]] = {at[3 * v], at[3 * v + 1], at[3 * v + 2], static_cast<float>(0.5 + kTexSpan * u[0]),
                                      static_cast<float>(0.5 + kTexSpan * u[1]), {rgb[0], rgb[1], rgb[2], 255}};
    }
    const size_t firstIndex = to.indices.size();
    to.indices.resize(firstIndex + keptCount);
    for (size_t k = 0; k < keptCount; ++k) to.indices[firstIndex + k] = static_cast<uint16_t>(base + kept[k]);
    return keptCount / 3;
  }

  // The picture level GL_LINEAR_MIPMAP_NEAREST samples where a pixel spans
  // `texels` texels of the full picture: the nearest to log2 of it.
  static int Level(double texels) {
    if (!(texels > 1)) return 0;
    return std::clamp(static_cast<int>(std::floor(std::log2(texels) + 0.5)), 0, kLevels - 1);
  }

  // A ball of `pixels` radius on screen as one point sprite: the ball's
  // picture cut to its disc by the alpha test, flat at kPointLift of the
  // radius in front of the centre. One vertex instead of a fan's five and
  // four triangles; for balls under kPointPixels where PointsSupported.
  void Point(const double centre[3], double radius, double pixels, const float colour[3]) {
    points_.push_back({static_cast<float>(centre[0]), static_cast<float>(centre[1]),
                       static_cast<float>(centre[2] + kPointLift * radius),
                       {Byte(colour[0]), Byte(colour[1]), Byte(colour[2]), 255},
                       static_cast<float>(kPointAcross * pixels)});
  }
  // The radius of the ball a point sprite of this radius certainly covers:
  // it lies behind the flat face and inside the disc.
  static double PointInner(double radius) { return radius * kPointLift * 0.99; }

  // Drops what was kept for `context`; with `deleteNames` (that context
  // current) its textures are deleted too.
  void ForgetContext(const void* context, bool deleteNames) {
    auto it = kept_.find(context);
    if (it == kept_.end()) return;
    if (deleteNames) ForgetTextures(it->second);
    kept_.erase(it);
  }
  bool Keeps(const void* context) const { return kept_.count(context) != 0; }

  // The radius of the ball a drawn sprite of this radius certainly covers.
  double Inner(double radius, CapDetail detail) { return radius * Cap(detail).inner; }

  bool empty() const {
    return points_.empty() &&
           std::all_of(groups_.begin(), groups_.end(), [](const auto& g) { return g.second.indices.empty(); });
  }

  // Draws the sprites with `light` and empties the batch; the OpenGL state is
  // left as it was. With a `context` key the two pictures stay in that
  // context's textures until the lighting changes (or ForgetContext); without
  // one they are uploaded for this draw and deleted after it.
  void Draw(const Lighting& light, const void* context = nullptr) {
    if (empty()) return;
    if (!(light == pictureLight_) || pictures_.size == 0) {
      pictures_ = Shade(light, kPictureSize);
      pictureLight_ = light;
    }
    // The colours of this draw: one picture each when they are few.
    thread_local std::vector<uint32_t> colours;
    colours.clear();
    for (const auto& [key, c] : groups_)
      if (!c.indices.empty()) colours.push_back(key >> 8);
    // Points come in runs of one colour as a rule: each run counted once.
    for (const PointVertex& p : points_)
      if (colours.empty() || colours.back() != Rgb(p.rgba)) colours.push_back(Rgb(p.rgba));
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    const bool shaded = colours.size() <= mostShadedColours;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT |
                 GL_POINT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT | GL_CLIENT_PIXEL_STORE_BIT);
    GLint active = GL_TEXTURE0, clientActive = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    KeptTextures* kept = nullptr;
    if (context) {
      kept = &kept_[context];
      if (!(kept->light == light) || !kept->filled) {
        ForgetTextures(*kept);
        kept->light = light;
        kept->filled = true;
      }
    }
    thread_local std::vector<GLuint> passing;  // made for this draw alone
    passing.clear();
    // The texture of a picture (kFactor, kShine or a colour), made on first use.
    auto texture = [&](uint32_t key) {
      if (kept) {
        auto it = kept->names.find(key);
        // Names another user of the context deleted are made afresh.
        if (it != kept->names.end() && glIsTexture(it->second)) return it->second;
      }
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      const std::vector<std::vector<uint8_t>>& levels =
          key == kFactor ? pictures_.factor : key == kShine ? pictures_.shine : ShadedPictures(key);
      int n = pictures_.size;
      for (size_t level = 0; level < levels.size(); ++level, n /= 2)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     levels[level].data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      if (kept) kept->names[key] = name;
      else passing.push_back(name);
      return name;
    };
    glDisable(GL_LIGHTING);
    const int units = shaded ? 1 : 2;
    for (int unit = 0; unit < 2; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      if (unit >= units) {
        glDisable(GL_TEXTURE_2D);
        continue;
      }
      if (!shaded) glBindTexture(GL_TEXTURE_2D, texture(unit == 0 ? kFactor : kShine));
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      if (shaded) {
        // The picture as it is; alpha 1 as the caps write it, from the
        // constant: the vertices' colours are then not read at all, and the
        // renderer neither sets them up per triangle nor spreads them per pixel.
        const GLfloat opaque[4] = {0, 0, 0, 1};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, opaque);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        continue;
      }
      // Unit 0: colour x factor x 2; unit 1: plus the specular light.
      const bool first = unit == 0;
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, first ? GL_MODULATE : GL_ADD);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, first ? GL_PRIMARY_COLOR : GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, first ? 2.0f : 1.0f);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, first ? GL_TEXTURE : GL_PREVIOUS);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    }
    glActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (shaded) glDisableClientState(GL_COLOR_ARRAY);
    else glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (auto& [key, c] : groups_) {
      if (c.indices.empty()) continue;
      if (shaded) glBindTexture(GL_TEXTURE_2D, texture(key >> 8));
      const int level = static_cast<int>(key & 0xFF);
      ReadLevel(level == 0 ? -1 : level - 1, units);
      c.pieces.push_back({c.vertices.size(), c.indices.size()});
      size_t vertexStart = 0, indexStart = 0;
      for (const auto& [vertexEnd, indexEnd] : c.pieces) {
        const Vertex* v = c.vertices.data() + vertexStart;
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), v->rgba);
        for (int unit = 0; unit < units; ++unit) {
          glClientActiveTexture(GL_TEXTURE0 + unit);
          glEnableClientState(GL_TEXTURE_COORD_ARRAY);
          glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->s);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexEnd - indexStart), GL_UNSIGNED_SHORT,
                       c.indices.data() + indexStart);
        vertexStart = vertexEnd;
        indexStart = indexEnd;
      }
    }
    for (int unit = 1; unit >= 0; --unit) {
      glClientActiveTexture(GL_TEXTURE0 + unit);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    DrawPoints(shaded, texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!passing.empty()) glDeleteTextures(static_cast<GLsizei>(passing.size()), passing.data());
    glClientActiveTexture(static_cast<GLenum>(clientActive));
    glActiveTexture(static_cast<GLenum>(active));
    glPopClientAttrib();
    glPopAttrib();
    for (auto& [key, c] : groups_) {
      c.vertices.clear();
      c.indices.clear();
      c.pieces.clear();
    }
    points_.clear();
  }

  // The shaded picture of a colour (0xRRGGBB), level by level: what the
  // two-picture combiner gives, clamp(2 x colour x factor) + specular, clamped;
  // alpha the specular picture's (the share of the disc).
  const std::vector<std::vector<uint8_t>>& ShadedPictures(uint32_t rgb) {
    auto it = shaded_.find(rgb);
    if (it != shaded_.end() && shadedLight_ == pictureLight_) return it->second;
    if (!(shadedLight_ == pictureLight_)) {
      shaded_.clear();
      shadedLight_ = pictureLight_;
    }
    const double c[3] = {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
    std::vector<std::vector<uint8_t>> levels;
    for (size_t level = 0; level < pictures_.factor.size(); ++level) {
      const std::vector<uint8_t>& f = pictures_.factor[level];
      const std::vector<uint8_t>& sp = pictures_.shine[level];
      std::vector<uint8_t> out(f.size());
      for (size_t t = 0; t < f.size(); t += 4) {
        for (int k = 0; k < 3; ++k) {
          const double lit = std::min(1.0, 2.0 * c[k] * (f[t + k] / 255.0)) + sp[t + k] / 255.0;
          out[t + k] = static_cast<uint8_t>(std::min(1.0, lit) * 255.0 + 0.5);
        }
        out[t + 3] = sp[t + 3];
      }
      levels.push_back(std::move(out));
    }
    return shaded_[rgb] = std::move(levels);
  }

 private:
  struct PointVertex {
    float x, y, z;
    uint8_t rgba[4];
    float size;  // pixels across
  };

  // The points, in runs of one size, with the pictures bound and combined as
  // for the caps. Texture coordinates run up the point as they run up a cap;
  // unit 1 takes the disc's share as alpha, doubled, and the alpha test keeps
  // what reaches 1 (alpha 1 then goes to the frame as a cap's does).
  template <class Texture>
  void DrawPoints(bool shaded, Texture& texture) {
    if (points_.empty()) return;
    // One size as a rule (one per element); else sizes in runs, the order
    // inside a run kept. With a picture per colour, runs of one colour too.
    auto before = [shaded](const PointVertex& a, const PointVertex& b) {
      return a.size < b.size || (shaded && a.size == b.size && Rgb(a.rgba) < Rgb(b.rgba));
    };
    // Points in order already (one size and colour, as a crowded frame of one
    // element gives them) are left as they are: a sort would keep that order.
    if (!std::is_sorted(points_.begin(), points_.end(), before)) std::stable_sort(points_.begin(), points_.end(), before);
    glEnable(GL_POINT_SPRITE);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    glDisable(GL_POINT_SMOOTH);
    const int units = shaded ? 1 : 2;
    for (int unit = 0; unit < units; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    }
    // On the last unit.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 2.0f);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 1.0f);
    glVertexPointer(3, GL_FLOAT, sizeof(PointVertex), &points_[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PointVertex), points_[0].rgba);
    glActiveTexture(GL_TEXTURE0);
    for (size_t first = 0; first < points_.size();) {
      size_t end = first + 1;
      const uint32_t rgb = Rgb(points_[first].rgba);
      while (end < points_.size() && points_[end].size == points_[first].size && (!shaded || Rgb(points_[end].rgba) == rgb))
        ++end;
      glPointSize(points_[first].size);
      if (shaded) glBindTexture(GL_TEXTURE_2D, texture(rgb));
      ReadLevel(Level(kPictureSize / static_cast<double>(points_[first].size)), units);
      glDrawArrays(GL_POINTS, static_cast<GLint>(first), static_cast<GLsizei>(end - first));
      first = end;
    }
  }

  static constexpr int kPictureSize = 128;
  static constexpr int kLevels = 8;  // 128 down to 1
  // The pictures of the first `units` read from `level` alone with the linear
  // filter, or (-1) through the mipmap filter; the active unit is left at 0.
  static void ReadLevel(int level, int units) {
    for (int unit = units - 1; unit >= 0; --unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, level < 0 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::max(level, 0));
    }
  }
  static constexpr size_t kPieceVertices = 8192;
  struct Vertex {
    float x, y, z, s, t;
    uint8_t rgba[4];
  };
  // Rounds as lround does (no library call: one per vertex); NaN gives 0.
  static uint8_t Byte(float v) {
    const float c = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
    return static_cast<uint8_t>(static_cast<double>(c * 255.0f) + 0.5);
  }
  const UnitCap& Cap(CapDetail d) {
    const int key = d.slices * 100 + d.rings;
    auto it = caps_.find(key);
    if (it == caps_.end()) it = caps_.emplace(key, MakeCap(d)).first;
    return it->second;
  }

  // Keys of the two pictures beside the colours (0xRRGGBB).
  static constexpr uint32_t kFactor = 0x1000000, kShine = 0x1000001;
  static uint32_t Rgb(const uint8_t* c) { return (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2]; }

  struct KeptTextures {
    std::map<uint32_t, GLuint> names;  // by key
    Lighting light;
    bool filled = false;
  };
  static void ForgetTextures(KeptTextures& kept) {
    for (const auto& [key, name] : kept.names)
      if (glIsTexture(name)) glDeleteTextures(1, &name);
    kept.names.clear();
  }

  std::map<int, UnitCap> caps_;
  std::map<const void*, KeptTextures> kept_;
  // The caps by colour and the picture level they read: index 0 through the
  // mipmap filter (size not given), 1 + level from that level alone.
  struct Caps {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<std::pair<size_t, size_t>> pieces;  // ends of the pieces before the last
  };
  std::map<uint32_t, Caps> groups_;  // by colour (0xRRGGBB) << 8 | the level index
  std::vector<PointVertex> points_;
  Lighting pictureLight_;
  Pictures pictures_;
  std::map<uint32_t, std::vector<std::vector<uint8_t>>> shaded_;  // by colour, for shadedLight_
  Lighting shadedLight_;
};

}  // namespace glsprite
