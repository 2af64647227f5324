// TCrystal: saving. The structure file (".at"), CIF and XYZ writers and the two
// entry points that pick one.
//
// Every writer composes the whole text in memory (numbers in the C locale, no
// fixed line buffers) and hands it to a QSaveFile, which writes a temporary file
// beside the target and renames it over the target only when everything was
// written: a failed save leaves the old file as it was, tells the user through
// PutMessage and returns false.
//
// The microscope block and the other image-simulation values of a structure
// file are the crystal's own: those of the record it was read from
// (structureRecord, which SetMicroscope keeps in step with the crystal's
// microscope), or the record defaults for a crystal made otherwise.

#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <vector>

#include "core/ElementTables.h"
#include "core/Numerics.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TLineConnect.h"
#include "formats/AtomData.h"
#include "formats/CifSpaceGroup.h"
#include "formats/PDBStructure.h"
#include "formats/StructureFileText.h"
#include "formats/TCrystalStructureData.h"
#include "formats/TStrandelDataRec.h"

namespace {

// Text composed line by line with printf formats in the C locale.
class TextOut {
 public:
  TextOut() : cLocale(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {}
  ~TextOut() {
    if (cLocale) freelocale(cLocale);
  }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n >= 0 && n < static_cast<int>(sizeof small)) {
      text.append(small, n);
    } else if (n > 0) {
      QByteArray large(n + 1, '\0');
      std::vsnprintf(large.data(), static_cast<size_t>(n) + 1, format, again);
      text.append(large.constData(), n);
    }
    va_end(again);
    va_end(args);
    if (cLocale) uselocale(previous);
  }
  // A value in the given number of decimals when that form reads back as the
  // same float, else in as many digits as a float needs.
  void Value(double v, int decimals) {
    char buffer[64];
    locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    if (std::strtof(buffer, nullptr) != static_cast<float>(v)) std::snprintf(buffer, sizeof buffer, "%.9g", v);
    if (cLocale) uselocale(previous);
    text.append(buffer);
  }
  // One value, or first,last,step when they are not one value.
  void Range(const float values[3], int decimals) {
    if (values[0] == values[1] && values[2] == 0) Value(values[0], decimals);
    else Add("%f,%f,%f", values[0], values[1], values[2]);
    text.append('\n');
  }

  QByteArray text;

 private:
  locale_t cLocale;
};

// Why a file could not be written at path, in plain words; the system's text
// when nothing simpler explains it.
QString SaveFailureReason(const QString& path, const QString& systemText) {
  const QFileInfo target(path);
  const QFileInfo folder(target.absolutePath());
  if (target.isDir()) return QStringLiteral("a folder of that name is in the way");
  if (!folder.exists()) return QStringLiteral("the folder \"%1\" does not exist").arg(folder.absoluteFilePath());
  if (!folder.isDir()) return QStringLiteral("\"%1\" is not a folder").arg(folder.absoluteFilePath());
  if (!folder.isWritable()) return QStringLiteral("you do not have permission to write in its folder");
  if (target.exists() && !target.isWritable()) return QStringLiteral("you do not have permission to change it");
  return systemText;
}

// Writes the text through a temporary file renamed over the target.
bool CommitFile(const QString& path, const QByteArray& text) {
  QSaveFile file(path);
  QString reason;
  if (!file.open(QIODevice::WriteOnly)) {
    reason = file.errorString();
  } else if (file.write(text) != text.size()) {
    reason = file.errorString();
    file.cancelWriting();
    file.commit();
  } else if (!file.commit()) {
    reason = file.errorString();
  } else {
    return true;
  }
  PutMessage(QString("Unable to save the file %1: %2. The file on disk was not changed.")
                 .arg(QuotedFileName(path), SaveFailureReason(path, reason)));
  return false;
}

// The position of the final suffix's dot in the file-name part of the path, or -1.
int SuffixDot(const QString& path) {
  int slash = path.lastIndexOf('/');
  int dot = path.lastIndexOf('.');
  return dot > slash + 1 ? dot : -1;  // a leading dot names a hidden file, not a suffix
}

