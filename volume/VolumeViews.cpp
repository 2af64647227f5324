/*
 * Holds the installed functions that build the 3D windows and calls them on request. Setters store
 * or remove a maker, and the render calls all go through Make, which hands on either a volume or a
 * stack. The menu entries look at the same stored makers when they are added, so a maker installed
 * later does not enable a menu already built.
 */
#include "volume/VolumeViews.h"

#include <QMenu>

#include "core/UserMessages.h"

namespace {

// A local static is constructed at first use, so a maker can be set even during another file's
// static initialisation.
TVolumeRenderingMaker& RenderingMaker() {
  static TVolumeRenderingMaker maker;
  return maker;
}

TIsoSurfaceWindowMaker& SurfaceMaker() {
  static TIsoSurfaceWindowMaker maker;
  return maker;
}

template <class Maker>
QWidget* Make(const Maker& maker, TImage3D* volume, TImageStack* stack) {
  // A null source ends here without a message; only a missing maker is reported.
  if (!volume && !stack) return nullptr;
  if (!maker) {
    PutMessage(kNoVolumeViewsText);
    return nullptr;
  }
  return maker(volume, stack);
}

}  // namespace

void SetVolumeRenderingMaker(TVolumeRenderingMaker maker) { RenderingMaker() = std::move(maker); }

namespace {
TSurfacePlotMaker& SurfacePlotMaker() {
  static TSurfacePlotMaker maker;
  return maker;
}
}  // namespace

void SetSurfacePlotMaker(TSurfacePlotMaker maker) { SurfacePlotMaker() = std::move(maker); }
const TSurfacePlotMaker& GetSurfacePlotMaker() { return SurfacePlotMaker(); }
const TVolumeRenderingMaker& GetVolumeRenderingMaker() { return RenderingMaker(); }
void SetIsoSurfaceWindowMaker(TIsoSurfaceWindowMaker maker) { SurfaceMaker() = std::move(maker); }
const TIsoSurfaceWindowMaker& GetIsoSurfaceWindowMaker() { return SurfaceMaker(); }

QWidget* volumeRenderImage(TImage3D* volume) { return Make(RenderingMaker(), volume, nullptr); }
QWidget* volumeRenderImage(TImageStack* stack) { return Make(RenderingMaker(), nullptr, stack); }
QWidget* surfaceRenderImage(TImage3D* volume) { return Make(SurfaceMaker(), volume, nullptr); }
QWidget* surfaceRenderImage(TImageStack* stack) { return Make(SurfaceMaker(), nullptr, stack); }

void AddVolumeViewEntries(QMenu* menu, int renderChoice, int surfaceChoice) {
  // QMenu hides the tool tips of its actions by default, so without this the reason for a disabled
  // entry would not appear.
  menu->setToolTipsVisible(true);
  QAction* render = menu->addAction(QMenu::tr("Show 3D Volume representation of Image"));
  render->setData(renderChoice);
  QAction* surface = menu->addAction(QMenu::tr("Create Iso-Surface of Image Volume..."));
  surface->setData(surfaceChoice);
  if (!GetVolumeRenderingMaker()) {
    render->setEnabled(false);
    render->setToolTip(QString::fromLatin1(kNoVolumeViewsText));
  }
  if (!GetIsoSurfaceWindowMaker()) {
    surface->setEnabled(false);
    surface->setToolTip(QString::fromLatin1(kNoVolumeViewsText));
  }
}
