#pragma once
// TTextWindow: a document window that shows and edits one plain text, usually
// loaded from a file. It saves as OpenDocument text, HTML or plain text (the
// writer picks the format from the suffix), prints, previews the print and
// exports PDF, and asks before a modified text is closed. The document is
// marked unmodified only after a save succeeded, so a failed or cancelled save
// keeps the question at close.

#include <QString>

#include "app/Printing.h"
#include "app/TWindow.h"

class QCloseEvent;
class QPlainTextEdit;
class QPagedPaintDevice;

class TTextWindow : public TWindow {
  Q_OBJECT

 public:
  QPlainTextEdit* textEdit = nullptr;
  QString fileName;  // the file the text came from or was last saved to

  // An empty window titled after the last component of name ("Text Window"
  // without one); nothing is loaded and the name is not kept.
  explicit TTextWindow(const char* name);
  // The file's text (empty when it cannot be read), titled after the file.
  explicit TTextWindow(const QString& path);
  ~TTextWindow() override;

  // Loads the file as UTF-8 text; an unreadable file gives an empty text under
  // that name. Returns true.
  bool LoadFile(const QString& path);
  // Inserts the UTF-8 text at the cursor and marks the window modified.
  void PrintText(const char* text);
  virtual bool AttemptClose();
  virtual void doCommandSave();
  virtual void doCommandSaveAs();
  virtual void doCommandPrint();
  virtual bool fileSave();
  bool fileSaveAs();
  void filePrint();
  void filePrintPreview();
  // Asks for a name and writes the text as PDF there (".pdf" added to a name
  // without suffix); false when cancelled or not written.
  bool filePrintPdf();
  // Prints the text, or only its selection, on the printer.
  void PrintTo(QPagedPaintDevice* printer);
  // What the print dialog is asked for: printing the selection is offered when there is one.
  TPrintJob PrintJob();
  void DoSizeWindow(short width, short height);

 public:
  void printPreview(QPagedPaintDevice* printer);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateTextArea();
};

class TStaticTextWindow : public TTextWindow {
  Q_OBJECT

 public:
  explicit TStaticTextWindow(const char* name) : TTextWindow(name) {}
  explicit TStaticTextWindow(const QString& path) : TTextWindow(path) {}
  ~TStaticTextWindow() override = default;
};
