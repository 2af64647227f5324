// The right-click menus of the crystal drawing area: the background image's,
// the 3D selection's and the model view's. Items reach the crystal window's
// command slots by signature; the line, tube and DNA settings are written into
// the crystal after the menu closes.

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <cmath>

#include "core/TImage.h"
#include "crystal/TCrystal.h"
#include "drawing/TCrystalDrawingArea.h"

namespace {

// Connects an item to a slot of the window by signature ("doCommandX()"); a
// window without that slot leaves the item unconnected.
void ConnectToWindow(QAction* action, QWidget* window, const char* slot) {
  if (!window) return;
  QByteArray normalised = QMetaObject::normalizedSignature(slot);
  if (window->metaObject()->indexOfSlot(normalised.constData()) < 0) return;
  QObject::connect(action, SIGNAL(triggered()), window, QByteArray("1" + normalised).constData());
}

QAction* AddItem(QMenu* menu, const char* text, QWidget* window, const char* slot, int checked = -1,
                 bool enabled = true) {
  QAction* action = menu->addAction(QObject::tr(text));
  if (checked >= 0) {
    action->setCheckable(true);
    action->setChecked(checked != 0);
  }
  action->setEnabled(enabled);
  if (slot) ConnectToWindow(action, window, slot);
  return action;
}

// A checkable, exclusive set of values; the item within 0.001 of `current` is ticked.
QList<QAction*> AddValueGroup(QMenu* menu, QActionGroup* group, const QStringList& values, float current) {
  QList<QAction*> actions;
  for (const QString& v : values) {
    QAction* a = menu->addAction(v);
    a->setCheckable(true);
    a->setChecked(std::fabs(v.toFloat() - current) < 0.001f);
    group->addAction(a);
    actions.append(a);
  }
  return actions;
}

}  // namespace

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
  AddItem(menu, "Scale to model", crystalWindow, "doCommandScaleBackgroundImage()", imageScaled,
          backgroundImage && backgroundImage->unitKind != kImagePixels);
  menu->popup(event->globalPos());
  menu->exec(event->globalPos());
  delete menu;
}

void TCrystalDrawingArea::contextMenuEventInBackgroundSelection(QContextMenuEvent* event) {
  QMenu* menu = new QMenu(tr("Selection Options"), this);
  QWidget* w = crystalWindow;
  AddItem(menu, "Dim Atoms Inside Selection", w, "doCommandDimAtomsInSelection()", dimInside);
  AddItem(menu, "Dim Atoms Outside Selection", w, "doCommandDimAtomsNotInSelection()", dimOutside);
  menu->addSeparator();
  AddItem(menu, "Do Not Draw Atoms Inside Selection", w, "doCommandDrawAtomsInSelection()", !drawInside);
  AddItem(menu, "Do Not Draw Atoms Outside Selection", w, "doCommandDrawAtomsNotInSelection()", !drawOutside);
  menu->addSeparator();
  AddItem(menu, "Cut Atoms Inside Selection", w, "doCommandCutAtomsInsideSelection()");
  AddItem(menu, "Cut Atoms Outside Selection", w, "doCommandCutAtomsOutsideSelection()");
  menu->addSeparator();
  AddItem(menu, "Select Visible Atoms Inside Selection", w, "doCommandSelectAll()");
  AddItem(menu, "Create Tag Group of Selected Atoms", w, "doCommandCreateTagGroup()", -1, crystal->atomsSelected);
  menu->addSeparator();
  AddItem(menu, "Create Crystal From Selection", w, "doCommandCreateCrystalFromAtomsInSelection()");
  menu->popup(event->globalPos());
  menu->exec(event->globalPos());
  delete menu;
}

