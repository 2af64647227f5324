/*
 * Shows a modal parameter dialog on a shared record and hands that record to a generator once the
 * dialog is accepted.
 */
#include "builders/BuilderCommands.h"

#include "builders/NanotubeDialog.h"
#include "builders/ParticleDialogs.h"

namespace {

// Dialog is named by the caller while Record and Build are deduced; any result but Accepted builds
// nothing.
template <class Dialog, class Record, class Build>
void RunBuilder(Record* record, Build build) {
  auto* dialog = new Dialog(record, nullptr);
  const int result = dialog->exec();
  delete dialog;
  if (result == QDialog::Accepted) build(*record);
}

}  // namespace

void RunNanotubeBuilder() { RunBuilder<TCreateNanotubeDialog>(&gCarbonNanotubeParameters, CreateCarbonNanotube); }

void RunIcosahedralParticleBuilder() {
  RunBuilder<TCreateIcosahedralParticleDialog>(&gIcosahedralParticleRecord, GenerateIcosahedralParticle);
}

// Shares dialog and record with the icosahedral command; only the generator differs.
void RunIcosiDodecahedralParticleBuilder() {
  RunBuilder<TCreateIcosahedralParticleDialog>(&gIcosahedralParticleRecord, GenerateIcosiDodecahedralParticle);
}

void RunCubeOctahedralParticleBuilder() {
  RunBuilder<TCreateCubeOctahedralParticleDialog>(&gCubeOctahedralParticleRecord, GenerateCubeOctahedrallParticle);
}
