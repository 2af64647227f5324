/*
 * Builds the model-view context menu from the crystal's current state, runs it and carries out the
 * choice. Items with a slot name act through the window's slot; those without one are recognised
 * afterwards by comparing their pointers with the chosen action, and are applied here. "Use
 * OpenGL" is only reported through the return value. The actions belong to the menu, which has to
 * live until those comparisons are done, while the three value groups have another parent and are
 * deleted by hand.
 */
#include "drawing/CrystalModelViewMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <cmath>
#include <memory>

#include "crystal/TCrystal.h"

namespace {

// Connects an item to a slot of the window by signature; a window without that
// slot leaves the item unconnected.
void ConnectToWindow(QAction* action, QWidget* window, const char* slot) {
  if (!window) return;
  // The lookup matches by text, so the signature is normalised first. The leading "1" below is
  // what Qt's SLOT() macro would add, and looking the slot up beforehand avoids Qt's runtime
  // warning about a missing one.
  QByteArray normalised = QMetaObject::normalizedSignature(slot);
  if (window->metaObject()->indexOfSlot(normalised.constData()) < 0) return;
  QObject::connect(action, SIGNAL(triggered()), window, QByteArray("1" + normalised).constData());
}

// A checkable, exclusive set of values; the item within 0.001 of `current` is ticked.
QList<QAction*> AddValueGroup(QMenu* menu, QActionGroup* group, const QStringList& values, float current) {
  QList<QAction*> actions;
  for (const QString& v : values) {
    QAction* a = menu->addAction(v);
    a->setCheckable(true);
    // With current = 0.15 the item "0.15" is ticked and "0.125", which is 0.025 away, is not. A
    // value that matches no text leaves the whole group unticked.
    a->setChecked(std::fabs(v.toFloat() - current) < 0.001f);
    group->addAction(a);
    actions.append(a);
  }
  return actions;
}

}  // namespace

QAction* AddWindowMenuItem(QMenu* menu, const char* text, QWidget* window, const char* slot, int checked,
                           bool enabled) {
  QAction* action = menu->addAction(QObject::tr(text));
  // Bool arguments arrive as 0 or 1 and so make the item checkable; a negative value leaves it
  // plain.
  if (checked >= 0) {
    action->setCheckable(true);
    action->setChecked(checked != 0);
  }
  action->setEnabled(enabled);
  if (slot) ConnectToWindow(action, window, slot);
  return action;
}

