// TCrystalStructureData: construction, the reading pass, the tag pass over the
// kept lines, atom-site rows and the completion of a parse.

#include "formats/TCrystalStructureData.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "core/TFile.h"
#include "formats/CifDescriptiveItems.h"
#include "formats/CifSpaceGroup.h"
#include "formats/HydrogenCalculator.h"

namespace {

// Largest CIF text read: well above any structure a crystal window can hold.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

bool StartsWithTag(const QString& line, const char* tag) { return line.startsWith(QLatin1String(tag), Qt::CaseInsensitive); }

// Splits a line into CIF values: runs of non-blank characters, or a value in
// single or double quotes (which may hold blanks) whose closing quote is
// followed by a blank or the line end. The quotes are dropped. The values are
// views into the line.
template <class Out>
void SplitValueViews(QStringView line, Out& out) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n) {
    while (i < n && line[i].isSpace()) ++i;
    if (i >= n) break;
    const QChar q = line[i];
    if (q == '\'' || q == '"') {
      qsizetype j = i + 1;
      while (j < n && !(line[j] == q && (j + 1 == n || line[j + 1].isSpace()))) ++j;
      if (j < n) {
        out.push_back(line.mid(i + 1, j - i - 1));
        i = j + 1;
        continue;
      }
    }
    qsizetype j = i;
    while (j < n && !line[j].isSpace()) ++j;
    out.push_back(line.mid(i, j - i));
    i = j;
  }
}

QStringList SplitValues(const QString& line) {
  std::vector<QStringView> views;
  SplitValueViews(QStringView(line), views);
  QStringList out;
  out.reserve(static_cast<qsizetype>(views.size()));
  for (QStringView v : views) out.append(v.toString());
  return out;
}

// A number as CIF writes it: the part before a standard uncertainty "(5)",
// converted in the C locale. "?" and "." (and any non-number) give fallback.
// Plain numbers go through std::from_chars (exact, locale-free, no string
// made); anything it does not take whole goes the general way.
// value.trimmed(), without the library call for the usual value that has no
// blank at either end.
inline QStringView Trimmed(QStringView value) {
  if (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace())) return value;
  return value.trimmed();
}

// *infinite (when given) tells a number that is there but not finite ("nan",
// "inf", "1e400"), which no cell or site has, from a value that is no number.
double CifNumber(QStringView value, double fallback, bool* ok = nullptr, bool* infinite = nullptr) {
  if (infinite) *infinite = false;
  QStringView text = Trimmed(value);
  // One pass copies the number up to its uncertainty and finds where that begins.
  char buffer[64];
  qsizetype n = 0;
  bool ascii = true;
  for (QChar ch : text) {
    if (ch == QLatin1Char('(')) break;
    if (ch.unicode() > 127 || n == qsizetype(sizeof buffer) - 1) {
      ascii = false;
      break;
    }
    buffer[n++] = static_cast<char>(ch.unicode());
  }
  if (ascii) {
    text = text.left(n);
  } else {
    const qsizetype paren = text.indexOf(QChar('('));
    if (paren >= 0) text = text.left(paren);
  }
  bool notFinite = false;
  if (!text.isEmpty() && text.size() < qsizetype(sizeof buffer)) {
    const char* begin = buffer;
    if (ascii && *begin == '+' && n > 1 && (std::isdigit(static_cast<unsigned char>(begin[1])) || begin[1] == '.')) ++begin;
    double v = 0;
    const std::from_chars_result r = ascii ? std::from_chars(begin, buffer + n, v) : std::from_chars_result{begin, std::errc::invalid_argument};
    if (ascii && r.ec == std::errc() && r.ptr == buffer + n && std::isfinite(v)) {
      if (ok) *ok = true;
      return v;
    }
    notFinite = ascii && r.ptr == buffer + n && (r.ec == std::errc() || r.ec == std::errc::result_out_of_range) &&
                !std::isfinite(v);
  }
  bool good = false;
  const double v = text.toString().toDouble(&good);
  if (ok) *ok = good;
  // toDouble gives an infinity for an overflow even when it says "not good".
  if (infinite) *infinite = notFinite || std::isnan(v) || std::isinf(v);
  return good && std::isfinite(v) ? v : fallback;
}

