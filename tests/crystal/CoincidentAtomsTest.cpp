// A structure file that puts a great many atoms at one place (100 000 carbon
// atoms at one point of a PDB file) opens and paints in about the time of any
// file of its size: coincident atoms are no bond candidates, so the bond
// searches stay linear. The bond to a neighbour of the pile is still found.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <fstream>
#include <memory>
#include <string>

#include "core/FourCC.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "formats/AtomData.h"
#include "tests/common/TestSupport.h"

namespace {

class Window : public QWidget, public TObjectWindow {
 public:
  Window() { resize(400, 320); }
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  int GetWindowColor(RGBColorF*) override { return 1; }
  int GetWindowMode() override { return 0; }
};

// Peak resident memory of the process in kB; ResetPeak starts it again from now.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// One HETATM record in the fixed columns of the format.
QByteArray Record(int serial, const char* element, double x, double y, double z) {
  char line[96];
  std::snprintf(line, sizeof line, "HETATM%5d  %-3s PIL A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                serial % 100000, element, x, y, z, element);
  return QByteArray(line);
}

}  // namespace

TEST(CoincidentAtoms, AHundredThousandAtomsAtOnePlaceOpenAndPaintQuickly) {
  LoadAtomData();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("pile.pdb");
  {
    QByteArray text;
    text.reserve(100002 * 81);
    for (int i = 1; i <= 100000; ++i) text += Record(i, "C", 10, 10, 10);
    text += Record(100001, "C", 11.5, 10, 10);  // 1.5 A from the pile
    text += "END\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  ScriptedMessages().clear();
  const long before = ResidentKilobytes();
  ResetPeak();
  const WorkClock clock;
  std::unique_ptr<TCrystal> crystal(FromDocument(path));
  ASSERT_NE(crystal, nullptr);
  Window window;
  crystal->SetWindow(&window);
  crystal->UpdateViewAtoms();
  crystal->showBonds = true;
  QImage image(400, 320, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  crystal->Draw(painter);  // the paint event's work: bonds made, then drawn
  painter.end();
  const double seconds = clock.Seconds();
  const double megabytes = (PeakKilobytes() - before) / 1024.0;
  // 2 s and 300 MB in an ordinary build; an instrumented one under load gets room.
  EXPECT_LT(seconds, kSanitized ? 30.0 : 2.0);
  EXPECT_LT(megabytes, kSanitized ? 1200.0 : 300.0);
  RecordProperty("seconds", std::to_string(seconds));
  RecordProperty("megabytes", std::to_string(megabytes));
  std::printf("opened and painted in %.2f s, %.0f MB\n", seconds, megabytes);

  EXPECT_EQ(crystal->numAtoms, 100001);
  // One C-C definition, from the pile to its neighbour at 1.5 A; drawn once.
  ASSERT_EQ(crystal->bondList.GetNumberOfBonds(), 1);
  EXPECT_NEAR(crystal->bondList.GetBond(0)->minimumDistance, 1.5 * 0.95, 1e-3);
  EXPECT_EQ(crystal->ForEachScreenBond(nullptr), 1);
}

// The small pile of the fuzzing seeds: the same single definition.
TEST(CoincidentAtoms, APileOfAThousandGivesOneBond) {
  LoadAtomData();
  std::unique_ptr<TCrystal> crystal(FromDocument(TestDataDir("crystal") + "/coincident-pile.pdb"));
  ASSERT_NE(crystal, nullptr);
  crystal->CreateBonds();
  ASSERT_EQ(crystal->bondList.GetNumberOfBonds(), 1);
  EXPECT_NEAR(crystal->bondList.GetBond(0)->maximumDistance, 1.5 * 1.05, 1e-3);
}