bool RunCrystalModelViewMenu(TCrystal& c, const TModelViewMenuSetup& setup, const QPoint& globalPos) {
  QWidget* w = setup.window;
  // The reciprocal views are enabled only under the painter, and "Use OpenGL" only in the real
  // lattice view, so neither can be chosen here while the other is in force.
  const bool painterRenderer = setup.renderer == 0;
  std::unique_ptr<QMenu> menu(new QMenu(setup.menuParent));

  QMenu* modelView = menu->addMenu(QObject::tr("Model View"));
  AddWindowMenuItem(modelView, "Ball && Stick", w, "doCommandDrawBallAndSticks()", c.modelView == 0);
  AddWindowMenuItem(modelView, "Wireframe", w, "doCommandDrawWireFrame()", c.modelView == 1);
  AddWindowMenuItem(modelView, "Space Filling", w, "doCommandDrawSpaceFilling()", c.modelView == 2);

  QMenu* viewType = menu->addMenu(QObject::tr("Type of View Options"));
  AddWindowMenuItem(viewType, "View Real Lattice", w, "doCommandViewRealLattice()", c.latticeView == 0);
  AddWindowMenuItem(viewType, "View Reciprocal Lattice", w, "doCommandViewReciprocalLattice()", c.latticeView == 1,
                    painterRenderer);
  AddWindowMenuItem(viewType, "View Real and Reciprocal Lattice", w, "doCommandViewRealAndReciprocalLattice()",
                    c.latticeView == 2, painterRenderer);
  viewType->addSeparator();
  AddWindowMenuItem(viewType, "Reciprocal Lattice Options...", w, "doSetReciprocalLatticeOptions()", -1,
                    (c.latticeView == 1 || c.latticeView == 2) && c.recipLattice);
  viewType->addSeparator();
  menu->addSeparator();

  // Stays null for a crystal that is not DNA. A cancelled menu also gives null, which is why the
  // test after the menu checks chosen first.
  QAction* analyse = nullptr;
  if (c.IsDNAStructure()) {
    // Without analyseOnce the analysis can be run again even when base groups exist.
    analyse = AddWindowMenuItem(menu.get(), "Analyse DNA Structure", w, nullptr, -1,
                                !setup.analyseOnce || c.baseGroups.isEmpty());
    menu->addSeparator();
  }
  AddWindowMenuItem(menu.get(), "Show Bonds", w, "doCommandToggleShowBonds()", c.showBonds);
  AddWindowMenuItem(menu.get(), "Edit Bonds...", w, "doCommandEditBonds()");
  AddWindowMenuItem(menu.get(), "Show Polyhedra", w, "doCommandShowPolyhedra()", c.showPolyhedra);
  AddWindowMenuItem(menu.get(), "Edit Polyhedra", w, "doCommandEditPolyhedra()", -1, c.coordinationShapes.count > 0);
  menu->addSeparator();
  AddWindowMenuItem(menu.get(), "Show Site Properties Inspector", w, "doCommandEditSiteProperties()");
  menu->addSeparator();
  AddWindowMenuItem(menu.get(), "Number of Unit Cells To View...", w, "doCommandDrawNumberOfUnitCells()");
  QAction* useOpenGL = AddWindowMenuItem(menu.get(), "Use OpenGL", w, nullptr,
                                         setup.useOpenGLCheckable ? int(setup.useOpenGLChecked) : -1,
                                         c.latticeView == 0);
  menu->addSeparator();
  AddWindowMenuItem(menu.get(), "Draw Unit Cell Outline", w, "doCommandToggleDrawUnitCellOutline()",
                    c.drawUnitCellOutline);
  AddWindowMenuItem(menu.get(), "Draw Origin", w, "doCommandToggleDrawOrigin()", c.drawOrigin);
  AddWindowMenuItem(menu.get(), "Draw Labels", w, "doCommandToggleDrawLabels()", c.drawLabels);
  AddWindowMenuItem(menu.get(), "Draw Zone Axis", w, "doCommandToggleDrawZoneAxis()", c.drawZoneAxis);
  AddWindowMenuItem(menu.get(), "Plane Control...", w, "doCommandEditPlane()");

  const int colour = setup.windowColour;
  QMenu* background = menu->addMenu(QObject::tr("Window Background Color"));
  AddWindowMenuItem(background, "Transparent", w, "doCommandNoBackground()", colour == 0);
  background->addSeparator();
  const char* colourNames[] = {"Black", "White", "Red", "Green", "Blue"};
  const char* colourSlots[] = {"doCommandBlackBackground()", "doCommandWhiteBackground()",
                               "doCommandRedBackground()", "doCommandGreenBackground()", "doCommandBlueBackground()"};
  // Colour numbers run one ahead of the arrays because 0 is transparent: i = 2 is Red, ticked when
  // colour is 3. Both arrays must keep the same order.
  for (int i = 0; i < 5; ++i) AddWindowMenuItem(background, colourNames[i], w, colourSlots[i], colour == i + 1);
  background->addSeparator();
  AddWindowMenuItem(background, "Choose...", w, "doCommandCustomBackground()", colour == 6);
  menu->addSeparator();

  const int connector = c.connectorStyle.type;
  auto* connectorGroup = new QActionGroup(setup.groupParent);
  QMenu* connectorMenu = menu->addMenu(QObject::tr("Line Connector Type"));
  // These texts are not numbers, so toFloat gives 0, which is 1 away from the -1 passed as
  // current: nothing is ticked here, and the lines below tick by type. The list position is stored
  // as the type, so the order matters.
  QList<QAction*> connectorItems =
      AddValueGroup(connectorMenu, connectorGroup, {QObject::tr("Normal Line"), QObject::tr("Tube")}, -1);
  connectorItems[0]->setChecked(connector == 0);
  connectorItems[1]->setChecked(connector == 1);

  auto* widthGroup = new QActionGroup(setup.groupParent);
  QMenu* widthMenu = menu->addMenu(QObject::tr("Line Width"));
  // Left untranslated because the chosen text is converted back to a number after the menu closes.
  QList<QAction*> widthItems =
      AddValueGroup(widthMenu, widthGroup, {"0.05", "0.1", "0.125", "0.15", "0.2", "0.25", "0.3", "0.4", "0.5"},
                    c.connectorStyle.lineWidth);
  // Line width is offered for connector type 0 only; the radius, transparency and mesh items need
  // type 1.
  widthMenu->setEnabled(connector == 0);

  auto* radiusGroup = new QActionGroup(setup.groupParent);
  QMenu* radiusMenu = menu->addMenu(QObject::tr("Tube Relative Radius"));
  QList<QAction*> radiusItems = AddValueGroup(
      radiusMenu, radiusGroup, {"1.0", "1.25", "1.5", "1.75", "2.0", "2.25", "2.5"}, c.connectorStyle.tubeRelativeRadius);
  radiusMenu->setEnabled(connector == 1);
  QAction* transparent =
      AddWindowMenuItem(menu.get(), "Transparent Tubes", w, nullptr, c.connectorStyle.transparent, connector == 1);
  QAction* mesh = AddWindowMenuItem(menu.get(), "Polygon Mesh", w, nullptr, c.connectorStyle.polygonMesh, connector == 1);

  // Each row ties an item to the crystal flag it shows and sets. The action stays null unless base
  // groups exist.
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
    for (DnaItem& item : dnaItems) item.action = AddWindowMenuItem(menu.get(), item.text, w, nullptr, *item.flag);
  }

  menu->popup(globalPos);
  QAction* chosen = menu->exec(globalPos);
  if (chosen && chosen == analyse) {
    c.AnalyseDNAstructure();
  } else if (chosen) {
    // indexOf gives -1 for an item outside this group, which leaves the stored type alone.
    if (int i = connectorItems.indexOf(chosen); i >= 0) c.connectorStyle.type = i;
    if (widthItems.contains(chosen)) c.connectorStyle.lineWidth = chosen->text().toFloat();
    if (radiusItems.contains(chosen)) c.connectorStyle.tubeRelativeRadius = chosen->text().toFloat();
    // Qt has already toggled a checkable action when exec returns, so isChecked() is the new
    // value.
    if (chosen == transparent) c.connectorStyle.transparent = chosen->isChecked();
    if (chosen == mesh) c.connectorStyle.polygonMesh = chosen->isChecked();
    if (!c.baseGroups.isEmpty())
      for (DnaItem& item : dnaItems)
        if (chosen == item.action) *item.flag = chosen->isChecked();
  }
  const bool switchRenderer = chosen && chosen == useOpenGL;
  // The groups hang on groupParent, not on the menu, so without these deletes three more would
  // pile up there at each opening.
  delete connectorGroup;
  delete widthGroup;
  delete radiusGroup;
  return switchRenderer;
}
