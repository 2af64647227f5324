// Crystals from structure records: the structure-file record (".at", XYZ, EMS,
// CIF through the library), a PDB structure through such a record, and the
// record of a downloaded structure. All end with CompleteFromSource.

#include "crystal/TCrystalFromRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/ElementTables.h"
#include "core/LargeArrays.h"
#include "core/Numerics.h"
#include "core/Parts.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "crystal/AtomOrder.h"
#include "crystal/BondPerception.h"
#include "crystal/ReadPdbCrystal.h"
#include "crystal/ScreenAtomsAhead.h"
#include "crystal/TCrystal.h"
#include "crystal/TMicroscope.h"
#include "formats/AtomData.h"
#include "formats/CrystalStructureData.h"
#include "formats/PDBStructure.h"
#include "formats/StructureFileKind.h"
#include "formats/TCrystalStructureData.h"
#include "formats/TStrandelDataRec.h"

namespace {

constexpr long kMostBondedBasisAtoms = 99;
// From this many atoms on, a deposited entry's bonds are perceived ahead.
constexpr int kBondsAheadAtoms = 20000;

}  // namespace

void TCrystal::StartFromNothing() {
  ReleaseOwned();
  viewAtoms.reset();
  initialize();
  symops = std::make_unique<TMatrix[]>(kMaxSymops);
  for (auto& text : symopTexts) text[0] = 0;
}

void TCrystal::CompleteFromSource(int variant, const std::vector<long>* typeRunStarts) {
  // A large deposited entry has work done ahead on another core.
  const bool aheadOnCores = asDeposited && UsableCores() >= 2;
  // It is shown with a screen atom for each of its atoms: their array is made
  // meanwhile.
  if (aheadOnCores && numBasisAtoms >= kBondsAheadAtoms)
    StartScreenAtomsAhead(this, numBasisAtoms);
  // Typing: by element first, or in the order of the source.
  if (basisAtoms && numBasisAtoms > 0) {
    if (variant & kTypedByElement) {
      if (typeRunStarts) SetAtomTypes(*typeRunStarts);
      else SetAtomTypes(true);
    } else {
      const bool numbered =
          !(variant & kTypeInSourceOrder) && SortAtomsByElementAndType(basisAtoms.get(), numBasisAtoms);
      SetAtomTypes(numbered);
      if (!(variant & kTypeInSourceOrder)) SortAtomsByType();
    }
  }

  // Operators: every text becomes its matrix.
  for (int k = 0; k < numSymops; ++k) {
    symopTexts[k][kSymopTextSize - 1] = 0;
    DecodeGeneralSymop(symopTexts[k], &symops[k]);
  }

  viewAtoms.reset();
  cellAtomCapacity = CellCapacityFor(numBasisAtoms);
  if (cellAtomCapacity > 0) {
    LargeArraysTouchedInParts inParts;
    viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(cellAtomCapacity));
  }
  numCellAtoms = numAtoms = 0;

  // Angles to radians; a right angle of the source gets an exact 0 and 1.
  const bool right[3] = {alpha == 90.0, beta == 90.0, gamma == 90.0};
  DegreeToRad(&alpha);
  DegreeToRad(&beta);
  DegreeToRad(&gamma);
  double* const cosines[3] = {&cosAlpha, &cosBeta, &cosGamma};
  double* const sines[3] = {&sinAlpha, &sinBeta, &sinGamma};
  const double angles[3] = {alpha, beta, gamma};
  for (int k = 0; k < 3; ++k) {
    const bool exact = right[k] && !(variant & kComputedCosines);
    *cosines[k] = exact ? 0.0 : std::cos(angles[k]);
    *sines[k] = exact ? 1.0 : std::sin(angles[k]);
  }
  const double radicand =
      1 - cosAlpha * cosAlpha - cosBeta * cosBeta - cosGamma * cosGamma + 2 * cosAlpha * cosBeta * cosGamma;
  volume = radicand > 0 ? a * b * c * std::sqrt(radicand) : 0;
  SetReciprocalSpace();
  SetTMatrix();
  SetSMatrix();
  // A large deposited entry (aheadOnCores) shows its bonds in its first
  // picture: their perception starts as soon as its atoms stand, on another
  // core, while the view and the window are made. Its cell holds its basis
  // atoms as they are, each once: the perception starts from those, before
  // they are copied into the cell (a cell the expansion leaves empty leaves the
  // started bonds untaken).
  const bool bondsNow = !(variant & kNoBonds) && numBasisAtoms > 0 && numBasisAtoms <= kMostBondedBasisAtoms;
  if (!(variant & kNoBonds) && aheadOnCores && viewAtoms && numBasisAtoms >= kBondsAheadAtoms && HasValidCell())
    StartBondPerception(*this, basisAtoms.get(), static_cast<int>(numBasisAtoms));
  // The expansion measures distances in the frames built above.
  if (viewAtoms) ApplySymmops();

  unitCellFaces = std::make_unique<UCellFace[]>(kUnitCellFaces);
  CreateView(1, 1, 1);
  SetTMatrix();
  SetSMatrix();
  if (displayRect.isNull()) displayRect = QRect(0, 0, 750, 620);
  displayWidth = static_cast<short>(displayRect.width());
  displayHeight = static_cast<short>(displayRect.height());
  magnification = 1.0;
  SetTransformationMatrix(zoneAxis);
  CreateUnitCellViewAtoms();
  if (variant & kIdentityRotation) disRotMatrix = TMatrix();

  const bool modifiedAtStart = (variant & kStartsModified) != 0;
  spaceGroupChanged = modified = modifiedAtStart;
  SetName("");
  ResetInfoText();
  unitCellDefined = false;
  definedUnitCell.reset();
  unitCellClickState = 0;
  recipLattice.reset();
  if (bondsNow) CreateBonds();
}

