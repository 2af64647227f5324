// The shared menus: seven top-level menus built once from the tables below,
// their actions children of the application object (windows find them by
// object name), and the code of every action registered with the command mapper.

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalMapper>

#include "app/ImageMenu.h"
#include "app/TQuarvelApplication.h"
#include "app/TWindow.h"
#include "core/FourCC.h"

namespace {

// Constant tables describe the menus row by row, and BuildMenu turns a table into a QMenu, calling
// itself for submenus. MakeAction creates the actions and files those that have a four-character
// code in codeActions. The setup methods run this for their menu and wire the items that bypass
// the codes. setupMapping then has to come last, because it connects whatever codeActions holds at
// that moment to the signal mapper, which leads a click to clickedEvent. The Image menu is kept in
// this guarded pointer, which turns null by itself if the menu is destroyed.
QPointer<QMenu> gImageMenu;

// Selects the branch in BuildMenu; a separator row uses none of the other MenuItem fields.
enum ItemKind { kAction, kSeparator, kSubmenu };
// Bits to combine. kDisabled is merely the absence of kEnabled, so a row that says nothing starts
// greyed out, and kChecked has an effect only together with kCheckable.
enum ItemFlags : unsigned { kDisabled = 0, kEnabled = 1, kCheckable = 2, kChecked = 4 };

// Declared ahead because items point to tables and tables point to items.
struct MenuTable;

// One row of a menu. Rows are normally written with the helpers below, which fill the fields their
// kind doesn't use with null or kNoKey.
struct MenuItem {
  // Decides which other fields count: submenu is set for kSubmenu rows alone, code and the key
  // fields for kAction rows.
  ItemKind kind;
  // The code becomes the key in codeActions, so it must be unique across all tables: a second row
  // with the same code would replace the first, whose action would then send nothing.
  const char* code;  // four characters, or null for an action that sends none
  // Lookups with findChild use this name, so renaming a row means changing the lookups too.
  const char* name;  // object name
  const char* label;
  // Takes precedence over keyText when it isn't kNoKey.
  QKeySequence::StandardKey key;
  const char* keyText;  // portable key-sequence text, used when key is UnknownKey
  unsigned flags;
  const MenuTable* submenu;
};

// A menu's object name, its title and its rows; count bounds the loop in BuildMenu.
struct MenuTable {
  const char* name;
  const char* title;
  const MenuItem* items;
  int count;
};

// Marks a row without a standard key; MakeAction then looks at keyText.
constexpr QKeySequence::StandardKey kNoKey = QKeySequence::UnknownKey;

// A plain action. The flags come before the key text, so a row with a shortcut that starts
// disabled has to spell out kDisabled.
constexpr MenuItem Act(const char* code, const char* name, const char* label, unsigned flags = kDisabled,
                       const char* keyText = nullptr) {
  return {kAction, code, name, label, kNoKey, keyText, flags, nullptr};
}
// An action whose shortcut is the platform's own for a standard command, rather than a fixed text.
constexpr MenuItem StdAct(const char* code, const char* name, const char* label, QKeySequence::StandardKey key,
                          unsigned flags = kDisabled) {
  return {kAction, code, name, label, key, nullptr, flags, nullptr};
}
// A checkable action. It doesn't set kEnabled, so toggles start greyed out, even those that start
// checked.
constexpr MenuItem Toggle(const char* code, const char* name, const char* label, bool checked = false,
                          const char* keyText = nullptr) {
  return {kAction, code, name, label, kNoKey, keyText, kCheckable | (checked ? kChecked : 0u), nullptr};
}
constexpr MenuItem Sep() { return {kSeparator, nullptr, nullptr, nullptr, kNoKey, nullptr, 0, nullptr}; }
// Stores the address of the table, which therefore needs static storage and must be defined above
// the row that uses it. The flags apply to the submenu as a whole, not to its rows.
constexpr MenuItem Sub(const MenuTable& table, unsigned flags = kEnabled) {
  return {kSubmenu, nullptr, table.name, table.title, kNoKey, nullptr, flags, &table};
}

// N is deduced from the array, so the count can't drift from the rows when one is added or
// removed.
template <int N>
constexpr MenuTable Menu(const char* name, const char* title, const MenuItem (&items)[N]) {
  return {name, title, items, N};
}

// The Open Recent submenu is filled with the recent-file actions afterwards.
constexpr MenuItem kNoItems[1] = {Sep()};
// Written by hand because C++ has no empty arrays: the placeholder row exists to give items an
// address, and the count of 0 keeps BuildMenu from reading it.
constexpr MenuTable kOpenRecent = {"menuOpen_Recent", "Open Recent", kNoItems, 0};

// The rows marked kEnabled can be used from the start; the others begin greyed out. Codes are
// exactly four characters, so "new " is padded with a space. The two rows with a null code are
// connected by name in setupFileMenu.
constexpr MenuItem kFileItems[] = {
    StdAct("new ", "action_New", "&New", QKeySequence::New, kEnabled),
    Act("open", "actionOpen", "Open...", kEnabled, "Ctrl+O"),
    Sub(kOpenRecent),
    Sep(),
    Act("oImg", "actionOpen_Image", "Open Image...", kEnabled, "Ctrl+Shift+O"),
    Act("oHDF", "actionOpen_HDF5_File", "Open HDF5 File...", kEnabled),
    Act("nImg", "actionNew_Image", "New Image...", kEnabled),
    Sep(),
    Act(nullptr, "actionSearch_Structure_Database", "Search Structure Database...", kEnabled),
    Sep(),
    StdAct("clos", "actionClose", "Close", QKeySequence::Close),
    StdAct("save", "actionSave", "Save", QKeySequence::Save),
    StdAct("svas", "actionSave_As", "Save As...", QKeySequence::SaveAs),
    Act("sCIF", "actionSave_As_CIF_File", "Export As CIF File..."),
    Act("sXYZ", "actionSave_As_XYZ_File", "Export As XYZ File..."),
    Act("vXYZ", "actionSave_View_As_XYZ_File", "Save View As XYZ File..."),
    Sep(),
    Act(nullptr, "actionSlice_Unit_Cell_to_File", "Slice Unit Cell to Files..."),
    Sep(),
    Act("sScr", "actionSave_Window_As_Image", "Save Window As Image..."),
    Sep(),
    Act("rvrt", "actionRevert_to_Saved", "Revert to Saved"),
    Sep(),
    StdAct("prnt", "actionPrint", "Print...", QKeySequence::Print),
};

// Everything here starts disabled. The space in "cut " belongs to the code, so a comparison with
// "cut" would fail.
constexpr MenuItem kEditItems[] = {
    StdAct("undo", "actionUndo", "Undo", QKeySequence::Undo),
    StdAct("redo", "actionRedo", "Redo", QKeySequence::Redo),
    Sep(),
    StdAct("cut ", "actionCut", "Cut", QKeySequence::Cut),
    StdAct("copy", "actionCopy", "Copy", QKeySequence::Copy),
    StdAct("past", "actionPaste", "Paste", QKeySequence::Paste),
    StdAct("clea", "actionDelete", "Delete", QKeySequence::Delete),
    Sep(),
    Act("dupl", "actionDuplicate", "Duplicate", kDisabled, "Ctrl+D"),
    Sep(),
    Act("cutA", "actionCut_Atoms", "Cut Atoms...", kDisabled, "Ctrl+Alt+X"),
    Act("copA", "actionCopy_Atoms", "Copy Atoms...", kDisabled, "Ctrl+Alt+C"),
    Act("pstA", "actionPaste_Atoms", "Paste Atoms...", kDisabled, "Ctrl+Alt+V"),
    Sep(),
    Act("crAP", "actionCreate_A_Precipitate", "Create A Precipitate"),
    Act("crBP", "actionCreate_B_Precipitate", "Create B Precipitate"),
    Sep(),
    Act("lImg", "actionLoad_Background_Image", "Load Background Image"),
    Act("rImg", "actionRemove_Background_Image", "Remove Background Image"),
    Toggle("sImg", "actionScale_Background_Image", "Scale Background Image to model/calculation"),
    Sep(),
    Act("dslA", "actionDeselectAllAtoms", "Deselect All Atoms"),
    Act("sall", "actionSelect_All", "Select All", kDisabled, "Ctrl+A"),
};

// The lattice toggles are independent check marks: no action group is set up here, so checking one
// doesn't uncheck the others.
constexpr MenuItem kViewItems[] = {
    Toggle("dsLA", "actionReal_Lattice", "Real Lattice"),
    Toggle("dsRc", "actionReciprocal_Lattice", "Reciprocal Lattice"),
    Toggle("dRRc", "actionReal_Reciprocal_Lattice", "Real / Reciprocal Lattice"),
    Sep(),
    Act("ORRc", "actionReciprocal_Lattice_Options", "Reciprocal Lattice Options..."),
    Sep(),
    Toggle("shGr", "actionShow_Grid", "Show Grid", false, "Ctrl+Shift+G"),
    Act("edGr", "actionEdit_Grid", "Edit Grid"),
    Toggle("shGu", "actionShow_Guides", "Show Guides", false, "Ctrl+G"),
    Sep(),
    Act("rmAn", "actionRemove_Annotations", "Remove Annotations"),
};

constexpr MenuItem kDiffractionItems[] = {
    Act("cSAD", "actionKinematical_SAD_Pattern", "Kinematical SAD Pattern..."),
    Act("cPWD", "actionPowder_Diffraction_Pattern", "Powder Diffraction Pattern..."),
    Act("cCBD", "actionKinematical_CBED_Pattern", "Kinematical CBED Pattern..."),
};
// Placed in Commands with kDisabled, and its rows start disabled as well, so both the submenu and
// the wanted rows must be enabled before a pattern can be chosen.
constexpr MenuTable kDiffraction = Menu("menuCreate_Diffraction_Pattern", "Create Diffraction Pattern", kDiffractionItems);

// Play Movie and the last five particle and shape commands start enabled. The names of the two
// rows without codes must match the list in setupCommandsMenu; a mismatch there is skipped
// silently and leaves the item without effect.
constexpr MenuItem kCommandsItems[] = {
    Act("data", "actionShow_Crystal_Data", "Show Crystal Data"),
    Act("dCry", "actionDraw_Crystal", "Draw Crystal..."),
    Sub(kDiffraction, kDisabled),
    Sep(),
    Act("cPre", "actionCreate_Precipitate", "Matrix / Precipitate Diffraction..."),
    Sep(),
    Act("scal", "actionScale_Unit_Cell_Volume", "Change Bounding Volume..."),
    Act("xtnd", "actionExtend_Crystal", "Extend Crystal..."),
    Act("rand", "actionRandomize_Atoms", "Randomize Atoms..."),
    Sep(),
    Act("crMv", "actionCreateMovie", "Create Movie..."),
    Act("plMv", "actionPlayMovie", "Play Movie...", kEnabled),
    Toggle("lpMv", "actionLoopMovie", "Loop"),
    Sep(),
    Act("Octa", "actionCreateOctahedralParticleFromCube", "Create Octahedral Particle From Cubic Unit Cell..."),
    // Without codes: they go to the front window directly (setupCommandsMenu).
    Act(nullptr, "actionCreateSurface", "Create Surface"),
    Act(nullptr, "actionCreateBrillouinZone", "Create Brillouin Zone"),
    Sep(),
    Act("tube", "actionCreateNanotube", "Create Nanotube...", kEnabled),
    Act("COct", "actionCreateCubeOctahedralParticle", "Create Cube-Octahedral Particle...", kEnabled),
    Act("Icos", "actionCreateIcosahedralParticle", "Create Icosahedral Particle...", kEnabled),
    Act("IcDo", "actionCreateIcosiDodecahedralParticle", "Create Icosidodecahedral Particle...", kEnabled),
    Act("SySh", "actionCreateSphericalShapes", "Create Spherical Shapes...", kEnabled),
};

// Complex images: how the window shows them and the real images taken from them.
constexpr MenuItem kComplexItems[] = {
    Toggle("cMod", "actionDisplay_Modulus", "Display Modulus"),
    Toggle("cPha", "actionDisplay_Phase", "Display Phase"),
    Toggle("cMSq", "actionDisplay_Modulus_Square", "Display Modulus Square"),
    Toggle("cRea", "actionDisplay_Real_Part", "Display Real Part"),
    Toggle("cIma", "actionDisplay_Imaginary_Part", "Display Imaginary Part"),
    Sep(),
    Act("xRea", "actionExtract_Real_Part", "Extract Real Part"),
    Act("xIma", "actionExtract_Imaginary_Part", "Extract Imaginary Part"),
    Act("xMod", "actionExtract_Modulus", "Extract Modulus"),
    Act("xMSq", "actionExtract_Modulus_Square", "Extract Modulus Square"),
    Act("xPha", "actionExtract_Phase", "Extract Phase"),
};
// setupCommandsMenu finds this submenu by its object name to refresh it on opening, so the two
// strings have to stay the same.
constexpr MenuTable kComplex = Menu("menuComplex_Image", "Complex Image", kComplexItems);

// The Image menu, shown with image and graph windows: the front window's own
// image commands (ImageMenuCommands() names the slot of each).
constexpr MenuItem kImageItems[] = {
    Act("iInf", "actionImage_Information", "Image Information..."),
    Sep(),
    Act("pGry", "actionGray_Scale_Palette", "Gray Scale Palette"),
    Act("pBlB", "actionBlack_Body_Palette", "Black Body Palette"),
    Act("pRnb", "actionRainbow_Palette", "Rainbow Palette"),
    Act("pRst", "actionReset_Palette", "Reset Indexed Palette"),
    Sep(),
    Sub(kComplex, kDisabled),
    Sep(),
    Act("iFFT", "actionFourier_Transform", "Fourier Transform"),
    Act("iIFT", "actionInverse_Fourier_Transform", "Inverse Fourier Transform"),
    Act("iPwr", "actionPower_Spectrum", "Power Spectrum"),
    Act("iInv", "actionInvert_Image", "Invert"),
    Sep(),
    Act("sPlt", "actionSurface_Plot", "Surface Plot"),
};

// Codes are case-sensitive: "Fill" and "fill" would be two different commands.
constexpr MenuItem kModelViewItems[] = {
    Toggle("blSt", "actionBall_and_Stick", "Ball and Stick"),
    Toggle("wFrm", "actionWire_Frame", "Wire Frame"),
    Toggle("Fill", "actionSpace_Filling", "Space Filling"),
};
constexpr MenuTable kModelView = Menu("menuDisplay_Style", "Model View", kModelViewItems);

constexpr MenuItem kBackgroundItems[] = {
    Toggle("trns", "actionNoColor", "Transparent"),
    Sep(),
    Toggle("blck", "actionBlack", "Black"),
    Toggle("whit", "actionWhite", "White"),
    Toggle("red ", "actionRed", "Red"),
    Toggle("gren", "actionGreen", "Green"),
    Toggle("blue", "actionBlue", "Blue"),
    Sep(),
    Toggle("colr", "actionChooseColor", "Choose..."),
};
// The submenu is found again by this object name in setupOptionsMenu.
constexpr MenuTable kBackground = Menu("menuBackground_color", "Window Background Color", kBackgroundItems);

// The two submenus are enabled and can be opened at once, while their rows and the remaining rows
// here start greyed out. Use OpenGL, the unit cell outline and the zone axis start checked.
constexpr MenuItem kDisplayItems[] = {
    Sub(kModelView),
    Sub(kBackground),
    Sep(),
    Toggle("sBnd", "actionShow_Bonds", "Show Bonds", false, "Ctrl+B"),
    Act("dBnd", "actionDefine_Bonds", "Edit Bonds..."),
    Toggle("sPol", "actionShowPolyhedra", "Show Polyhedra"),
    Act("ePol", "actionEditPolyhedra", "Edit Polyhedra..."),
    Sep(),
    Act("Site", "actionEditSiteProperties", "Edit Site Properties..."),
    Sep(),
    Act("Srfc", "actionCrystalSurfaceDetermination", "Create 3D Crystal Surface"),
    Sep(),
    Act("NCls", "actionDrawNumberOfUnitCells", "Number of Unit Cells To View..."),
    Toggle("opGL", "actionUse_OpenGL", "Use OpenGL", true),
    Sep(),
    Toggle("Outl", "actionDraw_Unit_Cell_Outline", "Draw Unit Cell Outline", true, "Ctrl+U"),
    Toggle("drOr", "actionDraw_Origin", "Draw Origin"),
    Toggle("Lbls", "actionDraw_Labels", "Draw Labels", false, "Ctrl+L"),
    Toggle("Zone", "actionDrawZoneAxis", "Draw Zone Axis", true),
    Act("Plan", "actionPlaneControl", "Plane Control..."),
    Sep(),
    Toggle("bLay", "actionDraw_Bonds_not_in_visible_Layer", "Draw Bonds not in visible Layer"),
    Toggle("aLay", "actionOutline_Atoms_not_in_Layer", "Outline Atoms not in Layer"),
};

// Made with the Display Options menu but shown in none; windows find them by name.
constexpr MenuItem kUnplacedItems[] = {
    Act(nullptr, "actionToggleLeftDockVisibility", "Show Side Panel"),
    Act(nullptr, "actionBottomDockVisibility", "Show Bottom Panel"),
    Toggle(nullptr, "actionDraw_AntiAliased", "Draw AntiAliased", true),
};

// actionSlice_Unit_Cell_To_Files is a different action from actionSlice_Unit_Cell_to_File in the
// File menu: this one sends "slic", the other calls the front window directly. The names differ
// only in their endings, so take care when searching for them.
constexpr MenuItem kInterfaceItems[] = {
    Act("nXsc", "actionNew_Cross_Section", "New Cross-Section..."),
    Act("nwIn", "actionNew_Interface", "New Interface...", kDisabled, "Ctrl+Shift+I"),
    Sep(),
    Act("edXs", "actionXSectionInterfaceEdit", "Edit..."),
    Act("edIn", "actionXSectionInterfaceOptions", "More Options..."),
    Sep(),
    Act("crCr", "actionCreate_Crystal", "Create Crystal From View"),
    Act("shUC", "actionShow_Defined_Unit_Cell", "Extract Defined Unit Cell"),
    Act("saUC", "actionSave_Unit_Cell", "Save Unit Cell...", kDisabled, "Ctrl+F"),
    Act("slic", "actionSlice_Unit_Cell_To_Files", "Slice Unit Cell To Files...", kDisabled, "Ctrl+Shift+F"),
    Sep(),
    Toggle("Clck", "actionConstrain_Clicks_To_Atoms", "Constrain Clicks to Atoms"),
};

// The closing separator sets off what is appended later, such as Quit and About on the Mac. Where
// nothing follows, QMenu by default doesn't draw a trailing separator.
constexpr MenuItem kWindowsItems[] = {
    Act("vSit", "actionViewSiteProperties", "View Site Properties"),
    Act("vPol", "actionViewPolyhedraProperties", "View Polyhedra Properties"),
    Sep(),
};

#ifdef Q_OS_MACOS
// A constant instead of an #ifdef around the menu code, so that both branches are compiled on
// every platform.
constexpr bool kQuitAndAboutMoveByThemselves = true;
#else
constexpr bool kQuitAndAboutMoveByThemselves = false;
#endif

// Packs four characters into an int, the first in the highest byte: "open" is 0x6F, 0x70, 0x65,
// 0x6E and gives 0x6F70656E. The casts to uint8_t keep a negative char from spreading its sign
// into the other bytes. The text must have four characters, as s[0] to s[3] are read without a
// length check.
int CodeOf(const char* s) {
  return static_cast<int>((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                          (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

// The lookup happens while the menus are built, so a translator installed afterwards doesn't
// change these texts by itself. Without a translation the English text comes back.
QString Translated(const char* text) { return QCoreApplication::translate("TQuarvelApplication", text); }

// Creates one action as the table row says, a child of the application.
QAction* MakeAction(QObject* owner, const MenuItem& item, QHash<int, QAction*>& codes) {
  // Owned by the application and not by the menu: QMenu::addAction takes no ownership, and lookups
  // limited to direct children of the application rely on this parent.
  auto* action = new QAction(owner);
  action->setObjectName(QLatin1String(item.name));
  action->setText(Translated(item.label));
  // A standard key gives the first of the platform's bindings. Key texts are in portable form, in
  // which Ctrl means the Command key on the Mac.
  if (item.key != kNoKey)
    action->setShortcut(item.key);
  else if (item.keyText)
    action->setShortcut(QKeySequence(QLatin1String(item.keyText)));
  if (item.flags & kCheckable) {
    action->setCheckable(true);
    // setChecked emits toggled but not triggered, and the mapper listens to triggered, so setting
    // a check mark from code sends no command.
    action->setChecked(item.flags & kChecked);
  }
  action->setEnabled(item.flags & kEnabled);
  // Rows without a code stay out of the hash and so out of the mapper; they need a connection of
  // their own.
  if (item.code) codes.insert(CodeOf(item.code), action);
  return action;
}

// Builds a menu and its submenus with parent `parent`; actions belong to `owner`.
QMenu* BuildMenu(QWidget* parent, QObject* owner, const MenuTable& table, QHash<int, QAction*>& codes) {
  // The parent owns the menu. Submenus get the enclosing menu as parent, which is why findChild on
  // a top-level menu finds them.
  auto* menu = new QMenu(parent);
  menu->setObjectName(QLatin1String(table.name));
  menu->setTitle(Translated(table.title));
  for (int i = 0; i < table.count; ++i) {
    const MenuItem& item = table.items[i];
    switch (item.kind) {
      case kSeparator:
        menu->addSeparator();
        break;
      case kSubmenu: {
        // The same hash is passed down, so codes from nested menus land beside those of the top
        // level.
        QMenu* sub = BuildMenu(menu, owner, *item.submenu, codes);
        // Disabling a QMenu also greys out the entry that opens it, so its rows can't be reached
        // whatever their own state.
        sub->setEnabled(item.flags & kEnabled);
        menu->addMenu(sub);
        break;
      }
      case kAction:
        menu->addAction(MakeAction(owner, item, codes));
        break;
    }
  }
  return menu;
}

// Builds a top-level menu and appends it to the menu bar.
QMenu* AppendMenu(QMenuBar* bar, QObject* owner, const MenuTable& table, QHash<int, QAction*>& codes) {
  // QMenuBar::addMenu takes no ownership of a menu, so the bar is made its parent here.
  QMenu* menu = BuildMenu(bar, owner, table, codes);
  bar->addMenu(menu);
  return menu;
}

}  // namespace

// Must run before setupWindowsMenu, which outside the Mac appends Quit to this menu.
void TQuarvelApplication::setupFileMenu() {
  static constexpr MenuTable file = Menu("menuFILE", "File", kFileItems);
  menuFILE = AppendMenu(menuBar, this, file, codeActions);
  menuOpen_Recent = menuFILE->findChild<QMenu*>(QStringLiteral("menuOpen_Recent"));
  connect(menuFILE, &QMenu::aboutToShow, this, &TQuarvelApplication::on_actionFileMenuAboutToShow);
  // Actions are direct children of the application, so the search stops at that level and can't
  // pick up an object of the same name deeper down.
  if (auto* search = findChild<QAction*>(QStringLiteral("actionSearch_Structure_Database"), Qt::FindDirectChildrenOnly))
    connect(search, &QAction::triggered, this, &TQuarvelApplication::doCommandSearchDatabse);
  // File > Slice Unit Cell to Files sends no code: it goes to the front window itself.
  if (auto* slice = findChild<QAction*>(QStringLiteral("actionSlice_Unit_Cell_to_File"), Qt::FindDirectChildrenOnly))
    connect(slice, &QAction::triggered, this, [] {
      // The front window is read at the moment of the click, not when the connection is made; with
      // no window in front the click does nothing.
      if (gFrontWindow) gFrontWindow->doCommandSliceUnitCell();
    });
  // Eight reusable slots for recent files, created hidden. They have no code and bypass the
  // mapper: all of them trigger openRecentFile.
  for (int i = 0; i < 8; ++i) {
    auto* action = new QAction(this);
    action->setVisible(false);
    connect(action, &QAction::triggered, this, &TQuarvelApplication::openRecentFile);
    recentActions.append(action);
  }
  updateRecentFileActions();
  // Fills the submenu that the table left empty. The actions remain children of the application.
  menuOpen_Recent->addActions(recentActions);
}

void TQuarvelApplication::setupEditMenu() {
  static constexpr MenuTable edit = Menu("menuEdit", "Edit", kEditItems);
  menuEdit = AppendMenu(menuBar, this, edit, codeActions);
}

void TQuarvelApplication::setupViewMenu() {
  static constexpr MenuTable view = Menu("menuView", "View", kViewItems);
  menuView = AppendMenu(menuBar, this, view, codeActions);
}

// Also builds the Image menu, so it has to run before setupMapping, which asks ImageMenu() for it.
void TQuarvelApplication::setupCommandsMenu() {
  static constexpr MenuTable commands = Menu("menuCommands", "Commands", kCommandsItems);
  menuCommands = AppendMenu(menuBar, this, commands, codeActions);
  menuCreate_Diffraction_Pattern = menuCommands->findChild<QMenu*>(QStringLiteral("menuCreate_Diffraction_Pattern"));
  const std::pair<const char*, void (TWindow::*)()> direct[] = {
      {"actionCreateSurface", &TWindow::doCommandCreateSurface},
      {"actionCreateBrillouinZone", &TWindow::doCommandCreateBrillouinZone}};
  // The init-capture copies the member pointer into the lambda. That is needed because the array
  // is gone when the method returns, and C++17 doesn't allow a structured binding to be captured
  // by its plain name.
  for (const auto& [name, command] : direct)
    if (auto* action = findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
      connect(action, &QAction::triggered, this, [command = command] {
        if (gFrontWindow) (gFrontWindow->*command)();
      });
  // Image: owned by the shared bar but not on it; AttachSharedMenus gives it
  // to the windows that show images. Its refresh follows the front window.
  static constexpr MenuTable image = Menu("menuImage", "Image", kImageItems);
  // BuildMenu rather than AppendMenu: the bar becomes the parent but doesn't show the menu. Its
  // codes still go into codeActions like those of the other menus.
  QMenu* imageMenu = BuildMenu(menuBar, this, image, codeActions);
  gImageMenu = imageMenu;
  // A submenu emits its own aboutToShow, so both menus are connected. The signal comes before the
  // menu appears, in time to set the entries; the front window is passed on as it is, even when
  // null.
  for (QMenu* menu : {imageMenu, imageMenu->findChild<QMenu*>(QStringLiteral("menuComplex_Image"))})
    connect(menu, &QMenu::aboutToShow, this, [] { RefreshImageMenu(gFrontWindow); });
}

void TQuarvelApplication::setupOptionsMenu() {
  static constexpr MenuTable display = Menu("menuDisplay_Option", "Display Options", kDisplayItems);
  menuDisplay_Option = AppendMenu(menuBar, this, display, codeActions);
  menuDisplay_Style = menuDisplay_Option->findChild<QMenu*>(QStringLiteral("menuDisplay_Style"));
  menuBackground_color = menuDisplay_Option->findChild<QMenu*>(QStringLiteral("menuBackground_color"));
  // The returned pointers can be dropped because the application owns the actions. These rows have
  // no codes, so the mapper doesn't see them.
  for (const MenuItem& item : kUnplacedItems) MakeAction(this, item, codeActions);
}

void TQuarvelApplication::setupCrossSection_InterfaceMenu() {
  static constexpr MenuTable crossSection = Menu("menuInterface_Options", "CrossSection/Interface", kInterfaceItems);
  menuInterface_Options = AppendMenu(menuBar, this, crossSection, codeActions);
}

// Runs after setupFileMenu, since menuFILE may receive Quit, and before setupMapping, since Quit
// and About are added to codeActions here.
void TQuarvelApplication::setupWindowsMenu() {
  static constexpr MenuTable windows = Menu("menuWindows", "Windows", kWindowsItems);
  menuWindows = AppendMenu(menuBar, this, windows, codeActions);
  // Quit and About are items made by their menu, without object names. On the
  // Mac they sit in the Windows menu and the platform moves Quit to the
  // application menu; elsewhere nothing moves them, so they go where desktop
  // users look: Quit at the end of File, About in a Help menu.
  QMenu* quitMenu = menuWindows;
  QMenu* aboutMenu = menuWindows;
  // On the Mac this block is skipped and menuHelp isn't created here, which is why topLevelMenus
  // tests it.
  if (!kQuitAndAboutMoveByThemselves) {
    menuFILE->addSeparator();
    quitMenu = menuFILE;
    menuHelp = new QMenu(menuBar);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    menuHelp->setTitle(Translated("Help"));
    menuBar->addMenu(menuHelp);
    aboutMenu = menuHelp;
  }
  actionQuit = quitMenu->addAction(Translated("Quit"));
  // The explicit role lets the Mac recognise Quit whatever its translated text says.
  actionQuit->setMenuRole(QAction::QuitRole);
  QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  // A desktop without a standard Quit key still quits with Ctrl+Q.
  if (quitKeys.isEmpty()) quitKeys << QKeySequence(QStringLiteral("Ctrl+Q"));
  // Sets every binding in the list, where setShortcut would keep a single one.
  actionQuit->setShortcuts(quitKeys);
  // Quit is also in codeActions, so once setupMapping has run, a click calls quitApplication
  // first, this connection being the older, and then sends "quit" through the mapper.
  connect(actionQuit, &QAction::triggered, this, &TQuarvelApplication::quitApplication);
  codeActions.insert(static_cast<int>(FourCC("quit")), actionQuit);
  actionAbout = aboutMenu->addAction(Translated("about..."));
  // About has no direct connection here; it depends on its code reaching the command handler.
  codeActions.insert(static_cast<int>(FourCC("abou")), actionAbout);
}

// Call it once, after the menus are built. An action added to codeActions later would stay
// unconnected, and a second call would connect the actions again, so that one click would be
// mapped twice.
void TQuarvelApplication::setupMapping() {
  // The Help menu isn't listed and so carries no code.
  const std::pair<QMenu*, uint32_t> menus[] = {
      {menuFILE, FourCC("MFil")},           {menuEdit, FourCC("MEdi")},
      {menuView, FourCC("MVie")},           {menuCommands, FourCC("MCmd")},
      {menuDisplay_Option, FourCC("MOpt")}, {menuInterface_Options, FourCC("MIOp")},
      {menuWindows, FourCC("MWin")},        {ImageMenu(), FourCC("MImg")}};
  // The menus carry codes too, though no signal of theirs reaches the mapper.
  for (const auto& [menu, code] : menus) mapper->setMapping(menu, static_cast<int>(code));
  for (auto it = codeActions.cbegin(); it != codeActions.cend(); ++it) {
    mapper->setMapping(it.value(), it.key());
    // The overload of map without arguments looks up the sender, so the triggering action itself
    // selects the code set by setMapping. For actionOpen, mappedInt then delivers the code of
    // "open".
    connect(it.value(), &QAction::triggered, mapper, qOverload<>(&QSignalMapper::map));
  }
  connect(mapper, &QSignalMapper::mappedInt, this, &TQuarvelApplication::clickedEvent);
  connect(this, &TQuarvelApplication::clicked, this, &TQuarvelApplication::handleCommand);
}

// Leaves out the Image menu, which isn't on the shared bar; Help is appended where it exists.
QList<QMenu*> TQuarvelApplication::topLevelMenus() const {
  QList<QMenu*> menus = {menuFILE,           menuEdit,           menuView,   menuCommands,
                         menuDisplay_Option, menuInterface_Options, menuWindows};
  if (menuHelp) menus << menuHelp;
  return menus;
}

// Null until setupCommandsMenu has run, and again once the menu has been destroyed along with its
// parent bar.
QMenu* ImageMenu() { return gImageMenu; }

bool ShowsImageMenu(const QWidget* window) {
  // qobject_cast gives null for a null pointer and for a widget that is no TWindow, so both answer
  // false.
  auto* w = qobject_cast<const TWindow*>(window);
  return w && (w->kind == FourCC("iwnd") || w->kind == FourCC("igrf"));
}

// The code and action name must agree with the rows in kImageItems and kComplexItems. The slot
// names are plain strings that the compiler can't check, so renaming a slot in a window means
// changing it here. The list is built on the first call and lives until the program ends, so
// callers may keep the reference.
const std::vector<TImageMenuCommand>& ImageMenuCommands() {
  static const std::vector<TImageMenuCommand> commands = {
      {"iInf", "actionImage_Information", "doEditImage"},
      {"pGry", "actionGray_Scale_Palette", "doSetGrayScalePalette"},
      {"pBlB", "actionBlack_Body_Palette", "doSetBlackBodyPalette"},
      {"pRnb", "actionRainbow_Palette", "doSetRainbowPalette"},
      {"pRst", "actionReset_Palette", "doResetIndexedPalette"},
      {"cMod", "actionDisplay_Modulus", "displayImageModulus"},
      {"cPha", "actionDisplay_Phase", "displayImagePhase"},
      {"cMSq", "actionDisplay_Modulus_Square", "displayImageModulusSquare"},
      {"cRea", "actionDisplay_Real_Part", "displayImageRealPart"},
      {"cIma", "actionDisplay_Imaginary_Part", "displayImageImaginaryPart"},
      {"xRea", "actionExtract_Real_Part", "extractImageRealPart"},
      {"xIma", "actionExtract_Imaginary_Part", "extractImageImaginaryPart"},
      {"xMod", "actionExtract_Modulus", "extractImageModulus"},
      {"xMSq", "actionExtract_Modulus_Square", "extractImageModulusSquare"},
      {"xPha", "actionExtract_Phase", "extractImagePhase"},
      {"iFFT", "actionFourier_Transform", "doFFT"},
      {"iIFT", "actionInverse_Fourier_Transform", "doInverseFFT"},
      {"iPwr", "actionPower_Spectrum", "doPowerSpectrum"},
      {"iInv", "actionInvert_Image", "doInvert"},
  };
  return commands;
}

// The code is the packed int from CodeOf or FourCC; one that isn't in the hash gives null, so
// callers have to test the result.
QAction* TQuarvelApplication::actionForCode(int code) const { return codeActions.value(code, nullptr); }
