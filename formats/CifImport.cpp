// TStrandelDataRec::InitializeFromCIFFile: a CIF file read through the CIF
// library against the mmCIF dictionary, the data block that holds the atom
// sites taken into the record. Core-CIF names reach us under their mmCIF names
// (_atom_site_label as _atom_site.id, _symmetry_equiv_pos_as_xyz as
// _symmetry_equiv.pos_as_xyz).
//
// Every failure is a message and `valid` false; nothing is thrown, and a
// C-string exception of the library is caught here.

#include "formats/CifImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QStandardPaths>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "core/TAtom.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "formats/AtomData.h"
#include "formats/CifSpaceGroup.h"
#include "formats/SpaceGroup.h"
#include "formats/StructureFileText.h"
#include "formats/SymopText.h"
#include "formats/TStrandelDataRec.h"
#include "formats/TextScan.h"

namespace {

QString& DictionaryFolderSetting() {
  static QString folder;
  return folder;
}

// The item part of a data name ("_atom_site.fract_x" -> "fract_x"), lower case.
QString ItemPart(const CifString& name) {
  const QString full = QString::fromLatin1(name._text ? name._text : "", static_cast<int>(name._length));
  const int dot = full.indexOf(QLatin1Char('.'));
  return (dot >= 0 ? full.mid(dot + 1) : full).toLower();
}

// The item name of an atom_site column, read with or without the dictionary:
// "_atom_site_fract_x" (no dictionary) and "fract_x" both give "fract_x".
QString AtomSiteItem(const CifString& name) {
  const QString item = ItemPart(name);
  return item.startsWith(QLatin1String("_atom_site_")) ? item.mid(11) : item;
}

// The leading letters of a type symbol or label.
QString LeadingLetters(const QString& text) {
  int n = 0;
  while (n < text.size() && text.at(n).isLetter()) ++n;
  return text.left(n);
}

// Deuterium, written D (type symbol "D", label "D1"), is hydrogen.
bool IsDeuterium(const QString& elementText) { return LeadingLetters(elementText.trimmed()) == QLatin1String("D"); }

QString CategoryName(const CifCategory& category) {
  const CifString& name = category._categoryName;
  return QString::fromLatin1(name._text ? name._text : "", static_cast<int>(name._length)).toLower();
}

// One item of the block: its rows and typed access to them.
class Column {
 public:
  Column(CifFile& file, int block, int category, int item)
      : item_(&file._datablocks._data[block]._categories._data[category]._items._data[item]) {
    dataType_ = file.GetItemDataType(block, category, item);
    ReVarCifArray<CifItemValue>* values = file._datablocks._data[block].GetColumnItemValues(category, item);
    rows_ = values ? static_cast<int>(values->_count) : 0;
  }
  int Rows() const { return rows_; }

  // The text of a row; empty for "?", "." and rows out of range.
  QString Text(int row) const {
    CifItemValue* value = nullptr;
    if (item_->GetItemValue(row, &value) != kCifPresent || !value) return QString();
    const CifString& text = value->_valueText;
    return QString::fromLatin1(text._text ? text._text : "", static_cast<int>(text._length)).trimmed();
  }

  // The number of a row (a standard uncertainty in parentheses is dropped).
  // False for "?", ".", text that is no number and rows out of range.
  bool Number(int row, double& number) const {
    CifItemValue* value = nullptr;
    if (item_->GetItemValue(row, &value) != kCifPresent || !value) return false;
    if (value->_dataType == kCifReal) {
      number = value->_value.realVal;
      return std::isfinite(number);
    }
    if (value->_dataType == kCifInteger) {
      number = static_cast<double>(value->_value.intVal);
      return true;
    }
    const CifString& text = value->_valueText;
    const char* p = text._text ? text._text : "";
    return ScanDouble(p, number) && std::isfinite(number);
  }