TCrystal::TCrystal(TStrandelDataRec* record) : TCrystal() { BuildFromRecord(record, false); }

void TCrystal::BuildFromRecord(TStrandelDataRec* record, bool deposited) {
  TStrandelDataRec defaults;
  TStrandelDataRec& r = record ? *record : defaults;
  StartFromNothing();
  asDeposited = deposited;

  a = r.a, b = r.b, c = r.c;
  alpha = r.alpha, beta = r.beta, gamma = r.gamma;
  numBasisAtoms = r.atoms ? std::max<int32_t>(r.atomCount, 0) : 0;
  basisAtoms.reset(r.TakeAtoms());
  r.atomCount = 0;

  // The setting marks of the space-group line choose the table's setting, so
  // a "227-2" file with one operator line gets origin choice 2.
  secondSetting = r.originChoice2;
  hexagonalAxes = r.hexagonalAxes;
  spaceGroup = (r.spaceGroup >= 1 && r.spaceGroup <= 230) ? r.spaceGroup : 1;
  const int listed = std::clamp<int>(r.symmetryOperatorCount, 0, kMaxSymops);
  if (spaceGroup >= 2 && listed <= 1) {
    AssembleSpacegroup(spaceGroup);
  } else if (listed == 0) {
    numSymops = 1;
    std::strcpy(symopTexts[0], "x,y,z");
  } else {
    numSymops = static_cast<short>(listed);
    for (int k = 0; k < listed; ++k) {
      std::memcpy(symopTexts[k], r.symmetryOperators[k], kSymopTextSize);
      symopTexts[k][kSymopTextSize - 1] = 0;
    }
  }

  // The record's runs of one type belong to its atoms, which the crystal now holds.
  const std::vector<long> typeRuns = std::move(r.typeRunStarts);
  r.typeRunStarts.clear();
  CompleteFromSource(r.atomsInCrystalOrder ? kTypedByElement : 0, r.atomsInCrystalOrder ? &typeRuns : nullptr);

  // The crystal keeps the record's microscope block and simulation values
  // (written back when it is saved as a structure file), not its atoms.
  structureRecord = std::make_unique<TStrandelDataRec>();
  structureRecord->CopySettingsFrom(r);

  // The crystal carries the record's microscope to its diffraction patterns;
  // the process-wide one stays the microscope of the file read last.
  crystalMicroscope = TMicroscope(&r);
  gGlobalMicroscope = crystalMicroscope;
}

void TCrystal::SetMicroscope(const TMicroscope& m) {
  crystalMicroscope = m;
  if (!structureRecord) {
    // The defaults the writer would use, cell lengths on the matrix line.
    structureRecord = std::make_unique<TStrandelDataRec>();
    structureRecord->trailerVector[0] = static_cast<float>(a);
    structureRecord->trailerVector[1] = static_cast<float>(b);
    structureRecord->trailerVector[2] = static_cast<float>(c);
  }
  crystalMicroscope.WriteTo(*structureRecord);
}


namespace {

// A thrown reader's message quotes the path in a buffer of 256 bytes, like the
// fixed buffers it replaces; a cut inside a multi-byte character drops it.
void SayReadError(TStructureFileKind kind, const QString& path) {
  char text[256];
  std::snprintf(text, sizeof text,
                kind == TStructureFileKind::Ems ? "Encoutered an error reading the file %s"
                                                : "Encountered an error reading the file %s",
                path.toUtf8().constData());
  PutMessage(QString::fromUtf8(text).remove(QChar::ReplacementCharacter));
}

TCrystal* ReadTextStructure(TStructureFileKind kind, QFile& file) {
  QGuiApplication* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  const bool cursor = gui && IsGuiThread();
  if (cursor) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const QByteArray raw = file.readAll();
  if (cursor) QGuiApplication::restoreOverrideCursor();
  const QString text = QString::fromUtf8(raw);
  const CrystalInputFileType type = kind == TStructureFileKind::Structure ? kStructureFile
                                    : kind == TStructureFileKind::Xyz     ? kXYZFile
                                                                          : kEMSFile;
  const QByteArray latin1 = text.toLatin1();
  auto record = std::make_unique<TStrandelDataRec>(latin1.constData(), type);
  // A reader that gave up has told the user why; no crystal opens.
  if (!record->valid) return nullptr;
  auto crystal = std::make_unique<TCrystal>(record.get());
  if (kind == TStructureFileKind::Structure && text.contains(QLatin1String("Annotations:")))
    crystal->addAnnotations(text);
  return crystal.release();
}

}  // namespace

