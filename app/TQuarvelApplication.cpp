#include "app/TQuarvelApplication.h"

#include "app/ImageMenu.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalMapper>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>

#include "app/CifDump.h"
#include "app/FirstPaint.h"
#include "app/RecentFiles.h"
#include "app/ScreenFit.h"
#include "app/ShellStyle.h"
#include "app/ShellUtilities.h"
#include "app/TClipboard.h"
#include "app/TLogWindow.h"
#include "app/TSplashScreen.h"
#include "app/PalettePlacement.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "app/UnavailableCommands.h"
#include "app/VersionChecker.h"
#include "app/WindowCommands.h"
#include "app/WindowsMenu.h"
#include "core/FourCC.h"
#include "core/KeyState.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "formats/AtomData.h"
#include "formats/CifImport.h"

TQuarvelApplication* gTheApp = nullptr;
int gCPU_ByteOrder = 0;

namespace {

const QString kDataFiles = QStringLiteral(":/Datafiles");
const char* kSharedMenusProperty = "quarvelSharedMenus";
const char* kFittedProperty = "quarvelFittedToScreen";

}  // namespace

TQuarvelApplication::TQuarvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  mapper = new QSignalMapper(this);
  setOrganizationName(QStringLiteral("halcyne"));
  setOrganizationDomain(QStringLiteral("halcyne.org"));
  setApplicationName(QStringLiteral("Quarvel"));
  setQuitOnLastWindowClosed(false);
  setCurrentVersion();

  // Before the first menu bar: its extension button's picture then comes
  // without loading every image format plugin.
  InstallShellStyle();
  // Never shown: it only owns the menus, which every window shows in a bar of its own.
  menuBar = new QMenuBar(nullptr);
  menuBar->setObjectName(QStringLiteral("menuBar"));
  setupFileMenu();
  setupEditMenu();
  setupViewMenu();
  setupCommandsMenu();
  setupOptionsMenu();
  setupCrossSection_InterfaceMenu();
  setupWindowsMenu();

  LoadAtomData();
  gCPU_ByteOrder = cpuByteOrder();
  // The check loads the network library: not before the first window shows.
  // The checker is the application's child, deleted with it.
  AfterFirstPaint([this] { followUpdateCheck(StartUpdateCheck(this)); });
  QTimer::singleShot(kFirstPaintWaitMs, this, [] { RunFirstPaintTasks(); });
  setupMapping();
  HoldUnavailableActions(this);
  connect(this, &TQuarvelApplication::fileopen, this, &TQuarvelApplication::openFinderFile);
  // Key state for the commands that change with Option or Shift, and the
  // shared menus and a size that fits the screen for every window as it first shows.
  installEventFilter(this);
  InitializeCIFDirectory();
}

void TQuarvelApplication::followUpdateCheck(QObject* checker) {
  if (checker) connect(checker, SIGNAL(finished(bool)), this, SLOT(checkVersion(bool)));
}

void TQuarvelApplication::checkVersion(bool ok) {
  if (!ok) return;
  QObject* checker = sender();
  updatePage = checker ? checker->property("updatePage").toUrl() : QUrl();
  auto* textEdit = new QTextEdit;  // never shown: it only carries the text
  textEdit->setPlainText(checker ? checker->property("text").toString() : QString());
  checkVersionURL(textEdit);
}

void TQuarvelApplication::checkVersionURL(QTextEdit* textEdit) {
  if (!textEdit) return;
  CheckVersionText(textEdit->toPlainText(), updatePage);
  delete textEdit;
}

TQuarvelApplication::~TQuarvelApplication() {
  removeEventFilter(this);
  delete mapper;
  mapper = nullptr;
  delete menuBar;
  delete splash;
  if (gTheApp == this) gTheApp = nullptr;
}

void TQuarvelApplication::setCurrentVersion() {
  QFile file(kDataFiles + QStringLiteral("/version.txt"));
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray text = file.readAll();
  file.close();
  const char* cursor = text.constData();
  int* fields[3] = {&gOurVersionNumberMajor, &gOurVersionNumberMinor, &gOurVersionNumberIncremental};
  char line[256];
  for (int* field : fields) {
    if (!ReadLine(line, sizeof line, &cursor)) break;
    std::sscanf(line, "%d", field);
  }
}

