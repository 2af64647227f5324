// The application's document commands as the shell alone can carry them out:
// opening needs the document windows of the libraries above, which the
// program's own application object brings (program/TQuarvelProgram.h).
#include "app/OpenDocuments.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>

#include "app/DatabaseSearchWindowMaker.h"
#include "app/RecentFiles.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "app/UnavailableCommands.h"
#include "core/UserMessages.h"

namespace {

// What a command without its library tells the user.
void SayMissing(const QString& what) {
  PutMessage(QStringLiteral("%1 needs the document windows, which this application object does not have.").arg(what));
}

}  // namespace

// ---- MRC question ----

TOpenMRCFileDialog::TOpenMRCFileDialog(bool* asStack, QWidget* parent) : QDialog(parent), choice(asStack) {
  // The children are placed by fixed geometry without a layout, so the minimum and maximum are
  // both set to 252 by 147. A resizable dialog would only show empty space or cut off the buttons.
  setObjectName(QStringLiteral("TOpenMRCFileDialog"));
  resize(252, 147);
  setMinimumSize(252, 147);
  setMaximumSize(252, 147);
  setWindowTitle(QStringLiteral("Dialog"));
  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName(QStringLiteral("buttonBox"));
  buttons->setGeometry(QRect(40, 110, 201, 32));
  buttons->setOrientation(Qt::Horizontal);
  buttons->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
  auto* group = new QGroupBox(QStringLiteral("Open MRC File as..."), this);
  group->setObjectName(QStringLiteral("groupBox"));
  group->setGeometry(QRect(10, 0, 231, 101));
  imageStack = new QRadioButton(QStringLiteral("Image Stack"), group);
  imageStack->setObjectName(QStringLiteral("imageStack"));
  imageStack->setGeometry(QRect(10, 30, 181, 20));
  // One button starts checked, so OK without a click stores true. Both radio buttons have the
  // group box as parent, which makes them exclude each other.
  imageStack->setChecked(true);
  auto* volume = new QRadioButton(QStringLiteral("3D Image Volume"), group);
  volume->setObjectName(QStringLiteral("image3D"));
  volume->setGeometry(QRect(10, 60, 181, 20));
  // OK goes through this class's accept(), which stores the answer. Cancel goes straight to
  // QDialog::reject, so the caller's bool keeps the value it had before.
  connect(buttons, &QDialogButtonBox::accepted, this, &TOpenMRCFileDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TOpenMRCFileDialog::accept() {
  // The answer is written before the base call closes the dialog and announces the result, so
  // whoever waits for the dialog already finds it set. A null pointer is accepted and the choice
  // is then dropped.
  if (choice) *choice = imageStack->isChecked();
  QDialog::accept();
}

// ---- application: opening and recent files ----

void TQuarvelApplication::doCommandNewDocument() { SayMissing(QStringLiteral("A new crystal")); }

void TQuarvelApplication::doCommandOpenDocument() { SayMissing(QStringLiteral("Opening structures")); }

void TQuarvelApplication::doCommandPlayMovie() { SayMissing(QStringLiteral("Playing movies")); }

// Returns false for every path, since nothing is opened here. An empty path, such as a cancelled
// file choice would give, passes without a message.
bool TQuarvelApplication::loadFile(QString path) {
  if (!path.isEmpty()) SayMissing(QStringLiteral("Opening structures"));
  return false;
}

bool TQuarvelApplication::loadWindowFile(const QString& path) { return loadFile(path); }

// Follows the same rule as loadFile: silent on an empty path, one message otherwise. The path is
// taken by reference but left unchanged.
void TQuarvelApplication::readCifFile(QString& path) {
  if (!path.isEmpty()) SayMissing(QStringLiteral("Opening structures"));
}

void TQuarvelApplication::openFinderFile(QString path) { loadFile(path); }

// The path travels in the data of the action that fired, so this works only as a slot. Called
// directly, or from a sender that is not a QAction, it does nothing.
void TQuarvelApplication::openRecentFile() {
  if (auto* action = qobject_cast<QAction*>(sender())) loadFile(action->data().toString());
}

void TQuarvelApplication::setCurrentFile(const QString& path) { SetCurrentFile(path); }

void TQuarvelApplication::updateRecentFileActions() { UpdateRecentFileActions(recentActions); }

QString TQuarvelApplication::strippedName(const QString& path) { return StrippedName(path); }

// ---- application: commands of libraries this version does not have yet ----

void TQuarvelApplication::doCommandOpenImage() { SayNotYetAvailable("Opening images"); }
void TQuarvelApplication::doCommandSearchDatabse() {
  // Two different failures are told apart: with no maker installed the user gets a message, while
  // a maker that returns null ends the command silently.
  TDatabaseSearchWindowMaker maker = GetDatabaseSearchWindowMaker();
  if (!maker) {
    SayNotYetAvailable("The structure database search");
    return;
  }
  QWidget* window = maker();
  if (!window) return;
  window->show();
  window->raise();
  // Reached only once a window is shown and raised, so a failed search command leaves the current
  // tool as it was.
  SetCurrentTool(8);
}
void TQuarvelApplication::doCommandCreateNanotube() { SayMissing(QStringLiteral("The nanotube builder")); }
void TQuarvelApplication::doCommandCreateCubeOctahedralParticle() {
  SayMissing(QStringLiteral("The cube-octahedral particle builder"));
}
void TQuarvelApplication::doCommandCreateIcosahedralParticle() {
  SayMissing(QStringLiteral("The icosahedral particle builder"));
}
void TQuarvelApplication::doCommandCreateIcosiDodecahedralParticle() {
  SayMissing(QStringLiteral("The icosidodecahedral particle builder"));
}
void TQuarvelApplication::doCommandCreateSymmetryShapes() { SayMissing(QStringLiteral("The spherical shape builder")); }
