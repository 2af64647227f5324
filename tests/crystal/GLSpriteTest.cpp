// The shaded sprites of the OpenGL view, without OpenGL: the cap under a
// sprite stays within the sphere and close to it for the sizes it is chosen
// for, the shading pictures follow the fixed-function lighting formula, and the
// depth buffer read back becomes the culling record.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crystal/GLCoverage.h"
#include "crystal/GLSpriteBatch.h"

using namespace glsprite;

namespace {

// Height of the cap over (x, y), or NAN outside its outline.
double CapHeight(const UnitCap& cap, double x, double y) {
  for (size_t t = 0; t < cap.triangles.size(); t += 3) {
    const float* a = &cap.xyz[3 * cap.triangles[t]];
    const float* b = &cap.xyz[3 * cap.triangles[t + 1]];
    const float* c = &cap.xyz[3 * cap.triangles[t + 2]];
    const double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
    if (det == 0) continue;
    const double u = ((x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (y - a[1])) / det;
    const double v = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
    if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9) continue;
    return a[2] + u * (b[2] - a[2]) + v * (c[2] - a[2]);
  }
  return NAN;
}

// For ball radii (pixels) just under each step of CapFor: the outline stays
// within half a pixel of the circle, the surface never above the sphere, the
// recorded inner ball never above the surface, and from 8 pixels up the
// surface within about a pixel of the sphere (measured along the radius); in
// a crowded frame within a tenth of the radius.
TEST(GLSprite, CapsFollowTheSphere) {
  for (bool crowded : {false, true})
  for (double pixels : {0.5, 2.0, 2.89, 4.69, 4.9, 7.9, 8.0, 15.9, 16.0, 23.9, 24.0, 39.9, 40.0, 100.0}) {
    SCOPED_TRACE(crowded ? "crowded" : "few balls");
    const CapDetail d = CapFor(pixels, crowded);
    const UnitCap cap = MakeCap(d);
    const double pi = 3.14159265358979323846;
    const double outer = std::hypot(cap.xyz[cap.xyz.size() - 3], cap.xyz[cap.xyz.size() - 2]);
    EXPECT_LE((outer - 1) * pixels, 0.5) << pixels;
    EXPECT_LE((1 - outer * std::cos(pi / d.slices)) * pixels, 0.5) << pixels;
    ASSERT_GT(cap.inner, 0.5) << pixels;
    double worst = 0;
    for (double y = -0.99; y <= 0.99; y += 0.0123)
      for (double x = -0.99; x <= 0.99; x += 0.0123) {
        const double rr = x * x + y * y;
        if (rr > 0.98) continue;
        const double h = CapHeight(cap, x, y);
        if (!std::isfinite(h)) {
          // Only where the rim's sides cut the circle.
          EXPECT_GT(std::sqrt(rr), outer * std::cos(pi / d.slices) - 1e-6) << x << " " << y;
          continue;
        }
        const double sphere = std::sqrt(1 - rr);
        EXPECT_LE(h, sphere + 1e-6);
        if (rr < cap.inner * cap.inner) EXPECT_GE(h, std::sqrt(cap.inner * cap.inner - rr) - 1e-6);
        worst = std::max(worst, 1 - std::sqrt(rr + h * h));  // along the radius
      }
    if (pixels >= 8) EXPECT_LE(worst * pixels, crowded ? std::max(1.2, 0.1 * pixels) : 1.2) << pixels;
  }
}

// The level a ball's picture is read from: the nearest to log2 of the texels
// a pixel spans, the full picture where a pixel spans one or fewer, the last
// (one texel) for the smallest balls.
TEST(GLSprite, PictureLevelIsTheMipmapFiltersPick) {
  const struct {
    double texels;
    int level;
  } cases[] = {{0.2, 0}, {1.0, 0}, {1.41, 0}, {1.42, 1}, {2.0, 1}, {2.82, 1}, {2.83, 2},
               {3.2, 2}, {16.0, 4}, {90.0, 6}, {91.0, 7}, {128.0, 7}, {1e6, 7}};
  for (const auto& c : cases) EXPECT_EQ(SpriteBatch::Level(c.texels), c.level) << c.texels;
  EXPECT_EQ(SpriteBatch::Level(std::nan("")), 0);
}

// The picture of a light from the upper left front with a white highlight:
// texels take the ambient plus diffuse factor (halved) and the highlight of
// the normal at their place, as OpenGL lights a vertex.
TEST(GLSprite, PicturesShadeAsTheLightingFormula) {
  Lighting light;
  const double l[3] = {-1.3, 0.7, 4.0};
  const double n = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  for (int k = 0; k < 3; ++k) {
    light.l[k] = static_cast<float>(l[k] / n);
    light.ambient[k] = 0.2f;
    light.diffuse[k] = 1.0f;
    light.specular[k] = 0.6f;
  }
  light.shininess = 50;
  const int size = 128;
  const Pictures p = Shade(light, size);
  ASSERT_EQ(p.factor.size(), 8u);  // 128 down to 1
  ASSERT_EQ(p.factor.back().size(), 4u);
  auto expectTexel = [&](int i, int j) {
    const double x = ((i + 0.5) / size - 0.5) / kTexSpan, y = ((j + 0.5) / size - 0.5) / kTexSpan;
    const double nz = std::sqrt(1 - x * x - y * y);
    const double diffuse = (x * l[0] + y * l[1] + nz * l[2]) / n;
    const double h[3] = {l[0] / n, l[1] / n, l[2] / n + 1};
    const double hn = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const double spec = diffuse > 0 ? 0.6 * std::pow((x * h[0] + y * h[1] + nz * h[2]) / hn, 50) : 0;
    const uint8_t* f = &p.factor[0][4 * (j * size + i)];
    const uint8_t* s = &p.shine[0][4 * (j * size + i)];
    EXPECT_NEAR(f[0], (0.2 + std::max(diffuse, 0.0)) / 2 * 255, 2.5) << i << " " << j;
    EXPECT_NEAR(s[1], spec * 255, 8) << i << " " << j;  // the highlight is steep across a texel
  };
  expectTexel(64, 64);   // the middle
  expectTexel(40, 70);   // toward the light
  expectTexel(100, 30);  // away from it
  expectTexel(60, 66);   // near the highlight
  // The far side of the ball from the light is lit by the ambient light only.
  const int i = static_cast<int>(size * (0.5 + kTexSpan * 0.97 * 1.3 / std::hypot(1.3, 0.7)));
  const int j = static_cast<int>(size * (0.5 - kTexSpan * 0.97 * 0.7 / std::hypot(1.3, 0.7)));
  EXPECT_NEAR(p.factor[0][4 * (j * size + i)], 0.1 * 255, 3);
  EXPECT_EQ(p.shine[0][4 * (j * size + i)], 0);
}

// The specular picture's alpha is the share of each texel inside the ball's
// disc (radius kTexSpan of the picture): what the alpha test of a point sprite
// cuts the ball's outline by.
TEST(GLSprite, PictureAlphaIsTheDisc) {
  Lighting light;
  const int size = 128;
  const Pictures p = Shade(light, size);
  auto alpha = [&](int i, int j) { return p.shine[0][4 * (j * size + i) + 3]; };
  EXPECT_EQ(alpha(64, 64), 255);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(127, 64), 0);
  int half = 0;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) half += alpha(i, j) >= 128;
  const double disc = M_PI * (kTexSpan * size) * (kTexSpan * size);
  EXPECT_NEAR(half, disc, 0.01 * disc);
  // The ambient-and-diffuse picture stays opaque: caps write its alpha.
  for (size_t k = 3; k < p.factor[0].size(); k += 4) ASSERT_EQ(p.factor[0][k], 255);
}

