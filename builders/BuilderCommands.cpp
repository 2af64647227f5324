#include "builders/BuilderCommands.h"

#include "app/OpenDocuments.h"
#include "core/FourCC.h"
#include "builders/NanotubeDialog.h"
#include "builders/ParticleDialogs.h"
#include "builders/SphericalShapeDialog.h"

namespace {

template <class Dialog, class Record, class Build>
void RunBuilder(Record* record, Build build) {
  auto* dialog = new Dialog(record, nullptr);
  const int result = dialog->exec();
  delete dialog;
  if (result == QDialog::Accepted) build(*record);
}

}  // namespace

void InstallBuilderCommands() {
  SetApplicationCommand(int(FourCC("tube")), [] {
    RunBuilder<TCreateNanotubeDialog>(&gCarbonNanotubeParameters, CreateCarbonNanotube);
  });
  SetApplicationCommand(int(FourCC("Icos")), [] {
    RunBuilder<TCreateIcosahedralParticleDialog>(&gIcosahedralParticleRecord, GenerateIcosahedralParticle);
  });
  SetApplicationCommand(int(FourCC("IcDo")), [] {
    RunBuilder<TCreateIcosahedralParticleDialog>(&gIcosahedralParticleRecord, GenerateIcosiDodecahedralParticle);
  });
  SetApplicationCommand(int(FourCC("COct")), [] {
    RunBuilder<TCreateCubeOctahedralParticleDialog>(&gCubeOctahedralParticleRecord, GenerateCubeOctahedrallParticle);
  });
  SetApplicationCommand(int(FourCC("SySh")), doCommandCreateSymmetryShapes);
}
