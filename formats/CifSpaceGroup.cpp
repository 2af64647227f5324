/*
 * Builds lists of symmetry operations from a space-group number, a generator line or a Hall
 * symbol, reads Hermann-Mauguin symbols, and recognises a group from a given list. The building
 * paths end in a vector of TMatrix that FromMatrices converts to SymmetryOperation records. A Hall
 * symbol is first rewritten as a generator line in the form GenerateSpcgrp reads, so group closure
 * is computed there and not here. Recognition runs the other way: operations become matrices with
 * wrapped translations and are compared, in any order, with the generated groups. kOtherSettings
 * links both symbol parsing and recognition to the Hall reader.
 */
#include "formats/CifSpaceGroup.h"

#include <QFile>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "formats/AtomData.h"
#include "formats/SpaceGroup.h"
#include "formats/SymopText.h"

// Works on a copy because EncodeGeneralSymop is given a non-const pointer. The translation is
// narrowed to float here, which is why later comparisons of operations need a tolerance.
SymmetryOperation SymmetryOperationFromMatrix(const TMatrix& op) {
  TMatrix m = op;
  SymmetryOperation s;
  s.operation = QString::fromStdString(EncodeGeneralSymop(&m));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s.rotation[r][c] = m(r, c);
  s.translation = QVector3D(float(m(0, 3)), float(m(1, 3)), float(m(2, 3)));
  return s;
}

namespace {

QList<SymmetryOperation> FromMatrices(const std::vector<TMatrix>& ops) {
  QList<SymmetryOperation> out;
  out.reserve(static_cast<int>(ops.size()));
  for (const TMatrix& m : ops) out.append(SymmetryOperationFromMatrix(m));
  return out;
}

}  // namespace

// A number outside 1..230 falls back to group 1 and is not reported, so callers that must tell the
// difference have to check first.
QList<SymmetryOperation> SpaceGroupOperations(int n, bool secondSetting) {
  std::vector<TMatrix> ops;
  if (n < 1 || n > 230) n = 1;
  BuildSpaceGroupOperators(n, secondSetting, ops);
  return FromMatrices(ops);
}

QList<SymmetryOperation> AssembleSpacegroup(int n) { return SpaceGroupOperations(n, false); }

QList<SymmetryOperation> GenerateSpacegroup(const char* line) {
  std::vector<TMatrix> ops;
  GenerateSpcgrp(line, false, ops);
  return FromMatrices(ops);
}

