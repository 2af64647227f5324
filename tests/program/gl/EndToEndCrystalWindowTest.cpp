// The crystal window as a user meets it, on a display: File > Open a CIF file,
// look at the cell, switch to OpenGL and back, turn the crystal, save it in the
// four structure formats and open each file again; the same from the command
// line (the desktop's open requests), with a protein from a PDB file.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "app/SharedMenus.h"
#include "app/TQuarvelApplication.h"
#include "app/TWindowList.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/program/ProgramTestApplication.h"
#include "tests/common/TestSupport.h"


namespace {

// Answers the save dialogs with a file and the filter the user picked.
class DialogAnswers : public TScriptedMessages {
 public:
  std::deque<QString> filters;
  std::deque<TSaveAnswer> saveAnswers;  // empty: Cancel
  TSaveAnswer askSaveChanges(const QString&, QWidget*) override {
    if (saveAnswers.empty()) return TSaveAnswer::Cancel;
    const TSaveAnswer a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }
  QString saveFileName(const TFileDialogRequest& r) override {
    if (r.selectedFilter && !filters.empty()) {
      *r.selectedFilter = filters.front();
      filters.pop_front();
    }
    return TScriptedMessages::saveFileName(r);
  }
};

struct Atom {
  QString element;
  double x, y, z;  // Cartesian Angstrom
};

// The unit-cell atoms of the crystal in Cartesian coordinates.
std::vector<Atom> CellAtoms(const TCrystal& c) {
  std::vector<Atom> atoms;
  const TMatrix& T = c.tMatrix;  // rows: the lattice vectors
  for (int i = 0; i < c.numAtoms; ++i) {
    const TAtom& a = c.viewAtoms[i];
    atoms.push_back({QString::fromLatin1(a.symbol), a.x * T(0, 0) + a.y * T(1, 0) + a.z * T(2, 0),
                     a.x * T(0, 1) + a.y * T(1, 1) + a.z * T(2, 1), a.x * T(0, 2) + a.y * T(1, 2) + a.z * T(2, 2)});
  }
  return atoms;
}

// The atoms the view shows, in the view frame: what an XYZ file holds.
std::vector<Atom> ShownAtoms(const TCrystal& c) {
  std::vector<Atom> atoms;
  for (int i = 0; i < c.screenAtomCount; ++i) {
    const SAtom& s = c.screenAtoms[i];
    atoms.push_back({QString::fromLatin1(s.atom.symbol), s.viewX, s.viewY, s.viewZ});
  }
  return atoms;
}

// Every atom of `got` has one of `expected` of its element within `tol`
// Angstrom, each taken once, once both sets are put about their centroids.
::testing::AssertionResult SameAtoms(std::vector<Atom> got, std::vector<Atom> expected, double tol) {
  if (got.size() != expected.size())
    return ::testing::AssertionFailure() << got.size() << " atoms instead of " << expected.size();
  auto centre = [](std::vector<Atom>& v) {
    double cx = 0, cy = 0, cz = 0;
    for (const Atom& a : v) cx += a.x, cy += a.y, cz += a.z;
    for (Atom& a : v) a.x -= cx / v.size(), a.y -= cy / v.size(), a.z -= cz / v.size();
  };
  centre(got);
  centre(expected);
  std::vector<bool> used(expected.size(), false);
  for (const Atom& a : got) {
    bool found = false;
    for (size_t k = 0; k < expected.size() && !found; ++k) {
      const Atom& e = expected[k];
      if (used[k] || e.element != a.element) continue;
      if (std::hypot(a.x - e.x, std::hypot(a.y - e.y, a.z - e.z)) <= tol) used[k] = found = true;
    }
    if (!found)
      return ::testing::AssertionFailure() << a.element.toStdString() << " at " << a.x << ", " << a.y << ", " << a.z
                                           << " has no partner";
  }
  return ::testing::AssertionSuccess();
}

QAction* Action(const char* name) { return gTheApp->findChild<QAction*>(QString::fromLatin1(name)); }

// Opens the menu (its refresh runs for the front window) and chooses the entry.
::testing::AssertionResult Choose(const char* menuName, const char* actionName) {
  QMenu* menu = FindSharedMenu(menuName);
  QAction* action = Action(actionName);
  if (!menu || !action) return ::testing::AssertionFailure() << "no " << menuName << " / " << actionName;
  emit menu->aboutToShow();
  if (!action->isEnabled()) return ::testing::AssertionFailure() << actionName << " is disabled";
  action->trigger();
  return ::testing::AssertionSuccess();
}

void Settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Counts the pixels that differ from the picture's corner (the background).
int DrawnPixels(const QImage& image) {
  const QRgb background = image.pixel(0, 0);
  int n = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) n += image.pixel(x, y) != background;
  return n;
}