// The structure-file rule: no suffix appends ".at", "at" in any case becomes
// ".at", any other suffix stays.
void AdjustStructureFilePath(QString& path) {
  int dot = SuffixDot(path);
  if (dot < 0) path += ".at";
  else if (path.mid(dot + 1).compare("at", Qt::CaseInsensitive) == 0) path = path.left(dot) + ".at";
}

// The CIF and XYZ rule: no suffix appends ".<suffix>", the suffix in any case
// stays, any other suffix is replaced.
void AdjustPath(QString& path, const char* suffix) {
  int dot = SuffixDot(path);
  if (dot < 0) path += QString(".") + suffix;
  else if (path.mid(dot + 1).compare(suffix, Qt::CaseInsensitive) != 0) path = path.left(dot + 1) + suffix;
}

// The label of an atom: at most the 5 characters its name holds.
QByteArray AtomLabel(const TAtom& atom) { return QByteArray(atom.name, static_cast<int>(::strnlen(atom.name, TAtom::kNameSize - 1))); }

const char* AtomSymbol(const TAtom& atom) {
  if (atom.symbol) return atom.symbol;
  const char* symbol = ElementSymbol(atom.atomicNumber);
  return symbol ? symbol : "Cu";
}

// A word for the microscope line: no blanks, never empty.
QByteArray MicroscopeName(const TStrandelDataRec& record) {
  QByteArray name(record.microscopeName,
                  static_cast<int>(::strnlen(record.microscopeName, TStrandelDataRec::kMicroscopeNameSize - 1)));
  name.replace(' ', '_').replace('\t', '_');
  return name.isEmpty() ? QByteArray("Microscope") : name;
}

double Degrees(double radians) {
  float value = static_cast<float>(radians);
  RadToDegree(&value);
  return value;
}

// A data block name: the crystal's name (its file's own name when the name is
// that file name narrowed to Latin-1), white space turned into "_". Never empty.
QByteArray CifBlockName(const TCrystal& crystal) {
  QString name = QString::fromLatin1(crystal.name, static_cast<int>(::strnlen(crystal.name, TCrystal::kNameSize - 1)));
  if (crystal.hasFile) {
    const QString fileName = crystal.fileInfo.completeBaseName();
    if (QString::fromLatin1(fileName.toLatin1()) == name) name = fileName;
  }
  QString block;
  for (QChar ch : name.trimmed()) block += ch.isSpace() || !ch.isPrint() ? QChar('_') : ch;
  if (block.isEmpty()) block = QStringLiteral("crystal");
  return block.toUtf8();
}

// The crystal holds a displacement for the atom: one a source gave, or one that
// differs from the default of an atom no source gave one for.
bool HoldsDisplacement(const TAtom& atom) {
  constexpr double kDefaultDebyeWaller = 0.5;  // a new TAtom's
  return atom.debyeWallerGiven || atom.debyeWaller != kDefaultDebyeWaller;
}

// One label per site: the symbol and the name the atom keeps ("Ti" and "1"),
// and for an atom without a name, or one whose label is taken, the symbol and
// the next free number. Labels are unique, as CIF requires.
std::vector<QByteArray> SiteLabels(const std::vector<const TAtom*>& sites) {
  std::vector<QByteArray> labels(sites.size());
  QSet<QByteArray> taken;
  for (size_t k = 0; k < sites.size(); ++k) {
    const QByteArray name = AtomLabel(*sites[k]).trimmed();
    if (name.isEmpty() || name.contains(' ')) continue;
    const QByteArray label = QByteArray(AtomSymbol(*sites[k])) + name;
    if (taken.contains(label)) continue;
    taken.insert(label);
    labels[k] = label;
  }
  for (size_t k = 0; k < sites.size(); ++k) {
    if (!labels[k].isEmpty()) continue;
    for (int number = 1;; ++number) {
      const QByteArray label = QByteArray(AtomSymbol(*sites[k])) + QByteArray::number(number);
      if (taken.contains(label)) continue;
      taken.insert(label);
      labels[k] = label;
      break;
    }
  }
  return labels;
}

}  // namespace