// Reads the group's line from the resource table and decodes it only for its setting flag; no
// operators are generated. An out-of-range number, an unreadable table or a line that does not
// decode all count as having no second setting.
bool SpaceGroupHasSecondSetting(int n) {
  if (n < 1 || n > 230) return false;
  QFile file(QStringLiteral(":/Datafiles/spacegroups.txt"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  std::string line;
  if (!FindSpaceGroupLine(file.readAll(), n, line)) return false;
  std::vector<TMatrix> ops;
  TSpaceGroupLineInfo info;
  if (!DecodeSpcgrp(line.c_str(), false, &info)) return false;
  return info.hasSettingTransform;
}

// ---- Hermann-Mauguin symbols

namespace {

// Common other settings of the monoclinic groups, with the Hall symbols that
// generate them.
const struct {
  // Matched through Squeezed(), so its spacing does not affect parsing, but
  // SettingSymbolOfOperations returns it exactly as written here.
  const char* symbol;
  int number;
  const char* hall;
} kOtherSettings[] = {{"P 21/n", 14, "-P 2yn"}, {"P 21/a", 14, "-P 2yab"}, {"I 2/a", 15, "-I 2ya"}};

// Brings spellings to one comparison key: "P 2_1/c", "P 21/c" and "p21/c" all become "P21/C".
QString Squeezed(const QString& text) {
  QString out;
  for (QChar ch : text)
    if (!ch.isSpace() && ch != '_') out += ch.toUpper();
  return out;
}

}  // namespace

// Returns 1..230, or 0 when the symbol is not known. Both output pointers may be null. The setting
// receives the code, if one was given, even when the result is 0; hall is non-empty only for a
// kOtherSettings match, and the caller then needs it, since the number alone does not select that
// setting.
int SpaceGroupNumberFromSymbol(const QString& symbol, QString* setting, QString* hall) {
  QString text = symbol.trimmed();
  if (text.size() >= 2 && ((text.startsWith('\'') && text.endsWith('\'')) || (text.startsWith('"') && text.endsWith('"'))))
    text = text.mid(1, text.size() - 2).trimmed();
  QString code;
  // An explicit code after a colon takes precedence over a trailing letter: "R -3 c:h" gives code
  // "H" and leaves "R -3 c".
  int colon = text.indexOf(':');
  if (colon >= 0) {
    code = text.mid(colon + 1).trimmed().toUpper();
    text = text.left(colon).trimmed();
  }
  QStringList parts = text.split(QChar(' '), Qt::SkipEmptyParts);
  // A trailing setting letter as some databases write it: "F d -3 m Z" (origin
  // choice 2), "S" (origin choice 1), "R -3 c H" (hexagonal axes), "R" (rhombohedral).
  if (code.isEmpty() && parts.size() > 1) {
    const QString last = parts.last();
    if (last == "Z" || last == "S" || last == "H" || last == "R") {
      code = last == "Z" ? "2" : last == "S" ? "1" : last;
      parts.removeLast();
    }
  }
  if (setting) *setting = code;
  if (hall) hall->clear();
  if (parts.isEmpty()) return 0;

  // The full monoclinic symbol with unique axis b: "P 1 21/c 1" is "P 21/c".
  if (parts.size() == 4 && parts[1] == "1" && parts[3] == "1" && parts[2] != "1") parts = {parts[0], parts[2]};
  // "P 1 21/c 1" has been cut to "P" and "21/c", giving the key "P21/C". The cut depends on
  // spaces, so "P121/c1" arrives as one part and keeps its full form.
  QString key = Squeezed(parts.join(' '));
  for (const auto& other : kOtherSettings)
    if (key == Squeezed(QString::fromLatin1(other.symbol))) {
      if (hall) *hall = QString::fromLatin1(other.hall);
      return other.number;
    }
  if (hall) hall->clear();
  static const struct {
    const char* modern;
    const char* table;
  } kAliases[] = {{"CMCE", "CMCA"}, {"CMME", "CMMA"}, {"CCCE", "CCCA"}, {"AEM2", "ABM2"}, {"AEA2", "ABA2"}};
  // The table is searched by the older names, so the newer symbols with an "e" glide are
  // translated before the search.
  for (const auto& alias : kAliases)
    if (key == alias.modern) key = alias.table;
  for (int n = 1; n <= 230; ++n)
    if (Squeezed(QString::fromLatin1(gSpaceGroupSymbol[n - 1])) == key) return n;
  return 0;
}

// ---- Hall symbols

namespace {

// Twelfths of a lattice translation.
struct Shift {
  // May go negative or beyond 11 while terms are summed; TranslationCode reduces it modulo 12 at
  // the end.
  int t[3] = {0, 0, 0};
};

struct HallMatrix {
  TMatrix rotation;  // 3x3 block only
  Shift translation;
};

// Rotation of order n (1, 2, 3, 4, 6) about x, y or z (axis 0..2), or the face
// and body diagonals: kind 1 "'" and 2 '"' relative to the preceding axis, 3 "*".
bool RotationMatrix(int order, int axis, int diagonal, int precedingAxis, TMatrix& R) {
  R = TMatrix(0.0);
  R(3, 3) = 1;
  auto set = [&](const int (&rows)[9]) {
    for (int i = 0; i < 9; ++i) R(i / 3, i % 3) = rows[i];
  };
  // The identity has no direction, so axis and diagonal marks are ignored for order 1.
  if (order == 1) {
    R = TMatrix(1.0);
    return true;
  }
  if (diagonal == 3) {  // body diagonal a+b+c: only threefold
    if (order != 3) return false;
    set({0, 0, 1, 1, 0, 0, 0, 1, 0});
    return true;
  }
  if (diagonal == 1 || diagonal == 2) {  // twofold on a face diagonal
    if (order != 2) return false;
    const int sign = diagonal == 1 ? -1 : 1;  // ' is the difference, " the sum
    // With z as the preceding axis, the difference mark gives (-y,-x,-z), the twofold along a-b,
    // and the sum mark gives (y,x,-z), the twofold along a+b.
    switch (precedingAxis) {
      case 0: set({-1, 0, 0, 0, 0, sign, 0, sign, 0}); return true;
      case 1: set({0, 0, sign, 0, -1, 0, sign, 0, 0}); return true;
      default: set({0, sign, 0, sign, 0, 0, 0, 0, -1}); return true;
    }
  }
  // About z; the other axes by a cyclic change of coordinates.
  int z[9];
  // Orders 3 and 6 are written for hexagonal axes, which keeps every entry an integer: the
  // threefold is (-y,x-y,z) and the sixfold (x-y,x,z).
  switch (order) {
    case 2: { const int m[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1}; std::copy(m, m + 9, z); break; }
    case 3: { const int m[9] = {0, -1, 0, 1, -1, 0, 0, 0, 1}; std::copy(m, m + 9, z); break; }
    case 4: { const int m[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}; std::copy(m, m + 9, z); break; }
    case 6: { const int m[9] = {1, -1, 0, 1, 0, 0, 0, 0, 1}; std::copy(m, m + 9, z); break; }
    default: return false;
  }
  // Axis k: coordinate (k+1)%3 plays x, (k+2)%3 plays y, k plays z.
  const int map[3] = {(axis + 1) % 3, (axis + 2) % 3, axis};
  // For a fourfold about x, map is {1,2,0}: the entry -1 at (0,1) moves to (1,2) and the 1 at
  // (1,0) to (2,1), giving (x,-z,y).
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) R(map[r], map[c]) = z[3 * r + c];
  return true;
}

// The id (1..64) of the table rotation equal to R's 3x3 block, or 0.
int RotationId(const TMatrix& R) {
  // Ids are one-based while the generators array is zero-based. Only the 3x3 block is compared, so
  // the translation handed to DecodeGenerator does not matter.
  for (int id = 1; id <= kGeneratorTableSize; ++id) {
    TMatrix g;
    DecodeGenerator(generators[id - 1], 0, &g);
    bool same = true;
    for (int r = 0; r < 3 && same; ++r)
      for (int c = 0; c < 3 && same; ++c) same = std::fabs(g(r, c) - R(r, c)) < 1e-9;
    if (same) return id;
  }
  return 0;
}

// The table's translation code of a translation in twelfths.
long TranslationCode(const Shift& s) {
  // One byte per axis with x highest: the numerator in the upper nibble, the denominator 12 in the
  // lower, and a zero byte for no shift. The A centring (0,6,6) becomes 6c6c in hex.
  long code = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again: -3 becomes 9.
    int k = ((s.t[axis] % 12) + 12) % 12;
    int byte = 0;
    if (k != 0) {
      // Nibbles up to 8 are the numerator itself; a larger one stands for 8 minus the nibble. Nine
      // twelfths gives 20 - 9 = 11, read as -3, which is the same shift modulo 1.
      int numeratorNibble = k <= 8 ? k : 20 - k;  // 9..11 twelfths written as -3..-1
      byte = numeratorNibble << 4 | 12;
    }
    code = code << 8 | byte;
  }
  return code;
}

// Letters accumulate, so "ab" yields (6,6,0). Only lower-case letters are recognised.
void AddLetterTranslation(QChar letter, Shift& s) {
  switch (letter.toLatin1()) {
    case 'a': s.t[0] += 6; break;
    case 'b': s.t[1] += 6; break;
    case 'c': s.t[2] += 6; break;
    case 'n': s.t[0] += 6; s.t[1] += 6; s.t[2] += 6; break;
    case 'u': s.t[0] += 3; break;
    case 'v': s.t[1] += 3; break;
    case 'w': s.t[2] += 3; break;
    case 'd': s.t[0] += 3; s.t[1] += 3; s.t[2] += 3; break;
    default: break;
  }
}

bool Fail(QString* error, const QString& reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

// Returns false with a reason in error, if that pointer is given, and leaves ops empty on failure.
// On success error is not touched.
bool HallSymbolOperations(const QString& hallText, QList<SymmetryOperation>& ops, QString* error) {
  ops.clear();
  QString hall = hallText.trimmed();
  // Quotes are removed only as a pair, because a lone trailing ' is the face-diagonal mark of the
  // last matrix symbol.
  if (hall.size() >= 2 && hall.startsWith('\'') && hall.endsWith('\'')) hall = hall.mid(1, hall.size() - 2).trimmed();

  // Origin shift "(vx vy vz)" in twelfths at the end.
  Shift origin;
  int open = hall.indexOf('(');
  if (open >= 0) {
    int close = hall.indexOf(')', open);
    if (close < 0) return Fail(error, "unclosed parenthesis");
    QStringList v = hall.mid(open + 1, close - open - 1).split(QChar(' '), Qt::SkipEmptyParts);
    if (v.size() != 3) return Fail(error, "only an origin shift of three numbers is read in parentheses");
    for (int i = 0; i < 3; ++i) {
      bool ok = false;
      origin.t[i] = v[i].toInt(&ok);
      if (!ok) return Fail(error, "only an origin shift of three numbers is read in parentheses");
    }
    hall = hall.left(open).trimmed();
  }

  QStringList words = hall.split(QChar(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return Fail(error, "empty symbol");

  // Lattice.
  QString lattice = words.takeFirst().toUpper();
  bool centric = false;
  if (lattice.startsWith('-')) {
    centric = true;
    lattice = lattice.mid(1);
  }
  // Holds only the non-zero lattice points, so P adds nothing; the origin point is implied.
  std::vector<Shift> centring;
  auto add = [&](int x, int y, int z) {
    Shift s;
    s.t[0] = x;
    s.t[1] = y;
    s.t[2] = z;
    centring.push_back(s);
  };
  if (lattice == "P") {
  } else if (lattice == "A") add(0, 6, 6);
  else if (lattice == "B") add(6, 0, 6);
  else if (lattice == "C") add(6, 6, 0);
  else if (lattice == "I") add(6, 6, 6);
  else if (lattice == "R") { add(8, 4, 4); add(4, 8, 8); }
  else if (lattice == "S") { add(4, 4, 8); add(8, 8, 4); }
  else if (lattice == "T") { add(4, 8, 4); add(8, 4, 8); }
  else if (lattice == "F") { add(0, 6, 6); add(6, 0, 6); add(6, 6, 0); }
  else return Fail(error, "unknown lattice symbol " + lattice);
  if (words.size() > 4) return Fail(error, "more than four matrix symbols");

  std::vector<HallMatrix> matrices;
  // Order 0 matches none of the default-axis rules, and axis 2 makes a diagonal mark on the first
  // symbol refer to z.
  int previousOrder = 0, previousAxis = 2;
  for (int w = 0; w < words.size(); ++w) {
    QString word = words[w];
    bool improper = false;
    int p = 0;
    if (p < word.size() && word[p] == '-') {
      improper = true;
      ++p;
    }
    if (p >= word.size() || !QString("12346").contains(word[p])) return Fail(error, "bad matrix symbol " + word);
    const int order = word[p].digitValue();
    ++p;
    int axis = -1, diagonal = 0, screw = 0;
    Shift t;
    // Marks after the order may come in any sequence. Translation letters add up, while a repeated
    // axis, diagonal or screw digit replaces the earlier one.
    for (; p < word.size(); ++p) {
      const QChar ch = word[p];
      if (ch == 'x' || ch == 'X') axis = 0;
      else if (ch == 'y' || ch == 'Y') axis = 1;
      else if (ch == 'z' || ch == 'Z') axis = 2;
      else if (ch == '\'') diagonal = 1;
      else if (ch == '"') diagonal = 2;
      else if (ch == '*') diagonal = 3;
      else if (ch.isDigit()) screw = ch.digitValue();
      else if (QString("abcnuvwd").contains(ch)) AddLetterTranslation(ch, t);
      else return Fail(error, "bad matrix symbol " + word);
    }
    // Default axes: the first symbol is along z; a second twofold is along x
    // after a 2 or 4 and along a-b after a 3 or 6; a third symbol is the body diagonal.
    if (axis < 0 && diagonal == 0) {
      // In "P 2 2" the second symbol turns about x; in "P 3 2" it becomes the difference diagonal
      // relative to z, (-y,-x,-z).
      if (w == 0) axis = 2;
      else if (w == 1 && order == 2) {
        if (previousOrder == 2 || previousOrder == 4) axis = 0;
        else if (previousOrder == 3 || previousOrder == 6) diagonal = 1;
      } else if (w == 2 && order == 3) diagonal = 3;
      if (axis < 0 && diagonal == 0) {
        if (order == 1) axis = 2;
        else return Fail(error, "no axis for matrix symbol " + word);
      }
    }
    HallMatrix hm;
    if (!RotationMatrix(order, axis < 0 ? 2 : axis, diagonal, previousAxis, hm.rotation))
      return Fail(error, "bad matrix symbol " + word);
    if (improper)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) hm.rotation(r, c) = -hm.rotation(r, c);
    if (screw > 0) {
      // Excluding diagonals also guarantees a valid index below: without a diagonal mark, axis has
      // been set by now or the symbol was rejected.
      if (screw >= order || diagonal != 0) return Fail(error, "bad screw in matrix symbol " + word);
      // The division is exact because 2, 3, 4 and 6 all divide 12: a 21 axis adds 6 twelfths, 41
      // adds 3 and 61 adds 2.
      t.t[axis] += 12 * screw / order;
    }
    hm.translation = t;
    matrices.push_back(hm);
    previousOrder = order;
    // A diagonal symbol does not move the reference axis, so later diagonal marks still refer to
    // the last principal axis.
    if (axis >= 0 && diagonal == 0) previousAxis = axis;
  }
  // The inversion joins the other matrices before the origin shift is applied, so it is moved too:
  // with R = -I its translation becomes 2v.
  if (centric) {
    HallMatrix inversion;
    inversion.rotation = TMatrix(-1.0);
    inversion.rotation(3, 3) = 1;
    matrices.push_back(inversion);
  }

  // One table line: identity generators for the centring, then the matrices with
  // the origin shift applied: t' = t + (I - R) v.
  std::string line = "0 0 " + std::to_string(centring.size() + matrices.size());
  char buffer[32];
  // Centring vectors skip the origin shift because (I - R) v is zero for the identity.
  for (const Shift& s : centring) {
    std::snprintf(buffer, sizeof buffer, " 1 %lx", TranslationCode(s));
    line += buffer;
  }
  for (const HallMatrix& hm : matrices) {
    int id = RotationId(hm.rotation);
    if (id == 0) return Fail(error, "a rotation outside the table");
    Shift t = hm.translation;
    for (int r = 0; r < 3; ++r) {
      int rv = 0;
      // Rounding returns the matrix entries to integers, keeping the sum in whole twelfths. For a
      // twofold about x and the shift (0 0 3), z gains 3 - (-3) = 6.
      for (int c = 0; c < 3; ++c) rv += static_cast<int>(std::lround(hm.rotation(r, c))) * origin.t[c];
      t.t[r] += origin.t[r] - rv;
    }
    std::snprintf(buffer, sizeof buffer, " %d %lx", id, TranslationCode(t));
    line += buffer;
  }
  line += " 0";
  std::vector<TMatrix> matricesOut;
  // Closure is left to GenerateSpcgrp; ops is filled only after it reports a positive result.
  if (GenerateSpcgrp(line.c_str(), false, matricesOut) <= 0) return Fail(error, "the generators do not close");
  ops = FromMatrices(matricesOut);
  return true;
}

namespace {

// Each operator as a matrix with its translation in [0, 1).
std::vector<TMatrix> WrappedMatrices(const QList<SymmetryOperation>& ops) {
  std::vector<TMatrix> given;
  for (const SymmetryOperation& s : ops) {
    TMatrix m;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m(r, c) = s.rotation[r][c];
      double t = s.translation[r];
      // The small offset makes a value just below 1 wrap as well: 0.99995 becomes -0.00005 instead
      // of staying near 1, so float noise can leave a result slightly under zero.
      m(r, 3) = t - std::floor(t + 1e-4);
    }
    given.push_back(m);
  }
  return given;
}

// The same operators, translations taken modulo 1, in any order.
bool SameOperatorSet(const std::vector<TMatrix>& given, const std::vector<TMatrix>& group) {
  auto same = [](const TMatrix& p, const TMatrix& q) {
    // Only the first three rows are compared; WrappedMatrices does not fill the fourth.
    for (int e = 0; e < 12; ++e) {
      double d = std::fabs(p.m[e] - q.m[e]);
      // Translations are compared around the unit circle, so 0.9999 and 0 differ by 0.0001.
      if (e % 4 == 3) d = std::min(d, 1 - d);
      if (d > 1e-3) return false;
    }
    return true;
  };
  if (group.size() != given.size()) return false;
  for (const TMatrix& m : given) {
    bool found = false;
    for (const TMatrix& q : group)
      if (same(m, q)) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

// These are the groups with an R lattice. Their second setting means rhombohedral axes, whereas in
// the other groups it is an origin choice, hence the different suffix.
bool IsRhombohedral(int n) {
  return n == 146 || n == 148 || n == 155 || n == 160 || n == 161 || n == 166 || n == 167;
}

}  // namespace

// Tries the table's first setting, then its second, then kOtherSettings, and returns an empty
// string if none match. The suffixes ":R" and ":2" are in the form that SpaceGroupNumberFromSymbol
// splits off again.
QString SettingSymbolOfOperations(int n, const QList<SymmetryOperation>& ops) {
  if (n < 1 || n > 230 || ops.isEmpty()) return QString();
  const std::vector<TMatrix> given = WrappedMatrices(ops);
  const QString symbol = QString::fromLatin1(gSpaceGroupSymbol[n - 1]);
  std::vector<TMatrix> group;
  BuildSpaceGroupOperators(n, false, group);
  if (SameOperatorSet(given, group)) return symbol;
  if (SpaceGroupHasSecondSetting(n)) {
    // The vector still holds the first setting's operators and must be emptied before it is
    // reused.
    group.clear();
    BuildSpaceGroupOperators(n, true, group);
    if (SameOperatorSet(given, group)) return symbol + (IsRhombohedral(n) ? ":R" : ":2");
  }
  for (const auto& other : kOtherSettings) {
    if (other.number != n) continue;
    QList<SymmetryOperation> setting;
    if (HallSymbolOperations(QString::fromLatin1(other.hall), setting) &&
        SameOperatorSet(given, WrappedMatrices(setting)))
      return QString::fromLatin1(other.symbol);
  }
  return QString();
}

// Returns 0 when nothing matches. Only the table's own settings are tried, not those in
// kOtherSettings, so a list in one of those has to be identified through SettingSymbolOfOperations
// with a known number.
int SpaceGroupNumberOfOperations(const QList<SymmetryOperation>& ops) {
  // Every group of the table in both settings, generated once.
  struct Group {
    int number;
    std::vector<TMatrix> ops;
  };
  // Built on the first call and kept for the rest of the run. That call is much slower than later
  // ones, since it generates every group and reads the table resource for each number.
  static const std::vector<Group> groups = [] {
    std::vector<Group> all;
    for (int n = 1; n <= 230; ++n)
      for (bool second : {false, true}) {
        if (second && !SpaceGroupHasSecondSetting(n)) continue;
        Group g{n, {}};
        BuildSpaceGroupOperators(n, second, g.ops);
        all.push_back(std::move(g));
      }
    return all;
  }();
  const std::vector<TMatrix> given = WrappedMatrices(ops);
  for (const Group& g : groups)
    if (SameOperatorSet(given, g.ops)) return g.number;
  return 0;
}