QString OutputPath(const char* name) { return QDir(QStringLiteral(QUARVEL_TEST_OUTPUT_DIR)).filePath(name); }

class EndToEnd : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  DialogAnswers answers;

  void SetUp() override {
    SetUserMessageHandler(&answers);
  }
  void TearDown() override {
    for (TCrystalWindow* w : QList<TCrystalWindow*>(gCrystalWindowList)) {
      if (w->crystal) w->crystal->modified = false;
      delete w;
    }
    SetUserMessageHandler(&ScriptedMessages());
  }
  // A copy of the test silicon under the given name.
  QString Silicon(const QString& name) {
    const QString path = dir.filePath(name);
    QFile::copy(TestDataDir("crystal") + "/silicon.cif", path);
    return path;
  }
  // File > Open through the application's menu action and the open dialog.
  TAdvancedCrystalWindow* OpenFromMenu(const QString& path) {
    answers.fileAnswers.push_back(path);
    EXPECT_TRUE(Choose("menuFILE", "actionOpen"));
    Settle();
    return qobject_cast<TAdvancedCrystalWindow*>(gFrontWindow);
  }
  // The desktop's (and the command line's) open request.
  TAdvancedCrystalWindow* OpenFromCommandLine(const QString& path) {
    QCoreApplication::postEvent(gTheApp, new QFileOpenEvent(path));
    Settle();
    return qobject_cast<TAdvancedCrystalWindow*>(gFrontWindow);
  }
};