QString FirstValue(const QString& rest) {
  QStringList v = SplitValues(rest);
  return v.isEmpty() ? QString() : v.first();
}

}  // namespace

QString TCrystalStructureData::tagValue(const QStringList& lines, int i) {
  const QString& line = lines[i];
  int blank = line.indexOf(QRegularExpression("\\s"));
  if (blank >= 0) return line.mid(blank).trimmed();
  if (i + 1 < lines.size()) {
    const QString& next = lines[i + 1];
    if (!next.startsWith('_') && !next.startsWith(QLatin1String("loop_"), Qt::CaseInsensitive) &&
        !next.startsWith(QLatin1String("data_"), Qt::CaseInsensitive))
      return next.trimmed();
  }
  return QString();
}

TCrystalStructureData::TCrystalStructureData() {
  clear();
  creationTime = QDateTime::currentDateTime();
}

TCrystalStructureData::TCrystalStructureData(const QString& path) {
  if (parseCIFFile(path)) {
    filePath = path;
    finishConstruction();
  }
}

TCrystalStructureData::TCrystalStructureData(const QString& path, int block) : structureBlock(std::max(0, block)) {
  if (parseCIFFile(path)) {
    filePath = path;
    finishConstruction();
  }
}

TCrystalStructureData::TCrystalStructureData(const QByteArray& text, const QString& name) {
  if (parseCIFText(text)) {
    filePath = name;
    finishConstruction();
  }
}

void TCrystalStructureData::finishConstruction() {
  setBasisAtoms(basisAtoms);
  setAttachedAtoms(findAllAttachedAtoms());
  printStructureInfo();
}

TCrystalStructureData::TCrystalStructureData(const TCrystalStructureData& o)
    : filePath(o.filePath),
      spaceGroupNumber(o.spaceGroupNumber),
      spaceGroupSymbol(o.spaceGroupSymbol),
      chemicalFormula(o.chemicalFormula),
      coordinateKind(o.coordinateKind),
      fractionalTransform(o.fractionalTransform),
      unitCell(o.unitCell),
      basisAtoms(o.basisAtoms),
      attachedAtoms(o.attachedAtoms),
      allAtoms(o.allAtoms),
      symmetryOperations(o.symmetryOperations),
      creationTime(o.creationTime),
      structureBlocks(o.structureBlocks),
      otherBlocks(o.otherBlocks),
      structureBlock(o.structureBlock),
      descriptiveItems(o.descriptiveItems),
      hallSymbol(o.hallSymbol),
      settingCode(o.settingCode),
      numberFromFile(o.numberFromFile),
      lastError(o.lastError),
      symbolLine(o.symbolLine) {}

TCrystalStructureData& TCrystalStructureData::operator=(const TCrystalStructureData& o) {
  if (this == &o) return *this;
  // Every member but cifLines, which stays the target's own.
  filePath = o.filePath;
  spaceGroupNumber = o.spaceGroupNumber;
  spaceGroupSymbol = o.spaceGroupSymbol;
  chemicalFormula = o.chemicalFormula;
  coordinateKind = o.coordinateKind;
  fractionalTransform = o.fractionalTransform;
  unitCell = o.unitCell;
  basisAtoms = o.basisAtoms;
  attachedAtoms = o.attachedAtoms;
  allAtoms = o.allAtoms;
  symmetryOperations = o.symmetryOperations;
  creationTime = o.creationTime;
  structureBlocks = o.structureBlocks;
  otherBlocks = o.otherBlocks;
  structureBlock = o.structureBlock;
  descriptiveItems = o.descriptiveItems;
  hallSymbol = o.hallSymbol;
  settingCode = o.settingCode;
  numberFromFile = o.numberFromFile;
  lastError = o.lastError;
  symbolLine = o.symbolLine;
  return *this;
}

TCrystalStructureData::~TCrystalStructureData() = default;

