// TCrystalStructureData: symmetry-operation text, the space group and formula
// of the kept lines, element symbols and the summary texts.

#include <QDebug>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "formats/AtomData.h"
#include "formats/CifSpaceGroup.h"
#include "formats/SymopText.h"
#include "formats/TCrystalStructureData.h"

namespace {

// Strips at most one pair of single quotes and then one pair of double quotes, so blanks just
// inside the quotes stay. The size test keeps a lone quote character from counting as both its own
// start and end.
QString Unquoted(QString v) {
  v = v.trimmed();
  if (v.size() >= 2 && v.startsWith('\'') && v.endsWith('\'')) v = v.mid(1, v.size() - 2);
  if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
  return v;
}

// A tag at the start of a line, ignoring case; "_space_group.IT_number" (the
// dotted form) counts as "_space_group_IT_number".
bool LineHasTag(const QString& line, const char* tag) {
  // Most lines of a large file are loop rows: one look at the first character
  // settles them.
  if (line.isEmpty() || (line[0] != QLatin1Char('_') && line[0] != QLatin1Char('.'))) return false;
  const int n = static_cast<int>(std::strlen(tag));
  if (line.size() < n) return false;
  for (int i = 0; i < n; ++i) {
    // The dot is folded on the line's side alone, so a tag passed in must be spelled with
    // underscores.
    QChar c = line[i];
    if (c == '.') c = '_';
    if (c.toLower() != QChar(tag[i]).toLower()) return false;
  }
  // The tag must end at a blank or at the end of the line, otherwise a longer tag that merely
  // starts the same way would match. The length is tested first so that line[n] is not read past
  // the end.
  return line.size() == n || line[n].isSpace();
}

// One absolute tolerance serves both cell edges in Angstrom and angles in degrees.
bool Near(double p, double q) { return std::fabs(p - q) < 0.001; }

// The seven groups with a rhombohedral lattice, which can be described on hexagonal or on
// rhombohedral axes; settleSpaceGroup has to choose between the two.
bool IsRhombohedralGroup(int n) {
  return n == 146 || n == 148 || n == 155 || n == 160 || n == 161 || n == 166 || n == 167;
}

}  // namespace

// ---- symmetry-operation text

QString TCrystalStructureData::parseSymmetryFromLoop(const QStringList& headers, const QStringList& values) {
  int column = -1;
  // The first matching header wins, since the loop stops once column is set.
  for (int h = 0; h < headers.size() && column < 0; ++h)
    if (headers[h].contains(QLatin1String("_symmetry_equiv_pos_as_xyz"), Qt::CaseInsensitive) ||
        headers[h].contains(QLatin1String("_space_group_symop_operation_xyz"), Qt::CaseInsensitive))
      column = h;
  if (column < 0) {
    qDebug() << "Could not find xyz symmetry operation field in loop headers:" << headers;
    return QString();
  }
  // A row shorter than its header list gives an empty string, the same result as a loop without an
  // operation column.
  if (column >= values.size()) {
    qDebug() << "xyz field index" << column << "exceeds available fields:" << values.size() << values;
    return QString();
  }
  // The second trim removes blanks that stood inside the quotes, as in "' x,y,z '".
  return Unquoted(values[column]).trimmed();
}