void TQuarvelApplication::showAboutScreen() {
  if (!splash) splash = CreateSplashScreen();
  splash->show();
  splash->raise();
}

void TQuarvelApplication::hideAboutScreen() {
  if (splash) splash->hide();
}

bool TQuarvelApplication::event(QEvent* e) {
  if (e->type() == QEvent::Quit) {
    quitApplication();
    if (quitting) return QApplication::event(e);
    e->ignore();
    return true;
  }
  if (e->type() == QEvent::FileOpen) {
    emit fileopen(static_cast<QFileOpenEvent*>(e)->file());
    return true;
  }
  return QApplication::event(e);
}

bool TQuarvelApplication::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      UpdateKeyStateFromEvent(static_cast<QKeyEvent*>(e)->key(), e->type() == QEvent::KeyPress);
      break;
    case QEvent::MouseButtonPress:
      // A click on a document window's own menu bar or OpenGL view makes it
      // the front window before the click is handled: the menu that opens,
      // and the command chosen from it, belong to that window.
      if (watched->isWidgetType() && (qobject_cast<QMenuBar*>(watched) || watched->inherits("QOpenGLWidget") ||
                                      watched->property("quarvelOpenGLView").toBool())) {
        auto* window = qobject_cast<TWindow*>(static_cast<QWidget*>(watched)->window());
        if (window && window != gFrontWindow && qWindowList.contains(window)) MakeFrontWindow(window);
      }
      break;
    case QEvent::Show:
      if (watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && (qobject_cast<TWindow*>(widget) || qobject_cast<TToolWindow*>(widget)))
          AttachSharedMenus(widget);
        // Sizes made for a large screen shrink to the screen they open on, once.
        if (widget->isWindow() && !widget->property(kFittedProperty).toBool() &&
            (qobject_cast<TWindow*>(widget) || qobject_cast<TToolWindow*>(widget) || qobject_cast<QDialog*>(widget))) {
          widget->setProperty(kFittedProperty, true);
          FitWindowToScreen(widget);
        }
        // Every dialog opens beside the always-on-top palette, never under it.
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && widget->isWindow() && !e->spontaneous())
          KeepDialogClearOfPalette(dialog);
      }
      break;
    case QEvent::Paint:
      // The start-up picture comes for a second once the first document
      // window (not the palette) has painted: decoding and showing it first
      // would keep that window waiting.
      if (startupPictureDue && watched->isWidgetType() &&
          static_cast<QWidget*>(watched)->window()->windowType() == Qt::Window) {
        startupPictureDue = false;
        QTimer::singleShot(0, this, [this] {
          showAboutScreen();
          QTimer::singleShot(1000, this, &TQuarvelApplication::hideAboutScreen);
          RunFirstPaintTasks();
        });
      }
      break;
    default:
      break;
  }
  return QApplication::eventFilter(watched, e);
}

namespace {

// The top-level menus, with Image after Commands for the windows that show images.
QList<QMenu*> SharedMenusFor(const QWidget* window) {
  QList<QMenu*> menus = gTheApp->topLevelMenus();
  if (ImageMenu() && ShowsImageMenu(window)) menus.insert(menus.indexOf(gTheApp->menuCommands) + 1, ImageMenu());
  return menus;
}

}  // namespace

