// PDBStructure: the writer and its column-exact line formatters.

#include <QFile>

#include "formats/AtomData.h"
#include "formats/PDBStructure.h"

namespace {

// A number right-aligned in at least width columns (wider values push on).
QString Int(int value, int width) { return QString::number(value).rightJustified(width, ' '); }
QString Real(double value, int width, int decimals) {
  return QString::number(value, 'f', decimals).rightJustified(width, ' ');
}

}  // namespace

// Cuts the text on the right before padding, so the result is exactly width characters and the
// columns after it stay in place. This holds for right-aligned text too: "ABCDE" in three columns
// gives "ABC". An empty text becomes blanks.
QString PDBStructure::fitField(QString text, int width, Qt::Alignment alignment) {
  if (text.size() > width) text.truncate(width);
  return (alignment & Qt::AlignRight) ? text.rightJustified(width, ' ') : text.leftJustified(width, ' ');
}

namespace {

// The seven rhombohedral groups, for which both symbol functions below swap the lattice letters R
// and H.
bool IsRhombohedral(int number) {
  for (int n : {146, 148, 155, 160, 161, 166, 167})
    if (n == number) return true;
  return false;
}

}  // namespace

QString PDBStructure::spaceGroupSymbol(int number, bool hexagonalAxes) {
  // Besides giving a usable symbol, this keeps the table index number - 1 within 0 to 229.
  if (number < 1 || number > 230) return QStringLiteral("P 1");
  QStringList parts = QString::fromLatin1(gSpaceGroupSymbol[number - 1]).split(' ');
  // A two-part monoclinic symbol is widened to name all three axes, with b unique: "P 21" becomes
  // "P 1 21 1". spaceGroupNumber takes the same step back.
  if (number >= 3 && number <= 15 && parts.size() == 2) parts = {parts[0], "1", parts[1], "1"};
  if (IsRhombohedral(number) && hexagonalAxes) parts[0] = "H";
  return parts.join(' ');
}