bool TCrystalStructureData::isValidSymmetryOperation(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || !t.contains(',') || !t.contains(QRegularExpression("[xyzXYZ]"))) return false;
  const QStringList parts = t.split(',');
  if (parts.size() != 3) {
    qDebug() << "Rejected symmetry operation (wrong number of parts):" << t;
    return false;
  }
  // A part without a variable is still legal when it is a plain number: "x,1/2,z" passes, with its
  // second row constant.
  static const QRegularExpression bareNumber("^\\s*[+-]?(\\d+/\\d+|\\d*\\.?\\d+)\\s*$");
  // Refuses a number separated by a blank from a variable, as in "1 x,y,z" where a row number
  // precedes the operation. parseSymmetryOperation deletes blanks, so the two would otherwise fuse
  // into "1x" and look like a coefficient.
  static const QRegularExpression numericPrefix("^\\s*\\d+\\s+[xyz]", QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression allowed("^[xyz0-9+\\-/\\s.]*$", QRegularExpression::CaseInsensitiveOption);
  for (const QString& raw : parts) {
    const QString p = raw.trimmed();
    const char* message = nullptr;
    // The tests form a chain, so the first failing one supplies the message and one bad part
    // rejects the whole operation.
    if (!p.contains(QRegularExpression("[xyzXYZ]")) && !bareNumber.match(p).hasMatch())
      message = "Rejected symmetry operation (no coordinate variable):";
    else if (numericPrefix.match(p).hasMatch())
      message = "Rejected symmetry operation (invalid numeric prefix):";
    else if (!allowed.match(p).hasMatch())
      message = "Rejected symmetry operation (invalid characters):";
    if (message) {
      qDebug() << message << p << "in" << t;
      return false;
    }
  }
  return true;
}

// Reads each part term by term, and hands the text to DecodeGeneralSymop when a term is neither a
// signed variable nor a number.
SymmetryOperation TCrystalStructureData::parseSymmetryOperation(const QString& text) {
  SymmetryOperation s;
  // Blanks go: the crystal's operator slots hold 63 characters.
  s.operation = text.trimmed().remove(QRegularExpression("\\s"));
  const QStringList parts = s.operation.split(',');
  // Without exactly three parts the result carries the text but a zero rotation and zero
  // translation, so it maps every point to the origin.
  if (parts.size() != 3) return s;
  // Terms are signed variables (either case) and numbers; a term such as "2x"
  // is left to the general decoder, which reads coefficients.
  bool plainTerms = true;
  for (int i = 0; i < 3; ++i) {
    QString part = parts[i].toLower();
    // Puts a plus before each minus so that splitting at '+' leaves the sign on its term. "-x+1/2"
    // becomes "+-x+1/2" and splits into "-x" and "1/2", giving rotation -1 in the x column and
    // translation 0.5; SkipEmptyParts drops the empty piece in front.
    part.replace("-", "+-");
    double translation = 0;
    for (const QString& raw : part.split('+', Qt::SkipEmptyParts)) {
      const QString term = raw.trimmed();
      if (term.isEmpty()) continue;
      const int axis = QString("xyz").indexOf(term.right(1));
      // Accepts exactly "x" or "-x" and the like. "2x" also has two characters and ends in an axis
      // letter, but it lacks the leading minus, so it goes on to the number test, fails there and
      // clears plainTerms.
      if (term.size() <= 2 && axis >= 0 && (term.size() == 1 || term[0] == '-')) {
        s.rotation[i][axis] = term.size() == 1 ? 1 : -1;
        continue;
      }
      bool ok = true;
      double v = 0;
      if (term.contains('/')) {
        v = parseFraction(term);
      } else {
        v = term.toDouble(&ok);
      }
      // Constants add up and are not reduced to one cell: "x+1/2+1/4" gives 0.75 and "x+3/2" gives
      // 1.5.
      if (ok) translation += v;
      else plainTerms = false;
    }
    s.translation[i] = float(translation);
  }
  if (plainTerms) return s;
  TMatrix m;
  // The decoder starts again from the whole text. On success both rotation and translation are
  // replaced below, so nothing from the term loop is mixed in.
  if (!DecodeGeneralSymop(s.operation.toStdString(), &m)) return s;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s.rotation[r][c] = m(r, c);
  s.translation = QVector3D(float(m(0, 3)), float(m(1, 3)), float(m(2, 3)));
  return s;
}

