#pragma once
// TQuarvelApplication: the one application object. It builds the shared menus
// (one set of QMenu and QAction objects that every window shows in its own menu
// bar), maps every action to its four-character command code, runs application
// commands itself and hands the others to the front window, opens documents by
// their suffix, keeps the recent files and quits by asking each document window.

#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QList>
#include <QString>
#include <QUrl>

#include "core/TCommander.h"

class QAction;
class QMenu;
class QMenuBar;
class QSignalMapper;
class QTextEdit;
class TSplashScreen;
class TWindow;
class VersionChecker;

class TQuarvelApplication : public QApplication, public TCommander {
  Q_OBJECT

 public:
  // argc and argv are main's own: QApplication keeps referring to them.
  TQuarvelApplication(int& argc, char** argv);
  ~TQuarvelApplication() override;

  // The parentless menu bar that owns the shared menus; never shown itself.
  QMenuBar* menuBar = nullptr;
  QMenu* menuFILE = nullptr;
  QMenu* menuOpen_Recent = nullptr;
  QMenu* menuEdit = nullptr;
  QMenu* menuView = nullptr;
  QMenu* menuCommands = nullptr;
  QMenu* menuCreate_Diffraction_Pattern = nullptr;
  QMenu* menuDisplay_Option = nullptr;
  QMenu* menuDisplay_Style = nullptr;
  QMenu* menuBackground_color = nullptr;
  QMenu* menuInterface_Options = nullptr;
  QMenu* menuWindows = nullptr;
  // Help, after Windows, where Quit and About do not move by themselves (all
  // but the Mac); null on the Mac.
  QMenu* menuHelp = nullptr;
  // Quit: the end of File (Windows on the Mac); About: Help (Windows on the
  // Mac). Made by their menus, no object names.
  QAction* actionQuit = nullptr;
  QAction* actionAbout = nullptr;
  // The top-level menus in menu-bar order: the seven, then Help when there is one.
  QList<QMenu*> topLevelMenus() const;
  // The action registered with a command code; null for none.
  QAction* actionForCode(int code) const;
  // The eight Open Recent entries.
  const QList<QAction*>& recentFileActions() const { return recentActions; }
  TSplashScreen* splashScreen() const { return splash; }
  bool isQuitting() const { return quitting; }

  void setCurrentVersion();
  // Follows a started update check (StartUpdateCheck): its finished(bool)
  // goes to checkVersion. A null check is passed over.
  void followUpdateCheck(QObject* checker);
  // Compares the version text the edit holds with the running version, tells
  // the user once per run of a newer release, and deletes the edit.
  void checkVersionURL(QTextEdit* textEdit);
  // Gives the window the shared menus in a menu bar of its own (once).
  static void AttachSharedMenus(QWidget* window);

  // Recent files.
  static void setCurrentFile(const QString& path);
  void updateRecentFileActions();
  static QString strippedName(const QString& path);

  // Opening documents without a dialog; the path comes from the recent list,
  // the desktop or the command line. True when a document window opened.
  // The shell alone opens nothing: the program's application object
  // (program/TQuarvelProgram.h) brings the document windows.
  virtual bool loadFile(QString path);
  // A window's own loader (TWindow::loadFile).
  virtual bool loadWindowFile(const QString& path);

  // The CIF dump of one file into the log window.
  static void dumpCifFile(QString& path);
  // Opens the structures of a CIF file read against the dictionaries.
  virtual void readCifFile(QString& path);

  // The object clipboard towards the desktop clipboard (app/TClipboard.h): an
  // image copied in the program is handed over once, other kinds never.
  void TransferClipboardToScrap();
  void PromiseScrap();
  void ConvertClipBoard();
  // The desktop clipboard is written as things are copied; nothing is left to do.
  void WriteScrapToClip() {}

  // Windows menu (the free functions of WindowsMenu.h forward here).
  void AddWindowToWindowsMenu(TWindow* w);
  void RemoveWindowFromWindowsMenu(TWindow* w);
  void SetWindowsMenu(TWindow* w);

 signals:
  void clicked(int code);
  void fileopen(QString path);

