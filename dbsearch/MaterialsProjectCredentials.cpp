/*
 * Holds the Materials Project key and address in a session copy in memory, in the desktop keyring,
 * and reads old entries in QSettings so they can be moved out. Read fills the session copy once
 * and answers from it afterwards; Write replaces that copy before it tries the keyring, so a
 * refused store still serves this session. Both reach the keyring through RunJob, which turns an
 * asynchronous keychain job into a bounded wait. The dialog part asks the user for the values and
 * hands them back as a list, empty after a cancel.
 */
#include "dbsearch/MaterialsProjectCredentials.h"

#include <qt6keychain/keychain.h>

#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "app/QuestionTitle.h"
#include "core/UserMessages.h"

namespace MaterialsProjectCredentials {
namespace {

const char* const kService = "Quarvel";
const char* const kKey = "MaterialsProject";

// An empty optional means the stores have not been asked yet. A copy holding two empty strings is
// different: they were asked and had nothing, and Read does not ask again.
std::optional<TMaterialsProjectCredentials>& SessionCopy() {
  static std::optional<TMaterialsProjectCredentials> copy;
  return copy;
}
int& KeyringSetting() {
  static int setting = -1;  // -1: decide by the session bus
  return setting;
}

// Runs a keychain job to its end (bounded, the keyring daemon may not answer).
bool RunJob(QKeychain::Job& job) {
  QEventLoop loop;
  bool done = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  job.start();
  // A job that finishes inside start() has already called quit() on a loop that was not running,
  // and exec() would then wait out the 5 seconds. User input is held back so that a click cannot
  // re-enter the code waiting here.
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return done && job.error() == QKeychain::NoError;
}

bool ReadKeyring(TMaterialsProjectCredentials& out) {
  if (!KeyringEnabled()) return false;
  QKeychain::ReadPasswordJob job{QString::fromLatin1(kService)};
  // The job is a local object, so it must not delete itself when it finishes.
  job.setAutoDelete(false);
  job.setKey(QLatin1String(kKey));
  if (!RunJob(job)) return false;
  // Text that is not a JSON object gives an empty object here: both fields come out empty and the
  // read still counts as done.
  const QJsonObject o = QJsonDocument::fromJson(job.textData().toUtf8()).object();
  out.apiKey = o.value(QLatin1String("apiKey")).toString();
  out.email = o.value(QLatin1String("email")).toString();
  return true;
}

bool WriteKeyring(const TMaterialsProjectCredentials& c, QString* why) {
  if (!KeyringEnabled()) {
    if (why) *why = QStringLiteral("no keyring is available");
    return false;
  }
  QJsonObject o;
  o.insert(QLatin1String("apiKey"), c.apiKey);
  o.insert(QLatin1String("email"), c.email);
  QKeychain::WritePasswordJob job{QString::fromLatin1(kService)};
  job.setAutoDelete(false);
  job.setKey(QLatin1String(kKey));
  job.setTextData(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
  if (RunJob(job)) return true;
  if (why) *why = job.errorString().isEmpty() ? QStringLiteral("the keyring did not answer") : job.errorString();
  return false;
}

}  // namespace

void SetKeyringEnabled(bool enabled) {
  KeyringSetting() = enabled ? 1 : 0;
  // What was read under the old setting must not answer for the new one.
  SessionCopy().reset();
}

bool KeyringEnabled() {
  if (KeyringSetting() >= 0) return KeyringSetting() == 1;
  return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

void ForgetSessionCopy() { SessionCopy().reset(); }

TMaterialsProjectCredentials Read() {
  if (SessionCopy()) return *SessionCopy();
  TMaterialsProjectCredentials c;
  ReadKeyring(c);
  // Values an older version kept in clear in the settings file move out of it,
  // but only once the keyring holds them: removed before, they would be lost.
  QSettings settings;
  settings.beginGroup(QStringLiteral("MaterialsProject"));
  const QString oldKey = settings.value(QStringLiteral("apiKey")).toString();
  const QString oldEmail = settings.value(QStringLiteral("email")).toString();
  if (settings.contains(QStringLiteral("apiKey")) || settings.contains(QStringLiteral("email"))) {
    // The keyring wins and the old settings fill its gaps: a keyring with a key but no address
    // keeps its key and takes the address from the file.
    if (c.apiKey.isEmpty()) c.apiKey = oldKey;
    if (c.email.isEmpty()) c.email = oldEmail;
    QString why;
    if (WriteKeyring(c, &why)) {
      // An empty name removes everything in the group opened above, so this has to come before
      // endGroup().
      settings.remove(QString());
      settings.endGroup();
      settings.sync();
    } else {
      PutMessage(QStringLiteral("The Materials Project API key and e-mail address stay in the settings file %1, "
                                "readable by anyone who can read that file: they could not be moved to a "
                                "keyring (%2). They move there once a keyring is available.")
                     .arg(QDir::toNativeSeparators(settings.fileName()), why));
    }
  }
  SessionCopy() = c;
  return c;
}

bool Write(const TMaterialsProjectCredentials& c, QString* why) {
  SessionCopy() = c;
  return WriteKeyring(c, why);
}

}  // namespace MaterialsProjectCredentials

bool YesNoDialog(const char* message, QWidget* parent) {
  const TQuestionTitle title(QStringLiteral("Message"));
  return TwoButtonDialog(message, "Yes", "No", parent);
}

TLicenseKeyDialog::TLicenseKeyDialog(const QString& prompt, bool ask) : QDialog(nullptr), askEmail(ask) {
  setWindowTitle(QStringLiteral("License Key Entry"));
  setModal(true);
  resize(400, askEmail ? 200 : 150);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(prompt, this);
  label->setWordWrap(true);
  layout->addWidget(label);
  keyEdit = new QLineEdit(this);
  keyEdit->setPlaceholderText(QStringLiteral("Enter license key..."));
  keyEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
  layout->addWidget(keyEdit);
  if (askEmail) {
    emailEdit = new QLineEdit(this);
    emailEdit->setPlaceholderText(QStringLiteral("Enter email address..."));
    layout->addWidget(emailEdit);
  }
  auto* row = new QHBoxLayout();
  row->addStretch();
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  setButton = new QPushButton(QStringLiteral("Set"), this);
  row->addWidget(cancelButton);
  row->addWidget(setButton);
  layout->addLayout(row);
  // Until the fields are filled, Enter cancels the dialog; refresh() moves the default to "Set"
  // and back.
  cancelButton->setDefault(true);
  setButton->setEnabled(false);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(setButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(keyEdit, &QLineEdit::textChanged, this, &TLicenseKeyDialog::refresh);
  if (emailEdit) connect(emailEdit, &QLineEdit::textChanged, this, &TLicenseKeyDialog::refresh);
}

void TLicenseKeyDialog::refresh() {
  // emailEdit is null when no address is asked for, so askEmail has to be tested before it is
  // used.
  const bool complete =
      !keyEdit->text().trimmed().isEmpty() && (!askEmail || !emailEdit->text().trimmed().isEmpty());
  setButton->setEnabled(complete);
  setButton->setDefault(complete);
  cancelButton->setDefault(!complete);
}

QList<QString> TLicenseKeyDialog::values() const {
  QList<QString> out;
  if (result() != QDialog::Accepted) return out;
  out << keyEdit->text().trimmed();
  if (askEmail) out << emailEdit->text().trimmed();
  return out;
}

QList<QString> setLicenseKey(const QString& prompt, bool askEmail) {
  TLicenseKeyDialog dialog(prompt, askEmail);
  dialog.exec();
  return dialog.values();
}
