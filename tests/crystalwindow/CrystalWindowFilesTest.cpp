// The crystal window's files: the close question and its answers, closing
// several windows at once, Save As in each format read back to the same atoms,
// Save after Save As, Revert by the file's own suffix, export and printing.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindowFiles.h"
#include "formats/CifImport.h"
#include "formats/PDBStructure.h"
#include "formats/TStrandelDataRec.h"
#include "tests/crystalwindow/CrystalWindowTestFixture.h"

using namespace crystalwindowtest;

namespace {

// The crystal of a structure file read the way the program opens it.
std::unique_ptr<TCrystal> Reread(const QString& path) {
  const TCrystalFileType type = StructureFileKindOf(path);
  if (type == TCrystalFileType::Pdb) return std::make_unique<TCrystal>(new PDBStructure(path));
  if (type == TCrystalFileType::Cif) {
    TStrandelDataRec record(path, kCIFFile);
    return record.valid ? std::make_unique<TCrystal>(&record) : nullptr;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray text = file.readAll();
  TStrandelDataRec record(text.constData(), type == TCrystalFileType::Xyz ? kXYZFile : kStructureFile);
  return record.valid ? std::make_unique<TCrystal>(&record) : nullptr;
}

class CrystalWindowFiles : public CrystalWindowTest {
 protected:
  void SetUp() override {
    CrystalWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    QSettings().setValue("structurefile/opendirectory", dir.path());
    previousDictionaries = CifDictionaryFolder();
    SetCifDictionaryFolder(QString::fromLatin1(QUARVEL_CIF_DICT_DIR));
  }
  void TearDown() override {
    SetCifDictionaryFolder(previousDictionaries);
    CrystalWindowTest::TearDown();
  }
  QString previousDictionaries;
  QString Path(const QString& name) const { return dir.filePath(name); }
  // Writes the crystal as a structure file and opens it in a window.
  TCrystalWindow* OpenSavedSilicon(const QString& name) {
    auto crystal = Silicon();
    QString path = Path(name);
    EXPECT_TRUE(crystal->SaveAsStructureFile(path));
    return Open(std::move(crystal), path);
  }
  QTemporaryDir dir;
};

TEST_F(CrystalWindowFiles, CloseAnswersDecideWhetherTheWindowGoesAndWhatIsKept) {
  struct Case {
    const char* what;
    TSaveAnswer answer;
    bool hasFile;
    QString saveAsAnswer;  // the Save As dialog's answer when it is asked; empty: cancelled
    bool closes;
    bool staysModified;
    bool fileWritten;
  };
  const Case cases[] = {
      {"cancel", TSaveAnswer::Cancel, true, {}, false, true, false},
      {"discard", TSaveAnswer::Discard, true, {}, true, false, false},
      {"save to its file", TSaveAnswer::Save, true, {}, true, false, true},
      {"save, new name given", TSaveAnswer::Save, false, "named", true, false, true},
      // The window stays with its edits when the Save As that Save needs is cancelled.
      {"save, Save As cancelled", TSaveAnswer::Save, false, {}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = Path("close.at");
    QFile::remove(file);
    QFile::remove(Path("named.at"));
    TCrystalWindow* w = Open(Silicon(), c.hasFile ? file : QString());
    w->crystal->modified = true;
    messages.saveQuestions.clear();
    messages.saveAnswers = {c.answer};
    if (!c.saveAsAnswer.isEmpty()) messages.fileAnswers = {Path(c.saveAsAnswer)};
    QPointer<TCrystalWindow> alive(w);
    EXPECT_EQ(Close(w), c.closes);
    EXPECT_EQ(bool(alive), !c.closes);
    ASSERT_EQ(messages.saveQuestions.size(), 1u);
    // A window built from a file names its crystal after it.
    const QString name = c.hasFile ? QStringLiteral("close") : QStringLiteral("Si");
    EXPECT_EQ(messages.saveQuestions[0],
              "The Crystal '" + name + "'\nhas been modified.\nDo you want to save your changes?");
    if (alive) EXPECT_EQ(alive->crystal->modified, c.staysModified);
    EXPECT_EQ(QFile::exists(c.hasFile ? file : Path("named.at")), c.fileWritten);
    if (alive) alive->CloseWindow();
  }
}

TEST_F(CrystalWindowFiles, AnUnmodifiedOrOptionClosedWindowGoesWithoutAQuestion) {
  TCrystalWindow* clean = Open(Silicon());
  EXPECT_TRUE(Close(clean));
  TCrystalWindow* optioned = Open(Silicon());
  optioned->crystal->modified = true;
  QLineEdit keys;
  Hold(optioned, Qt::AltModifier);
  ASSERT_EQ(ModifiersNow(), Qt::AltModifier);
  EXPECT_TRUE(Close(optioned));
  Release(&keys);
  EXPECT_TRUE(messages.saveQuestions.empty());
}

TEST_F(CrystalWindowFiles, OptionShiftCloseAsksTheModifiedOthersAndKeepsTheirEdits) {
  TCrystalWindow* kept = Open(Silicon());
  kept->crystal->SetName(QStringLiteral("Kept"));
  kept->crystal->modified = true;
  TCrystalWindow* clean = Open(Silicon());
  TCrystalWindow* front = Open(Silicon());
  front->crystal->modified = true;
  QPointer<TCrystalWindow> keptAlive(kept), cleanAlive(clean);
  messages.saveAnswers = {TSaveAnswer::Cancel};
  QLineEdit keys;
  Hold(front, Qt::AltModifier | Qt::ShiftModifier);
  ASSERT_EQ(ModifiersNow(), Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Close(front));
  Release(&keys);
  EXPECT_FALSE(cleanAlive);
  ASSERT_TRUE(keptAlive) << "the modified window was asked and the answer was Cancel";
  EXPECT_TRUE(keptAlive->crystal->modified);
  ASSERT_EQ(messages.saveQuestions.size(), 1u);
  EXPECT_TRUE(messages.saveQuestions[0].startsWith("The Crystal 'Kept'"));
}

TEST_F(CrystalWindowFiles, KeysLetGoOfInAnotherWindowDecideNothingAtAPlainClose) {
  TCrystalWindow* other = Open(Silicon());
  other->crystal->modified = true;
  TCrystalWindow* w = Open(Silicon());
  w->crystal->SetName(QStringLiteral("Edited"));
  w->crystal->modified = true;
  QPointer<TCrystalWindow> wAlive(w), otherAlive(other);
  // Option and Shift go down in the crystal window; the user then types a
  // capital into a form of another window and lets go of the keys there.
  QLineEdit form;
  form.show();
  Hold(w, Qt::AltModifier | Qt::ShiftModifier);
  QTest::keyClicks(&form, QStringLiteral("Cu"));
  QTest::keyClick(&form, 'A', Qt::ShiftModifier);
  Release(&form);
  ASSERT_EQ(form.text(), QStringLiteral("CuA"));
  ASSERT_TRUE(w->optionDown && w->shiftDown) << "the window's own flags are stale";
  ASSERT_EQ(ModifiersNow(), Qt::NoModifier);
  // A plain click on the close box: the window asks, the others stay.
  messages.saveAnswers = {TSaveAnswer::Cancel};
  EXPECT_FALSE(Close(w));
  ASSERT_TRUE(wAlive) << "Cancel keeps the window";
  EXPECT_TRUE(w->crystal->modified);
  ASSERT_EQ(messages.saveQuestions.size(), 1u) << "the window asked, and no other one";
  EXPECT_TRUE(messages.saveQuestions[0].startsWith("The Crystal 'Edited'"));
  EXPECT_TRUE(otherAlive);
  EXPECT_TRUE(otherAlive->crystal->modified);
  // Quitting asks it again: no stale Option discards the edits.
  messages.saveAnswers = {TSaveAnswer::Cancel};
  EXPECT_FALSE(w->AttemptClose());
  EXPECT_EQ(messages.saveQuestions.size(), 2u);
}

TEST_F(CrystalWindowFiles, SaveAsEachFormatReadsBackTheSameAtoms) {
  struct Case {
    const char* filter;
    const char* typed;    // the name as the dialog returns it
    const char* written;  // the file that must exist afterwards
  };
  const Case cases[] = {
      {"Pellum/Quarvel Structure File", "si1", "si1.at"},
      {"CIF File", "si2", "si2.cif"},
      {"XYZ File", "si3.at", "si3.xyz"},  // the dialog appended its default suffix
      {"PDB File", "si4.txt", "si4.pdb"},
      {"Pellum/Quarvel Structure File", "si5.AT", "si5.at"},
      // A suffix that merely contains "at" is no structure suffix: it is replaced.
      {"Pellum/Quarvel Structure File", "si6.dat", "si6.at"},
      {"CIF File", "two.dots.txt", "two.dots.cif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TCrystalWindow* w = Open(Silicon());
    w->crystal->modified = true;
    messages.fileAnswers = {Path(c.typed)};
    messages.filterAnswers = {c.filter};
    w->doCommandSaveAs();
    ASSERT_FALSE(messages.fileRequests.empty());
    const TFileDialogRequest& asked = messages.fileRequests.back();
    EXPECT_EQ(asked.caption, QStringLiteral("Save File As"));
    EXPECT_EQ(asked.filter, QStringLiteral("Pellum/Quarvel Structure File;;CIF File;;XYZ File;;PDB File"));
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("at"));
    EXPECT_EQ(asked.directory, dir.path() + "/") << "no base name: the folder alone";
    const QString written = Path(c.written);
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_FALSE(w->crystal->modified);
    EXPECT_TRUE(w->crystal->hasFile);
    EXPECT_EQ(w->crystal->fileInfo.absoluteFilePath(), QFileInfo(written).absoluteFilePath());
    EXPECT_EQ(w->windowTitle(), QFileInfo(written).completeBaseName());
    EXPECT_EQ(w->windowFilePath(), written);
    auto back = Reread(written);
    ASSERT_TRUE(back);
    // XYZ has no cell: it holds the closed cell of diamond, 8 corners, 6 face
    // centres and 4 inside; the other formats the 8 atoms of the cell.
    EXPECT_EQ(back->numAtoms, QString(c.written).endsWith(".xyz") ? 18 : 8);
    for (int i = 0; i < back->numAtoms; ++i) EXPECT_EQ(back->viewAtoms[i].atomicNumber, 14);
    EXPECT_NEAR(NearestDistance(*back), kSiliconA * std::sqrt(3.0) / 4, 2e-3);
    w->CloseWindow();
  }
}

TEST_F(CrystalWindowFiles, SaveAfterSaveAsWritesTheSameFormatToTheSamePath) {
  TCrystalWindow* w = Open(Silicon());
  messages.fileAnswers = {Path("later")};
  messages.filterAnswers = {"CIF File"};
  w->doCommandSaveAs();
  const QString cif = Path("later.cif");
  ASSERT_TRUE(QFile::exists(cif));
  QFile::remove(cif);
  w->crystal->modified = true;
  w->doCommandSave();
  EXPECT_TRUE(messages.fileRequests.size() == 1) << "no second dialog";
  EXPECT_FALSE(w->crystal->modified);
  auto back = Reread(cif);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->numAtoms, 8);
}

TEST_F(CrystalWindowFiles, CancelledSaveAsChangesNothingAndOtherWindowsDoNotAct) {
  TCrystalWindow* w = OpenSavedSilicon("keep.at");
  w->crystal->modified = true;
  w->doCommandSaveAs();  // no answer: cancelled
  EXPECT_TRUE(w->crystal->modified);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("keep"));
  TCrystalWindow* other = Open(Silicon());
  messages.fileRequests.clear();
  w->doCommandSaveAs();
  w->doCommandExportAs();
  w->doCommandSaveAsCIFFile();
  w->doCommandSave();
  EXPECT_TRUE(messages.fileRequests.empty()) << "only the front window acts";
  EXPECT_TRUE(w->crystal->modified);
  other->CloseWindow();
}

TEST_F(CrystalWindowFiles, ExportAndSingleFormatSavesLeaveTheDocumentAlone) {
  TCrystalWindow* w = OpenSavedSilicon("doc.at");
  w->crystal->modified = true;
  messages.fileAnswers = {Path("exported"), Path("cell"), Path("view")};
  messages.filterAnswers = {"XYZ File"};
  w->doCommandExportAs();
  w->doCommandSaveAsCIFFile();
  w->doCommandSaveViewAsXYZFile();
  EXPECT_TRUE(QFile::exists(Path("exported.xyz")));
  EXPECT_TRUE(QFile::exists(Path("cell.cif")));
  EXPECT_TRUE(QFile::exists(Path("view.xyz")));
  ASSERT_EQ(messages.fileRequests.size(), 3u);
  EXPECT_EQ(messages.fileRequests[0].filter, QStringLiteral("CIF File;;XYZ File;;PDB File"));
  EXPECT_EQ(messages.fileRequests[1].filter, QStringLiteral("Text Files (*.cif)"));
  EXPECT_EQ(messages.fileRequests[1].directory, dir.path() + "/doc.cif");
  EXPECT_EQ(messages.fileRequests[2].defaultSuffix, QStringLiteral("xyz"));
  EXPECT_TRUE(w->crystal->modified);
  EXPECT_EQ(w->crystal->fileInfo.fileName(), QStringLiteral("doc.at"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("doc"));
}

TEST_F(CrystalWindowFiles, RevertReadsTheFileByItsOwnSuffix) {
  // Each file holds silicon; the window's crystal is changed, then reverted.
  // XYZ holds the shown block: 8 corners, 6 face centres and 4 inner atoms.
  const struct {
    const char* name;
    int atoms;
  } cases[] = {{"rev.at", 8}, {"rev2.AT", 8}, {"rev.cif", 8}, {"rev.xyz", 18}};
  for (const auto& [name, atoms] : cases) {
    SCOPED_TRACE(name);
    QString path = Path(name);
    auto source = Silicon();
    const TCrystalFileType type = StructureFileKindOf(path);
    ASSERT_TRUE(type == TCrystalFileType::Cif   ? source->SaveAsCIFFile(path)
                : type == TCrystalFileType::Xyz ? source->SaveAsXYZFile(path)
                                                : source->SaveAsStructureFile(path));
    auto changed = SimpleCubic(29, 3.0);
    TCrystalWindow* w = Open(std::move(changed), path);
    w->crystal->modified = true;
    ASSERT_EQ(w->crystal->numAtoms, 1);
    w->doCommandRevertToSaved();
    EXPECT_TRUE(messages.messages().empty()) << messages.messages()[0].toStdString();
    EXPECT_FALSE(w->crystal->modified);
    EXPECT_EQ(w->crystal->numAtoms, atoms);
    EXPECT_NEAR(NearestDistance(*w->crystal), kSiliconA * std::sqrt(3.0) / 4, 2e-3);
    w->CloseWindow();
  }
}

TEST_F(CrystalWindowFiles, RevertFailuresKeepTheCrystal) {
  struct Case {
    const char* name;
    QByteArray content;  // null: no file at all
    const char* message; // the start of the message; null: none
  };
  const Case cases[] = {
      // ".dat" only contains "at": it is not read as a structure file.
      {"notes.dat", "these are measurements, not a structure\n", nullptr},
      {"missing.at", QByteArray(), "Unable to open file"},
      {"broken.cif", "data_broken\n_cell_length_a 4\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(c.name);
    if (!c.content.isNull()) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }
    TCrystalWindow* w = Open(SimpleCubic(29, 3.0), path);
    w->crystal->modified = true;
    messages.captured.clear();
    w->doCommandRevertToSaved();
    EXPECT_TRUE(w->crystal->modified);
    EXPECT_EQ(w->crystal->numAtoms, 1);
    EXPECT_DOUBLE_EQ(w->crystal->a, 3.0);
    const auto shown = messages.texts(TUserMessageKind::Information);
    const auto plain = messages.texts(TUserMessageKind::Message);
    if (!c.message) {
      EXPECT_TRUE(shown.empty() && plain.empty());
    } else if (QString(c.message).isEmpty()) {
      EXPECT_FALSE(shown.empty() && plain.empty()) << "the reader's failure is told";
    } else {
      ASSERT_EQ(messages.captured.size(), 1u);
      EXPECT_EQ(messages.captured[0].kind, TUserMessageKind::Information);
    }
    w->CloseWindow();
  }
}

TEST_F(CrystalWindowFiles, ChosenFilterSetsTheDialogsDefaultSuffix) {
  struct Case {
    const char* typed;
    const char* filter;
    const char* suffix;
  };
  const Case cases[] = {{"name", "CIF File", "cif"},
                        {"name", "XYZ File", "xyz"},
                        {"name", "PDB File", "pdb"},
                        {"name", "Pellum/Quarvel Structure File", "at"},
                        {"name.cif", "CIF File", "at"},  // already right: left alone
                        {"name", "Text Files", "at"}};
  TCrystalWindow* w = Open(Silicon());
  for (const Case& c : cases) {
    QFileDialog dialog(nullptr, "Save File As", dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("at");
    dialog.selectFile(c.typed);
    QObject::connect(&dialog, SIGNAL(filterSelected(QString)), w, SLOT(fileSaveTypeChanged(QString)));
    emit dialog.filterSelected(c.filter);
    EXPECT_EQ(dialog.defaultSuffix(), QString(c.suffix)) << c.typed << " " << c.filter;
  }
}

TEST_F(CrystalWindowFiles, SuffixRulesMatchTheSuffixItself) {
  struct Case {
    const char* path;
    TCrystalFileType type;
  };
  for (const Case& c : {Case{"a/b.at", TCrystalFileType::Structure}, Case{"b.AT", TCrystalFileType::Structure},
                        Case{"b.dat", TCrystalFileType::None}, Case{"b.data", TCrystalFileType::None},
                        Case{"b.cif", TCrystalFileType::Cif}, Case{"b.mmcif", TCrystalFileType::None},
                        Case{"b.xyz", TCrystalFileType::Xyz}, Case{"b.pdb", TCrystalFileType::Pdb},
                        Case{"b.ems", TCrystalFileType::Ems}, Case{"at", TCrystalFileType::None}})
    EXPECT_EQ(StructureFileKindOf(c.path), c.type) << c.path;
  EXPECT_EQ(PathWithTypeSuffix("/x/name.dat", TCrystalFileType::Structure), QStringLiteral("/x/name.at"));
  EXPECT_EQ(PathWithTypeSuffix("/x/a.b.txt", TCrystalFileType::Cif), QStringLiteral("/x/a.b.cif"));
  EXPECT_EQ(PathWithTypeSuffix("/x/name.CIF", TCrystalFileType::Cif), QStringLiteral("/x/name.CIF"));
}

TEST_F(CrystalWindowFiles, PrintToPdfShowsTheCrystalCentredOnThePage) {
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  TCrystalWindow* w = Open(Silicon());
  w->setWindowColor(kWindowColorBlack);
  w->resize(600, 400);
  QCoreApplication::processEvents();
  const QString pdf = Path("print.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintCrystalWindow(*w, printer);
  }
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess run;
  run.start(pdftoppm, {"-png", "-r", "20", "-singlefile", pdf, Path("page")});
  ASSERT_TRUE(run.waitForFinished(30000));
  QImage page(Path("page.png"));
  ASSERT_FALSE(page.isNull());
  // The window's black background covers the page's width (the view is wider
  // than the page's aspect), centred.
  int left = page.width(), right = -1, top = page.height(), bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 64) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GT(right, left) << "nothing dark was printed";
  EXPECT_NEAR((left + right) / 2.0, page.width() / 2.0, page.width() * 0.06);
  EXPECT_NEAR((top + bottom) / 2.0, page.height() / 2.0, page.height() * 0.06);
  EXPECT_GT(right - left, page.width() * 0.7);
}

// ---- exports read back by an independent reader

namespace {

// What gemmi (the system's Python with the Debian package) reads from an
// exported file: the space group it settles on, whether that group's operators
// are exactly the ones the file lists (CIF) or how many it has (PDB), and the
// atoms of the unit cell, fractional and wrapped into [0, 1).
const char* const kGemmiReader = R"(import sys, gemmi
kind, path = sys.argv[1], sys.argv[2]
def key(op):
    return (tuple(tuple(r) for r in op.rot), tuple(t % gemmi.Op.DEN for t in op.tran))
if kind == 'cif':
    s = gemmi.read_small_structure(path)
    sg = s.find_spacegroup()
    print('HM', sg.xhm() if sg else '-')
    block = gemmi.cif.read(path).sole_block()
    listed = {key(gemmi.Op(gemmi.cif.as_string(t))) for t in block.find_values('_symmetry_equiv_pos_as_xyz')}
    print('SAMEOPS', int(sg is not None and listed == {key(op) for op in sg.operations()}))
    sites = [(x.element.name, x.fract) for x in s.get_all_unit_cell_sites()]
else:
    st = gemmi.read_structure(path)
    sg = st.find_spacegroup()
    print('HM', sg.xhm() if sg else '-')
    print('OPS', len(list(sg.operations())) if sg else 0)
    sites = []
    for cra in st[0].all():
        # A reader applying the CRYST1 symmetry: every image of every atom.
        f = st.cell.fractionalize(cra.atom.pos)
        for op in sg.operations():
            sites.append((cra.atom.element.name, gemmi.Fractional(*op.apply_to_xyz([f.x, f.y, f.z]))))
for name, f in sites:
    print('SITE', name, f.x % 1, f.y % 1, f.z % 1)
)";

struct GemmiReading {
  bool ran = false;
  QString error;
  QString hm;
  int operations = 0;
  bool sameOperations = false;
  struct Site {
    QString element;
    double x, y, z;
  };
  std::vector<Site> sites;
};

GemmiReading ReadWithGemmi(const QString& kind, const QString& path) {
  GemmiReading out;
  const QString python = QStringLiteral("/usr/bin/python3");
  if (!QFileInfo(python).isExecutable()) return out;
  QProcess p;
  p.start(python, {QStringLiteral("-c"), QString::fromLatin1(kGemmiReader), kind, path});
  if (!p.waitForFinished(60000)) return out;
  const QByteArray err = p.readAllStandardError();
  if (p.exitCode() != 0 && err.contains("No module named")) return out;
  out.ran = true;
  if (p.exitCode() != 0) out.error = QString::fromUtf8(err);
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> w = line.simplified().split(' ');
    if (w.size() >= 2 && w[0] == "HM") out.hm = QString::fromLatin1(line.mid(3).trimmed());
    if (w.size() == 2 && w[0] == "OPS") out.operations = w[1].toInt();
    if (w.size() == 2 && w[0] == "SAMEOPS") out.sameOperations = w[1] == "1";
    if (w.size() == 5 && w[0] == "SITE")
      out.sites.push_back({QString::fromLatin1(w[1]), w[2].toDouble(), w[3].toDouble(), w[4].toDouble()});
  }
  return out;
}

// The sites paired one to one with the window's unit-cell atoms: same element,
// same place within 1e-3 of the cell across its faces. Empty when they pair.
std::string SitesDifference(const GemmiReading& read, const TCrystal& crystal) {
  if (static_cast<long>(read.sites.size()) != crystal.numAtoms)
    return std::to_string(read.sites.size()) + " sites for " + std::to_string(crystal.numAtoms) + " cell atoms";
  std::vector<char> used(read.sites.size(), 0);
  for (int i = 0; i < crystal.numAtoms; ++i) {
    const TAtom& atom = crystal.viewAtoms[i];
    bool found = false;
    for (size_t k = 0; k < read.sites.size() && !found; ++k) {
      const GemmiReading::Site& s = read.sites[k];
      if (used[k] || s.element.compare(QLatin1String(atom.symbol), Qt::CaseInsensitive) != 0) continue;
      const double d[3] = {s.x - atom.x, s.y - atom.y, s.z - atom.z};
      bool same = true;
      for (double v : d) same = same && std::fabs(v - std::round(v)) < 1e-3;
      if (same) found = used[k] = 1;
    }
    if (!found)
      return std::string("no site for ") + atom.symbol + " at " + std::to_string(atom.x) + " " +
             std::to_string(atom.y) + " " + std::to_string(atom.z);
  }
  return std::string();
}

// A monoclinic structure in the P 21/n setting (operators of Hall -P 2yn):
// two sites in general positions, 4 + 4 atoms in the cell.
const char* const kP21nCif = R"(data_p21n
_cell_length_a 6.1
_cell_length_b 7.2
_cell_length_c 8.3
_cell_angle_alpha 90
_cell_angle_beta 95.5
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P 21/n'
loop_
_symmetry_equiv_pos_as_xyz
'x,y,z'
'-x+1/2,y+1/2,-z+1/2'
'-x,-y,-z'
'x+1/2,-y+1/2,z+1/2'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Fe1 Fe 0.1 0.2 0.3
O1 O 0.35 0.15 0.42
)";

}  // namespace