TCrystal* FromDocument(const QString& path) {
  if (path.isEmpty()) return nullptr;
  QFile file(path);
  if (!OpenForReading(file)) return nullptr;
  const TStructureFileKind kind = StructureFileKindOf(path);
  if (kind == TStructureFileKind::None) return nullptr;
  std::unique_ptr<TCrystal> crystal;
  try {
    switch (kind) {
      case TStructureFileKind::Cif: crystal.reset(TCrystalStructureData(path).createCrystal()); break;
      case TStructureFileKind::Pdb: crystal.reset(ReadPdbCrystal(path)); break;
      default: crystal.reset(ReadTextStructure(kind, file)); break;
    }
  } catch (...) {
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    SayReadError(kind, path);
    return nullptr;
  }
  if (!crystal) return nullptr;
  crystal->fileInfo = QFileInfo(path);
  crystal->hasFile = true;
  crystal->SetName(QFileInfo(path).completeBaseName());
  // Just read, the crystal is what its file holds, whichever reader built it.
  crystal->modified = false;
  return crystal.release();
}

namespace {

QString QuotedList(const QStringList& names) {
  QStringList quoted;
  for (const QString& name : names) quoted.append(QStringLiteral("\"%1\"").arg(name));
  return quoted.join(QStringLiteral(", "));
}

}  // namespace

std::vector<std::unique_ptr<TCrystal>> FromCifDocument(const QString& path) {
  std::vector<std::unique_ptr<TCrystal>> out;
  if (path.isEmpty()) return out;
  {
    QFile file(path);
    if (!OpenForReading(file)) return out;
  }
  const QString fileName = QFileInfo(path).fileName();
  try {
    auto first = std::make_unique<TCrystalStructureData>(path, 0);
    const QStringList blocks = first->structureBlocks, others = first->otherBlocks;
    const QString skipped = others.isEmpty() ? QString()
                            : QStringLiteral(" %1 %2 no atom sites.")
                                  .arg(others.size() == 1 ? QStringLiteral("Data block") : QStringLiteral("Data blocks"),
                                       QuotedList(others) + (others.size() == 1 ? " lists" : " list"));
    if (blocks.size() <= 1) {
      std::unique_ptr<TCrystal> crystal(first->createCrystal());
      if (!crystal) return out;
      crystal->fileInfo = QFileInfo(path);
      crystal->hasFile = true;
      crystal->SetName(QFileInfo(path).completeBaseName());
      crystal->modified = false;
      if (!blocks.isEmpty())
        Report(QStringLiteral("Read data block %1 of %2.%3\n").arg(QuotedList(blocks), fileName, skipped));
      out.push_back(std::move(crystal));
      return out;
    }
    QStringList read;
    for (int k = 0; k < blocks.size(); ++k) {
      std::unique_ptr<TCrystalStructureData> data =
          k == 0 ? std::move(first) : std::make_unique<TCrystalStructureData>(path, k);
      std::unique_ptr<TCrystal> crystal(data->createCrystal());  // null: the reason was shown
      if (!crystal) continue;
      // One structure of several: named after its block, and without a file of
      // its own, so that saving it never replaces the file of all of them.
      crystal->SetName(blocks[k].toLatin1().constData());
      crystal->modified = false;
      out.push_back(std::move(crystal));
      read.append(blocks[k]);
    }
    if (read.size() == 1)
      Report(QStringLiteral("Read data block %1 of %2.%3\n").arg(QuotedList(read), fileName, skipped));
    else if (read.size() > 1)
      Report(QStringLiteral("Read %1 structures from %2: data blocks %3.%4\n")
                 .arg(read.size())
                 .arg(fileName, QuotedList(read), skipped));
  } catch (...) {
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    SayReadError(TStructureFileKind::Cif, path);
    out.clear();
  }
  return out;
}

// A PDB entry opens as deposited: its atoms once, where the file has them. The
// CRYST1 cell and group stay for display and the writers; the symmetry mates
// come when the user asks for them (PackUnitCell).
TCrystal::TCrystal(PDBStructure* structure) : TCrystal() {
  BuildFromRecord(std::make_unique<TStrandelDataRec>(structure, true).get(), true);
  pdbStructure.reset(structure);
}