// The sign is taken off first and applied once to the result, so "-1/2" gives -0.5. A zero result
// can also mean text that could not be read.
double TCrystalStructureData::parseFraction(const QString& text) {
  QString f = text.trimmed();
  double sign = 1.0;
  if (f.startsWith('-')) {
    sign = -1.0;
    f = f.mid(1);
  }
  if (!f.isEmpty() && f.contains('/')) {
    QStringList parts = f.split('/');
    if (parts.size() == 2) {
      bool okN = false, okD = false;
      double n = parts[0].toDouble(&okN), d = parts[1].toDouble(&okD);
      // A zero denominator is not divided by; "1/0" drops to the plain number reading below, which
      // fails on the slash and returns 0.
      if (okN && okD && d != 0.0) return sign * n / d;
    }
  }
  bool ok = false;
  double v = f.toDouble(&ok);
  return ok ? sign * v : 0.0;
}

// ---- space group and formula

void TCrystalStructureData::parseSpaceGroup() {
  // Only collects what the file says into the member fields; settleSpaceGroup later weighs them
  // against each other. When a tag with a readable value occurs twice, the later one replaces the
  // earlier.
  for (int i = 0; i < cifLines.size(); ++i) {
    const QString& line = cifLines[i];
    if (LineHasTag(line, "_space_group_IT_number") || LineHasTag(line, "_symmetry_Int_Tables_number")) {
      // Just the first word is converted, so text after the number does no harm. A value such as
      // "?" fails the conversion and leaves number and flag as they were.
      QStringList parts = tagValue(cifLines, i).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
      bool ok = false;
      int n = parts.isEmpty() ? 0 : parts.first().toInt(&ok, 10);
      if (ok) {
        spaceGroupNumber = n;
        // An integer outside 1 to 230 is stored but not counted as given by the file, which lets a
        // known symbol override it in settleSpaceGroup.
        numberFromFile = n >= 1 && n <= 230;
      }
    } else if (LineHasTag(line, "_space_group_name_H-M_alt") || LineHasTag(line, "_symmetry_space_group_name_H-M")) {
      QString value = Unquoted(tagValue(cifLines, i));
      // Several names may share one value. They are split at semicolons, or at commas when there
      // is no semicolon, and rejoined in one uniform form with empty pieces dropped.
      QStringList pieces;
      if (value.contains(';')) pieces = value.split(';');
      else if (value.contains(',')) pieces = value.split(',');
      else pieces = QStringList{value};
      QStringList kept;
      for (const QString& p : pieces)
        if (!p.trimmed().isEmpty()) kept.append(p.trimmed());
      spaceGroupSymbol = kept.join(" ; ");
      symbolLine = i;
    } else if (LineHasTag(line, "_space_group_name_Hall") || LineHasTag(line, "_symmetry_space_group_name_Hall")) {
      hallSymbol = Unquoted(tagValue(cifLines, i));
    } else if (LineHasTag(line, "_space_group_IT_coordinate_system_code")) {
      // Upper case lets settleSpaceGroup compare the code with "R" whichever way the file wrote
      // it.
      settingCode = Unquoted(tagValue(cifLines, i)).toUpper();
    }
  }
}

