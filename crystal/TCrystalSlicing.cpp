// TCrystal: the unit cell cut along c into slices of equal thickness, each
// written as a structure file of its own (space group 1, one operator, the
// preference microscope's block) holding the cell atoms of its slice. Works on
// a copy; the crystal is unchanged.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <cmath>
#include <vector>

#include "core/UserMessages.h"
#include "crystal/SliceAtoms.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TMicroscope.h"

namespace {
constexpr double kSliceEdge = 1e-4;  // Angstrom: an atom on a slice's lower face belongs to it

// Bounded "%s" of an element symbol or a name: at most `limit` Latin-1 characters.
QByteArray Bounded(const char* text, int limit) {
  // The length stops at the terminator or at the limit, so the text need not be terminated within
  // the limit. The result is, which lets it be passed to a %s.
  if (!text) return QByteArray("?");
  return QByteArray(text, static_cast<int>(qstrnlen(text, static_cast<uint>(limit))));
}
}  // namespace

void sortOnAscendingZ(TAtom* atoms, int count) {
  if (!atoms) return;
  // A Shell sort in place: for ten atoms the gaps are 5, 2 and 1. Atoms of equal z may change
  // their order.
  for (int gap = count / 2; gap > 0; gap /= 2)
    for (int i = gap; i < count; ++i)
      for (int j = i - gap; j >= 0 && atoms[j + gap].z < atoms[j].z; j -= gap) std::swap(atoms[j], atoms[j + gap]);
}

int TakeSlice(std::vector<TAtom>& sorted, double c, int j, double t, std::vector<TAtom>& slice) {
  // With c = 12, t = 4 and j = 1, the slice takes depths above 3.9999 and below 7.9999. The upper
  // limit is drawn in by the same margin that the lower one is widened by, so an atom on a shared
  // face goes to the upper slice.
  const double lower = j * t, upper = (j + 1) * t - kSliceEdge;
  slice.clear();
  for (TAtom& atom : sorted) {
    const double depth = atom.z * c;
    // Visibility doubles as the mark of an atom already taken, so all slices must be taken from
    // the same list. An atom that came in with a visibility other than 1 is never written.
    if (atom.visibility != 1.0f || !(depth - lower > -kSliceEdge) || !(depth < upper)) continue;
    TAtom taken(atom);
    // The height becomes a fraction of the slice: depth 5 in a slice from 4 with t = 4 gives 0.25.
    // An atom just under the lower face gets a very small negative value.
    taken.z = (depth - lower) / t;
    slice.push_back(taken);
    atom.visibility = 0;  // written once
  }
  const int n = static_cast<int>(slice.size());
  // An empty slice has no types; its file is still written, with a count of 0.
  const int types = n > 0 ? setAtomTypes(slice.data(), n) : 0;
  SortAtoms(slice.data(), n);
  return types;
}

int ProposedSliceCount(const TAtom* sorted, int count, double c) {
  // The atoms must already be in ascending z, since only neighbours in the list are compared.
  // Fewer than two atoms leave no gap to measure, so one slice is proposed.
  if (!sorted || count < 2) return 1;
  float widest = 0;
  for (int i = 1; i < count; ++i) widest = std::max(widest, static_cast<float>(sorted[i].z - sorted[i - 1].z));
  const float gap = static_cast<float>(widest * c);
  // Atoms all at one height would otherwise lead to a division by zero; the negated test also
  // catches a value that is not a number.
  if (!(gap > 0)) return 1;
  // Layers at 0, 0.25, 0.5 and 0.75 with c = 12 have a widest gap of 3 and give 4 slices. The
  // added 0.001 keeps a quotient rounded to 3.9999 from dropping to 3.
  return std::max(1, static_cast<int>(std::floor(c / gap + 0.001)));
}

bool WriteSliceFile(const QString& path, TAtom* atoms, int count, int types, const double cell[6],
                    const TMicroscope& m) {
  // The whole text is gathered first and written in one go, so nothing on disk is touched until
  // the file is opened.
  QByteArray out;
  auto add = [&out](const QString& line) { out += line.toLatin1(); };
  add("Pellum Structure File\n1\n");
  add(QString::asprintf("%f %f %f %f %f %f\n", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]));
  add("2.0\n0 0 1\n1 1\n");
  add(QString::asprintf("%d %d\n", count, types));
  for (int i = 0; i < count; ++i) {
    const TAtom& atom = atoms[i];
    add(QString::asprintf("%d %s %f %f %f %f %f\n", atom.atomType, Bounded(atom.symbol, 7).constData(), atom.x,
                          atom.y, atom.z, atom.debyeWaller, atom.occupancy));
  }
  add(QString::asprintf("%s %f %f %f %f %f %f %f %f %f %f %f %f %d\n", m.name.left(63).toLatin1().constData(),
                        m.sphericalAberration * 1e-7, m.lineValue2, m.convergenceAngle * 1000.0, m.lineValue4,
                        m.lineValue5, m.lineValue6, m.lineValue7, m.lineValue8, m.lineValue9, m.lineValue10,
                        m.lineValue11, 0.0, 0));
  add(QString::asprintf("%f\n0.0 0.0\n100.00\nNO\n", m.voltage));
  // A series needs a step and two different ends; otherwise the line holds the start value alone.
  if (m.defocusStep != 0 && m.defocusStart != m.defocusEnd)
    add(QString::asprintf("%f,%f,%f\n", m.defocusStart, m.defocusEnd, m.defocusStep));
  else
    add(QString::asprintf("%f\n", m.defocusStart));
  add(QString::asprintf("%f %f\n", m.apertureValue1, m.apertureValue2));
  add(QString::asprintf(" %f %f %f %f\n", m.laueCircleCenterX, m.laueCircleCenterY, m.opticAxisX, m.opticAxisY));
  add("x,y,z\n1\n");
  add(QString::asprintf("%f %f %f\n", m.opticsValue1, m.opticsValue2, m.opticsValue3));
  add(QString::asprintf("1\n0\n%f\n", m.lastLineValue));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write, as on a full disk, counts as failure too.
  return file.write(out) == out.size();
}