void TCrystalDrawingArea::ModelViewMenu(QContextMenuEvent* event) {
  QWidget* w = crystalWindow;
  TCrystal& c = *crystal;
  TCrystalAreaWindow* areaWindow = AreaWindow();
  const bool painterRenderer = !areaWindow || areaWindow->RendererType() == 0;
  QMenu* menu = new QMenu(this);

  QMenu* modelView = menu->addMenu(tr("Model View"));
  AddItem(modelView, "Ball & Stick", w, "doCommandDrawBallAndSticks()", c.modelView == 0);
  AddItem(modelView, "Wireframe", w, "doCommandDrawWireFrame()", c.modelView == 1);
  AddItem(modelView, "Space Filling", w, "doCommandDrawSpaceFilling()", c.modelView == 2);

  QMenu* viewType = menu->addMenu(tr("Type of View Options"));
  AddItem(viewType, "View Real Lattice", w, "doCommandViewRealLattice()", c.latticeView == 0);
  AddItem(viewType, "View Reciprocal Lattice", w, "doCommandViewReciprocalLattice()", c.latticeView == 1,
          painterRenderer);
  AddItem(viewType, "View Real and Reciprocal Lattice", w, "doCommandViewRealAndReciprocalLattice()",
          c.latticeView == 2, painterRenderer);
  viewType->addSeparator();
  AddItem(viewType, "Reciprocal Lattice Options...", w, "doSetReciprocalLatticeOptions()", -1,
          (c.latticeView == 1 || c.latticeView == 2) && c.recipLattice);
  viewType->addSeparator();
  menu->addSeparator();

  QAction* analyse = nullptr;
  if (c.isDNA) {
    analyse = AddItem(menu, "Analyse DNA Structure", w, nullptr);
    menu->addSeparator();
  }
  AddItem(menu, "Show Bonds", w, "doCommandToggleShowBonds()", c.showBonds);
  AddItem(menu, "Edit Bonds...", w, "doCommandEditBonds()");
  AddItem(menu, "Show Polyhedra", w, "doCommandShowPolyhedra()", c.showPolyhedra);
  AddItem(menu, "Edit Polyhedra", w, "doCommandEditPolyhedra()", -1, c.coordinationShapes.count > 0);
  menu->addSeparator();
  AddItem(menu, "Show Site Properties Inspector", w, "doCommandEditSiteProperties()");
  menu->addSeparator();
  AddItem(menu, "Number of Unit Cells To View...", w, "doCommandDrawNumberOfUnitCells()");
  QAction* useOpenGL = AddItem(menu, "Use OpenGL", w, nullptr, -1, c.latticeView == 0);
  menu->addSeparator();
  AddItem(menu, "Draw Unit Cell Outline", w, "doCommandToggleDrawUnitCellOutline()", c.drawUnitCellOutline);
  AddItem(menu, "Draw Origin", w, "doCommandToggleDrawOrigin()", c.drawOrigin);
  AddItem(menu, "Draw Labels", w, "doCommandToggleDrawLabels()", c.drawLabels);
  AddItem(menu, "Draw Zone Axis", w, "doCommandToggleDrawZoneAxis()", c.drawZoneAxis);
  AddItem(menu, "Plane Control...", w, "doCommandEditPlane()");

  const int colour = areaWindow ? areaWindow->WindowColor() : 0;
  QMenu* background = menu->addMenu(tr("Window Background Color"));
  AddItem(background, "Transparent", w, "doCommandNoBackground()", colour == 0);
  background->addSeparator();
  const char* colourNames[] = {"Black", "White", "Red", "Green", "Blue"};
  const char* colourSlots[] = {"doCommandBlackBackground()", "doCommandWhiteBackground()",
                               "doCommandRedBackground()", "doCommandGreenBackground()", "doCommandBlueBackground()"};
  for (int i = 0; i < 5; ++i) AddItem(background, colourNames[i], w, colourSlots[i], colour == i + 1);
  background->addSeparator();
  AddItem(background, "Choose...", w, "doCommandCustomBackground()", colour == 6);
  menu->addSeparator();

  const int connector = c.connectorStyle.type;
  auto* connectorGroup = new QActionGroup(this);
  QMenu* connectorMenu = menu->addMenu(tr("Line Connector Type"));
  QList<QAction*> connectorItems =
      AddValueGroup(connectorMenu, connectorGroup, {tr("Normal Line"), tr("Tube")}, -1);
  connectorItems[0]->setChecked(connector == 0);
  connectorItems[1]->setChecked(connector == 1);

  auto* widthGroup = new QActionGroup(this);
  QMenu* widthMenu = menu->addMenu(tr("Line Width"));
  QList<QAction*> widthItems = AddValueGroup(
      widthMenu, widthGroup, {"0.05", "0.1", "0.125", "0.15", "0.2", "0.25", "0.3", "0.4", "0.5"}, c.connectorStyle.lineWidth);
  widthMenu->setEnabled(connector == 0);

  auto* radiusGroup = new QActionGroup(this);
  QMenu* radiusMenu = menu->addMenu(tr("Tube Relative Radius"));
  QList<QAction*> radiusItems = AddValueGroup(radiusMenu, radiusGroup, {"1.0", "1.25", "1.5", "1.75", "2.0", "2.25", "2.5"},
                                              c.connectorStyle.tubeRelativeRadius);
  radiusMenu->setEnabled(connector == 1);
  QAction* transparent = AddItem(menu, "Transparent Tubes", w, nullptr, c.connectorStyle.transparent, connector == 1);
  QAction* mesh = AddItem(menu, "Polygon Mesh", w, nullptr, c.connectorStyle.polygonMesh, connector == 1);

  struct DnaItem {
    const char* text;
    bool* flag;
    QAction* action;
  } dnaItems[] = {{"Draw BackBones", &c.drawBackbones, nullptr},
                  {"Draw Furanose Rings", &c.drawFuranoseRings, nullptr},
                  {"Draw Base-Pairs Connections", &c.drawBasePairConnections, nullptr},
                  {"Draw Basegroups", &c.drawBaseGroups, nullptr},
                  {"Draw Basegroups as tubes", &c.drawBaseGroupsAsTubes, nullptr}};
  if (!c.baseGroups.isEmpty()) {
    menu->addSeparator();
    for (DnaItem& item : dnaItems) item.action = AddItem(menu, item.text, w, nullptr, *item.flag);
  }

  menu->popup(event->globalPos());
  QAction* chosen = menu->exec(event->globalPos());
  if (chosen && chosen == analyse) {
    delete menu;
    c.AnalyseDNAstructure();
    update();
    return;
  }
  if (chosen) {
    if (int i = connectorItems.indexOf(chosen); i >= 0) c.connectorStyle.type = i;
    if (widthItems.contains(chosen)) c.connectorStyle.lineWidth = chosen->text().toFloat();
    if (radiusItems.contains(chosen)) c.connectorStyle.tubeRelativeRadius = chosen->text().toFloat();
    if (chosen == transparent) c.connectorStyle.transparent = chosen->isChecked();
    if (chosen == mesh) c.connectorStyle.polygonMesh = chosen->isChecked();
    for (DnaItem& item : dnaItems)
      if (chosen == item.action) *item.flag = chosen->isChecked();
  }
  delete connectorGroup;
  delete widthGroup;
  delete radiusGroup;
  delete menu;
  update();
  if (chosen && chosen == useOpenGL && areaWindow) areaWindow->ToggleUseOpenGL();
}