TEST(GLSprite, LitColourOfANormal) {
  Lighting light;
  for (int k = 0; k < 3; ++k) {
    light.ambient[k] = 0.2f;
    light.diffuse[k] = 1.0f;
    light.specular[k] = 0.5f;
  }
  light.shininess = 10;
  const float c[3] = {0.25f, 0.125f, 1.0f};
  float out[3];
  const double toward[3] = {0, 0, 2};  // along the light, not of unit length
  LitColour(light, toward, c, out);
  EXPECT_NEAR(out[0], 0.25 * 1.2 + 0.5, 1e-6);
  EXPECT_NEAR(out[1], 0.125 * 1.2 + 0.5, 1e-6);
  EXPECT_FLOAT_EQ(out[2], 1.0f);  // clamped
  const double away[3] = {1, 0, -1};
  LitColour(light, away, c, out);
  EXPECT_NEAR(out[0], 0.25 * 0.2, 1e-6);  // ambient only, no highlight
  light.lit = false;
  LitColour(light, toward, c, out);
  EXPECT_FLOAT_EQ(out[1], 0.125f);
}

// The highlight's power by squaring against the library's, whole shininess
// values as the view sets them and fractional ones that go to the library.
TEST(GLSprite, HighlightPowerAsTheLibraryGivesIt) {
  const struct {
    double x;
    float e;
  } cases[] = {{0.97, 50}, {0.5, 50}, {0.999, 128}, {0.3, 1}, {0.8, 0}, {0.0, 50}, {0.9, 2.5f}, {0.9, 129}, {1.0, 77}};
  for (const auto& c : cases) {
    const double want = std::pow(c.x, static_cast<double>(c.e));
    EXPECT_NEAR(Power(c.x, c.e), want, 1e-13 * std::max(1.0, want)) << c.x << "^" << c.e;
  }
}

// glOrtho(..., -50, 50) down z with a unit model view: window depth 0.5 is
// eye z 0, depth 0 is the near plane at eye z 50.
TEST(GLSprite, DepthBufferBecomesTheRecord) {
  const float mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float pr[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -0.02f, 0, 0, 0, 0, 1};
  const int viewport[4] = {0, 0, 20, 20};
  glcoverage::ViewMap map;
  ASSERT_TRUE(glcoverage::MakeViewMap(mv, pr, viewport, map));
  glcoverage::Coverage coverage(map);
  std::vector<float> depth(400, 1.0f);  // cleared
  EXPECT_FALSE(coverage.BallHidden(0, 0, -40, 1));
  for (float& d : depth) d = 0.45f;  // a surface at eye z 5 everywhere
  coverage.LoadDepth(depth.data(), pr[10], pr[14], 1e-3);
  EXPECT_TRUE(coverage.BallHidden(0, 0, 3, 1));    // front at 4
  EXPECT_FALSE(coverage.BallHidden(0, 0, 4.5, 1));  // front at 5.5
  const double a[3] = {-1, 0, 2}, b[3] = {1, 0.5, 3};
  EXPECT_TRUE(coverage.RodHidden(a, b, 0.5));
  depth[10 * 20 + 10] = 1.0f;  // one pixel left clear
  coverage.LoadDepth(depth.data(), pr[10], pr[14], 1e-3);
  EXPECT_FALSE(coverage.BallHidden(0, 0, 3, 1));
}

}  // namespace