TEST_F(EndToEnd, OpenViewRotateSaveAndReopenInFourFormats) {
  TAdvancedCrystalWindow* w = OpenFromMenu(Silicon("Si.cif"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Si");
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(w->renderer, TCrystalWindow::kQPainterRenderer);
  // Fd-3m in the file's setting (origin at -43m): silicon at 1/8 1/8 1/8 is
  // on 16c (16 atoms in the cubic cell), the half-filled oxygen at 1/2 1/2 1/2 on 8b.
  const std::vector<Atom> original = CellAtoms(*w->crystal);
  ASSERT_EQ(original.size(), 24u);
  EXPECT_EQ(std::count_if(original.begin(), original.end(), [](const Atom& a) { return a.element == "Si"; }), 16);
  EXPECT_EQ(std::count_if(original.begin(), original.end(), [](const Atom& a) { return a.element == "O"; }), 8);
  // The a edge of the cell is 5.4307 A long.
  EXPECT_NEAR(std::hypot(w->crystal->tMatrix(0, 0), w->crystal->tMatrix(0, 1)), 5.4307, 1e-6);

  // The cell shows in the drawing area.
  w->resize(700, 560);
  Settle();
  const QImage flat = w->qImage();
  EXPECT_GT(DrawnPixels(flat), 500);
  EXPECT_TRUE(flat.save(OutputPath("crystalwindow_qpainter.png")));

  // To OpenGL through the menu: the view is drawn by the GL widget.
  gFrontWindow = w;
  ASSERT_TRUE(Choose("menuDisplay_Option", "actionUse_OpenGL"));
  Settle();
  ASSERT_EQ(w->renderer, TCrystalWindow::kOpenGLRenderer);
  ASSERT_NE(w->openGLWidget, nullptr);
  EXPECT_EQ(w->centralWidget(), static_cast<QWidget*>(w->openGLWidget));
  EXPECT_EQ(w->crystalArea, nullptr);
  EXPECT_TRUE(w->crystal->useOpenGL);
  w->openGLWidget->update();
  Settle();
  const QImage deep = w->openGLWidget->grabFramebuffer();
  EXPECT_GT(DrawnPixels(deep), 500);
  EXPECT_TRUE(deep.save(OutputPath("crystalwindow_opengl.png")));

  // Option+Shift+Right moves the light by 0.1 in the view and in the window.
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
  QApplication::sendEvent(w->openGLWidget, &right);
  EXPECT_NEAR(w->openGLWidget->lightPosition[0], -1.2f, 1e-6);

  // Dragging with the rotate tool over the OpenGL view turns the crystal.
  const TMatrix before = w->crystal->disRotMatrix;
  QWidget* view = w->openGLWidget;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 200), view->mapToGlobal(QPointF(200, 200)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(240, 210), view->mapToGlobal(QPointF(240, 210)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  double turned = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) turned += std::fabs(w->crystal->disRotMatrix(i, j) - before(i, j));
  EXPECT_GT(turned, 1e-3);
  // A rotation stays orthonormal.
  for (int i = 0; i < 3; ++i) {
    double norm = 0;
    for (int j = 0; j < 3; ++j) norm += w->crystal->disRotMatrix(i, j) * w->crystal->disRotMatrix(i, j);
    EXPECT_NEAR(norm, 1.0, 1e-6);
  }

  // Back to the drawing area: the light the view had last is kept.
  gFrontWindow = w;
  ASSERT_TRUE(Choose("menuDisplay_Option", "actionUse_OpenGL"));
  Settle();
  ASSERT_EQ(w->renderer, TCrystalWindow::kQPainterRenderer);
  ASSERT_NE(w->crystalArea, nullptr);
  EXPECT_EQ(w->openGLWidget, nullptr);
  EXPECT_NEAR(w->lightPosition[0], -1.2f, 1e-6);
  EXPECT_NEAR(w->lightPosition[1], 0.7f, 1e-6);
  EXPECT_GT(DrawnPixels(w->qImage()), 500);

  // Save As in the four formats, each reopened through File > Open.
  struct Format {
    const char* name;
    const char* filter;
    const char* written;
  } formats[] = {{"out_cif", "CIF File", "out_cif.cif"},
                 {"out_xyz", "XYZ File", "out_xyz.xyz"},
                 {"out_pdb", "PDB File", "out_pdb.pdb"},
                 {"out_at", "Pellum/Quarvel Structure File", "out_at.at"}};
  for (const Format& f : formats) {
    gFrontWindow = w;
    // An XYZ file holds the atoms shown (the cell with its face and corner
    // images) in the turned view frame; the other formats the cell itself.
    const bool xyz = QByteArray(f.filter).startsWith("XYZ");
    const std::vector<Atom> expected = xyz ? ShownAtoms(*w->crystal) : original;
    answers.fileAnswers.push_back(dir.filePath(QString::fromLatin1(f.name)));
    answers.filters.push_back(QString::fromLatin1(f.filter));
    ASSERT_TRUE(Choose("menuFILE", "actionSave_As"));
    Settle();
    const QString written = dir.filePath(QString::fromLatin1(f.written));
    ASSERT_TRUE(QFileInfo::exists(written)) << f.written;
    EXPECT_EQ(w->windowTitle(), QFileInfo(written).completeBaseName());
    EXPECT_FALSE(w->crystal->modified);

    TAdvancedCrystalWindow* again = OpenFromMenu(written);
    ASSERT_NE(again, nullptr) << f.written;
    ASSERT_NE(again, w);
    EXPECT_TRUE(SameAtoms(CellAtoms(*again->crystal), expected, 2e-3)) << f.written;
  }
}

TEST_F(EndToEnd, TitlesCountUpAndReuseAfterClose) {
  const QString path = Silicon("Si.cif");
  TAdvancedCrystalWindow* first = OpenFromMenu(path);
  TAdvancedCrystalWindow* second = OpenFromMenu(path);
  TAdvancedCrystalWindow* third = OpenFromMenu(path);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->windowTitle(), "Si");
  EXPECT_EQ(second->windowTitle(), "Si-1");
  EXPECT_EQ(third->windowTitle(), "Si-2");
  QPointer<TAdvancedCrystalWindow> closing = second;
  // A CIF import counts as a change (the document is not yet a structure
  // file): the close question is answered Discard.
  answers.saveAnswers.push_back(TSaveAnswer::Discard);
  EXPECT_TRUE(second->close());
  Settle();
  EXPECT_TRUE(closing.isNull());
  TAdvancedCrystalWindow* fourth = OpenFromMenu(path);
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(fourth->windowTitle(), "Si-1");
}

// A helix of glycine-like residues: N, CA, C, O with textbook bond lengths,
// written as ATOM records of a protein entry.
QString WriteProtein(const QString& path, int residues) {
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Text);
  QTextStream out(&file);
  out << "HEADER    TEST PROTEIN\n";
  const char* names[4] = {" N  ", " CA ", " C  ", " O  "};
  const char* elements[4] = {"N", "C", "C", "O"};
  int serial = 1;
  for (int r = 0; r < residues; ++r) {
    const double turn = r * 100.0 * M_PI / 180.0, rise = 1.5 * r;  // an alpha helix: 3.6 residues a turn
    for (int k = 0; k < 3; ++k) {
      const double phi = turn + k * 0.6;
      const double x = 2.3 * std::cos(phi), y = 2.3 * std::sin(phi), z = rise + 0.5 * k;
      out << QString::asprintf("ATOM  %5d %4s GLY A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", serial++,
                               names[k], r + 1, x, y, z, elements[k]);
    }
    // The carbonyl oxygen 1.23 A out from the carbon.
    const double phi = turn + 1.2;
    out << QString::asprintf("ATOM  %5d %4s GLY A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", serial++, names[3],
                             r + 1, 3.53 * std::cos(phi), 3.53 * std::sin(phi), rise + 1.0, elements[3]);
  }
  out << "END\n";
  return path;
}