// Tries the sources in order of precedence: operations listed in the file, then a Hall symbol,
// then the tables for the group number. The tag fields, the listed operations and the unit cell
// must be filled before the call, because the cell can decide the choice of axes.
bool TCrystalStructureData::settleSpaceGroup() {
  QString symbolSetting, symbolHall;
  const int symbolNumber = SpaceGroupNumberFromSymbol(spaceGroupSymbol, &symbolSetting, &symbolHall);
  const QString code = settingCode.isEmpty() ? symbolSetting : settingCode;
  // A valid number in the file outranks the one derived from the symbol.
  if (!numberFromFile && symbolNumber > 0) spaceGroupNumber = symbolNumber;
  const bool numberKnown = numberFromFile || symbolNumber > 0;
  if (!symmetryOperations.isEmpty()) {
    // Listed operations are kept as they are. They serve to find the number only when neither the
    // file nor the symbol supplied one.
    if (!numberKnown) {
      const int n = SpaceGroupNumberOfOperations(symmetryOperations);
      if (n > 0) spaceGroupNumber = n;
    }
    return true;
  }

  // A Hall symbol names the setting exactly; so does the Hall symbol of a
  // monoclinic setting known by its H-M symbol.
  const QString hall = !hallSymbol.isEmpty() && hallSymbol != "?" && hallSymbol != "." ? hallSymbol : symbolHall;
  if (!hall.isEmpty()) {
    // Decoded into a local list so that a Hall symbol failing halfway cannot leave partial
    // operations in the record.
    QList<SymmetryOperation> ops;
    QString error;
    if (HallSymbolOperations(hall, ops, &error)) {
      symmetryOperations = ops;
      if (!numberKnown) {
        const int n = SpaceGroupNumberOfOperations(ops);
        if (n > 0) spaceGroupNumber = n;
      }
      return true;
    }
    // Not fatal: the group may still be settled from its symbol or number below.
    qDebug() << "Unreadable Hall symbol" << hall << ":" << error;
  }
  // A named group that is not known would otherwise be built silently as P 1.
  const QString named = spaceGroupSymbol.trimmed();
  if (!numberFromFile && symbolNumber <= 0 && !named.isEmpty() && named != QLatin1String("?") &&
      named != QLatin1String("."))
    return fail(QString("Line %1: the space group \"%2\" is not known, and the file lists no symmetry operations.")
                    .arg(fileLineNumber(symbolLine))
                    .arg(named));
  int n = spaceGroupNumber;
  if (n < 1 || n > 230) n = symbolNumber;
  // With no usable number this succeeds and leaves the operation list empty, which
  // getSpaceGroupInfo reports as P1.
  if (n < 1 || n > 230) return true;
  spaceGroupNumber = n;
  bool second = code == "2" || code == "R";
  if (IsRhombohedralGroup(n) && code.isEmpty()) {
    // No setting named: rhombohedral axes when the cell is a rhombohedron.
    const UnitCell& u = unitCell;
    // A cell with a = b = c = 5 and all angles 57 selects rhombohedral axes; a = b = 5, c = 14
    // with gamma 120 stays on the hexagonal ones. Angles of 90 are excluded, since equal edges
    // then describe a cube.
    second = Near(u.a, u.b) && Near(u.b, u.c) && Near(u.alpha, u.beta) && Near(u.beta, u.gamma) && !Near(u.alpha, 90.0);
  }
  // The second setting is requested only where the group has one; a code of "2" on another group
  // falls back to the first.
  symmetryOperations = SpaceGroupOperations(n, second && SpaceGroupHasSecondSetting(n));
  return true;
}

void TCrystalStructureData::parseChemicalFormula() {
  QString formula;
  auto firstWord = [](const QString& line) {
    QStringList parts = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? Unquoted(parts[1]) : QString();
  };
  for (const QString& line : cifLines) {
    if (!line.startsWith(QLatin1Char('_'))) continue;  // a row of values
    // A structural formula with a value on the same line takes precedence and ends the scan, even
    // if a sum formula was read earlier. Without a value the scan goes on.
    if (line.startsWith(QLatin1String("_chemical_formula_structural"))) {
      QString f = firstWord(line);
      if (line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).size() >= 2) {
        formula = f;
        break;
      }
    } else if (line.startsWith(QLatin1String("_chemical_formula_sum")) && formula.isEmpty()) {
      formula = firstWord(line);
    }
  }
  chemicalFormula = formula;
}

// ---- element symbols

QString TCrystalStructureData::extractElementSymbol(const QString& text) const {
  QString t = text.trimmed();
  if (t.isEmpty()) return QString();
  // Built once, on the first call, and shared by later ones. chemsymb is indexed by atomic number
  // minus one.
  static const QSet<QString> symbols = [] {
    QSet<QString> s;
    for (int z = 1; z <= 100; ++z) s.insert(QString::fromLatin1(chemsymb[z - 1]));
    return s;
  }();
  // Two letters are tried before one, otherwise "Fe1" would be read as F. The lookup respects
  // case, so "Co1" is Co but "CO1" is C.
  if (t.size() >= 2 && symbols.contains(t.left(2))) return t.left(2);
  if (symbols.contains(t.left(1))) return t.left(1);
  return QString();  // no element: the caller reports the site, never guesses one
}

