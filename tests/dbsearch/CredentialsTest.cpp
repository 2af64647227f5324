/*
 * Tests how the Materials Project key and email are stored, asked for and read back. The
 * credentials class keeps a session copy, can hand values to a keyring, and still reads values
 * found in QSettings. The storage tests switch the keyring off or on, write, drop the session copy
 * and read again, which shows the store that answered. This state is reached through static calls
 * and outlives a test, so storage tests that run to their end finish by writing empty credentials.
 * The remaining tests drive the real dialogs and the search window, with answers coming from a
 * scripted message handler or a timer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "app/GeneralDialogs.h"
#include "dbsearch/DatabaseSearchForm.h"
#include "dbsearch/MaterialsProjectCredentials.h"
#include "dbsearch/TCrystallographicDatabaseSearchWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsearch/FakeDatabase.h"

namespace {

// sync() flushes pending values before the file is read by name. Without it a key still held in
// QSettings' memory would be missing from the bytes, and a check that the key is absent would pass
// for the wrong reason.
QByteArray SettingsFileBytes() {
  QSettings settings;
  settings.sync();
  return FileBytes(settings.fileName());
}

}  // namespace

TEST(Credentials, NeverWrittenToTheSettingsFile) {
  MaterialsProjectCredentials::SetKeyringEnabled(false);
  QSettings().setValue("structurefile/opendirectory", "/tmp");  // the file exists
  QString why;
  // With the keyring off, Write reports failure and gives a reason, yet the values stay in the
  // session copy, which is where the Read below finds them.
  EXPECT_FALSE(MaterialsProjectCredentials::Write({"k-8f3a9c", "someone@example.org"}, &why));
  EXPECT_FALSE(why.isEmpty());
  const auto c = MaterialsProjectCredentials::Read();
  EXPECT_EQ(c.apiKey, "k-8f3a9c");
  EXPECT_EQ(c.email, "someone@example.org");
  const QByteArray file = SettingsFileBytes();
  // An empty file would satisfy the two checks that follow without proving anything.
  EXPECT_FALSE(file.isEmpty());
  EXPECT_FALSE(file.contains("k-8f3a9c"));
  EXPECT_FALSE(file.contains("someone@example.org"));
  MaterialsProjectCredentials::Write({});
}

// Values an older version left in clear text are used, and leave the settings
// file only for a keyring that holds them: without one they stay (the user is
// told), so the next session still has them.
TEST(Credentials, ValuesLeftInTheSettingsStayUntilAKeyringHoldsThem) {
  MaterialsProjectCredentials::SetKeyringEnabled(false);
  {
    QSettings settings;
    settings.setValue("MaterialsProject/apiKey", "old-key-123");
    settings.setValue("MaterialsProject/email", "old@example.org");
  }
  // The script is shared between tests, and the count of one message below holds only from an
  // empty start.
  ScriptedMessages().clear();
  // Dropping the session copy makes Read go back to the stores, as a new session would.
  MaterialsProjectCredentials::ForgetSessionCopy();
  auto c = MaterialsProjectCredentials::Read();
  EXPECT_EQ(c.apiKey, "old-key-123");
  EXPECT_EQ(c.email, "old@example.org");
  EXPECT_EQ(QSettings().value("MaterialsProject/apiKey").toString(), "old-key-123");
  const auto told = ScriptedMessages().texts(TUserMessageKind::Message);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains("could not be moved to a keyring (no keyring is available)")) << told[0].toStdString();

  // The next session reads them again.
  MaterialsProjectCredentials::ForgetSessionCopy();
  c = MaterialsProjectCredentials::Read();
  EXPECT_EQ(c.apiKey, "old-key-123");

  // With a keyring (the with-keyring run) they move there and leave the file.
  if (!qEnvironmentVariableIsEmpty("QUARVEL_KEYRING_SESSION") && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    MaterialsProjectCredentials::SetKeyringEnabled(true);
    // This clears what an earlier run may have left in the keyring and also probes whether it
    // accepts writes. The old values in the settings survive the call, as the Read that follows
    // expects.
    if (!MaterialsProjectCredentials::Write({})) {
      // GTEST_SKIP returns at once, so the keyring switch and the settings are put back before it.
      MaterialsProjectCredentials::SetKeyringEnabled(false);
      QSettings().remove("MaterialsProject");
      GTEST_SKIP() << "the keyring refused";
    }
    MaterialsProjectCredentials::ForgetSessionCopy();
    c = MaterialsProjectCredentials::Read();
    EXPECT_EQ(c.apiKey, "old-key-123");
    EXPECT_FALSE(QSettings().contains("MaterialsProject/apiKey"));
    EXPECT_FALSE(SettingsFileBytes().contains("old-key-123"));
    // The previous Read moved the key. With the session copy dropped and the settings entry gone,
    // only the keyring can answer now.
    MaterialsProjectCredentials::ForgetSessionCopy();
    EXPECT_EQ(MaterialsProjectCredentials::Read().apiKey, "old-key-123");
    MaterialsProjectCredentials::Write({});
    MaterialsProjectCredentials::SetKeyringEnabled(false);
  }
  QSettings().remove("MaterialsProject");
  MaterialsProjectCredentials::Write({});
}

// Runs only inside a session bus with an unlocked keyring (tests/dbsearch/with-keyring.sh).
TEST(Credentials, KeyringRoundTrip) {
  if (qEnvironmentVariableIsEmpty("QUARVEL_KEYRING_SESSION") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no keyring session here (the with-keyring run has one)";
  MaterialsProjectCredentials::SetKeyringEnabled(true);
  QString why;
  if (!MaterialsProjectCredentials::Write({"ring-key-77", "ring@example.org"}, &why))
    GTEST_SKIP() << "the keyring refused: " << why.toStdString();
  MaterialsProjectCredentials::ForgetSessionCopy();
  const auto c = MaterialsProjectCredentials::Read();
  EXPECT_EQ(c.apiKey, "ring-key-77");
  EXPECT_EQ(c.email, "ring@example.org");
  EXPECT_FALSE(SettingsFileBytes().contains("ring-key-77"));
  MaterialsProjectCredentials::Write({});
  // Repeated after the clearing Write, so that the empty key is read from the keyring and not from
  // the copy in memory.
  MaterialsProjectCredentials::ForgetSessionCopy();
  EXPECT_TRUE(MaterialsProjectCredentials::Read().apiKey.isEmpty());
  MaterialsProjectCredentials::SetKeyringEnabled(false);
}

TEST(Credentials, LicenseKeyDialogAcceptsOnlyFilledFields) {
  TLicenseKeyDialog dialog("Enter your Materials Project credentials:", true);
  EXPECT_EQ(dialog.height(), 200);
  EXPECT_FALSE(dialog.setButton->isEnabled());
  // Cancel is the default button while a field is empty or blank; the default moves to the set
  // button once both fields hold text.
  EXPECT_TRUE(dialog.cancelButton->isDefault());
  dialog.keyEdit->setText("  abc  ");
  EXPECT_FALSE(dialog.setButton->isEnabled());
  dialog.emailEdit->setText("   ");
  EXPECT_FALSE(dialog.setButton->isEnabled());
  dialog.emailEdit->setText(" me@example.org ");
  EXPECT_TRUE(dialog.setButton->isEnabled());
  EXPECT_TRUE(dialog.setButton->isDefault());
  dialog.keyEdit->clear();
  EXPECT_FALSE(dialog.setButton->isEnabled());
  dialog.keyEdit->setText("  abc  ");
  dialog.setButton->click();
  // The values are trimmed, so "  abc  " comes back as "abc", with the key first and the email
  // second.
  EXPECT_EQ(dialog.values(), QList<QString>({"abc", "me@example.org"}));

  TLicenseKeyDialog keyOnly("Key:", false);
  EXPECT_EQ(keyOnly.height(), 150);
  // Without the email field the pointer is null, and the key alone decides whether the set button
  // is enabled.
  EXPECT_EQ(keyOnly.emailEdit, nullptr);
  keyOnly.keyEdit->setText("k");
  EXPECT_TRUE(keyOnly.setButton->isEnabled());
  keyOnly.cancelButton->click();
  // Cancelling gives an empty list even though the key field holds "k".
  EXPECT_TRUE(keyOnly.values().isEmpty());
}

TEST(Credentials, DecliningTheQuestionKeepsTheChoiceAndStoresNothing) {
  LocalDatabases local;
  MaterialsProjectCredentials::SetKeyringEnabled(false);
  MaterialsProjectCredentials::Write({});
  TCrystallographicDatabaseSearchWindow w;
  // The answer has to be queued before the click, because the click itself raises the question.
  ScriptedMessages().questionAnswers.push_back(false);
  w.form()->materialsProjectRadioButton->click();
  ASSERT_EQ(ScriptedMessages().texts(TUserMessageKind::Question).size(), 1u);
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::Question)[0].startsWith(
      "Materials Project requires API key and email address\nRegister for Free at "));
  EXPECT_TRUE(w.form()->materialsProjectRadioButton->isChecked());
  EXPECT_TRUE(w.form()->elementsLineEdit->isEnabled());
  EXPECT_EQ(w.form()->codIdLabel->text(), "COD ID:");
  EXPECT_TRUE(MaterialsProjectCredentials::Read().apiKey.isEmpty());
}

// The Materials Project's yes/no question, as the user meets it, is titled
// "Message", not with the form's placeholder.
TEST(CredentialsQuestion, TheYesNoQuestionIsTitledMessage) {
  TUserMessageHandler* scripted = GetUserMessageHandler();
  TApplicationMessages messages;
  // The handler is global and messages lives on this stack frame, so the scripted handler must be
  // set again before the function returns.
  SetUserMessageHandler(&messages);
  QString title, text;
  // YesNoDialog blocks until its dialog closes, so the reading and clicking happen in a timer that
  // fires inside the dialog's own event loop. A tick that finds no modal window returns, and the
  // next one tries again 20 ms later.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    answer.stop();
    title = dialog->windowTitle();
    if (auto* label = dialog->findChild<QLabel*>("text")) text = label->text();
    if (auto* box = dialog->findChild<QDialogButtonBox*>()) box->button(QDialogButtonBox::Ok)->click();
  });
  answer.start(20);
  const bool yes = YesNoDialog("Materials Project requires API key and email address", nullptr);
  SetUserMessageHandler(scripted);
  EXPECT_TRUE(yes);
  EXPECT_EQ(title, "Message");
  EXPECT_EQ(text, "Materials Project requires API key and email address");
}