  // The first row that holds a value (single-valued items may arrive as one
  // row of several when two core names map to one category).
  int FirstPresentRow() const {
    for (int r = 0; r < rows_; ++r) {
      CifItemValue* value = nullptr;
      if (item_->GetItemValue(r, &value) == kCifPresent) return r;
    }
    return -1;
  }

  int DataType() const { return dataType_; }

 private:
  CifDataItem* item_;
  int dataType_ = 0;
  int rows_ = 0;
};

// What one atom_site row gave.
struct SiteRow {
  QString label, typeSymbol;
  double fract[3] = {0, 0, 0};
  double cartn[3] = {0, 0, 0};
  int fractGiven = 0, cartnGiven = 0;  // bit per axis
  double debyeWaller = 0.5;
  bool debyeWallerGiven = false;
  double occupancy = 1.0;
};

class CifImporter {
 public:
  CifImporter(TStrandelDataRec& record, CifFile& file, int block, const QString& name)
      : r(record), f(file), block_(block), name_(name) {}

  // The atom_site rows are to come from this read of the same text without the
  // dictionary (its block `block`): the dictionary makes the label a key and
  // merges the rows that repeat one.
  void TakeAtomSitesFrom(CifFile* raw, int block) { raw_ = raw, rawBlock_ = block; }

  bool Import();

 private:
  bool Fail(const QString& message) {
    PutMessage(message);
    r.AllocateAtoms(0);
    r.valid = false;
    return false;
  }
  void Cell(int category);
  void SpaceGroupItems(int category, bool symmetryCategory);
  bool Operations(int category, const char* itemName);
  void AtomSites(CifFile& file, int block, int category);
  void Transform(int category);
  bool FinishSpaceGroup();
  bool FinishAtoms();
  bool CheckCell();

  TStrandelDataRec& r;
  CifFile& f;
  int block_;
  QString name_;
  CifFile* raw_ = nullptr;
  int rawBlock_ = -1;