// ---- entry points

void TCrystal::Save() { SaveToOwnFile(); }

bool TCrystal::SaveToOwnFile() {
  if (!hasFile) return false;
  QString path = fileInfo.absoluteFilePath();
  const QString suffix = fileInfo.suffix().toLower();
  if (suffix == "at") return SaveAsStructureFile(path);
  if (suffix == "pdb") return pdbStructure ? savePDBStructure(path) : saveToPDBFIle(path);
  if (suffix == "cif" || suffix == "xyz") {
    if (viewAtomsEdited) ConvertUnitCellToMonoClinic();
    return suffix == "cif" ? SaveAsCIFFile(path) : SaveAsXYZFile(path);
  }
  PutMessage(QString("Unable to save the file %1: the suffix \"%2\" names no structure format this program "
                     "writes (.at, .cif, .xyz, .pdb).")
                 .arg(QuotedFileName(path), fileInfo.suffix()));
  return false;
}

void TCrystal::SaveAs(QString& path) {
  if (!pdbStructure) {
    SaveAsStructureFile(path);
    return;
  }
  // A crystal read from a PDB file stays one; the caller's path is left alone.
  QString pdbPath = path;
  int dot = SuffixDot(pdbPath);
  if (dot < 0) pdbPath += ".pdb";
  else if (pdbPath.mid(dot + 1).compare("at", Qt::CaseInsensitive) == 0) pdbPath = pdbPath.left(dot) + ".pdb";
  savePDBStructure(pdbPath);
}

// ---- structure file