int TCrystalStructureData::AtomicNumberOfTypeSymbol(const QString& typeSymbol) {
  const QString t = typeSymbol.trimmed();
  int n = 0;
  while (n < t.size() && n < 3 && t[n].isLetter() && t[n].unicode() < 128) ++n;
  // Counting goes up to three letters just to detect words that are too long: "INCOMPLETE_DATA"
  // reaches 3 and is refused, while "O2-" stops at 1 and is read as O.
  if (n == 0 || n > 2) return -1;
  const QByteArray letters = t.left(n).toLatin1();
  if (n == 2) {
    for (int z = 1; z <= 92; ++z)
      if (STRCMP(letters.constData(), chemsymb[z - 1]) == 0) return z;
    // A two-letter symbol of an element past uranium, or of none: never its first letter.
    if (t[1].isLower()) {
      for (int z = 93; z <= kElementSymbolCount; ++z)
        if (letters == chemsymb[z - 1]) return -1;
      if (!IsChemicalSymbol(t.left(1))) return -1;
    }
  }
  if (letters.at(0) == 'D' && n == 1) return 1;  // deuterium
  // Reached by one-letter symbols and by two-letter ones that the block above lets through, such
  // as "OW", which is read as O and gives 8.
  const QByteArray first = letters.left(1);
  for (int z = 1; z <= 92; ++z)
    if (STRCMP(first.constData(), chemsymb[z - 1]) == 0) return z;
  return -1;
}

QStringList TCrystalStructureData::getAtomTypes() const {
  QStringList out;
  for (const AtomSite& s : allAtoms) {
    // A site whose element is not recognised contributes an empty string, which sorts to the front
    // of the list.
    QString e = extractElementSymbol(s.typeSymbol);
    if (!out.contains(e)) out.append(e);
  }
  out.sort(Qt::CaseSensitive);
  return out;
}

QStringList TCrystalStructureData::getAttachedAtomTypes() const {
  QStringList out;
  for (const AtomSite& s : attachedAtoms) {
    QString e = extractElementSymbol(s.typeSymbol);
    if (!out.contains(e)) out.append(e);
  }
  out.sort(Qt::CaseSensitive);
  return out;
}

// Counts listed sites, not atoms in the cell: neither occupancy nor symmetry multiplicity enters.
int TCrystalStructureData::getAtomCountByType(const QString& symbol) const {
  int n = 0;
  for (const AtomSite& s : allAtoms)
    if (extractElementSymbol(s.typeSymbol) == symbol) ++n;
  return n;
}

QString TCrystalStructureData::getChemicalFormula() const {
  std::map<QString, long> totals;
  // Occupancy is rounded for each site before summing, with halves going up: 0.5 counts as 1 and
  // 0.4 as 0. The map keeps the symbols in alphabetical order for the output.
  for (const AtomSite& s : basisAtoms) totals[extractElementSymbol(s.typeSymbol)] += std::lround(s.occupancy);
  QString out;
  for (const auto& [symbol, total] : totals) {
    out += symbol;
    if (total > 1) out += QString::number(total);
  }
  return out;
}

// Judges by the shape of the cell alone and ignores the space group. The order matters: a cubic
// cell would also pass the tetragonal and orthorhombic tests, so the stricter tests come first.
QString TCrystalStructureData::getCrystalSystem() const {
  const UnitCell& u = unitCell;
  const bool ab = Near(u.a, u.b), bc = Near(u.b, u.c);
  const bool right = Near(u.alpha, 90) && Near(u.beta, 90) && Near(u.gamma, 90);
  if (ab && bc && right) return "Cubic";
  if (ab && right) return "Tetragonal";
  if (right) return "Orthorhombic";
  if (ab && Near(u.alpha, 90) && Near(u.beta, 90) && Near(u.gamma, 120)) return "Hexagonal";
  if (ab && bc) return "Trigonal";
  // Expects b as the unique axis, with beta the one angle free to differ from 90.
  if (Near(u.alpha, 90) && Near(u.gamma, 90)) return "Monoclinic";
  return "Triclinic";
}

