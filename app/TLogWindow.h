#pragma once
// The one log window: progress, results and diagnostics as plain text, without
// levels, time stamps or added line breaks. It can be cleared and saved and
// stays open for the whole run. Also the placement rule of the first document
// window and a small owned C-string class.

#include <QPoint>
#include <QString>

#include "app/TWindow.h"

class QCloseEvent;
class QPlainTextEdit;

class TLogWindow : public TWindow {
  Q_OBJECT

 public:
  TLogWindow();
  ~TLogWindow() override;

  // Inserts the text at the text cursor (the end unless the user moved it).
  void AddText(const char* text);
  void AddText(const QString& text);
  QPlainTextEdit* textArea() const { return text; }
  const QString& fileName() const { return savedName; }

  virtual bool AttemptClose();
  virtual void doCommandClear();
  virtual void doCommandSave();
  void DoSizeWindow(short width, short height);
  bool SaveContent(char*) { return true; }

 public slots:
  virtual void on_actionFileMenuAboutToShow();
  bool fileSave();
  bool fileSaveAs();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPlainTextEdit* text = nullptr;
  QString savedName;
};

extern TLogWindow* gLogWindow;
// Top-left corner of the next document window; (-1, -1) until first placed.
extern QPoint gWindowPosition;

// Sets the first position once: right of the palette, below the log window.
void setWindowPosition();
// Saves the log first when asked, then empties it.
void ClearLogWindow(bool save);

// An owned NUL-terminated text; a backslash followed by "n" becomes a blank and
// a line feed (only the first backslash of the text is examined).
class TString {
 public:
  char* text = nullptr;
  int length = 0;

  TString() = default;
  TString(const char* s);  // NOLINT: built from C strings on purpose
  TString(const TString& other);
  explicit TString(const TString* other);
  ~TString();
  TString& operator=(const TString& other);
  TString& operator+=(const TString& other);
  TString& operator+=(const char* s);
  TString& operator+=(float value);
  TString& operator+=(long value);
  void SetString(const char* s);
  void GetString(char* out) const;
  void FixLineFeeds();

 private:
  void append(const char* s);
};

char* HasLineFeed(const char* text);
