// TCrystal from one data block of a CIF file that the CIF library has read,
// in the category-and-item form of the names (_atom_site.fract_x). A fixed
// vocabulary of categories and items gives the cell, the atoms, the space group
// and the operators; everything else in the block is ignored.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "core/ElementTables.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"
#include "formats/StructureFileText.h"
#include "formats/TextScan.h"

namespace {

// CIF data names do not depend on case, so names are compared in upper case throughout. The length
// comes from _length, not from a terminator, and a null text is replaced by an empty one.
QByteArray UpperText(const CifString& s) {
  return QByteArray(s._text ? s._text : "", static_cast<int>(s._length)).toUpper();
}

// The item part of a data name ("_atom_site.fract_x" -> "FRACT_X"); a name
// without a dot is its own item ("_SPACE_GROUP_IT_NUMBER").
QByteArray ItemPartOf(const CifString& name) {
  const QByteArray full = UpperText(name);
  const int dot = full.indexOf('.');
  return dot >= 0 ? full.mid(dot + 1) : full;
}

// A core-CIF site label (_atom_site_label) reaches us, through the dictionary's
// aliases, as _atom_site.id.
bool IsCoreLabel(const QByteArray& itemPart) { return itemPart == "ID"; }

// One column of the block: its rows as text or as numbers.
class Column {
 public:
  // Holds a pointer into the file's own data, so a Column must not outlive the CifFile. A column
  // without a value list has 0 rows, which makes the loops over its rows do nothing.
  Column(CifFile& file, int block, int category, int item) {
    CifDataBlock& b = file._datablocks._data[block];
    item_ = &b._categories._data[category]._items._data[item];
    ReVarCifArray<CifItemValue>* values = b.GetColumnItemValues(category, item);
    rows_ = values ? static_cast<long>(values->_count) : 0;
    isText_ = file.GetItemDataType(block, category, item) == kCifText;
  }
  long Rows() const { return rows_; }
  bool IsText() const { return isText_; }

  // "?" and "." read as the empty text.
  std::string Text(long row) const {
    CifItemValue* value = nullptr;
    if (item_->GetItemValue(static_cast<int>(row), &value) != kCifPresent || !value) return std::string();
    const CifString& t = value->_valueText;
    return std::string(t._text ? t._text : "", t._length);
  }

  // "?", "." and text that is no number read as 0; an uncertainty in
  // parentheses is dropped.
  double Number(long row) const {
    CifItemValue* value = nullptr;
    if (item_->GetItemValue(static_cast<int>(row), &value) != kCifPresent || !value) return 0;
    // A value the library has already typed as a number is used directly; only the remaining types
    // go through the text scan.
    if (value->_dataType == kCifReal) return value->_value.realVal;
    if (value->_dataType == kCifInteger) return static_cast<double>(value->_value.intVal);
    const std::string text = Text(row);
    const char* cursor = text.c_str();
    double number = 0;
    // The scan is not required to reach the end of the text, which is how "5.431(2)" yields 5.431.
    // Infinite and NaN results count as no number, so they cannot reach the cell or the positions.
    return ScanDouble(cursor, number) && std::isfinite(number) ? number : 0;
  }

 private:
  CifDataItem* item_ = nullptr;
  long rows_ = 0;
  bool isText_ = false;
};

// Element and tag of an atom from a type symbol or a label. Symbols that carry a
// charge ("O2-", "Fe3+") and labels with longer numbers ("O12") are read by
// their leading letters.
bool SetElementFrom(TAtom& atom, const std::string& text) {
  // The second reading is tried only when the first fails, so a text that both accept is settled
  // by the first.
  return setChemicalSymbolAndTag(&atom, text.c_str()) || SetAtomElementFromName(&atom, text.c_str());
}

void ReportAtomItem(const QByteArray& what, long count) {
  Report(QString::asprintf("Reading %s for %ld Atoms in CIF File...", what.constData(), count));
}

// What the walk through the block gathers before the crystal takes it.
class CifBlockReader {
 public:
  CifBlockReader(TCrystal& crystal, CifFile& file, int block) : x(crystal), f(file), block_(block) {}
  void Read();

 private:
  void AllocateAtoms(long count);
  void CountAtoms();
  void AtomSite(int category);
  void Cell(int category);
  void Transform(int category);
  void SpaceGroupNumber(const Column& column);
  void SpaceGroupName(const Column& column);
  void Operators(const Column& column);
  void FinishPositions();
  void FinishSymmetry();