int PDBStructure::spaceGroupNumber(const QString& symbol) {
  QStringList parts = symbol.simplified().split(' ', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return 1;
  // Folds "P 1 21 1" back to "P 21" for the lookup. The test on parts[2] leaves "P 1 1 1" as it
  // is.
  if (parts.size() == 4 && parts[1] == "1" && parts[3] == "1" && parts[2] != "1") parts = {parts[0], parts[2]};
  const bool hexagonal = parts[0].compare("H", Qt::CaseInsensitive) == 0;
  if (hexagonal) parts[0] = "R";
  const int number = GetSpacegroupFromHMSymbol(parts.join(' ').toLatin1().constData());
  // Since H was looked up as R, a result outside the rhombohedral groups means that the symbol was
  // no real H setting, and group 1 is returned. Symbols without H pass on whatever the lookup
  // gave.
  return hexagonal && !IsRhombohedral(number) ? 1 : number;
}

// The result fills the four name columns. A four-character rawName goes out untouched, which keeps
// the placement it came with. Otherwise a one-letter element leaves the first column blank, so
// that "CA" is written " CA " for element C but "CA  " for element CA.
QString PDBStructure::formatAtomName(const PDBAtomRecord& r) {
  if (r.rawName.size() == 4) return r.rawName;
  const QString name = r.name.trimmed();
  if (name.size() >= 4) return name.left(4);
  if (r.element.size() == 1) return " " + fitField(name, 3, Qt::AlignLeft);
  return fitField(name, 4, Qt::AlignLeft);
}

QString PDBStructure::cryst1RecordToLine(const PDBCRYST1Record& r) {
  return "CRYST1" + Real(r.a, 9, 3) + Real(r.b, 9, 3) + Real(r.c, 9, 3) + Real(r.alpha, 7, 2) + Real(r.beta, 7, 2) +
         Real(r.gamma, 7, 2) + " " + fitField(r.sGroup, 11, Qt::AlignLeft) + Int(r.z, 4);
}

// The widths add up to 80 columns, with x starting in column 31. The literal blanks are part of
// that layout, so a field can't change its width without moving everything to its right.
QString PDBStructure::atomRecordToLine(const PDBAtomRecord& r) {
  return fitField(r.recordName.isEmpty() ? QStringLiteral("ATOM") : r.recordName, 6, Qt::AlignLeft) +
         Int(r.serial, 5) + " " + formatAtomName(r) + fitField(r.altLoc, 1, Qt::AlignLeft) +
         fitField(r.resName, 3, Qt::AlignRight) + " " + fitField(r.chainID, 1, Qt::AlignLeft) + Int(r.resSeq, 4) +
         fitField(r.iCode, 1, Qt::AlignLeft) + "   " + Real(r.x, 8, 3) + Real(r.y, 8, 3) + Real(r.z, 8, 3) +
         Real(r.occupancy, 6, 2) + Real(r.tempFactor, 6, 2) + QString(10, ' ') +
         fitField(r.element, 2, Qt::AlignRight) + fitField(r.charge, 2, Qt::AlignLeft);
}

QString PDBStructure::terRecordToLine(const PDBTerRecord& r) {
  // The six blanks stand for the separator, the four name columns and altLoc of an atom line, so
  // the residue fields fall in the same columns as there.
  return fitField("TER", 6, Qt::AlignLeft) + Int(r.serial, 5) + QString(6, ' ') + fitField(r.resName, 3, Qt::AlignRight) +
         " " + fitField(r.chainID, 1, Qt::AlignLeft) + Int(r.resSeq, 4) + fitField(r.iCode, 1, Qt::AlignLeft);
}

QString PDBStructure::conectRecordToLine(const PDBCONECTRecord& r) {
  QString line = "CONECT" + Int(r.serial, 5);
  for (int s : r.bondedSerials) line += Int(s, 5);
  return line;
}

// Works in two ways. Without a record list the structure is written in a fixed order: cell, atoms,
// TER, CONECT, END. With one, the list sets the order: records with a valid index are formatted
// anew from their arrays and the others go out as their stored line.
QByteArray PDBStructure::toText() const {
  QString out;
  auto write = [&](const QString& line) {
    out += line;
    out += '\n';
  };
  if (records.isEmpty()) {
    if (hasCryst1) write(cryst1RecordToLine(cryst1));
    for (const PDBAtomRecord& r : atoms) write(atomRecordToLine(r));
    for (const PDBTerRecord& r : ters) write(terRecordToLine(r));
    for (const PDBCONECTRecord& r : conects) write(conectRecordToLine(r));
    write("END");
    return out.toLatin1();
  }
  bool cryst1Written = false;
  // Called ahead of the first formatted record, so that a cell which has no record of its own, or
  // one placed too late, still comes before the coordinates.
  auto cryst1First = [&] {
    if (hasCryst1 && !cryst1Written) {
      write(cryst1RecordToLine(cryst1));
      cryst1Written = true;
    }
  };
  for (const PDBRecordEntry& e : records) {
    // The stored line is the default text; it stays in use for other kinds of record and for an
    // index outside its array.
    QString text = e.line;
    switch (e.kind) {
      case PDBAtom:
        if (e.index >= 0 && e.index < atoms.size()) {
          cryst1First();
          text = atomRecordToLine(atoms[e.index]);
        }
        break;
      case PDBTer:
        if (e.index >= 0 && e.index < ters.size()) {
          cryst1First();
          text = terRecordToLine(ters[e.index]);
        }
        break;
      case PDBConect:
        if (e.index >= 0 && e.index < conects.size()) {
          cryst1First();
          text = conectRecordToLine(conects[e.index]);
        }
        break;
      case PDBCryst1:
        if (hasCryst1) {
          // One CRYST1 line in all: a copy already written before the first
          // atom makes this late one redundant.
          if (cryst1Written) continue;
          text = cryst1RecordToLine(cryst1);
          cryst1Written = true;
        }
        break;
      case PDBEnd:
        // The cell line must not follow END, so this is its last chance in a list without atoms.
        cryst1First();
        break;
      default:
        break;
    }
    write(text);
  }
  // Covers a list in which no formatted record, CRYST1 or END has brought the cell out yet.
  cryst1First();
  if (!hasEnd) write("END");
  return out.toLatin1();
}

bool PDBStructure::save(const QString& path) const {
  QFile file(path);
  // Opened without QIODevice::Text, so the line feeds from toText reach the disk unchanged on
  // every platform.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(toText());
  return true;
}