  bool numberKnown_ = false;
  QString hmText_, hallText_;
  std::vector<std::string> operations_;
  bool operationsGiven_ = false;
  std::vector<SiteRow> sites_;
  bool fromLabels_ = false;
  bool bGiven_ = false, occupancyGiven_ = false;
  TMatrix transform_;
  bool transformGiven_ = false;
  bool cellGiven_[6] = {false, false, false, false, false, false};
  QString cellFault_;  // the first cell value that is no number
};

// A cell value as the file writes it: a number in the C locale's form, with
// an optional standard uncertainty in parentheses, and nothing else; finite.
bool CellNumber(const QString& text, double& number) {
  QByteArray t = text.trimmed().toLatin1();
  const int open = t.indexOf('(');
  if (open >= 0) {
    if (!t.endsWith(')')) return false;
    for (int k = open + 1; k < t.size() - 1; ++k)
      if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    t.truncate(open);
  }
  bool ok = false;
  number = t.toDouble(&ok);  // the C locale's form whatever the user's locale
  return ok && std::isfinite(number);
}

bool CifImporter::Import() {
  CifDataBlock& block = f._datablocks._data[block_];
  const int categories = static_cast<int>(block._categories._count);
  if (categories == 0) return Fail(QStringLiteral("The file %1 holds no data.").arg(name_));
  for (int c = 0; c < categories; ++c) {
    const QString category = CategoryName(block._categories._data[c]);
    if (category == QLatin1String("atom_site")) {
      if (raw_) {
        const CifDataBlock& rawBlock = raw_->_datablocks._data[rawBlock_];
        for (int k = 0; k < static_cast<int>(rawBlock._categories._count); ++k)
          if (CategoryName(rawBlock._categories._data[k]) == QLatin1String("atom_site")) AtomSites(*raw_, rawBlock_, k);
      } else {
        AtomSites(f, block_, c);
      }
    } else if (category == QLatin1String("cell")) {
      Cell(c);
    } else if (category == QLatin1String("atom_sites")) {
      Transform(c);
    } else if (category == QLatin1String("symmetry")) {
      SpaceGroupItems(c, true);
    } else if (category == QLatin1String("space_group") || category == QLatin1String("space_group_it_number") ||
               category == QLatin1String("space_group_name_h-m_alt")) {
      SpaceGroupItems(c, false);
    } else if (category == QLatin1String("symmetry_equiv")) {
      if (!Operations(c, "pos_as_xyz")) return false;
    } else if (category == QLatin1String("space_group_symop")) {
      if (!Operations(c, "operation_xyz")) return false;
    }
  }
  return FinishAtoms() && FinishSpaceGroup() && CheckCell();
}

bool CifImporter::CheckCell() {
  // A cell the file does not give, or gives unreadably, is not replaced by a default one.
  if (!cellFault_.isEmpty()) return Fail(cellFault_);
  const float edges[3] = {r.a, r.b, r.c}, angles[3] = {r.alpha, r.beta, r.gamma};
  bool usable = true;
  for (int k = 0; k < 3; ++k) usable = usable && edges[k] > 0 && angles[k] > 0 && angles[k] < 180;
  if (usable) {
    // An angle not given is 90 degrees, as the dictionary has it; an edge has no such default.
    static const char* const edgeNames[3] = {"_cell.length_a", "_cell.length_b", "_cell.length_c"};
    QStringList missing;
    for (int k = 0; k < 3; ++k)
      if (!cellGiven_[k]) missing.append(QLatin1String(edgeNames[k]));
    if (missing.isEmpty()) return true;
    return Fail(QStringLiteral("The file %1 gives no value for %2; its unit cell cannot be read.")
                    .arg(name_, missing.join(QStringLiteral(", "))));
  }
  return Fail(QStringLiteral("The unit cell of the file %1 cannot hold atoms: a = %2, b = %3, c = %4, alpha = %5, "
                             "beta = %6, gamma = %7.")
                  .arg(name_)
                  .arg(r.a)
                  .arg(r.b)
                  .arg(r.c)
                  .arg(r.alpha)
                  .arg(r.beta)
                  .arg(r.gamma));
}

void CifImporter::Cell(int category) {
  const CifCategory& cat = f._datablocks._data[block_]._categories._data[category];
  static const char* const names[6] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
  float* const fields[6] = {&r.a, &r.b, &r.c, &r.alpha, &r.beta, &r.gamma};
  for (int i = 0; i < static_cast<int>(cat._items._count); ++i) {
    const QString item = ItemPart(cat._items._data[i]._name);
    for (int k = 0; k < 6; ++k) {
      if (item != QLatin1String(names[k])) continue;
      Column column(f, block_, category, i);
      double v;
      const int row = column.FirstPresentRow();
      if (row < 0) continue;  // "?" or "." gives no cell
      const QString text = column.Text(row);
      if (!CellNumber(text, v)) {
        if (cellFault_.isEmpty())
          cellFault_ = QStringLiteral("The value \"%1\" of _cell.%2 in the file %3 is not a number; its unit cell "
                                      "cannot be read.")
                           .arg(text, QLatin1String(names[k]), name_);
        continue;
      }
      *fields[k] = static_cast<float>(v);
      cellGiven_[k] = true;
    }
  }
}

void CifImporter::SpaceGroupItems(int category, bool symmetryCategory) {
  const CifCategory& cat = f._datablocks._data[block_]._categories._data[category];
  for (int i = 0; i < static_cast<int>(cat._items._count); ++i) {
    const QString item = ItemPart(cat._items._data[i]._name);
    const bool numberItem = symmetryCategory ? item == QLatin1String("int_tables_number")
                                             : (item == QLatin1String("it_number") ||
                                                item == QLatin1String("_space_group_it_number"));
    const bool hmItem = symmetryCategory ? item == QLatin1String("space_group_name_h-m")
                                         : (item == QLatin1String("name_h-m_alt") ||
                                            item == QLatin1String("_space_group_name_h-m_alt"));
    const bool hallItem = symmetryCategory ? item == QLatin1String("space_group_name_hall")
                                           : item == QLatin1String("name_hall");
    if (!numberItem && !hmItem && !hallItem) continue;
    Column column(f, block_, category, i);
    const int row = column.FirstPresentRow();
    if (row < 0) continue;  // "?" and "." say nothing about the group
    if (numberItem) {
      double v;
      if (column.Number(row, v) && v >= 1 && v <= 230 && v == std::floor(v)) {
        r.spaceGroup = static_cast<int16_t>(v);
        numberKnown_ = true;
      }
    } else if (hmItem) {
      hmText_ = column.Text(row);
    } else {
      hallText_ = column.Text(row);
    }
  }
}

bool CifImporter::Operations(int category, const char* itemName) {
  const CifCategory& cat = f._datablocks._data[block_]._categories._data[category];
  for (int i = 0; i < static_cast<int>(cat._items._count); ++i) {
    if (ItemPart(cat._items._data[i]._name) != QLatin1String(itemName)) continue;
    Column column(f, block_, category, i);
    std::vector<std::string> texts;
    for (int row = 0; row < column.Rows(); ++row) {
      const QString text = column.Text(row);
      if (text.isEmpty()) continue;
      TMatrix op;
      std::string error;
      if (!DecodeGeneralSymop(text.toLatin1().constData(), &op, &error))
        return Fail(QStringLiteral("The symmetry operation \"%1\" of the file %2 cannot be read: %3")
                        .arg(text, name_, QString::fromStdString(error)));
      texts.push_back(text.toLatin1().toStdString());
    }
    if (texts.empty()) continue;
    // The later list replaces an earlier one whole (both usually say the same).
    operations_ = std::move(texts);
    operationsGiven_ = true;
  }
  return true;
}

void CifImporter::AtomSites(CifFile& file, int block, int category) {
  const CifCategory& cat = file._datablocks._data[block]._categories._data[category];
  const int items = static_cast<int>(cat._items._count);
  int rows = 0;
  bool hasTypeSymbol = false;
  for (int i = 0; i < items; ++i) {
    rows = std::max(rows, Column(file, block, category, i).Rows());
    if (AtomSiteItem(cat._items._data[i]._name) == QLatin1String("type_symbol")) hasTypeSymbol = true;
  }
  // The rows are sized here, from the category, before any item writes into them.
  sites_.assign(static_cast<size_t>(rows), SiteRow());
  fromLabels_ = !hasTypeSymbol;
  for (int i = 0; i < items; ++i) {
    const QString item = AtomSiteItem(cat._items._data[i]._name);
    Column column(file, block, category, i);
    const int n = std::min(rows, column.Rows());
    auto eachNumber = [&](auto&& store) {
      for (int row = 0; row < n; ++row) {
        double v;
        if (column.Number(row, v)) store(sites_[static_cast<size_t>(row)], v);
      }
    };
    if (item == QLatin1String("label") || item == QLatin1String("id")) {
      for (int row = 0; row < n; ++row) sites_[static_cast<size_t>(row)].label = column.Text(row);
    } else if (item == QLatin1String("type_symbol")) {
      for (int row = 0; row < n; ++row) sites_[static_cast<size_t>(row)].typeSymbol = column.Text(row);
    } else if (item.startsWith(QLatin1String("fract_")) && item.size() == 7) {
      const int axis = item.at(6).toLatin1() - 'x';
      if (axis >= 0 && axis < 3) eachNumber([axis](SiteRow& s, double v) { s.fract[axis] = v, s.fractGiven |= 1 << axis; });
    } else if (item.startsWith(QLatin1String("cartn_")) && item.size() == 7) {
      const int axis = item.at(6).toLatin1() - 'x';
      if (axis >= 0 && axis < 3) eachNumber([axis](SiteRow& s, double v) { s.cartn[axis] = v, s.cartnGiven |= 1 << axis; });
    } else if (item == QLatin1String("u_iso_or_equiv")) {
      // A mean-square displacement U becomes the Debye-Waller factor B = 8 pi^2 U.
      bGiven_ = true;
      eachNumber([](SiteRow& s, double v) { s.debyeWaller = 8.0 * M_PI * M_PI * v, s.debyeWallerGiven = true; });
    } else if (item == QLatin1String("b_iso_or_equiv")) {
      bGiven_ = true;
      eachNumber([](SiteRow& s, double v) { s.debyeWaller = v, s.debyeWallerGiven = true; });
    } else if (item == QLatin1String("occupancy")) {
      occupancyGiven_ = true;
      eachNumber([](SiteRow& s, double v) { s.occupancy = v; });
    }
  }
}

void CifImporter::Transform(int category) {
  const CifCategory& cat = f._datablocks._data[block_]._categories._data[category];
  for (int i = 0; i < static_cast<int>(cat._items._count); ++i) {
    const QString item = ItemPart(cat._items._data[i]._name);
    int row = -1, col = -1;
    char a = 0, b = 0;
    const QByteArray text = item.toLatin1();
    if (std::sscanf(text.constData(), "fract_transf_matrix[%c][%c]", &a, &b) == 2) {
      row = a - '1';
      col = b - '1';
    } else if (std::sscanf(text.constData(), "fract_transf_vector[%c]", &a) == 1) {
      row = a - '1';
      col = 3;
    }
    if (row < 0 || row > 2 || col < 0 || col > 3) continue;
    Column column(f, block_, category, i);
    double v;
    const int present = column.FirstPresentRow();
    if (present < 0 || !column.Number(present, v)) continue;
    transform_(row, col) = v;
    if (col < 3) transformGiven_ = true;
  }
}

bool CifImporter::FinishAtoms() {
  TUnknownElements unknown;
  std::vector<TAtom> atoms;
  atoms.reserve(sites_.size());
  bool cartesian = false;
  double lo[3] = {1e10, 1e10, 1e10}, hi[3] = {-1e10, -1e10, -1e10};
  long withoutPosition = 0;
  QStringList repeated;
  QHash<QString, int> labelUses;
  for (const SiteRow& site : sites_)
    if (!site.label.isEmpty() && ++labelUses[site.label] == 2) repeated.append(site.label);
  for (const SiteRow& site : sites_) {
    const QString& elementText = fromLabels_ ? site.label : site.typeSymbol;
    const bool fract = site.fractGiven == 7, cartn = site.cartnGiven == 7;
    if (!fract && !cartn) {
      ++withoutPosition;
      continue;
    }
    TAtom atom;
    if (IsDeuterium(elementText)) {
      SetAtomElementFromName(&atom, "H");  // the label keeps D apart from H
    } else if (!SetAtomElementFromName(&atom, elementText.toLatin1().constData())) {
      unknown.Add((site.label.isEmpty() ? elementText : site.label).toLatin1().constData());
      continue;
    }
    SetAtomLabel(&atom, site.label);
    atom.atomType = 1;
    SetCovalentRadiusAndColor(&atom);
    atom.debyeWaller = bGiven_ ? site.debyeWaller : 0.5;
    atom.debyeWallerGiven = bGiven_ && site.debyeWallerGiven;
    atom.occupancy = occupancyGiven_ ? site.occupancy : 1.0;
    const double* p = fract ? site.fract : site.cartn;
    atom.x = p[0], atom.y = p[1], atom.z = p[2];
    if (!fract) {
      cartesian = true;
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    atoms.push_back(atom);
  }
  unknown.Report();
  if (!repeated.isEmpty())
    PutMessage(QStringLiteral("More than one atom site of the file %1 has the label %2; each is kept as a site.")
                   .arg(name_, repeated.join(QStringLiteral(", "))));
  if (withoutPosition > 0)
    PutMessage(QStringLiteral("%1 atom sites of the file %2 have no complete position; they were skipped.")
                   .arg(withoutPosition)
                   .arg(name_));
  if (atoms.empty()) return Fail(QStringLiteral("No atom site of the file %1 could be read.").arg(name_));

  if (cartesian) {
    const double edge[3] = {r.a, r.b, r.c};
    for (TAtom& atom : atoms) {
      if (transformGiven_) {
        const double x = atom.x, y = atom.y, z = atom.z;
        const TMatrix& m = transform_;
        atom.x = m(0, 0) * x + m(0, 1) * y + m(0, 2) * z + m(0, 3);
        atom.y = m(1, 0) * x + m(1, 1) * y + m(1, 2) * z + m(1, 3);
        atom.z = m(2, 0) * x + m(2, 1) * y + m(2, 2) * z + m(2, 3);
      } else {
        // Without the matrix the middle of the atoms goes to the cell's centre.
        double* v[3] = {&atom.x, &atom.y, &atom.z};
        for (int k = 0; k < 3; ++k) *v[k] = *v[k] / edge[k] + 0.5 - 0.5 * (lo[k] + hi[k]) / edge[k];
      }
    }
  }
  TAtom* array = r.AllocateAtoms(static_cast<int32_t>(atoms.size()));
  std::copy(atoms.begin(), atoms.end(), array);
  return true;
}

bool CifImporter::FinishSpaceGroup() {
  // The group's number: a valid number wins, then the Hermann-Mauguin symbol.
  QString setting, settingHall;
  if (!hmText_.isEmpty()) {
    const int n = SpaceGroupNumberFromSymbol(hmText_, &setting, &settingHall);
    if (!numberKnown_ && n >= 1 && n <= 230) {
      r.spaceGroup = static_cast<int16_t>(n);
      numberKnown_ = true;
    }
  }

  // The operators: listed ones first, then those of a Hall symbol (given, or
  // of the setting the Hermann-Mauguin symbol names), then the table's.
  std::vector<std::string> texts = operations_;
  const QString hall = !hallText_.isEmpty() ? hallText_ : settingHall;
  if (texts.empty() && !hall.isEmpty()) {
    QList<SymmetryOperation> ops;
    if (HallSymbolOperations(hall, ops)) {
      for (const SymmetryOperation& op : ops) texts.push_back(op.operation.toLatin1().toStdString());
      if (!numberKnown_) {
        const int n = SpaceGroupNumberOfOperations(ops);
        if (n >= 1) r.spaceGroup = static_cast<int16_t>(n), numberKnown_ = true;
      }
    }
  }
  if (texts.empty() && numberKnown_ && r.spaceGroup > 1) {
    // Only the group is named: its operators come from the table, in the
    // setting the symbol asks for (origin choice 2, rhombohedral axes).
    const QString s = setting.toUpper();
    bool second = s == QLatin1String("2") || s == QLatin1String("R");
    if (s.isEmpty() && r.a == r.b && r.b == r.c && r.alpha == r.beta && r.beta == r.gamma && r.alpha != 90.0f)
      second = true;  // a rhombohedral cell without a setting mark
    for (const SymmetryOperation& op : SpaceGroupOperations(r.spaceGroup, second && SpaceGroupHasSecondSetting(r.spaceGroup)))
      texts.push_back(op.operation.toLatin1().toStdString());
  }
  if (!texts.empty() && !numberKnown_) {
    QList<SymmetryOperation> ops;
    for (const std::string& text : texts)
      ops.append(TCrystalStructureData::parseSymmetryOperation(QString::fromLatin1(text.c_str())));
    const int n = SpaceGroupNumberOfOperations(ops);
    if (n >= 1) r.spaceGroup = static_cast<int16_t>(n), numberKnown_ = true;
  }
  if (texts.empty()) {
    if ((!hmText_.isEmpty() || !hallText_.isEmpty()) && !numberKnown_)
      return Fail(QStringLiteral("The space group \"%1\" of the file %2 is not known.")
                      .arg(hmText_.isEmpty() ? hallText_ : hmText_, name_));
    return true;  // P1: the record's one operator "x,y,z"
  }
  if (static_cast<int>(texts.size()) > TStrandelDataRec::kMaxSymmetryOperators)
    return Fail(QStringLiteral("The file %1 lists %2 symmetry operations; at most 200 can be read.")
                    .arg(name_)
                    .arg(texts.size()));
  r.symmetryOperatorCount = 0;
  for (size_t i = 0; i < texts.size(); ++i)
    if (!r.AddSymmetryOperator(texts[i].c_str()))
      return Fail(QStringLiteral("The symmetry operation \"%1\" of the file %2 is longer than 63 characters.")
                      .arg(QString::fromLatin1(texts[i].c_str()), name_));
  return true;
}

// Reads the dictionaries, then the data through readData (given the file and
// the dictionary block's name); the index of the data's first block, or -1
// after a message.
template <class ReadData>
int ReadWithDictionaries(CifFile& file, const QString& name, ReadData&& readData) {
  const QString folder = CifDictionaryFolder();
  const QByteArray ddl = QFile::encodeName(folder + QStringLiteral("/ddl_core"));
  const QByteArray dictionary = QFile::encodeName(folder + QStringLiteral("/cif_mm.dic"));
  if (!QFile::exists(QFile::decodeName(ddl)) || !QFile::exists(QFile::decodeName(dictionary))) {
    PutMessage("The CIF Dictionary File is not installed!");
    return -1;
  }
  if (file.ReadFile(ddl.constData(), nullptr, 1) != 1 || file._datablocks._count < 1) {
    PutMessage(QStringLiteral("Error Reading %1").arg(QFile::decodeName(ddl)));
    return -1;
  }
  if (file.ReadFile(dictionary.constData(), file._datablocks._data[0]._datablockName._text, 1) != 1 ||
      file._datablocks._count < 2) {
    PutMessage(QStringLiteral("Error Reading %1").arg(QFile::decodeName(dictionary)));
    return -1;
  }
  Report(QStringLiteral("Attempting to read file %1\n").arg(name));
  const unsigned before = file._datablocks._count;
  const int result = readData(file, file._datablocks._data[1]._datablockName._text);
  if (result != 1) {
    PutMessage(result == 0 ? QStringLiteral("Parse error in file %1").arg(name)
                           : QStringLiteral("Unable to open file %1").arg(name));
    if (result == 0) file.PrintDiagnostics();
    return -1;
  }
  if (file._datablocks._count <= before) {
    PutMessage(QStringLiteral("The file %1 holds no data block.").arg(name));
    return -1;
  }
  return static_cast<int>(before);
}

QString BlockName(const CifDataBlock& block) {
  const CifString& name = block._datablockName;
  return QString::fromLatin1(name._text ? name._text : "", static_cast<int>(name._length));
}

bool HoldsAtomSites(const CifDataBlock& block) {
  for (unsigned c = 0; c < block._categories._count; ++c)
    if (CategoryName(block._categories._data[c]) == QLatin1String("atom_site") &&
        block._categories._data[c].CountRows() > 0)
      return true;
  return false;
}

// The block to import: the first that holds atom sites (the others are named
// in a message), else the last.
int ChooseBlock(CifFile& file, int first, const QString& name) {
  const int count = static_cast<int>(file._datablocks._count);
  QList<int> withAtoms;
  for (int b = first; b < count; ++b)
    if (HoldsAtomSites(file._datablocks._data[b])) withAtoms.append(b);
  if (withAtoms.isEmpty()) return count - 1;
  if (withAtoms.size() > 1) {
    QStringList others;
    for (int k = 1; k < withAtoms.size(); ++k) others.append(BlockName(file._datablocks._data[withAtoms[k]]));
    PutMessage(QStringLiteral("The file %1 holds atom sites in more than one data block. The block %2 was read; "
                              "not read: %3.")
                   .arg(name, BlockName(file._datablocks._data[withAtoms[0]]), others.join(QStringLiteral(", "))));
  }
  return withAtoms[0];
}

// The dictionary read merges atom_site rows that repeat a label (its key) and
// says so with a warning of the block.
bool MergedRepeatedLabels(const CifDataBlock& block) {
  for (unsigned k = 0; k < block._warnings._count; ++k) {
    const CifString& w = block._warnings._data[k];
    const QByteArray text = QByteArray(w._text ? w._text : "", static_cast<int>(w._length));
    if (text.contains("Duplicate key values") && text.contains("'_atom_site.")) return true;
  }
  return false;
}

template <class ReadData>
void ImportCif(TStrandelDataRec& r, const QString& name, ReadData&& readData, const std::function<QByteArray()>& text) {
  r.Initialize();
  CifFile file;
  try {
    const int first = ReadWithDictionaries(file, name, readData);
    if (first < 0) {
      r.valid = false;
      return;
    }
    const int block = ChooseBlock(file, first, name);
    CifImporter importer(r, file, block, name);
    // The rows of repeated labels come from a second read without the
    // dictionary, whose blocks are the file's in the same order.
    CifFile raw;
    if (MergedRepeatedLabels(file._datablocks._data[block])) {
      const QByteArray bytes = text();
      const QByteArray label = name.toLatin1();
      const int rawBlock = block - first;
      if (raw.ReadBuffer(bytes.constData(), static_cast<std::size_t>(bytes.size()), label.constData(), nullptr, 0) ==
              1 &&
          rawBlock < static_cast<int>(raw._datablocks._count) &&
          BlockName(raw._datablocks._data[rawBlock]) == BlockName(file._datablocks._data[block]))
        importer.TakeAtomSitesFrom(&raw, rawBlock);
    }
    importer.Import();
  } catch (const char* message) {
    PutMessage(message ? message : "Error Debug");
    r.AllocateAtoms(0);
    r.valid = false;
  }
}

}  // namespace

void SetCifDictionaryFolder(const QString& folder) { DictionaryFolderSetting() = folder; }

QString CifDictionaryFolder() {
  const QString& folder = DictionaryFolderSetting();
  if (!folder.isEmpty()) return folder;
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/cif");
}

int GetCifItemValue(CifFile* file, CifItemValue** value, int block, int category, int item, int row) {
  if (!file || block < 0 || block >= static_cast<int>(file->_datablocks._count)) return kCifNoDatablock;
  CifDataBlock& b = file->_datablocks._data[block];
  if (category < 0 || category >= static_cast<int>(b._categories._count)) return kCifNoCategory;
  CifCategory& c = b._categories._data[category];
  if (item < 0 || item >= static_cast<int>(c._items._count)) return kCifNoItem;
  return c._items._data[item].GetItemValue(row, value);
}

void TStrandelDataRec::InitializeFromCIFFile(const QString& path, int) {
  QString error;
  if (!IsRegularFile(path, error)) {
    Initialize();
    PutMessage(QStringLiteral("Unable to open file"), CannotOpenText(path, error));
    valid = false;
    return;
  }
  const QByteArray name = QFile::encodeName(path);
  ImportCif(
      *this, path,
      [&](CifFile& file, const char* dictionary) { return file.ReadFile(name.constData(), dictionary, 0); },
      [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      });
}

void TStrandelDataRec::InitializeFromCIFText(const QByteArray& text, const QString& name) {
  const QByteArray label = name.toLatin1();
  ImportCif(
      *this, name,
      [&](CifFile& file, const char* dictionary) {
        return file.ReadBuffer(text.constData(), static_cast<std::size_t>(text.size()), label.constData(), dictionary, 0);
      },
      [&] { return text; });
}
