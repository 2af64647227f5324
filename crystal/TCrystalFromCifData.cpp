// TCrystalStructureData::createCrystal: a new crystal from the sites, cell and
// operations that the line-oriented CIF reader collected.

#include <QDebug>
#include <cmath>
#include <cstring>

#include "core/ElementTables.h"
#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"
#include "formats/TCrystalStructureData.h"

namespace {

// Most unit-cell atoms a crystal is built with (sites times operations).
constexpr long long kMaxCellAtoms = 10000000;

}  // namespace

// Every check that can refuse the data runs before the crystal is allocated, so a refusal shows
// its reason, returns null and leaves nothing to free. After that the order matters: basis atoms,
// cell and its matrices, operators, expansion into the cell, then the view. The caller receives a
// raw pointer to a new crystal and owns it.
TCrystal* TCrystalStructureData::createCrystal() const {
  auto refuse = [](const QString& reason) -> TCrystal* {
    qDebug() << "Cannot create TCrystal from invalid TCrystalStructureData";
    PutMessage(reason);
    return nullptr;
  };
  // A file the reader refused stays refused, even when what it kept looks whole.
  if (!lastError.isEmpty() || !isValid()) {
    QString reason = lastError;
    // Invalid data can come without an error text; the reason is then put together from the cell
    // edges and the counts, so the user can see which part is missing.
    if (reason.isEmpty())
      reason = QString("CIF parsing incomplete - unit cell: %1 %2 %3 atoms: %4 symmetry ops: %5")
                   .arg(unitCell.a)
                   .arg(unitCell.b)
                   .arg(unitCell.c)
                   .arg(basisAtoms.size())
                   .arg(symmetryOperations.size());
    return refuse(reason);
  }
  if (symmetryOperations.size() > kMaxSymmetryOperations)
    return refuse(QString("The structure has %1 symmetry operations; a crystal holds at most %2.")
                      .arg(symmetryOperations.size())
                      .arg(kMaxSymmetryOperations));
  // The length is measured on the Latin-1 bytes because those bytes, not the QString, are copied
  // into the fixed symopTexts rows further down.
  for (const SymmetryOperation& op : symmetryOperations)
    if (op.operation.toLatin1().size() > kMaxOperationText)
      return refuse(QString("The symmetry operation \"%1\" is longer than %2 characters.")
                        .arg(op.operation)
                        .arg(kMaxOperationText));

  // Sites whose element is unknown are left out, and the user is told which.
  QList<int> known;
  QStringList unknown;
  // known holds indices into allAtoms in file order. Sites left out are named by their label, or
  // by their type symbol when the label is empty.
  for (int i = 0; i < allAtoms.size(); ++i) {
    if (AtomicNumberOfTypeSymbol(allAtoms[i].typeSymbol) > 0) known.append(i);
    else unknown.append(allAtoms[i].label.isEmpty() ? allAtoms[i].typeSymbol : allAtoms[i].label);
  }
  if (known.isEmpty())
    return refuse(QString("No atom site of the file names a known element (sites: %1).").arg(unknown.join(", ")));
  const long n = known.size();
  const int operations = static_cast<int>(symmetryOperations.size());
  // The product is widened to long long before the multiplication, because long has only 32 bits
  // on some platforms. For example, 250000 sites with 48 operations would make 12000000 atoms and
  // are refused.
  if (static_cast<long long>(n) * operations > kMaxCellAtoms)
    return refuse(QString("The structure has %1 atom sites and %2 symmetry operations: more than %3 atoms in the "
                          "unit cell, which is too large to build.")
                      .arg(n)
                      .arg(operations)
                      .arg(kMaxCellAtoms));
  // This message waits until the last refusal has passed, so it appears only when a crystal is
  // really built without these sites.
  if (!unknown.isEmpty())
    PutMessage(QString("The element of these atom sites is not known; they were left out: %1").arg(unknown.join(", ")));

  TCrystal* crystal = new TCrystal();

  // Basis.
  TAtom* atoms = new TAtom[static_cast<size_t>(n)];
  for (long k = 0; k < n; ++k) {
    const AtomSite& site = allAtoms[known[static_cast<int>(k)]];
    TAtom& atom = atoms[k];
    const int Z = AtomicNumberOfTypeSymbol(site.typeSymbol);
    atom.atomicNumber = static_cast<int16_t>(Z);
    atom.symbol = ElementSymbol(Z);
    atom.x = site.x;
    atom.y = site.y;
    atom.z = site.z;
    atom.occupancy = site.occupancy;
    // A negative value means that the file gave none: the atom then keeps the value it was
    // constructed with, and debyeWallerGiven records the difference.
    if (site.debyeWaller >= 0) atom.debyeWaller = site.debyeWaller;
    atom.debyeWallerGiven = site.debyeWaller >= 0;
    SetAtomLabel(&atom, site.label);
    SetCovalentRadiusAndColor(&atom);
  }
  crystal->SetBasisAtoms(atoms, n);
  delete[] atoms;
  crystal->cifDescription = descriptiveItems;

  // Cell; the angles go to radians before anything measures distances.
  crystal->a = unitCell.a;
  crystal->b = unitCell.b;
  crystal->c = unitCell.c;
  crystal->viewExtent[0] = static_cast<float>(unitCell.a);
  crystal->viewExtent[1] = static_cast<float>(unitCell.b);
  crystal->viewExtent[2] = static_cast<float>(unitCell.c);
  crystal->alpha = unitCell.alpha;
  crystal->beta = unitCell.beta;
  crystal->gamma = unitCell.gamma;
  DegreeToRad(&crystal->alpha);
  DegreeToRad(&crystal->beta);
  DegreeToRad(&crystal->gamma);
  crystal->cosAlpha = std::cos(crystal->alpha);
  crystal->cosBeta = std::cos(crystal->beta);
  crystal->cosGamma = std::cos(crystal->gamma);
  crystal->sinAlpha = std::sin(crystal->alpha);
  crystal->sinBeta = std::sin(crystal->beta);
  crystal->sinGamma = std::sin(crystal->gamma);
  crystal->disRotMatrix = TMatrix();
  const double ca = crystal->cosAlpha, cb = crystal->cosBeta, cg = crystal->cosGamma;
  // The radicand is 1 for three right angles, so the volume is then a * b * c; three angles of 60
  // degrees give 1 - 0.75 + 0.25 = 0.5. Angles that cannot close a cell, such as 150, 60 and 60,
  // make it negative, and the volume becomes 0 instead of NaN.
  const double radicand = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  crystal->volume = radicand > 0 ? crystal->a * crystal->b * crystal->c * std::sqrt(radicand) : 0;
  crystal->SetReciprocalSpace();
  crystal->SetTMatrix();
  crystal->SetSMatrix();

  // Operators from their texts.
  crystal->numSymops = static_cast<short>(operations);
  // A number outside 1 to 230 is stored as 1. This does not touch the operators, which are taken
  // from the file's own list below.
  crystal->spaceGroup = static_cast<short>(spaceGroupNumber >= 1 && spaceGroupNumber <= 230 ? spaceGroupNumber : 1);
  for (int i = 0; i < operations; ++i) {
    const QByteArray text = symmetryOperations[i].operation.toLatin1();
    std::memcpy(crystal->symopTexts[i], text.constData(), static_cast<size_t>(text.size()));
    // The copy above leaves out the terminator, and DecodeGeneralSymop is given only a char
    // pointer, so the zero has to be written first.
    crystal->symopTexts[i][text.size()] = 0;
    DecodeGeneralSymop(crystal->symopTexts[i], &crystal->symops[i]);
  }

  // Expansion into one unit cell.
  crystal->SetAtomTypes();
  // One slot for each site under each operator: 8 sites with 4 operations need 32. The limit
  // checked above keeps this product within a long. The array and both counts are in place before
  // ApplySymmops runs.
  crystal->cellAtomCapacity = n * operations;
  crystal->viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(crystal->cellAtomCapacity));
  crystal->screenAtomCount = 0;
  crystal->numCellAtoms = crystal->cellAtomCapacity;
  crystal->ApplySymmops();

  crystal->unitCellFaces = std::make_unique<UCellFace[]>(TCrystal::kUnitCellFaces);
  crystal->CreateView(crystal->na, crystal->nb, crystal->nc);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->CreateUnitCellViewAtoms();
  crystal->spaceGroupChanged = true;
  return crystal;
}
