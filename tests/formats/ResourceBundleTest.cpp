// The resource bundle: every data file and picture is there and its numbers
// agree with published values and with physics.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cmath>
#include <string>
#include <vector>

#include "core/ElementTables.h"
#include "formats/AtomData.h"
#include "formats/TextScan.h"

namespace {

QByteArray ReadResource(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

std::vector<std::string> Lines(const QByteArray& text) {
  std::vector<std::string> lines;
  const char* cursor = text.constData();
  char line[256];
  while (ReadLine(line, sizeof line, &cursor)) lines.emplace_back(line);
  return lines;
}

struct FormFactorFit {
  std::string token;
  double a[4], b[4], c;
  // f(s) with s = sin(theta) / lambda in 1/Angstrom.
  double At(double s) const {
    double f = c;
    for (int i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * s * s);
    return f;
  }
};

std::vector<FormFactorFit> ReadFits() {
  std::vector<FormFactorFit> fits;
  for (const std::string& line : Lines(ReadResource(":/Datafiles/ScatteringFactors.txt"))) {
    FormFactorFit fit;
    char token[32];
    float v[9];
    EXPECT_EQ(ScanWordAndFloats(line.c_str(), token, sizeof token, v, 9), 10) << line;
    fit.token = token;
    for (int i = 0; i < 4; ++i) {
      fit.a[i] = v[2 * i];
      fit.b[i] = v[2 * i + 1];
    }
    fit.c = v[8];
    fits.push_back(fit);
  }
  return fits;
}

}  // namespace

TEST(ResourceBundle, VersionIsThreeIntegers) {
  const std::vector<std::string> lines = Lines(ReadResource(":/Datafiles/version.txt"));
  ASSERT_EQ(lines.size(), 3u);
  const long expected[3] = {1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const char* p = lines[static_cast<size_t>(i)].c_str();
    long value = -1;
    ASSERT_TRUE(ScanInt(p, value)) << lines[static_cast<size_t>(i)];
    EXPECT_EQ(value, expected[i]);
    EXPECT_EQ(*p, '\0') << "nothing but the number on the line";
  }
}

TEST(ResourceBundle, ScatteringFactorsHaveOneLinePerElement) {
  const std::vector<FormFactorFit> fits = ReadFits();
  ASSERT_EQ(fits.size(), 98u);
  for (int z = 1; z <= 98; ++z) {
    QString symbol = QString::fromLatin1(chemsymb[z - 1]).toUpper();
    EXPECT_EQ(QString::fromStdString(fits[static_cast<size_t>(z - 1)].token), QStringLiteral("%1(%2)").arg(z).arg(symbol));
  }
  // Hydrogen's line exactly as tabulated (a1 b1 a2 b2 a3 b3 a4 b4 c).
  const std::vector<std::string> lines = Lines(ReadResource(":/Datafiles/ScatteringFactors.txt"));
  EXPECT_EQ(lines[0], "1(H) 0.489918 20.6593 0.262003 7.74039 0.196767 49.5519 0.049879 2.20159 0.001305");
  EXPECT_EQ(lines[5].substr(0, 12), "6(C) 2.31 20");  // carbon: a1 = 2.31, b1 = 20.8439
}

TEST(ResourceBundle, ScatteringFactorsCountTheElectrons) {
  // f(0) = a1 + a2 + a3 + a4 + c is the electron count Z of the neutral atom.
  const std::vector<FormFactorFit> fits = ReadFits();
  ASSERT_EQ(fits.size(), 98u);
  for (int z = 1; z <= 98; ++z) EXPECT_NEAR(fits[static_cast<size_t>(z - 1)].At(0.0), z, 0.1) << z;
  // And it falls off monotonically with s over the fitted range.
  for (int z = 1; z <= 98; ++z) {
    const FormFactorFit& f = fits[static_cast<size_t>(z - 1)];
    for (double s = 0.0; s < 2.0; s += 0.05) EXPECT_GE(f.At(s), f.At(s + 0.05)) << z << " at s = " << s;
  }
}

TEST(ResourceBundle, HydrogenFitMatchesTheExactOneSFormFactor) {
  // The hydrogen 1s form factor is 16 / (4 + (q a0)^2)^2 with q = 4 pi s.
  const double a0 = 0.529177;  // Bohr radius in Angstrom
  const FormFactorFit h = ReadFits().at(0);
  for (double s : {0.0, 0.1, 0.2, 0.3, 0.5, 0.8, 1.0}) {
    const double qa0 = 4.0 * M_PI * s * a0;
    const double exact = 16.0 / std::pow(4.0 + qa0 * qa0, 2.0);
    EXPECT_NEAR(h.At(s), exact, 0.005) << "s = " << s;
  }
}

TEST(ResourceBundle, ElementFileHasFiveFieldsPerLine) {
  const std::vector<std::string> lines = Lines(ReadResource(kCovalentRadiiResource));
  ASSERT_EQ(lines.size(), 94u);
  for (const std::string& line : lines) {
    char symbol[8];
    float v[4];
    EXPECT_EQ(ScanWordAndFloats(line.c_str(), symbol, sizeof symbol, v, 4), 5) << line;
  }
  EXPECT_EQ(lines.front().substr(0, 2), "Ac");
  EXPECT_EQ(lines.back().substr(0, 2), "X ");
}

TEST(ResourceBundle, SpaceGroupTableIsPresent) {
  const std::vector<std::string> lines = Lines(ReadResource(":/Datafiles/spacegroups.txt"));
  ASSERT_EQ(lines.size(), 230u);
  EXPECT_EQ(lines[0], "1 0 1 1 0 0");
  for (int n = 1; n <= 230; ++n) {
    const char* p = lines[static_cast<size_t>(n - 1)].c_str();
    long number = 0;
    ASSERT_TRUE(ScanInt(p, number));
    EXPECT_EQ(number, n);
  }
}

TEST(ResourceBundle, PicturesLoad) {
  const QImage splash(QStringLiteral(":/Images/QuarvelScreen.png"));
  ASSERT_FALSE(splash.isNull());
  EXPECT_EQ(splash.size(), QSize(640, 400));
  // The version line is drawn in white at (330, 380): the picture is dark there.
  const QColor under = splash.pixelColor(400, 375);
  EXPECT_LT(under.lightness(), 60);

  const QImage icon(QStringLiteral(":/Images/quarvelIcon.png"));
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(64, 64));
  EXPECT_TRUE(icon.hasAlphaChannel());
  EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);       // rounded corner
  EXPECT_EQ(icon.pixelColor(32, 32).alpha(), 255);   // opaque middle
}