bool TCrystal::getNumberOfSlices(int& count) { return RunSliceCountDialog(static_cast<float>(c), count, nullptr); }

void TCrystal::SliceUnitCell() {
  TCrystal copy(this);
  // The atoms of the whole cell, each image the operators made once: the files
  // declare P 1, so the basis alone would lose every other atom. Atoms cut from
  // the cell stay out.
  if (copy.numBasisAtoms > 0 && (!copy.viewAtoms || copy.numAtoms <= 0)) copy.ApplySymmops();
  std::vector<TAtom> sorted;
  if (copy.viewAtoms && copy.numAtoms > 0) {
    sorted.reserve(static_cast<size_t>(copy.numAtoms));
    for (int i = 0; i < copy.numAtoms; ++i)
      if (copy.viewAtoms[i].occupancy >= 0) sorted.push_back(copy.viewAtoms[i]);
  }
  const int total = static_cast<int>(sorted.size());
  // Sorting has to come before ProposedSliceCount, which reads the gaps between neighbours.
  sortOnAscendingZ(sorted.data(), total);
  const double c = copy.c;

  // The proposal is passed to the dialog by reference and comes back as the user's number; a false
  // result ends the slicing with nothing written.
  int count = ProposedSliceCount(sorted.data(), total, c);
  if (!getNumberOfSlices(count)) return;
  if (count <= 1) {
    // Accepted with one slice: say why nothing follows rather than stop silently.
    PutMessage(QStringLiteral("One slice holds the whole cell: there is nothing to cut, and no file was written.\n"
                              "The cell can be cut only where its atoms leave a gap along c."));
    return;
  }

  const QString folder = QSettings().value("structurefile/opendirectory").toString();
  TFileDialogRequest request;
  request.caption = "Base File Name";
  request.directory = folder + "/" + QString::fromLatin1(Bounded(copy.name, kNameSize - 1)) + "_";
  request.filter = "Text Files (*.at *.xyz *.cif *.ems)";
  const QString chosen = GetSaveFileName(request);
  if (chosen.isEmpty()) return;
  // A chosen suffix is dropped, so that "cut.at" gives cut0.at, cut1.at, ...
  const QFileInfo info(chosen);
  // Only the last suffix goes, so "a.b.at" gives the base "a.b"; a name without a suffix is used
  // as chosen.
  const QString base =
      info.suffix().isEmpty() ? chosen : info.absolutePath() + "/" + info.completeBaseName();

  // The count is at least 2 here, as smaller ones returned above. With c = 12 and 4 slices, each
  // is 3 thick, and that thickness replaces c in the cell written to every file.
  const double t = c / count;
  const double cell[6] = {copy.a, copy.b, t, copy.alpha * 180.0 / Pi, copy.beta * 180.0 / Pi,
                          copy.gamma * 180.0 / Pi};
  TMicroscope microscope;
  microscope = gPreferenceMicroscope;
  long written = 0;
  std::vector<TAtom> slice;
  for (int j = 0; j < count; ++j) {
    const int types = TakeSlice(sorted, c, j, t, slice);
    const int n = static_cast<int>(slice.size());
    const QString path = base + QString::number(j) + ".at";
    // A failure ends the loop at once; the files of the earlier slices stay on disk and no summary
    // is shown.
    if (!WriteSliceFile(path, slice.data(), n, types, cell, microscope)) {
      PutMessage(QString("Unable to open the file %1 !").arg(path));
      return;
    }
    written += n;
  }
  QString report = QStringLiteral("%1 slice files were written, %2 to %3, with %4 of the %5 atoms of the unit cell.")
                       .arg(count)
                       .arg(QFileInfo(base + "0.at").fileName(), QFileInfo(base + QString::number(count - 1) + ".at").fileName())
                       .arg(written)
                       .arg(total);
  // The totals differ when an atom was not at full visibility or lies above the upper limit of the
  // last slice.
  if (written != total)
    report += QString::asprintf("\nThere were %ld atoms that were not included in the slicing", total - written);
  PutMessage(report);
}

void TCrystal::SetPercentWindowSize(float fraction) {
  // An unchanged fraction returns before the matrix is set again; a new one is stored first and
  // the present zone axis is reused.
  if (fraction == windowFraction) return;
  windowFraction = fraction;
  SetTransformationMatrix(zoneAxis);
}
