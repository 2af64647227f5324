#pragma once
// The Materials Project API key and e-mail address: asked for once, kept in the
// desktop's keyring (never in the settings file), or only for this session when
// no keyring answers.

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;

struct TMaterialsProjectCredentials {
  QString apiKey;
  QString email;
  bool complete() const { return !apiKey.isEmpty() && !email.isEmpty(); }
};

namespace MaterialsProjectCredentials {
// The stored values (asked from the keyring once per session). Values an
// earlier version left in the settings move to the keyring and leave the file.
TMaterialsProjectCredentials Read();
// Stores both; false when no keyring took them (they are then kept in memory
// for this session), with the reason in *why.
bool Write(const TMaterialsProjectCredentials& credentials, QString* why = nullptr);
// Forgets the session's copy so the next Read asks the keyring again.
void ForgetSessionCopy();
// Tests: whether the keyring is asked at all (default: when a session bus exists).
void SetKeyringEnabled(bool enabled);
bool KeyringEnabled();
}  // namespace MaterialsProjectCredentials

// "Yes"/"No" question titled "Message"; true for Yes.
bool YesNoDialog(const char* message, QWidget* parent);

// The credentials dialog: a key field and, when asked, an e-mail field; "Set"
// only once the fields hold more than blanks.
class TLicenseKeyDialog : public QDialog {
  Q_OBJECT
 public:
  TLicenseKeyDialog(const QString& prompt, bool askEmail);
  // Empty when rejected; the trimmed key, then the trimmed address when asked.
  QList<QString> values() const;
  QLineEdit* keyEdit = nullptr;
  QLineEdit* emailEdit = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* setButton = nullptr;

 private:
  void refresh();
  bool askEmail;
};

QList<QString> setLicenseKey(const QString& prompt, bool askEmail);