// CIF and PDB exports, made with Save As as a user makes them, read back by an
// independent reader: the same cell atoms as the window holds. The CIF names
// the setting of its operators (P 21/n, not P 21/c), so the group a reader
// builds from the symbol has exactly those operators; the PDB lists the whole
// cell, so its CRYST1 group is P 1 and a reader applying it adds no atom.
TEST_F(CrystalWindowFiles, ExportsReadBackByGemmiHoldTheWindowsCellAtoms) {
  {
    QFile f(Path("p21n-source.cif"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kP21nCif);
  }
  QFile::copy(TestDataDir("crystalwindow") + "/rutile.cif", Path("rutile-source.cif"));
  const struct {
    const char* what;
    const char* source;
    int cellAtoms;      // independent count: 4 per general site in P 21/n; 2 Ti + 4 O in rutile
    const char* cifHM;  // gemmi's extended symbol of the setting
  } structures[] = {
      {"P 21/n", "p21n-source.cif", 8, "P 1 21/n 1"},
      {"rutile", "rutile-source.cif", 6, "P 42/m n m"},
  };
  for (const auto& s : structures) {
    SCOPED_TRACE(s.what);
    std::unique_ptr<TCrystal> crystal(FromDocument(Path(s.source)));
    ASSERT_TRUE(crystal);
    TCrystalWindow* w = Open(std::move(crystal), Path(s.source));
    ASSERT_EQ(w->crystal->numAtoms, s.cellAtoms);
    EXPECT_EQ(w->crystal->spaceGroup, std::string(s.what) == "rutile" ? 136 : 14);

    messages.fileAnswers = {Path(QString::fromLatin1(s.source).replace("-source.cif", "-out"))};
    messages.filterAnswers = {"CIF File"};
    w->doCommandSaveAs();
    const QString cif = w->crystal->fileInfo.absoluteFilePath();
    ASSERT_TRUE(cif.endsWith(".cif")) << cif.toStdString();
    const GemmiReading fromCif = ReadWithGemmi("cif", cif);
    if (!fromCif.ran) GTEST_SKIP() << "no gemmi for the independent check";
    ASSERT_TRUE(fromCif.error.isEmpty()) << fromCif.error.toStdString();
    EXPECT_EQ(fromCif.hm.toStdString(), s.cifHM);
    EXPECT_TRUE(fromCif.sameOperations) << "the group of the symbol has the operators the file lists";
    EXPECT_EQ(SitesDifference(fromCif, *w->crystal), "");

    messages.fileAnswers = {cif.left(cif.size() - 4) + ".pdb"};
    messages.filterAnswers = {"PDB File"};
    w->doCommandSaveAs();
    const QString pdb = w->crystal->fileInfo.absoluteFilePath();
    ASSERT_TRUE(pdb.endsWith(".pdb")) << pdb.toStdString();
    const GemmiReading fromPdb = ReadWithGemmi("pdb", pdb);
    ASSERT_TRUE(fromPdb.error.isEmpty()) << fromPdb.error.toStdString();
    EXPECT_EQ(fromPdb.hm.toStdString(), "P 1");
    EXPECT_EQ(fromPdb.operations, 1);
    EXPECT_EQ(SitesDifference(fromPdb, *w->crystal), "");
    w->CloseWindow();
  }
}

// A structure file saved with Save As and opened again brings back each atom's
// element and label as written; what it cannot hold (a label that would read
// back as another element, the bonds shown) is named in the Log at the save.
TEST_F(CrystalWindowFiles, StructureFileBringsBackLabelsAndSaysWhatItCannotKeep) {
  const struct {
    const char* label;    // site label in the CIF
    int element;
    const char* name;     // the atom's label after reopening the saved file
  } sites[] = {
      {"Ti1", 22, "1"},
      {"Ow1", 8, "w1"},   // O and "w1": the letter after the symbol stays
      {"Oa", 8, "a"},     // O and "a"
      {"Cu12", 29, "12"},
      {"CA1", 6, ""},     // C and "A1" would read back as Ca: the label is left out, not the carbon
      {"N", 7, ""},
  };
  QByteArray cif = "data_labels\n_cell_length_a 10\n_cell_length_b 10\n_cell_length_c 10\n_cell_angle_alpha 90\n"
                   "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n"
                   "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                   "_atom_site_fract_z\n";
  int k = 0;
  for (const auto& site : sites) {
    const char* symbols[] = {"", "", "", "", "", "", "C", "N", "O", "", "", "", "", "", "", "", "", "", "", "", "",
                             "", "Ti", "", "", "", "", "", "", "Cu"};
    cif += QByteArray(site.label) + " " + symbols[site.element] + " " + QByteArray::number(0.1 + 0.13 * k) +
           " 0.5 0.5\n";
    ++k;
  }
  const QString source = Path("labels.cif");
  {
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cif);
  }
  std::unique_ptr<TCrystal> read(FromDocument(source));
  ASSERT_TRUE(read);
  TCrystalWindow* w = Open(std::move(read), source);
  w->doCommandToggleShowBonds();
  ASSERT_TRUE(w->crystal->showBonds);
  messages.clear();
  messages.fileAnswers = {Path("labels")};
  messages.filterAnswers = {"Pellum/Quarvel Structure File"};
  w->doCommandSaveAs();
  const QString saved = Path("labels.at");
  ASSERT_TRUE(QFile::exists(saved));
  // Said in the Log, not in a box to dismiss.
  EXPECT_TRUE(messages.messages().empty());
  const std::vector<QString> said = messages.texts(TUserMessageKind::Status);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].toStdString(), "labels.at does not keep the label of 1 atom (it would read back as another "
                                   "element or label), Show Bonds.");

  std::unique_ptr<TCrystal> back(FromDocument(saved));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->numBasisAtoms, static_cast<long>(std::size(sites)));
  for (const auto& site : sites) {
    SCOPED_TRACE(site.label);
    bool found = false;
    for (long i = 0; i < back->numBasisAtoms && !found; ++i) {
      const TAtom& atom = back->basisAtoms[i];
      if (atom.atomicNumber != site.element) continue;
      if (site.element == 8 && std::string(atom.name) != site.name) continue;  // two oxygens
      found = true;
      EXPECT_STREQ(atom.name, site.name);
    }
    EXPECT_TRUE(found) << "element " << site.element << " came back";
  }
  // Saving a crystal whose labels all come back, bonds hidden, says nothing.
  messages.clear();
  messages.fileAnswers = {Path("again")};
  messages.filterAnswers = {"Pellum/Quarvel Structure File"};
  back->SetName("again");
  TCrystalWindow* v = Open(std::move(back), saved);
  v->doCommandSaveAs();
  EXPECT_TRUE(QFile::exists(Path("again.at")));
  EXPECT_TRUE(messages.texts(TUserMessageKind::Status).empty());
}

}  // namespace