  TCrystal& x;
  CifFile& f;
  int block_;
  int categories_ = 0;
  // Set by CountAtoms before any column is read. While it is true, labels are not used to find
  // elements.
  bool anyTypeSymbol_ = false;
  // True once the space group number is settled; FinishSymmetry then ignores hmName_.
  bool numberRead_ = false;
  QByteArray hmName_;
  std::vector<std::string> operators_;
  bool operatorsRead_ = false;
  // transformRead_ follows the [1][1] matrix element alone and cartesian_ the CARTN_X column
  // alone; FinishPositions chooses its formula from these two.
  bool transformRead_ = false, cartesian_ = false;
  bool bRead_ = false, occupancyRead_ = false;
  // Three rows of a 3 by 4 matrix: columns 0 to 2 are the rotation and scale, column 3 the shift.
  // It starts as the identity, so elements the file omits keep those values.
  double fractionalise_[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // The box starts inside out, so the first Cartesian value replaces both limits.
  float lo_[3] = {1e10f, 1e10f, 1e10f}, hi_[3] = {-1e10f, -1e10f, -1e10f};
  std::vector<char> elementNamed_;  // per basis atom
};

// Sizes basisAtoms and elementNamed_ together, because both are indexed by the same atom number. A
// count of 0 leaves basisAtoms null, which Read and the constructor take as a block without atoms.
void CifBlockReader::AllocateAtoms(long count) {
  Report(QString::asprintf("Allocating Space for Atoms in CIF File:\t%ld\n", count));
  x.numBasisAtoms = count;
  x.basisAtoms = count > 0 ? std::make_unique<TAtom[]>(static_cast<size_t>(count)) : nullptr;
  elementNamed_.assign(static_cast<size_t>(std::max(count, 0L)), 0);
}

// Finds the number of atoms before any column is stored, since the columns can come in any order
// and each needs the array to exist. The count is the number of rows in the first type symbol or
// label column that has values.
void CifBlockReader::CountAtoms() {
  CifDataBlock& b = f._datablocks._data[block_];
  bool counted = false;
  for (int c = 0; c < categories_; ++c) {
    CifCategory& category = b._categories._data[c];
    if (UpperText(category._categoryName) != "ATOM_SITE") continue;
    for (int i = 0; i < static_cast<int>(category._items._count); ++i) {
      const CifString& name = category._items._data[i]._name;
      const std::string full(name._text ? name._text : "", name._length);
      const bool typeSymbol = full.find("type_symbol") != std::string::npos;
      // Noted before the test that skips further columns, so a type symbol column standing after
      // the label column that gave the count is still noticed.
      anyTypeSymbol_ = anyTypeSymbol_ || typeSymbol;
      const bool label = full.find("label") != std::string::npos || IsCoreLabel(ItemPartOf(name));
      if (counted || (!typeSymbol && !label)) continue;
      if (!b.GetColumnItemValues(c, i)) continue;
      AllocateAtoms(Column(f, block_, c, i).Rows());
      counted = true;
    }
  }
}

// Sizes the atom array, then hands each category to the method that understands it, and finally
// converts positions and settles the symmetry. The last two wait for the whole walk because the
// cell, the transform and the operators may stand after the atoms in the file. Without a block or
// without atoms it returns early, and the constructor reports the failure.
void CifBlockReader::Read() {
  const bool blockExists = block_ >= 0 && block_ < static_cast<int>(f._datablocks._count);
  categories_ = blockExists ? static_cast<int>(f._datablocks._data[block_]._categories._count) : 0;
  Report(QString::asprintf("Number of Categories in CIF File:\t%d\n", categories_));
  if (!blockExists) return;
  CountAtoms();

  // The block keeps its categories sorted by name; they are read in file order.
  CifDataBlock& b = f._datablocks._data[block_];
  std::vector<int> fileOrder(static_cast<size_t>(categories_));
  for (int c = 0; c < categories_; ++c) fileOrder[static_cast<size_t>(c)] = c;
  // Order matters because a later item overwrites an earlier one: if two categories both give a
  // space group number, the one further down in the file wins. The stable sort keeps categories
  // with equal _order in their existing sequence.
  std::stable_sort(fileOrder.begin(), fileOrder.end(),
                   [&b](int p, int q) { return b._categories._data[p]._order < b._categories._data[q]._order; });
  for (const int c : fileOrder) {
    const QByteArray category = UpperText(b._categories._data[c]._categoryName);
    if (category == "ATOM_SITE") {
      AtomSite(c);
    } else if (category == "CELL") {
      Cell(c);
    } else if (category == "ATOM_SITES") {
      Transform(c);
    } else {
      // The space-group categories: which item means what in which category.
      struct Meaning {
        const char *category, *item;
        void (CifBlockReader::*read)(const Column&);
      };
      // Matched on category and item together. The two names without a dot form a category of
      // their own, and ItemPartOf returns them whole with the leading underscore, hence the
      // repeated text in their rows.
      static const Meaning meanings[] = {
          {"SYMMETRY", "INT_TABLES_NUMBER", &CifBlockReader::SpaceGroupNumber},
          {"SYMMETRY", "SPACE_GROUP_NAME_H-M", &CifBlockReader::SpaceGroupName},
          {"SPACE_GROUP", "IT_NUMBER", &CifBlockReader::SpaceGroupNumber},
          {"SPACE_GROUP", "NAME_H-M_ALT", &CifBlockReader::SpaceGroupName},
          {"SPACE_GROUP_IT_NUMBER", "_SPACE_GROUP_IT_NUMBER", &CifBlockReader::SpaceGroupNumber},
          {"SPACE_GROUP_NAME_H-M_ALT", "_SPACE_GROUP_NAME_H-M_ALT", &CifBlockReader::SpaceGroupName},
          {"SYMMETRY_EQUIV", "POS_AS_XYZ", &CifBlockReader::Operators},
          {"SPACE_GROUP_SYMOP", "OPERATION_XYZ", &CifBlockReader::Operators},
      };
      CifCategory& cat = b._categories._data[c];
      for (int i = 0; i < static_cast<int>(cat._items._count); ++i) {
        const QByteArray item = ItemPartOf(cat._items._data[i]._name);
        for (const Meaning& m : meanings)
          if (category == m.category && item == m.item) (this->*m.read)(Column(f, block_, c, i));
      }
    }
  }
  if (!x.basisAtoms || x.numBasisAtoms <= 0) return;
  FinishPositions();
  FinishSymmetry();
}

// Goes through the columns one at a time, each filling one field of all atoms. A column is
// recognised by its item name, and columns with other names are passed over.
void CifBlockReader::AtomSite(int category) {
  CifCategory& cat = f._datablocks._data[block_]._categories._data[category];
  for (int i = 0; i < static_cast<int>(cat._items._count); ++i) {
    const QByteArray item = ItemPartOf(cat._items._data[i]._name);
    const Column column(f, block_, category, i);
    // Reached when no type symbol or label column gave a count. The atoms then have coordinates
    // but no named element, and FinishSymmetry makes them copper.
    if (item == "CARTN_X" && !x.basisAtoms) AllocateAtoms(column.Rows());
    const long atomCount = x.basisAtoms ? x.numBasisAtoms : 0L;
    // A column longer than the atom array is cut to the array; a shorter one leaves the remaining
    // atoms as they were.
    const long rows = std::min(column.Rows(), atomCount);
    TAtom* atoms = x.basisAtoms.get();

    const bool typeSymbol = item == "TYPE_SYMBOL" && column.IsText();
    const bool label = (item == "LABEL" || IsCoreLabel(item)) && column.IsText() && !anyTypeSymbol_;
    if (typeSymbol || label) {
      ReportAtomItem("Atomic Number", atomCount);
      long named = 0;
      // Rows whose text names no element keep elementNamed_ at 0, which is what FinishSymmetry
      // later counts and replaces.
      for (long r = 0; r < rows; ++r)
        if (SetElementFrom(atoms[r], column.Text(r))) atoms[r].atomType = 1, elementNamed_[r] = 1, ++named;
      // Can only lower the count, since rows is at most atomCount: with 10 atoms allocated and 8
      // labels, all recognised, 8 atoms remain. The array itself is not reallocated.
      if (label && named == rows && rows > 0) x.numBasisAtoms = rows;
      Report("\n");
      continue;
    }
    static const char* const fract[3] = {"FRACT_X", "FRACT_Y", "FRACT_Z"};
    static const char* const cartn[3] = {"CARTN_X", "CARTN_Y", "CARTN_Z"};
    for (int k = 0; k < 3; ++k) {
      const bool isFract = item == fract[k], isCartn = item == cartn[k];
      if (!isFract && !isCartn) continue;
      ReportAtomItem(item.toLower(), atomCount);
      if (isCartn && k == 0) cartesian_ = true;
      for (long r = 0; r < rows; ++r) {
        // Fractional and Cartesian values share the fields x, y and z. Cartesian ones stay in
        // Angstrom until FinishPositions divides them into the cell, and only they widen the box
        // in lo_ and hi_.
        const double v = column.Number(r);
        double* const target[3] = {&atoms[r].x, &atoms[r].y, &atoms[r].z};
        *target[k] = v;
        if (isCartn) lo_[k] = std::min(lo_[k], static_cast<float>(v)), hi_[k] = std::max(hi_[k], static_cast<float>(v));
      }
      Report("\n");
    }
    if (item == "U_ISO_OR_EQUIV") {
      // A mean-square displacement U; the crystal keeps B = 8 pi^2 U.
      ReportAtomItem("u_iso_or_equiv", atomCount);
      bRead_ = true;
      // For example, U = 0.01 gives B of about 0.79.
      for (long r = 0; r < rows; ++r) atoms[r].debyeWaller = 8.0 * M_PI * M_PI * column.Number(r);
      Report("\n");
    } else if (item == "OCCUPANCY") {
      ReportAtomItem("Occupancy", atomCount);
      occupancyRead_ = true;
      for (long r = 0; r < rows; ++r) atoms[r].occupancy = column.Number(r);
      Report("\n");
    }
  }
}

void CifBlockReader::Cell(int category) {
  CifCategory& cat = f._datablocks._data[block_]._categories._data[category];
  static const char* const names[6] = {"LENGTH_A", "LENGTH_B", "LENGTH_C", "ANGLE_ALPHA", "ANGLE_BETA", "ANGLE_GAMMA"};
  // Same order as names, so index k links an item to its field. A cell item missing from the file
  // leaves its field at the value the constructor set. Angles are stored as read, in degrees.
  double* const fields[6] = {&x.a, &x.b, &x.c, &x.alpha, &x.beta, &x.gamma};
  for (int i = 0; i < static_cast<int>(cat._items._count); ++i) {
    const QByteArray item = ItemPartOf(cat._items._data[i]._name);
    for (int k = 0; k < 6; ++k)
      if (item == names[k]) *fields[k] = Column(f, block_, category, i).Number(0);
  }
}

void CifBlockReader::Transform(int category) {
  CifCategory& cat = f._datablocks._data[block_]._categories._data[category];
  for (int i = 0; i < static_cast<int>(cat._items._count); ++i) {
    const QByteArray item = ItemPartOf(cat._items._data[i]._name);
    int row = -1, col = -1;
    // The file counts from 1 and the matrix from 0: FRACT_TRANSF_MATRIX[2][3] goes to row 1,
    // column 2, and FRACT_TRANSF_VECTOR[2] to row 1, column 3. Names that match neither leave row
    // at -1 and are skipped.
    for (int r = 0; r < 3 && row < 0; ++r) {
      for (int c = 0; c < 4; ++c)
        if (item == QByteArray("FRACT_TRANSF_MATRIX[") + char('1' + r) + "][" + char('1' + c) + "]") row = r, col = c;
      if (item == QByteArray("FRACT_TRANSF_VECTOR[") + char('1' + r) + "]") row = r, col = 3;
    }
    if (row < 0) continue;
    fractionalise_[row][col] = Column(f, block_, category, i).Number(0);
    if (row == 0 && col == 0) transformRead_ = true;
  }
}

void CifBlockReader::SpaceGroupNumber(const Column& column) {
  const double number = column.Number(0);
  // A number outside the range, including the 0 that "?" reads as, is ignored and leaves
  // numberRead_ unchanged, so the Hermann-Mauguin name can still decide.
  if (number >= 1 && number <= 230) {
    x.spaceGroup = static_cast<short>(number);
    numberRead_ = true;
  }
}

void CifBlockReader::SpaceGroupName(const Column& column) {
  const std::string name = column.Text(0);
  if (!name.empty()) {
    hmName_ = QByteArray::fromStdString(name);
  } else {
    // A name column that is present but empty settles the group as P1, and marking the number as
    // read keeps FinishSymmetry from looking the name up.
    hmName_ = "P1";
    x.spaceGroup = 1;
    numberRead_ = true;
  }
}

void CifBlockReader::Operators(const Column& column) {
  // Collected in a local list first, so a column with nothing but unknown values cannot wipe out
  // operators found earlier; a later column that does have texts replaces them.
  std::vector<std::string> texts;
  for (long r = 0; r < column.Rows(); ++r) {
    std::string text = column.Text(r);
    if (!text.empty()) texts.push_back(std::move(text));
  }
  if (texts.empty()) return;  // a list of "?" names no operator
  operators_ = std::move(texts);
  operatorsRead_ = true;
}

void CifBlockReader::FinishPositions() {
  // Positions read as fractional need no conversion.
  if (!cartesian_) return;
  const double edge[3] = {x.a, x.b, x.c};
  for (long i = 0; i < x.numBasisAtoms; ++i) {
    TAtom& atom = x.basisAtoms[i];
    // All three coordinates are copied first, because each row of the transform needs the original
    // x, y and z.
    const double p[3] = {atom.x, atom.y, atom.z};
    double q[3];
    for (int k = 0; k < 3; ++k) {
      if (transformRead_) {
        const double* m = fractionalise_[k];
        q[k] = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
      } else {
        // No fractionalisation: the middle of the atoms goes to the middle of
        // the cell, taken as orthogonal.
        q[k] = edge[k] != 0 ? p[k] / edge[k] + 0.5 - (static_cast<double>(lo_[k]) + hi_[k]) / (2 * edge[k]) : 0.5;
      }
    }
    atom.x = q[0], atom.y = q[1], atom.z = q[2];
  }
}

void CifBlockReader::FinishSymmetry() {
  // The two flags record that a column was present, not what it held, so these defaults fill only
  // a block that lacks the whole column.
  if (!bRead_)
    for (long i = 0; i < x.numBasisAtoms; ++i) x.basisAtoms[i].debyeWaller = 0.5;
  if (!occupancyRead_)
    for (long i = 0; i < x.numBasisAtoms; ++i) x.basisAtoms[i].occupancy = 1.0;

  // A number read from the file takes precedence over the name, and with neither the group is 1.
  // This must be settled before the operators, which may be generated from it.
  if (!numberRead_) x.spaceGroup = static_cast<short>(hmName_.isEmpty() ? 1 : GetSpacegroupFromHMSymbol(hmName_.constData()));

  bool listed = operatorsRead_;
  // The list is taken whole or not at all: a single text that is too long discards it, since a
  // partial set would describe another symmetry. A text of exactly kSymopTextSize characters is
  // already too long, as the terminator needs a place.
  if (listed && (operators_.size() > static_cast<size_t>(kMaxSymops) ||
                 std::any_of(operators_.begin(), operators_.end(),
                             [](const std::string& t) { return t.size() >= static_cast<size_t>(kSymopTextSize); }))) {
    Report(QString::asprintf("The %d symmetry operations of the CIF block do not fit a crystal (at most %d of at most %d "
                             "characters); the operators of space group %d are used.\n",
                             static_cast<int>(operators_.size()), kMaxSymops, kSymopTextSize - 1, x.spaceGroup));
    listed = false;
  }
  if (listed) {
    x.numSymops = static_cast<short>(operators_.size());
    // The extra byte copies the terminator that c_str() guarantees.
    for (size_t k = 0; k < operators_.size(); ++k)
      std::memcpy(x.symopTexts[k], operators_[k].c_str(), operators_[k].size() + 1);
  } else {
    x.AssembleSpacegroup(x.spaceGroup);
  }

  // Every atom takes its element's symbol, radius and colour; an atom whose
  // element was not recognised is copper.
  long unknown = 0;
  for (long i = 0; i < x.numBasisAtoms; ++i) {
    TAtom& atom = x.basisAtoms[i];
    int z = atom.atomicNumber;
    if (!elementNamed_[static_cast<size_t>(i)] || z < 1 || z > kElementSymbolCount) {
      ++unknown;
      z = 29;
    }
    // z is now within 1 to kElementSymbolCount, which keeps the z - 1 lookups below from going
    // under index 0.
    atom.atomicNumber = static_cast<int16_t>(z);
    atom.symbol = ElementSymbol(z);
    atom.radius = gCovRad[z - 1];
    atom.color = gColors[z - 1];
  }
  if (unknown > 0) Report(QString::asprintf("%ld atoms of the CIF block name no element; they are copper.\n", unknown));
}

}  // namespace

// Delegating to the default constructor means the object already counts as constructed when the
// body runs, so the throw below still calls the destructor and releases what was read. A null file
// is treated like one without categories.
TCrystal::TCrystal(CifFile* file, int block) : TCrystal() {
  StartFromNothing();
  spaceGroup = 1;
  numSymops = 1;
  std::strcpy(symopTexts[0], "x,y,z");
  if (file) CifBlockReader(*this, *file, block).Read();
  else Report(QString::asprintf("Number of Categories in CIF File:\t%d\n", 0));
  // The exception is a plain string literal, so a caller has to catch const char*. It comes before
  // CompleteFromSource, which therefore runs only with at least one atom.
  if (!basisAtoms || numBasisAtoms <= 0) throw "Read Error";
  CompleteFromSource(kComputedCosines);
}