void TCrystalStructureData::clear() {
  unitCell = UnitCell();
  basisAtoms.clear();
  attachedAtoms.clear();
  allAtoms.clear();
  symmetryOperations.clear();
  filePath.clear();
  spaceGroupSymbol.clear();
  spaceGroupNumber = 0;
}

bool TCrystalStructureData::isValid() const {
  return hasUnitCell() && hasAtoms() && hasSymmetryOperations();
}

bool TCrystalStructureData::hasUnitCell() const { return unitCell.IsComplete(); }

bool TCrystalStructureData::hasAtoms() const { return !basisAtoms.isEmpty(); }
bool TCrystalStructureData::hasSymmetryOperations() const { return !symmetryOperations.isEmpty(); }

QStringList TCrystalStructureData::unknownElementLabels() const {
  QStringList out;
  for (const AtomSite& s : allAtoms)
    if (AtomicNumberOfTypeSymbol(s.typeSymbol) < 0) out.append(s.label);
  return out;
}

bool TCrystalStructureData::fail(const QString& reason) {
  lastError = reason;
  qDebug().noquote() << reason;
  return false;
}

// ---- reading pass

bool TCrystalStructureData::parseCIFFile(const QString& path) {
  // Only a regular file is opened: a folder or a FIFO would fail or block.
  struct stat info;
  const QByteArray name = QFile::encodeName(path);
  if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
    qDebug() << "Failed to open CIF file for parsing:" << path;
    lastError = CannotOpenText(path, UnreadableFileReason(path));
    return false;
  }
  if (info.st_size > kMaxFileBytes) {
    lastError = CannotOpenText(path, QStringLiteral("the file is larger than 1 GB"));
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qDebug() << "Failed to open CIF file for parsing:" << path;
    QString reason = UnreadableFileReason(path);
    lastError = CannotOpenText(path, reason.isEmpty() ? file.errorString() : reason);
    return false;
  }
  const QByteArray text = file.readAll();  // its size was checked above
  file.close();
  return parseCIFText(text);
}

bool TCrystalStructureData::parseCIFText(const QByteArray& bytes) {
  lastError.clear();
  const QString text = QString::fromUtf8(bytes);
  bool inTextField = false;
  if (lineNumbers.size() != cifLines.size()) lineNumbers.clear();
  int number = 0;
  for (QStringView raw : qTokenize(QStringView(text), QLatin1Char('\n'))) {
    ++number;
    // Lines of a text field (between lines that begin with ";") are prose, not tags.
    if (raw.startsWith(QChar(';'))) {
      inTextField = !inTextField;
      continue;
    }
    if (inTextField) continue;
    QString line = raw.trimmed().toString();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // Tags written with a period between category and item ("_cell.length_a")
    // read as their underscore forms.
    if (line.startsWith('_')) {
      const int dot = line.indexOf('.');
      const int blank = line.indexOf(QRegularExpression("\\s"));
      if (dot > 0 && (blank < 0 || dot < blank)) line[dot] = '_';
    }
    cifLines.append(line);
    lineNumbers.append(number);
  }
  keepStructureBlock();
  clear();
  descriptiveItems = CifDescriptiveItems(text);
  return parseKeptLines();
}

// A file of several data blocks (a publication block and one block per
// structure, as journals deposit them, or several structures) is read one
// structure at a time: blocks merged into one record would mix their cells and
// atoms. The blocks that list atom sites are named in structureBlocks, the
// others in otherBlocks; the lines kept are those of block structureBlock.
void TCrystalStructureData::keepStructureBlock() {
  structureBlocks.clear();
  otherBlocks.clear();
  QList<int> starts;
  for (int i = 0; i < cifLines.size(); ++i)
    if (cifLines[i].startsWith(QLatin1String("data_"), Qt::CaseInsensitive)) starts.append(i);
  if (starts.size() < 2) return;
  starts.append(static_cast<int>(cifLines.size()));
  QList<int> structures;  // index into starts of each block with atom sites
  for (int k = 0; k + 1 < starts.size(); ++k) {
    bool sites = false;
    for (int i = starts[k]; i < starts[k + 1] && !sites; ++i)
      sites = cifLines[i].startsWith(QLatin1String("_atom_site_fract_x"), Qt::CaseInsensitive) ||
              cifLines[i].startsWith(QLatin1String("_atom_site_Cartn_x"), Qt::CaseInsensitive);
    const QString name = cifLines[starts[k]].mid(5).section(QRegularExpression("\\s"), 0, 0);
    if (sites) {
      structures.append(k);
      structureBlocks.append(name);
    } else {
      otherBlocks.append(name);
    }
  }
  if (structures.isEmpty()) return;
  const int k = structures[std::min<qsizetype>(structureBlock, structures.size() - 1)];
  qDebug() << "Reading" << cifLines[starts[k]] << "of" << starts.size() - 1 << "data blocks";
  const int first = starts[k], length = starts[k + 1] - starts[k];
  cifLines = cifLines.mid(first, length);
  if (lineNumbers.size() > first) lineNumbers = lineNumbers.mid(first, length);
}