bool TCrystal::SaveAsStructureFile(QString& path) {
  AdjustStructureFilePath(path);
  // The crystal's own record, or the defaults with the cell lengths on the
  // matrix line as a crystal made without a file writes them.
  std::unique_ptr<TStrandelDataRec> defaults;
  const TStrandelDataRec* record = structureRecord ? &*structureRecord : nullptr;
  if (!record) {
    defaults = std::make_unique<TStrandelDataRec>();
    defaults->trailerVector[0] = static_cast<float>(a);
    defaults->trailerVector[1] = static_cast<float>(b);
    defaults->trailerVector[2] = static_cast<float>(c);
    record = defaults.get();
  }
  const bool edited = viewAtomsEdited;
  const TAtom* atoms = edited ? viewAtoms.get() : basisAtoms.get();
  const long atomCount = !atoms ? 0 : edited ? numAtoms : numBasisAtoms;
  long written = 0;
  for (long i = 0; i < atomCount; ++i) written += atoms[i].occupancy > 0;

  // A tag goes right after the symbol ("O" and "w1" as "Ow1"): one that would
  // read back as another element or tag ("C" and "a1" read as Ca), or that
  // holds a blank, is left out rather than change the atom, and the user is told.
  std::vector<char> tagKept(static_cast<size_t>(std::max<long>(atomCount, 0)), 1);
  long tagsLeftOut = 0;
  for (long i = 0; i < atomCount; ++i) {
    const TAtom& atom = atoms[i];
    if (!(atom.occupancy > 0)) continue;
    const QByteArray tag = AtomLabel(atom);
    if (tag.isEmpty()) continue;
    TAtom back;
    const QByteArray text = QByteArray(AtomSymbol(atom)) + tag;
    const bool same = !tag.contains(' ') && !tag.contains('\t') && SetAtomElementFromName(&back, text.constData()) &&
                      std::strcmp(back.symbol, AtomSymbol(atom)) == 0 && tag == back.name;
    if (!same) {
      tagKept[static_cast<size_t>(i)] = 0;
      ++tagsLeftOut;
    }
  }

  TextOut out;
  out.Add("Pellum Structure File\n");
  if (edited) out.Add("1\n");
  else out.Add("%d%s%s\n", spaceGroup, hexagonalAxes ? "-h" : "", secondSetting ? "-2" : "");
  out.Add("%f %f %f %f %f %f\n", a, b, c, Degrees(alpha), Degrees(beta), Degrees(gamma));
  out.Value(record->gMax, 1);
  out.Add("\n");
  // Zone axis: the record's four indices on hexagonal axes, else three.
  if (hexagonalAxes && !edited) {
    double u = record->zoneAxisIndices[0], v = record->zoneAxisIndices[1], w = record->zoneAxisIndices[2],
           t = record->zoneAxisIndices[3];
    if (!record->hexagonalAxes) {  // three-index zone: u = (2U - V) / 3, v = (2V - U) / 3
      const double U = record->zoneAxis[0], V = record->zoneAxis[1];
      u = 2 * U - V;
      v = 2 * V - U;
      w = 3 * record->zoneAxis[2];
      t = -(u + v);
    }
    out.Add("%.0f %.0f %.0f %.0f\n", u, v, w, t);
  } else {
    out.Add("%.0f %.0f %.0f\n", record->zoneAxis[0], record->zoneAxis[1], record->zoneAxis[2]);
  }
  out.Add("%d %d %d", edited ? 1 : numSymops, record->sliceCount, record->sliceSettings[0]);
  if (record->sliceSettings[1] || record->sliceSettings[2])
    out.Add(" %d %d", record->sliceSettings[1], record->sliceSettings[2]);
  out.Add("\n%ld %d\n", written, atomTypeCount);
  for (long i = 0; i < atomCount; ++i) {
    const TAtom& atom = atoms[i];
    if (!(atom.occupancy > 0)) continue;
    out.Add("%d %s%s %f %f %f %f %f %f %f %f %f\n", atom.atomType, AtomSymbol(atom),
            tagKept[static_cast<size_t>(i)] ? AtomLabel(atom).constData() : "",
            atom.x, atom.y, atom.z, atom.debyeWaller, atom.occupancy, atom.color.red / 65535.0,
            atom.color.green / 65535.0, atom.color.blue / 65535.0, static_cast<float>(atom.radius));
  }
  const TStrandelDataRec& m = *record;
  out.Add("%s %.4f %.2f %.4f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.4f %f %d %.2f %f", MicroscopeName(m).constData(),
          m.sphericalAberration, m.microscopeValue3, m.divergenceAngle, m.imagingValues[0], m.imagingValues[1],
          m.imagingValues[2], m.imagingValues[3], m.imagingValues[4], m.imagingValues[5], m.imagingValues[6],
          m.imagingValues[7], m.microscopeValue13, m.microscopeValue14, m.microscopeValue15, m.microscopeValue16,
          m.microscopeValue17);
  if (m.microscopeValue18 != 0)
    out.Add(" %d %f %f %f %f %f %d", m.microscopeValue18, m.microscopeValues19to23[0], m.microscopeValues19to23[1],
            m.microscopeValues19to23[2], m.microscopeValues19to23[3], m.microscopeValues19to23[4],
            m.microscopeValue24);
  out.Add("\n%f\n", m.voltage);
  out.Value(m.laueCircleCentre[0], 1);
  out.Add(" ");
  out.Value(m.laueCircleCentre[1], 1);
  out.Add("\n");
  out.Range(m.thickness, 2);
  if (m.pendellosung && m.pendellosungBeamCount > 0 && m.pendellosungH && m.pendellosungK && m.pendellosungL) {
    out.Add("YES\n%d\n", m.pendellosungBeamCount);
    for (int k = 0; k < m.pendellosungBeamCount; ++k)
      out.Add("%d %d %d\n", m.pendellosungH[k], m.pendellosungK[k], m.pendellosungL[k]);
  } else {
    out.Add("NO\n");
  }
  out.Range(m.defocus, 6);
  out.Add("%f %f\n %f %f %f %f\n", m.objectiveAperture, m.objectiveApertureValue2, m.laueCentreAndOpticAxis[0],
          m.laueCentreAndOpticAxis[1], m.laueCentreAndOpticAxis[2], m.laueCentreAndOpticAxis[3]);
  if (edited) {
    out.Add("x,y,z\n");
  } else {
    for (int k = 0; k < numSymops && k < kMaxSymops; ++k)
      out.Add("%.*s\n", static_cast<int>(::strnlen(symopTexts[k], kSymopTextSize - 1)), symopTexts[k]);
  }
  out.Add("%d\n%f %f %f\n", m.trailerCode, m.trailerTriple[0], m.trailerTriple[1], m.trailerTriple[2]);
  if (m.trailerMode == 2) out.Add("2 %f %d\n", m.trailerModeValue, m.trailerModeFlag ? 1 : 0);
  else if (m.trailerMode == 3)
    out.Add("3 %f %f %f %d\n", m.trailerModeTriple[0], m.trailerModeTriple[1], m.trailerModeTriple[2],
            m.trailerModeFlag ? 1 : 0);
  else out.Add("%d\n", m.trailerMode);
  const TMatrix& o = m.orientationMatrix;
  out.Add("%d %f %f %f %f %f %f %f %f %f %d %f %f %f\n", m.trailerMatrixCode, o(0, 0), o(0, 1), o(0, 2), o(1, 0),
          o(1, 1), o(1, 2), o(2, 0), o(2, 1), o(2, 2), m.trailerMatrixSwitch ? 1 : 0, m.trailerVector[0],
          m.trailerVector[1], m.trailerVector[2]);
  out.Add("%f\n", m.trailerScale);
  // Connectors follow, for the reader to build them back.
  out.text += ConnectorAnnotations(*this);
  if (!CommitFile(path, out.text)) return false;
  // What the file cannot hold is said where the user saves, in the Log.
  QStringList lost;
  if (tagsLeftOut > 0)
    lost.append(tagsLeftOut == 1 ? QStringLiteral("the label of 1 atom (it would read back as another element or "
                                                  "label)")
                                 : QStringLiteral("the labels of %1 atoms (they would read back as another element or "
                                                  "label)")
                                       .arg(tagsLeftOut));
  if (showBonds) lost.append(QStringLiteral("Show Bonds"));
  if (showPolyhedra) lost.append(QStringLiteral("Show Polyhedra"));
  if (drawLabels) lost.append(QStringLiteral("Draw Labels"));
  if (!lost.isEmpty())
    WriteStatus(QStringLiteral("%1 does not keep %2.").arg(QFileInfo(path).fileName(), lost.join(QStringLiteral(", ")))
                    .toUtf8()
                    .constData());
  return true;
}

