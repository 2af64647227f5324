// The crystal window of opened structures, with its Info and Sites panels.
#include "crystalwindow/TAdvancedCrystalWindow.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <cstring>

#include "core/UserMessages.h"

TAtomSitePaletteWindow::TAtomSitePaletteWindow(QWidget* parent) : QWidget(parent) { setFixedWidth(40); }

// The cast picks the base constructor that takes a commander and gives it none. The crystal is
// attached only after both docks exist.
TAdvancedCrystalWindow::TAdvancedCrystalWindow(TCrystal* c, QString path)
    : TCrystalWindow(static_cast<TCommander*>(nullptr)) {
  auto* info = new QDockWidget(tr("Info"), this);
  info->setAllowedAreas(Qt::BottomDockWidgetArea);
  info->setFloating(false);
  info->setFeatures(QDockWidget::DockWidgetVerticalTitleBar);
  infoPane = new QPlainTextEdit(info);
  infoPane->setFont(QFont(QStringLiteral("geneva"), 12));
  infoPane->setTabStopDistance(40);
  infoPane->setMinimumHeight(20);
  infoPane->setMaximumHeight(120);
  info->setWidget(infoPane);
  addDockWidget(Qt::BottomDockWidgetArea, info);
  bottomDock = info;

  auto* sites = new TAtomControlDockWidget(tr("Sites"), this);
  sites->setAllowedAreas(Qt::LeftDockWidgetArea);
  sites->setFloating(false);
  sites->setFeatures(QDockWidget::NoDockWidgetFeatures);
  sitePalette = new TAtomSitePaletteWindow(sites);
  sites->setWidget(sitePalette);
  addDockWidget(Qt::LeftDockWidgetArea, sites);
  leftDock = sites;
  setDockOptions(QMainWindow::VerticalTabs);

  crystal = c;
  filePath = path;
  // A provisional size, in place before the renderer is chosen; the measured size of the view
  // follows through SetRect.
  if (crystal) {
    crystal->displayWidth = 750;
    crystal->displayHeight = 620;
    if (!path.isEmpty()) BindToPath(path);
  }
  QRect r(0, 0, 750, 620);
  // Without a crystal the window falls back to the QPainter renderer. The central widget is asked
  // for only after this call.
  setRenderer(crystal && crystal->useOpenGL ? kOpenGLRenderer : kQPainterRenderer);
  if (QWidget* view = centralWidget()) {
    // The rectangle is one pixel smaller than the view each way: a view 750 wide gives r.width()
    // 749. Without a central widget the 750 x 620 default stays.
    r = QRect(0, 0, view->width() - 1, view->height() - 1);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->setFocusPolicy(Qt::StrongFocus);
  }
  if (crystal) crystal->SetRect(0, 0, static_cast<short>(r.width()), static_cast<short>(r.height()));
  // Hiding the Info dock explicitly is what WriteInfo tests, so messages go to the status bar
  // until the user opens the panel.
  info->hide();
  sites->hide();
  if (crystal) crystal->SetCenter();
  statusBar()->showMessage(tr("Info:"));
  InitViewRecord();
  OfferElementToBuilders();
}

// The palette is also a child of the Sites dock. Deleting it here takes it out of that dock's
// children, so the dock does not delete it a second time.
TAdvancedCrystalWindow::~TAdvancedCrystalWindow() {
  delete sitePalette;
  sitePalette = nullptr;
}

// A null text counts as an empty message. The panel branch returns early, so only messages that
// miss the panel reach Report.
void TAdvancedCrystalWindow::WriteInfo(const char* text) {
  const QString t = text ? QString::fromLatin1(text) : QString();
  if (bottomDock && !bottomDock->isHidden()) {
    const QString line = t.endsWith(QLatin1Char('\n')) ? QStringLiteral("Info: %1").arg(t) : QStringLiteral("Info: %1\n").arg(t);
    // textCursor() returns a copy, so the moved cursor must be set back before the pane can scroll
    // to the new line. Inserting at the end keeps the order even if the user has clicked elsewhere
    // in the text.
    QTextCursor cursor = infoPane->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line);
    infoPane->setTextCursor(cursor);
    infoPane->ensureCursorVisible();
    infoPane->update();
    return;
  }
  // One status line: tabs widened, line breaks flattened, at most 263 characters.
  char copy[264];
  size_t n = 0;
  const QByteArray bytes = t.toLatin1();
  for (char ch : bytes) {
    const char* piece = ch == '\t' ? "    " : ch == '\n' ? " " : nullptr;
    const size_t len = piece ? std::strlen(piece) : 1;
    // One byte stays free for the closing zero. A piece that does not fit ends the loop whole: at
    // n = 261 a tab would need 265 bytes, so it and the rest are dropped.
    if (n + len > sizeof copy - 1) break;
    if (piece) std::memcpy(copy + n, piece, len);
    else copy[n] = ch;
    n += len;
  }
  copy[n] = 0;
  statusBar()->showMessage(QStringLiteral("Info: %1").arg(QString::fromLatin1(copy)));
  // The log gets the full text with its own tabs and line breaks, not the shortened copy.
  Report(t + QLatin1Char('\n'));
}

void TAdvancedCrystalWindow::toggleBottomDockVisibillity() {
  if (!IsFront() || !bottomDock) return;
  // Read before the dock changes, because both calls below depend on the old state.
  const bool wasVisible = !bottomDock->isHidden();
  bottomDock->setVisible(!wasVisible);
  statusBar()->setVisible(wasVisible);
  update();
}

void TAdvancedCrystalWindow::setRenderer(RendererType type) { TCrystalWindow::setRenderer(type); }