TCrystal::TCrystal(const CrystalStructureData& data) : TCrystal() {
  StartFromNothing();
  TakeStructureRecord(data.unitCell, data.allAtoms, data.symmetryOperations, data.spaceGroupNumber);
  CompleteFromSource(kTypeInSourceOrder | kComputedCosines | kIdentityRotation | kStartsModified | kNoBonds);
}

TCrystal::TCrystal(const TCrystalStructureData& data) : TCrystal() {
  StartFromNothing();
  TakeStructureRecord(data.unitCell, data.allAtoms, data.symmetryOperations, data.spaceGroupNumber);
  viewExtent[0] = static_cast<float>(a);
  viewExtent[1] = static_cast<float>(b);
  viewExtent[2] = static_cast<float>(c);
  CompleteFromSource(kTypeInSourceOrder | kComputedCosines | kStartsModified | kNoBonds);
}

void TCrystal::TakeStructureRecord(const UnitCell& cell, const QList<AtomSite>& sites,
                                   const QList<SymmetryOperation>& operations, int spaceGroupNumber) {
  a = cell.a, b = cell.b, c = cell.c;
  alpha = cell.alpha, beta = cell.beta, gamma = cell.gamma;

  // Sites whose element is not known are left out; the user is told which.
  std::vector<TAtom> atoms;
  QStringList unknown;
  for (const AtomSite& site : sites) {
    TAtom atom;
    const int z = atomno(site.typeSymbol.toLatin1().constData());
    if (z < 1 || z > 92) {
      unknown.append(site.label.isEmpty() ? site.typeSymbol : site.label);
      continue;
    }
    atom.atomicNumber = static_cast<int16_t>(z);
    atom.symbol = ElementSymbol(z);
    atom.x = site.x, atom.y = site.y, atom.z = site.z;
    atom.occupancy = site.occupancy;
    SetCovalentRadiusAndColor(&atom);
    atoms.push_back(atom);
  }
  if (!unknown.isEmpty())
    PutMessage(QStringLiteral("The element of these atom sites is not known; they were left out: %1")
                   .arg(unknown.join(QStringLiteral(", "))));
  numBasisAtoms = static_cast<long>(atoms.size());
  basisAtoms.reset(numBasisAtoms > 0 ? new TAtom[atoms.size()] : nullptr);
  std::copy(atoms.begin(), atoms.end(), basisAtoms.get());

  // Operators from their texts; without any, or with too many or too long
  // texts, the identity alone.
  spaceGroup = static_cast<short>(spaceGroupNumber >= 1 && spaceGroupNumber <= 230 ? spaceGroupNumber : 1);
  numSymops = 0;
  bool fits = operations.size() <= kMaxSymops;
  for (const SymmetryOperation& op : operations) fits = fits && op.operation.toLatin1().size() < kSymopTextSize;
  if (fits) {
    for (const SymmetryOperation& op : operations) {
      const QByteArray text = op.operation.toLatin1();
      std::memcpy(symopTexts[numSymops], text.constData(), static_cast<size_t>(text.size()) + 1);
      ++numSymops;
    }
  } else {
    PutMessage(QStringLiteral("The structure's symmetry operations do not fit a crystal (at most 200 of at most 63 "
                              "characters); only the identity is used."));
  }
  if (numSymops == 0) {
    numSymops = 1;
    std::strcpy(symopTexts[0], "x,y,z");
  }
}

TCrystal* CrystalStructureData::createCrystal() const {
  if (!isValid()) return nullptr;
  return new TCrystal(*this);
}

TCrystal* ReadPdbCrystal(const QString& path) {
  auto structure = std::make_unique<PDBStructure>(path);
  if (!structure->errorString.isEmpty()) {
    PutMessage(QStringLiteral("Unable to open file"), CannotOpenText(path, structure->errorString));
    return nullptr;
  }
  if (const auto unread = structure->unreadLines.size()) {
    // The lines by their 1-based numbers, the first ten of them.
    QStringList numbers;
    for (qsizetype i = 0; i < unread && i < 10; ++i) numbers.append(QString::number(structure->unreadLines[i] + 1));
    if (unread > 10) numbers.append(QStringLiteral("..."));
    PutMessage(QStringLiteral("%1 atom line%2 of %3 could not be read (cut short, or coordinates that are not "
                              "finite numbers) and %4 left out (line%2 %5); the other atoms were read.")
                   .arg(unread)
                   .arg(unread == 1 ? "" : "s")
                   .arg(QuotedFileName(path))
                   .arg(unread == 1 ? "was" : "were")
                   .arg(numbers.join(QStringLiteral(", "))));
  }
  return new TCrystal(structure.release());
}