// ---- CIF

bool TCrystal::SaveAsCIFFile(QString& path) {
  AdjustPath(path, "cif");
  TextOut out;
  out.Add("data_%s\n\n", CifBlockName(*this).constData());
  // What the source file said of its origin and publication goes on with it.
  if (!cifDescription.isEmpty()) {
    out.text += cifDescription.toUtf8();
    if (!out.text.endsWith('\n')) out.text += '\n';
    out.text += '\n';
  }
  out.Add("_cell_length_a\t%.4f\n_cell_length_b\t%.4f\n_cell_length_c\t%.4f\n", a, b, c);
  out.Add("_cell_angle_alpha\t%.2f\n_cell_angle_beta\t%.2f\n_cell_angle_gamma\t%.2f\n", Degrees(alpha), Degrees(beta),
          Degrees(gamma));
  out.Add("\n\n");
  // The symbol names the setting the operators below belong to ("P 21/n", not
  // the group's table setting "P 21/c"): a reader that builds the group from
  // the symbol must get these operators. Operators of no setting known here go
  // out without symbol or number, the loop alone describing them.
  QString symbol;
  if (numSymops > 0) {
    QList<SymmetryOperation> ops;
    for (int k = 0; k < numSymops && k < kMaxSymops; ++k)
      ops.append(TCrystalStructureData::parseSymmetryOperation(
          QString::fromLatin1(symopTexts[k], static_cast<int>(::strnlen(symopTexts[k], kSymopTextSize - 1)))));
    symbol = SettingSymbolOfOperations(spaceGroup, ops);
  } else {
    symbol = QString::fromLatin1(spaceGroup >= 1 && spaceGroup <= 230 ? gSpaceGroupSymbol[spaceGroup - 1] : "P 1");
  }
  if (!symbol.isEmpty()) {
    out.Add("_symmetry_space_group_name_H-M\t'%s'\n", symbol.toLatin1().constData());
    out.Add("_symmetry_Int_Tables_number\t%d\n\n", spaceGroup);
  }
  out.Add("loop_\n_symmetry_equiv_pos_site_id\n_symmetry_equiv_pos_as_xyz\n");
  for (int k = 0; k < numSymops && k < kMaxSymops; ++k)
    out.Add("%d  '%.*s'\n", k + 1, static_cast<int>(::strnlen(symopTexts[k], kSymopTextSize - 1)), symopTexts[k]);

  std::vector<const TAtom*> sites;
  for (long i = 0; i < numBasisAtoms && basisAtoms; ++i)
    if (basisAtoms[i].occupancy > 0) sites.push_back(&basisAtoms[i]);
  const std::vector<QByteArray> labels = SiteLabels(sites);
  // The isotropic displacement goes out as U = B / (8 pi^2) (the crystal keeps
  // B), and only where the crystal holds one: "?" for a site without, no column
  // at all when no site has one.
  bool anyDisplacement = false;
  for (const TAtom* atom : sites) anyDisplacement = anyDisplacement || HoldsDisplacement(*atom);
  out.Add("\n\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
          "_atom_site_fract_z\n");
  if (anyDisplacement) out.Add("_atom_site_U_iso_or_equiv\n_atom_site_thermal_displace_type\n");
  out.Add("_atom_site_occupancy\n");
  for (size_t k = 0; k < sites.size(); ++k) {
    const TAtom& atom = *sites[k];
    out.Add("%s  %s  %f  %f  %f", labels[k].constData(), AtomSymbol(atom), atom.x, atom.y, atom.z);
    if (anyDisplacement) {
      if (HoldsDisplacement(atom)) out.Add("  %f  Uiso", atom.debyeWaller / (8.0 * Pi * Pi));
      else out.Add("  ?  ?");
    }
    out.Add("  %.2f\n", atom.occupancy);
  }
  out.Add("\n\n");
  // Text beyond ASCII (a name, an author) makes the file a CIF 2 file, whose
  // first line says so.
  for (char ch : out.text)
    if (static_cast<unsigned char>(ch) >= 0x80) {
      out.text.prepend("#\\#CIF_2.0\n");
      break;
    }
  return CommitFile(path, out.text);
}