TEST_F(EndToEnd, CommandLineOpensStructuresInTheirWindows) {
  TAdvancedCrystalWindow* si = OpenFromCommandLine(Silicon("Si.cif"));
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->windowTitle(), "Si");
  EXPECT_EQ(si->crystal->numAtoms, 24);

  TAdvancedCrystalWindow* rutile = OpenFromCommandLine(TestDataDir("crystal") + "/rutile.pdb");
  ASSERT_NE(rutile, nullptr);
  ASSERT_NE(rutile, si);
  EXPECT_EQ(rutile->windowTitle(), "rutile");

  TAdvancedCrystalWindow* protein = OpenFromCommandLine(WriteProtein(dir.filePath("helix.pdb"), 60));
  ASSERT_NE(protein, nullptr);
  ASSERT_NE(protein, rutile);
  EXPECT_EQ(protein->windowTitle(), "helix");
  EXPECT_EQ(protein->crystal->numBasisAtoms, 240);
  // A protein is shown with its bonds.
  EXPECT_TRUE(protein->crystal->showBonds);
  protein->resize(640, 480);
  Settle();
  EXPECT_GT(DrawnPixels(protein->qImage()), 500);
  EXPECT_GT(protein->crystal->bondList.GetNumberOfBonds(), 0);
}

TEST_F(EndToEnd, OptionShiftCloseLeavesOtherWindowsModified) {
  TAdvancedCrystalWindow* first = OpenFromMenu(Silicon("A.cif"));
  TAdvancedCrystalWindow* second = OpenFromMenu(Silicon("B.cif"));
  ASSERT_TRUE(first && second);
  second->crystal->modified = true;
  // Held with QTest's key events, which the toolkit's state follows (the
  // display server's query does not see them).
  SetModifiersNowSource([] { return QGuiApplication::keyboardModifiers(); });
  QTest::keyPress(first, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyPress(first, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
  const Qt::KeyboardModifiers held = ModifiersNow();
  QPointer<TAdvancedCrystalWindow> other = second;
  // The other window asks; the scripted answer is Cancel.
  first->close();
  QTest::keyRelease(second, Qt::Key_Shift, Qt::AltModifier);
  QTest::keyRelease(second, Qt::Key_Alt, Qt::NoModifier);
  SetModifiersNowSource(nullptr);
  ASSERT_EQ(held, Qt::AltModifier | Qt::ShiftModifier);
  Settle();
  ASSERT_FALSE(other.isNull());
  EXPECT_TRUE(other->crystal->modified);
}

}  // namespace