// ---- tag pass

// Where each atom-site item lies in a loop's rows.
struct AtomSiteColumns {
  enum { Label, Type, X, Y, Z, Occupancy, Hydrogens, Calc, Uiso, Biso, ItemCount };
  int column[ItemCount];   // as the headers give them
  int shifted[ItemCount];  // for rows of 9 values under 10 headers
  int kind = -1;           // coordinate kind the headers name; -1 none
  qsizetype headers = 0;

  // Each header lower-cased and matched once for the whole loop.
  explicit AtomSiteColumns(const QStringList& names) : headers(names.size()) {
    std::fill(column, column + ItemCount, -1);
    static const struct {
      const char* item;
      int slot;
      int kind;  // 0 fractional, 1 Cartesian, -1 neither
    } kItems[] = {
        {"_atom_site_label", Label, -1},
        {"_atom_site_type_symbol", Type, -1},
        {"_atom_site_fract_x", X, 0},
        {"_atom_site_fract_y", Y, 0},
        {"_atom_site_fract_z", Z, 0},
        {"_atom_site_cartn_x", X, 1},
        {"_atom_site_cartn_y", Y, 1},
        {"_atom_site_cartn_z", Z, 1},
        {"_atom_site_occupancy", Occupancy, -1},
        {"_atom_site_attached_hydrogens", Hydrogens, -1},
        {"_atom_site_calc_flag", Calc, -1},
        {"_atom_site_u_iso_or_equiv", Uiso, -1},
        {"_atom_site_b_iso_or_equiv", Biso, -1},
    };
    for (int h = 0; h < names.size(); ++h) {
      const QString header = names[h].toLower();
      for (const auto& item : kItems)
        if (header.contains(QLatin1String(item.item))) {
          column[item.slot] = h;
          if (item.kind >= 0 && item.slot == X) kind = item.kind;
          break;
        }
    }
    for (int k = 0; k < ItemCount; ++k)
      shifted[k] = k != Label && k != Type && column[k] >= 4 ? column[k] - 1 : column[k];
  }
};