// ---- XYZ

bool TCrystal::SaveAsXYZFile(QString& path) {
  AdjustPath(path, "xyz");
  TextOut out;
  const int count = screenAtoms ? screenAtomCount : 0;
  out.Add("%d\n%.*s\n", count, static_cast<int>(::strnlen(name, kNameSize - 1)), name);
  // Angstrom in the current view frame, taken from the frame matrix: the screen
  // atoms' cached view positions lag behind a cell or space-group change until
  // the next view update.
  const TMatrix& V = abcToXYZMatrix;
  for (int i = 0; i < count; ++i) {
    const SAtom& s = screenAtoms[i];
    // Single precision, as the view update computes them.
    const float x = float(s.atom.x), y = float(s.atom.y), z = float(s.atom.z);
    const float vx = float(V(0, 0)) * x + float(V(0, 1)) * y + float(V(0, 2)) * z;
    const float vy = float(V(1, 0)) * x + float(V(1, 1)) * y + float(V(1, 2)) * z;
    const float vz = float(V(2, 0)) * x + float(V(2, 1)) * y + float(V(2, 2)) * z;
    out.Add("%s%s %f %f %f\n", AtomSymbol(s.atom), AtomLabel(s.atom).constData(), vx, vy, vz);
  }
  return CommitFile(path, out.text);
}

bool TCrystal::SaveViewAsXYZFile(QString& path) { return SaveAsXYZFile(path); }

// ---- PDB

