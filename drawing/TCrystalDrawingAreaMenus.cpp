// The right-click menus of the crystal drawing area: the background image's,
// the 3D selection's and the model view's. Items reach the crystal window's
// command slots by signature; the line, tube and DNA settings are written into
// the crystal after the menu closes.

#include <QContextMenuEvent>
#include <QMenu>

#include "image/TImage.h"
#include "crystal/TCrystal.h"
#include "drawing/CrystalModelViewMenu.h"
#include "drawing/TCrystalDrawingArea.h"

// The first match wins: a selected background image under the cursor, then a selected 3D selection
// wherever the click falls, then whatever the crystal handles itself, and last the model view
// menu. During a recording the click is accepted but opens nothing.
void TCrystalDrawingArea::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (IsRecording()) return;
  QPoint p = event->pos();
  if (backgroundImage && backgroundImage->IsSelected() && backgroundImage->InObject(p)) {
    contextMenuEventInBackgroundImage(event);
  } else if (current3DSelection && current3DSelection->IsSelected()) {
    contextMenuEventInBackgroundSelection(event);
  } else if (crystal->contextMenuEvent(event)) {
    update();
  } else {
    ModelViewMenu(event);
  }
}

void TCrystalDrawingArea::contextMenuEventInBackgroundImage(QContextMenuEvent* event) {
  QMenu* menu = new QMenu(tr("Image Options"), this);
  menu->setTitle(tr("Image Options"));
  // The last argument is false for an image measured in pixels, which scaleImageToModel cannot
  // relate to the crystal's scale.
  AddWindowMenuItem(menu, "Scale to model", crystalWindow, "doCommandScaleBackgroundImage()", imageScaled,
                    backgroundImage && backgroundImage->unitKind != kImagePixels);
  menu->popup(event->globalPos());
  menu->exec(event->globalPos());
  // The menu is a child of the area and would otherwise stay until the area itself is destroyed,
  // one more for each right click.
  delete menu;
}

void TCrystalDrawingArea::contextMenuEventInBackgroundSelection(QContextMenuEvent* event) {
  QMenu* menu = new QMenu(tr("Selection Options"), this);
  QWidget* w = crystalWindow;
  AddWindowMenuItem(menu, "Dim Atoms Inside Selection", w, "doCommandDimAtomsInSelection()", dimInside);
  AddWindowMenuItem(menu, "Dim Atoms Outside Selection", w, "doCommandDimAtomsNotInSelection()", dimOutside);
  menu->addSeparator();
  // The flag is negated because drawInside says the opposite of the label: the item is on when
  // atoms inside are not drawn.
  AddWindowMenuItem(menu, "Do Not Draw Atoms Inside Selection", w, "doCommandDrawAtomsInSelection()", !drawInside);
  AddWindowMenuItem(menu, "Do Not Draw Atoms Outside Selection", w, "doCommandDrawAtomsNotInSelection()",
                    !drawOutside);
  menu->addSeparator();
  AddWindowMenuItem(menu, "Cut Atoms Inside Selection", w, "doCommandCutAtomsInsideSelection()");
  AddWindowMenuItem(menu, "Cut Atoms Outside Selection", w, "doCommandCutAtomsOutsideSelection()");
  menu->addSeparator();
  AddWindowMenuItem(menu, "Select Visible Atoms Inside Selection", w, "doCommandSelectAll()");
  // The -1 fills the place where the items above pass their on or off state, so that atomsSelected
  // can follow it.
  AddWindowMenuItem(menu, "Create Tag Group of Selected Atoms", w, "doCommandCreateTagGroup()", -1,
                    crystal->atomsSelected);
  menu->addSeparator();
  AddWindowMenuItem(menu, "Create Crystal From Selection", w, "doCommandCreateCrystalFromAtomsInSelection()");
  menu->popup(event->globalPos());
  menu->exec(event->globalPos());
  delete menu;
}

void TCrystalDrawingArea::ModelViewMenu(QContextMenuEvent* event) {
  TCrystalAreaWindow* areaWindow = AreaWindow();
  TModelViewMenuSetup setup;
  setup.window = crystalWindow;
  setup.menuParent = this;
  setup.groupParent = this;
  // Without a window interface the menu is set up for the QPainter renderer and no window colour.
  setup.renderer = areaWindow ? areaWindow->RendererType() : 0;
  setup.windowColour = areaWindow ? areaWindow->WindowColor() : 0;
  const bool switchRenderer = RunCrystalModelViewMenu(*crystal, setup, event->globalPos());
  update();
  // This call deletes the area, so it must stay last: update() has to come before it, and no
  // member may be touched after it.
  if (switchRenderer && areaWindow) areaWindow->ToggleUseOpenGL();
}