QString TCrystalStructureData::getSpaceGroupInfo() const {
  if (symmetryOperations.isEmpty()) return "P1";
  return QString("Space group with %1 operations").arg(symmetryOperations.size());
}

QString TCrystalStructureData::getStructureSummary() const {
  // The formula is computed from basisAtoms, not taken from chemicalFormula. Formula and system
  // are passed in one arg call so that their text is not searched for further place markers.
  return QString("%1 (%2 system): %3 basis + %4 attached = %5 total atoms, %6 symmetry ops")
      .arg(getChemicalFormula(), getCrystalSystem())
      .arg(basisAtoms.size())
      .arg(attachedAtoms.size())
      .arg(allAtoms.size())
      .arg(symmetryOperations.size());
}

void TCrystalStructureData::printStructureInfo() const {
  if (attachedAtoms.isEmpty()) return;
  qDebug() << "Attached Atom Types:" << getAttachedAtomTypes().join(", ");
}

QStringList TCrystalStructureData::extractChemicalSymbolAndTag(const QString& label) {
  const QByteArray bytes = label.toUtf8();
  auto match = [](const QByteArray& candidate) -> const char* {
    // Returns the table's own entry, so the result has the table's spelling and the pointer stays
    // valid after the candidate bytes are gone.
    for (int z = 1; z <= 92; ++z)
      if (STRCMP(candidate.constData(), chemsymb[z - 1]) == 0) return chemsymb[z - 1];
    return nullptr;
  };
  const char* found = nullptr;
  if (bytes.size() == 2) {
    found = match(bytes);
    // For a label such as "C1" the pair matches no element, and the first letter alone then gives
    // C.
    if (!found) found = match(bytes.left(1));
  } else if (bytes.size() == 1) {
    found = match(bytes);
  } else if (bytes.size() > 2) {
    found = match(bytes.left(2));
  }
  if (!found) return {};
  return {QString::fromLatin1(found), QString()};
}

QString TCrystalStructureData::extractElementTag(const QString& label) {
  QStringList parts = extractChemicalSymbolAndTag(label);
  return parts.size() == 2 ? parts[1] : QString();
}

int TCrystalStructureData::getAtomicNumber(const QString& symbol) const {
  return atomno(symbol.toUtf8().constData());
}

double TCrystalStructureData::getAtomicRadius(const QString& symbol) const {
  const QByteArray s = symbol.toUtf8();
  // The radius is looked up with the table's spelling rather than the caller's. A symbol outside
  // the first 92 elements gets 1.0.
  for (int z = 1; z <= 92; ++z)
    if (STRCMP(s.constData(), chemsymb[z - 1]) == 0) return atomicRadius(chemsymb[z - 1]);
  return 1.0;
}

void TCrystalStructureData::setAtomColor(TAtom& atom, const QString& symbol) const {
  const QByteArray s = symbol.toUtf8();
  // Works in two steps: the symbol is matched to an element of the table, then that element's
  // entry is searched in gAtomDataList. A symbol matching no element leaves the atom's colour
  // unchanged.
  for (int z = 1; z <= 92; ++z)
    if (STRCMP(s.constData(), chemsymb[z - 1]) == 0) {
      for (const AtomData* e : gAtomDataList)
        if (STRCMP(e->symbol, chemsymb[z - 1]) == 0) {
          atom.color.red = e->red;
          atom.color.green = e->green;
          atom.color.blue = e->blue;
          return;
        }
      return;  // an element without an entry keeps its colour
    }
}