bool TCrystal::UpdatePDBStructure(PDBStructure* pdb) {
  if (!pdb || !basisAtoms || numBasisAtoms <= 0) return false;
  const int records = static_cast<int>(pdb->atoms.size());
  // Every basis atom needs its record (its own, or the one at its place when
  // the counts agree); otherwise the file would keep stale atoms.
  long unplaced = 0;
  for (long i = 0; i < numBasisAtoms; ++i) {
    const int index = basisAtoms[i].basisIndex;
    if (!(index >= 0 && index < records) && numBasisAtoms != records) ++unplaced;
  }
  if (unplaced > 0) {
    PutMessage(QString("The crystal's atoms no longer match the atom records of its PDB structure (%1 atoms, %2 "
                       "records; %3 atoms have no record). The PDB file was not written; save the crystal in another "
                       "format to keep the changes.")
                   .arg(numBasisAtoms)
                   .arg(records)
                   .arg(unplaced));
    return false;
  }
  PDBCRYST1Record& cell = pdb->cryst1;
  cell.present = true;
  cell.a = a;
  cell.b = b;
  cell.c = c;
  cell.alpha = Degrees(alpha);
  cell.beta = Degrees(beta);
  cell.gamma = Degrees(gamma);
  if (cell.sGroup.trimmed().isEmpty()) cell.sGroup = "P 1";
  if (cell.z <= 0) cell.z = 1;
  pdb->hasCryst1 = true;
  pdb->updateCoordinateTransform();
  if (!pdb->cellValid) pdb->updateCoordinateTransform();
  for (long i = 0; i < numBasisAtoms; ++i) {
    const TAtom& atom = basisAtoms[i];
    const int index = atom.basisIndex >= 0 && atom.basisIndex < records ? atom.basisIndex : static_cast<int>(i);
    PDBAtomRecord& record = pdb->atoms[index];
    pdb->fractionalToPDBCoordinates(atom.x, atom.y, atom.z, record.x, record.y, record.z);
    record.occupancy = atom.occupancy;
    record.tempFactor = atom.debyeWaller;
  }
  return true;
}

bool TCrystal::savePDBStructure(const QString& path) {
  if (!pdbStructure) return false;
  if (!basisAtoms || numBasisAtoms <= 0) {
    PutMessage(QString("Unable to save the file %1: the crystal has no atoms.").arg(QuotedFileName(path)));
    return false;
  }
  if (!UpdatePDBStructure(&*pdbStructure)) return false;  // says why
  return CommitFile(path, pdbStructure->toText());
}

bool TCrystal::saveToPDBFIle(const QString& path) {
  if (!viewAtoms || numAtoms <= 0) {
    PutMessage(QString("Unable to save the file %1: the crystal has no unit-cell atoms.").arg(QuotedFileName(path)));
    return false;
  }
  PDBStructure pdb;
  pdb.cryst1.present = true;
  pdb.cryst1.a = a;
  pdb.cryst1.b = b;
  pdb.cryst1.c = c;
  pdb.cryst1.alpha = Degrees(alpha);
  pdb.cryst1.beta = Degrees(beta);
  pdb.cryst1.gamma = Degrees(gamma);
  // Every atom of the cell is listed: a reader applying the crystal's own group
  // to them would make atoms that are not there. The list is the cell in P 1.
  pdb.cryst1.sGroup = "P 1";
  pdb.cryst1.z = 1;
  pdb.hasCryst1 = true;
  for (int i = 0; i < numAtoms; ++i) {
    const TAtom& atom = viewAtoms[i];
    PDBAtomRecord record;
    record.recordName = "HETATM";
    record.serial = i + 1;
    record.name = QString::fromLatin1(AtomSymbol(atom)) + QString::fromLatin1(AtomLabel(atom)).trimmed();
    record.resName = "MOL";
    record.chainID = "A";
    record.resSeq = 1;
    record.occupancy = atom.occupancy;
    record.tempFactor = atom.debyeWaller;
    record.element = QString::fromLatin1(AtomSymbol(atom));
    TVector p(atom.x, atom.y, atom.z, 0);
    ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
    record.x = p.x;
    record.y = p.y;
    record.z = p.z;
    pdb.atoms.append(record);
  }
  return CommitFile(path, pdb.toText());
}