 public slots:
  void clickedEvent(int code);
  void handleCommand(int command);
  void quitApplication();
  void showAboutScreen();
  void hideAboutScreen();
  void openFinderFile(QString path);
  void openRecentFile();
  void on_actionFileMenuAboutToShow() {}
  // The update check's answer: on success its text goes to checkVersionURL.
  void checkVersion(bool ok);

  // Application commands.
  virtual void doCommandNewDocument();
  virtual void doCommandOpenDocument();
  virtual void doCommandOpenImage();
  virtual void doCommandPlayMovie();
  void doCommandSearchDatabse();
  virtual void doCommandCreateNanotube();
  virtual void doCommandCreateCubeOctahedralParticle();
  virtual void doCommandCreateIcosahedralParticle();
  virtual void doCommandCreateIcosiDodecahedralParticle();
  virtual void doCommandCreateSymmetryShapes();
  void doCommandOpenLogWindow();
  void doCommandViewLogWindow();
  void doCommandDumpCIFFile();

  // Operations no menu reaches; kept for callers that name them.
  void doCommandExtendCrystal();
  void doCommandScaleUnitCellVolume();
  void doCommandDrawCrystal();
  void doCommandShowCrystalData();
  void doCommandToggleShadeAtoms();
  void doCommandToggleDrawAntiAliased();
  void doCommandToggleUseOpenGL();
  void doCommandToggleDrawZoneAxis();
  void doCommandCreateKinematicalSADPattern();
  void doCommandCreatePowderDiffractionPattern();
  void doCommandCreateKinematicalCBEDPattern();
  void doCommandNewCrossSection();
  void doCommandRandomizeAtoms();
  void doCommandClose();
  void doCommandCut();
  void doCommandSelectAll();
  void doCommandPrint();
  void doCommandCopy();
  void doCommandPaste();
  void doCommandDuplicate();
  void doCommandSave();
  void doCommandSaveAs();
  void doCommandNewInterface();
  // The sample-surface window lives above the shell: the program opens it.
  virtual void doCommandDisplay3DShapes();
  void doCommandSurfacePlot();
  void doCommandNewImage();
  void openFile();
  void applicationChangedStatus(Qt::ApplicationState state);
  void hideAllVisibleTopLevelWidgets();
  void showAllVisibleTopLevelWidgets();
  // Asks for an HDF5 or EMD file and shows it in the inspector (the program's).
  virtual void doCommandParseHDFFile() {}
  void Activate() {}
  void DeActivate() {}

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void setupFileMenu();
  void setupEditMenu();
  void setupViewMenu();
  void setupCommandsMenu();
  void setupOptionsMenu();
  void setupCrossSection_InterfaceMenu();
  void setupWindowsMenu();
  void setupMapping();
  void setupDisplayMenu() {}  // the display options are built by setupOptionsMenu

  QSignalMapper* mapper = nullptr;
  TSplashScreen* splash = nullptr;
  bool startupPictureDue = true;  // until the first window paints
  VersionChecker* updateChecker = nullptr;
  QUrl updatePage;  // of the check that answered last
  bool quitting = false;
  QList<QAction*> recentActions;
  QHash<int, QAction*> codeActions;  // every registered action by its code
};

// The application object; null until main has constructed it.
// A menu that relabels Save As XYZ while Option is held.
class TMenu : public QMenu {
  Q_OBJECT

 public:
  using QMenu::QMenu;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

extern TQuarvelApplication* gTheApp;
// Byte order of the machine for the file readers: 0x4949 ("II", little endian).
extern int gCPU_ByteOrder;

// Runs the pending events of the GUI thread once.
void ProcessEvents();

// The per-user CIF dictionary folder (application data + "/cif"), no trailing slash.
QString cifDirectoryPath();
// Creates the dictionary folder when missing and copies the dictionaries from
// the program's Resources folder; a damaged folder (the path is a file, a
// dictionary missing, empty or of another size than the installed one) is repaired.
void InitializeCIFDirectory();
// The same with the dictionaries taken from another folder.
void InitializeCIFDirectory(const QString& resourcesFolder);