namespace {

const char* const kCellTags[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                  "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};

}  // namespace

bool TCrystalStructureData::parseKeptLines() {
  bool atomLoop = false, symmetryLoop = false, incomplete = false;
  QStringList atomHeaders, symmetryHeaders;
  QStringList pending;  // values of an atom row continued on the next line
  QString symmetryError, cellError;
  int rejectedOperations = 0;
  double* cell[6] = {&unitCell.a, &unitCell.b, &unitCell.c, &unitCell.alpha, &unitCell.beta, &unitCell.gamma};
  static const QRegularExpression matrixTag("^_atom_sites_fract_tran?sf?_matrix_?\\[([1-4])\\]\\[([1-4])\\]",
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression numberedRow("^\\s*(-?\\d+)\\s+(.+)$");

  // A row whose values do not fill the loop's items would shift every later
  // column (or lose its site at the end of the loop): the file is refused.
  int pendingLine = 0;  // kept line where the unfinished row began
  QString rowError;
  auto badRow = [&](int kept, int count) {
    if (rowError.isEmpty())
      rowError = QString("Line %1: the atom-site row holds %2 values, but the loop has %3 items.")
                     .arg(fileLineNumber(kept))
                     .arg(count)
                     .arg(atomHeaders.size());
  };
  auto endAtomLoop = [&]() {
    if (!pending.isEmpty()) badRow(pendingLine, static_cast<int>(pending.size()));
    pending.clear();
  };

  // The loop's columns, resolved when its first row comes; room for its rows.
  std::unique_ptr<AtomSiteColumns> columns;
  auto loopColumns = [&](int kept) -> const AtomSiteColumns& {
    if (!columns || columns->headers != atomHeaders.size()) {
      columns = std::make_unique<AtomSiteColumns>(atomHeaders);
      int rows = 0;
      for (int k = kept; k < cifLines.size() && !cifLines[k].startsWith('_') &&
                         !cifLines[k].startsWith(QLatin1String("loop_"), Qt::CaseInsensitive) &&
                         !cifLines[k].startsWith(QLatin1String("data_"), Qt::CaseInsensitive);
           ++k)
        ++rows;
      basisAtoms.reserve(std::min<qsizetype>(kMaxAtomSites, basisAtoms.size() + rows));
    }
    return *columns;
  };
  // A site whose numbers place it nowhere (not finite, or absurdly far) refuses
  // the file with its line, as the other structure readers do.
  QString siteError;
  auto keepSite = [&](AtomSite&& site, int kept) {
    if (site.typeSymbol == QLatin1String("INCOMPLETE_DATA")) {
      incomplete = true;
    } else if (!site.label.isEmpty()) {
      if (!rowFault.isEmpty() && siteError.isEmpty())
        siteError = QString("Line %1: %2.").arg(fileLineNumber(kept)).arg(rowFault);
      basisAtoms.append(std::move(site));
    }
  };
  auto takeAtomRow = [&](const QStringList& values, int kept) {
    if (basisAtoms.size() >= kMaxAtomSites) return;
    const AtomSiteColumns& c = loopColumns(kept);
    std::vector<QStringView> views(values.begin(), values.end());
    keepSite(parseAtomRow(c, views.data(), static_cast<qsizetype>(views.size())), kept);
  };
  std::vector<QStringView> rowValues;
  int sitesSeen = 0;

  for (int i = 0; i < cifLines.size(); ++i) {
    const QString& line = cifLines[i];
    // Only a line that begins with "_" can be a tag (most lines are rows).
    const bool tag = line.startsWith('_');
    int cellIndex = -1;
    for (int k = 0; tag && k < 6; ++k)
      if (StartsWithTag(line, kCellTags[k])) cellIndex = k;
    if (cellIndex >= 0) {
      QString v = FirstValue(tagValue(cifLines, i));
      if (!v.isEmpty()) {
        bool infinite = false;
        *cell[cellIndex] = CifNumber(v, 0.0, nullptr, &infinite);
        const QString tagName = line.section(QRegularExpression("\\s"), 0, 0);
        if (cellError.isEmpty() && infinite)
          cellError = QString("Line %1: the value %2 of %3 is not a finite number.")
                          .arg(fileLineNumber(i))
                          .arg(v, tagName);
        else if (cellError.isEmpty() && cellIndex < 3 && *cell[cellIndex] > kLargestCellEdge)
          cellError = QString("Line %1: the cell edge %2 of %3 A is longer than %4 A.")
                          .arg(fileLineNumber(i))
                          .arg(tagName, v)
                          .arg(kLargestCellEdge, 0, 'f', 0);
      }
      atomLoop = symmetryLoop = false;
      continue;
    }
    QRegularExpressionMatch m;
    if (tag && StartsWithTag(line, "_atom_sites_fract_tra")) m = matrixTag.match(line);
    if (m.hasMatch()) {
      QString v = FirstValue(tagValue(cifLines, i));
      fractionalTransform(m.captured(1).toInt() - 1, m.captured(2).toInt() - 1) = CifNumber(v, 0.0);
      atomLoop = symmetryLoop = false;
      continue;
    }
    if (line.startsWith(QLatin1String("loop_"), Qt::CaseInsensitive)) {
      endAtomLoop();
      atomHeaders.clear();
      symmetryHeaders.clear();
      atomLoop = symmetryLoop = false;
      continue;
    }
    if (tag && line.startsWith(QLatin1String("_atom_site_"), Qt::CaseInsensitive) && !line.contains(QRegularExpression("\\s"))) {
      if (!atomLoop) columns.reset();
      atomHeaders.append(line);
      atomLoop = true;
      symmetryLoop = false;
      continue;
    }
    if (tag && (line.startsWith(QLatin1String("_symmetry_equiv_pos_"), Qt::CaseInsensitive) ||
         line.startsWith(QLatin1String("_space_group_symop_"), Qt::CaseInsensitive)) &&
        !line.contains(QRegularExpression("\\s"))) {
      symmetryHeaders.append(line);
      symmetryLoop = true;
      atomLoop = false;
      continue;
    }
    if (line.startsWith('_') || line.startsWith(QLatin1String("data_"), Qt::CaseInsensitive)) {
      endAtomLoop();
      atomLoop = symmetryLoop = false;
      continue;
    }
    if (atomLoop) {
      const int width = atomHeaders.size();
      // The usual row: one line of exactly the loop's values (or of one value
      // fewer than ten headers, one row as it stands), read from views of the line.
      if (pending.isEmpty() && width > 0) {
        rowValues.clear();
        SplitValueViews(QStringView(line), rowValues);
        const qsizetype count = static_cast<qsizetype>(rowValues.size());
        if (count == width || (width == 10 && count == 9)) {
          ++sitesSeen;
          if (basisAtoms.size() < kMaxAtomSites) keepSite(parseAtomRow(loopColumns(i), rowValues.data(), count), i);
          continue;
        }
      }
      QStringList values = SplitValues(line);
      // A row may run over several lines and a line may hold several rows, but
      // rows end where lines end: an unfinished row followed by a full one, or a
      // line that leaves part of a row over, is a row of the wrong length.
      if (width == 0) continue;
      if (!pending.isEmpty() && values.size() >= width) {
        badRow(pendingLine, static_cast<int>(pending.size()));
        pending.clear();
      }
      if (pending.isEmpty()) pendingLine = i;
      pending += values;
      if (pending.size() > width && pending.size() % width != 0) {
        badRow(pendingLine, static_cast<int>(pending.size()));
        pending.clear();
        continue;
      }
      while (pending.size() >= width) {
        ++sitesSeen;
        takeAtomRow(pending.mid(0, width), pendingLine);
        pending = pending.mid(width);
      }
      continue;
    }
    if (symmetryLoop) {
      QStringList values = SplitValues(line);
      if (values.size() != symmetryHeaders.size()) {
        QRegularExpressionMatch row = numberedRow.match(line);
        values = row.hasMatch() ? QStringList{row.captured(1), row.captured(2)} : QStringList{line.trimmed()};
      }
      QString op = parseSymmetryFromLoop(symmetryHeaders, values);
      if (op.isEmpty()) continue;
      if (!isValidSymmetryOperation(op)) {
        ++rejectedOperations;
        continue;
      }
      if (symmetryOperations.size() >= kMaxSymmetryOperations) {
        symmetryError = QString("The file lists more than %1 symmetry operations.").arg(kMaxSymmetryOperations);
        continue;
      }
      SymmetryOperation s = parseSymmetryOperation(op);
      if (s.operation.size() > kMaxOperationText) {
        symmetryError = QString("The symmetry operation \"%1\" is longer than %2 characters.").arg(s.operation).arg(kMaxOperationText);
        continue;
      }
      symmetryOperations.append(s);
    }
  }

  if (atomLoop) endAtomLoop();

  // Completion.
  spaceGroupNumber = 1;
  parseSpaceGroup();
  parseChemicalFormula();
  if (!cellError.isEmpty()) return fail(cellError);
  if (!symmetryError.isEmpty()) return fail(symmetryError);
  if (!rowError.isEmpty()) return fail(rowError);
  if (!siteError.isEmpty()) return fail(siteError);
  if (sitesSeen > kMaxAtomSites)
    return fail(QString("The file lists %1 atom sites; at most %2 can be read.").arg(sitesSeen).arg(kMaxAtomSites));
  if (symmetryOperations.isEmpty() && rejectedOperations > 0)
    qDebug() << "No acceptable symmetry operation in the file: the space group supplies them";
  if (!settleSpaceGroup()) return false;

  if (coordinateKind == 1 && !basisAtoms.isEmpty()) {
    double lo[3] = {1e10, 1e10, 1e10}, hi[3] = {-1e10, -1e10, -1e10};
    for (const AtomSite& s : basisAtoms) {
      const double p[3] = {s.x, s.y, s.z};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
    const double edge[3] = {unitCell.a, unitCell.b, unitCell.c};
    if (edge[0] > 0 && edge[1] > 0 && edge[2] > 0)
      for (AtomSite& s : basisAtoms) {
        double* p[3] = {&s.x, &s.y, &s.z};
        for (int k = 0; k < 3; ++k) *p[k] = *p[k] / edge[k] + 0.5 - (lo[k] + hi[k]) / 2 / edge[k];
      }
  }

  if (incomplete) {
    qDebug() << "CIF FILE INCOMPLETE: Contains undetermined data (? markers) in required fields";
    qDebug() << "This CIF file cannot be used to create a valid crystal structure";
    lastError =
        "CIF FILE INCOMPLETE: Contains undetermined data (? markers) in required fields\n"
        "This CIF file cannot be used to create a valid crystal structure";
    return false;
  }
  if (!(unitCell.a > 0) || !(unitCell.b > 0) || !(unitCell.c > 0) || basisAtoms.isEmpty() || symmetryOperations.isEmpty()) {
    qDebug() << "CIF parsing incomplete - unit cell:" << unitCell.a << unitCell.b << unitCell.c
             << "atoms:" << basisAtoms.size() << "symmetry ops:" << symmetryOperations.size();
    lastError = QString("CIF parsing incomplete - unit cell: %1 %2 %3 atoms: %4 symmetry ops: %5")
                    .arg(unitCell.a)
                    .arg(unitCell.b)
                    .arg(unitCell.c)
                    .arg(basisAtoms.size())
                    .arg(symmetryOperations.size());
    return false;
  }
  if (!hasUnitCell() || unitCell.alpha >= 180 || unitCell.beta >= 180 || unitCell.gamma >= 180)
    return fail(QString("The cell angles %1, %2, %3 close no cell.").arg(unitCell.alpha).arg(unitCell.beta).arg(unitCell.gamma));
  return true;
}

int TCrystalStructureData::fileLineNumber(int kept) const {
  return lineNumbers.size() == cifLines.size() && kept >= 0 && kept < lineNumbers.size() ? lineNumbers[kept] : kept + 1;
}

// ---- one atom-site row

AtomSite TCrystalStructureData::parseAtomSite(const QStringList& headers, const QStringList& values) {
  const AtomSiteColumns columns(headers);
  std::vector<QStringView> views(values.begin(), values.end());
  return parseAtomRow(columns, views.data(), static_cast<qsizetype>(views.size()));
}

AtomSite TCrystalStructureData::parseAtomRow(const AtomSiteColumns& columns, const QStringView* values, qsizetype count) {
  bool allUnknown = true;
  for (qsizetype i = 0; i < count; ++i)
    if (const QStringView v = Trimmed(values[i]); v.size() != 1 || v[0] != QLatin1Char('?')) allUnknown = false;
  rowFault.clear();
  if (allUnknown) {
    QStringList all;
    for (qsizetype i = 0; i < count; ++i) all.append(values[i].toString());
    qDebug() << "Found atom with all undetermined data (?):" << all;
    AtomSite s;
    s.typeSymbol = "INCOMPLETE_DATA";
    return s;
  }
  using C = AtomSiteColumns;
  if (columns.kind >= 0) coordinateKind = columns.kind;
  const int* column = columns.headers == 10 && count == 9 ? columns.shifted : columns.column;

  auto value = [&](int slot) -> QStringView {
    const int c = column[slot];
    return c >= 0 && c < count ? values[c] : QStringView();
  };
  auto present = [&](int slot) {
    const QStringView v = Trimmed(value(slot));
    return v.size() > 1 || (v.size() == 1 && v[0] != QLatin1Char('?') && v[0] != QLatin1Char('.'));
  };

  AtomSite s;
  s.label = value(C::Label).toString();
  if (present(C::Type)) s.typeSymbol = value(C::Type).toString();
  bool infinite[5] = {};
  s.x = CifNumber(value(C::X), 0.0, nullptr, &infinite[0]);
  s.y = CifNumber(value(C::Y), 0.0, nullptr, &infinite[1]);
  s.z = CifNumber(value(C::Z), 0.0, nullptr, &infinite[2]);
  // An occupancy that is unknown ("?") or inapplicable (".") is a full site.
  if (present(C::Occupancy)) s.occupancy = CifNumber(value(C::Occupancy), 1.0, nullptr, &infinite[3]);
  if (present(C::Hydrogens)) {
    bool ok = false;
    const int n = value(C::Hydrogens).trimmed().toInt(&ok, 10);
    s.attachedHydrogens = ok ? n : 0;
  }
  if (column[C::Calc] >= 0 && column[C::Calc] < count) s.calcFlag = value(C::Calc).toString();
  bool ok = false;
  if (present(C::Biso)) {
    double b = CifNumber(value(C::Biso), -1.0, &ok, &infinite[4]);
    if (ok && b >= 0) s.debyeWaller = b;
  } else if (present(C::Uiso)) {
    double u = CifNumber(value(C::Uiso), -1.0, &ok, &infinite[4]);
    if (ok && u >= 0) s.debyeWaller = 8.0 * M_PI * M_PI * u;
  }
  // "nan" or "inf" would read as 0 and put the atom at the cell corner.
  if (infinite[0] || infinite[1] || infinite[2] || infinite[3] || infinite[4]) {
    rowFault = QString("the atom \"%1\" has a coordinate, displacement parameter or occupancy that is not a "
                       "finite number")
                   .arg(s.label);
  } else {
    const bool cartesian = columns.kind == 1;
    const double farthest = cartesian ? kFarthestCartesian : kFarthestFractional;
    for (double p : {s.x, s.y, s.z})
      if (std::fabs(p) > farthest) {
        rowFault = cartesian ? QString("the atom \"%1\" has the coordinate %2 A, more than %3 A from the origin")
                                   .arg(s.label)
                                   .arg(p, 0, 'g', 6)
                                   .arg(farthest, 0, 'f', 0)
                             : QString("the atom \"%1\" has the coordinate %2, more than %3 cells from the origin")
                                   .arg(s.label)
                                   .arg(p, 0, 'g', 6)
                                   .arg(farthest, 0, 'f', 0);
        break;
      }
  }
  if (s.typeSymbol.isEmpty() && !s.label.isEmpty()) s.typeSymbol = extractElementSymbol(s.label);
  return s;
}

// ---- crystal creation helpers

void TCrystalStructureData::setBasisAtoms(const QList<AtomSite>& sites) { allAtoms = sites; }

void TCrystalStructureData::setAttachedAtoms(const QList<AtomSite>& sites) {
  attachedAtoms = sites;
  allAtoms += sites;
}

QList<AtomSite> TCrystalStructureData::findAllAttachedAtoms() {
  QList<AtomSite> out = calculateAttachedHydrogens();
  out += calculateCalcAttachedAtoms();
  out += calculateGeometryBasedAtoms();
  out += calculateDisorderAtoms();
  return out;
}

QList<AtomSite> TCrystalStructureData::calculateAttachedHydrogens() {
  HydrogenCalculator calculator(basisAtoms, symmetryOperations, unitCell);
  return calculator.calculateHydrogens();
}

QList<AtomSite> TCrystalStructureData::calculateCalcAttachedAtoms() { return {}; }
QList<AtomSite> TCrystalStructureData::calculateGeometryBasedAtoms() { return {}; }
QList<AtomSite> TCrystalStructureData::calculateDisorderAtoms() { return {}; }