void TQuarvelApplication::AttachSharedMenus(QWidget* window) {
  if (!gTheApp || !window || window->property(kSharedMenusProperty).toBool()) return;
  window->setProperty(kSharedMenusProperty, true);
  QMenuBar* bar = nullptr;
  if (auto* main = qobject_cast<QMainWindow*>(window)) {
    bar = main->menuBar();
    for (QMenu* menu : SharedMenusFor(window)) bar->addMenu(menu);
    bar->show();
    return;
  }
  // A plain window (the palette) places its children itself: the bar goes on
  // top and everything else moves down by its height.
  bar = new QMenuBar(window);
  for (QMenu* menu : SharedMenusFor(window)) bar->addMenu(menu);
  const int height = bar->sizeHint().height();
  for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child != bar && !child->isWindow()) child->move(child->x(), child->y() + height);
  if (window->maximumHeight() < QWIDGETSIZE_MAX) window->setMaximumHeight(window->maximumHeight() + height);
  window->setMinimumHeight(qMin(window->minimumHeight() + height, window->maximumHeight()));
  bar->setGeometry(0, 0, window->width(), height);
  bar->show();
}

void TQuarvelApplication::quitApplication() {
  if (quitting) return;
  quitting = gIsQuitting = true;
  // A window's question can close other windows: each is asked only while it is still open.
  const QList<TWindow*> windows = qWindowList;
  for (TWindow* w : windows) {
    if (!w || w == gLogWindow || !qWindowList.contains(w)) continue;
    if (!w->AttemptClose()) {
      quitting = gIsQuitting = false;
      return;
    }
  }
  quitting = gIsQuitting = true;
  const QList<TWindow*> remaining = qWindowList;
  for (TWindow* w : remaining)
    if (w && qWindowList.contains(w)) delete w;
  delete gToolWindow;
  gToolWindow = nullptr;
  QThreadPool::globalInstance()->clear();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::quit();
}

void ProcessEvents() { QCoreApplication::processEvents(); }

// ---- CIF dictionaries ----

QString cifDirectoryPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("cif");
}

void InitializeCIFDirectory() { InitializeCIFDirectory(getResourcesPath()); }

void InitializeCIFDirectory(const QString& resourcesFolder) {
  const QString folder = cifDirectoryPath();
  SetCifDictionaryFolder(folder);
  const QFileInfo info(folder);
  // Something that is not a folder where the folder belongs is replaced.
  if (info.exists() && !info.isDir()) QFile::remove(folder);
  QDir().mkpath(folder);
  QString resources = resourcesFolder;
  if (!resources.endsWith(QLatin1Char('/'))) resources += QLatin1Char('/');
  if (!QDir(resources).exists()) return;
  const struct {
    const char* name;
    const char* failure;
  } dictionaries[] = {{"ddl_core", "Failed to copy the 'ddl' file to the App support location"},
                      {"cif_mm.dic", "Failed to copy the 'cif_dict' file to the App support location"}};
  for (const auto& d : dictionaries) {
    const QString source = resources + QLatin1String(d.name);
    const QString target = folder + QLatin1Char('/') + QLatin1String(d.name);
    const QFileInfo installed(source), present(target);
    // A dictionary of the installed size is taken as whole; anything else is copied again.
    if (present.isFile() && installed.isFile() && present.size() == installed.size()) continue;
    if (present.isDir())
      QDir(target).removeRecursively();
    else if (present.exists() || present.isSymLink())
      QFile::remove(target);
    if (!QFile::copy(source, target)) Report(d.failure);
  }
}

void TQuarvelApplication::dumpCifFile(QString& path) { DumpCifFile(path); }

void TQuarvelApplication::doCommandDumpCIFFile() {
  TFileDialogRequest request;
  request.caption = tr("Open CIF File");
  request.directory = QSettings().value(QStringLiteral("structurefile/opendirectory"), QDir::homePath()).toString();
  request.filter = tr("Text Files (*.cif)");
  QString path = GetOpenFileName(request);
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    const QString reason = UnreadableFileReason(path);
    PutMessage(QStringLiteral("Unable to open file"), CannotOpenText(path, reason.isEmpty() ? file.errorString() : reason));
    return;
  }
  file.close();
  dumpCifFile(path);
}

void TQuarvelApplication::TransferClipboardToScrap() { ::TransferClipboardToScrap(); }

void TQuarvelApplication::PromiseScrap() { ::PromiseScrap(); }

void TQuarvelApplication::ConvertClipBoard() { PromiseScrap(); }
