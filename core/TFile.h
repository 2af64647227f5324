#pragma once
// TFile: a file with both a QFile (whole-file reads) and a C stream (fp_open).
// Paths go to the C library through QFile::encodeName (UTF-8 names work).
// ChooseSaveFile: a save dialog preset by a four-character file type, through
// the message seam (GetSaveFileName).

#include <QString>
#include <cstdint>
#include <cstdio>

class QFile;

// 0 read, 1 write; any other value opens nothing new and works on what is open.
typedef int FileOpenMode;
enum : int { kFileRead = 0, kFileWrite = 1 };

class TFile {
 public:
  QFile* qfile = nullptr;  // owned
  QString baseName;        // name without folder and last suffix
  QString path;
  int32_t size = 0;
  bool isOpen = false;
  FILE* stream = nullptr;

  TFile() = default;
  explicit TFile(const QString& path);
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  ~TFile();

  // Failure shows the information box "Unable to open file" with the system's
  // reason (PutMessage(title, text)) and answers false.
  bool open(FileOpenMode mode);
  // A C stream ("rb" or "wb"); null without a message when it cannot be opened.
  FILE* fp_open(FileOpenMode mode);
  void close();
  // The whole file in a new[] buffer the caller frees with delete[]; null when
  // the file cannot be opened (with the message above), is larger than 2 GiB,
  // or delivers fewer bytes than its size.
  char* readFile();
  // The same read, as a handle: *handle is the buffer (the caller owns it). The
  // pointer behind the handle lives in this TFile. Null on failure.
  char** ReadDataFork();
  void write(const char*, int) {}

 private:
  char* forkData = nullptr;
};

// Opens a document file read-only. A file that cannot be read (missing, a
// folder, a pipe or device, no permission) or that is empty gives the
// "Unable to open file" box whose text names the file and the reason
// (CannotOpenText), and answers false.
bool OpenForReading(QFile& file);

// Why the file at path cannot be opened for reading, in plain words ("there is
// no such file", "it is a folder", "you do not have permission to read it"...);
// empty when it can be.
QString UnreadableFileReason(const QString& path);
// The file's name (without its folder) in double quotes.
QString QuotedFileName(const QString& path);
// "Cannot open \"name\": reason", the text of every failed open of a document.
QString CannotOpenText(const QString& path, const QString& reason);

// The application's default folder; ChooseSaveFile starts there when no path is
// given. Defined in core; the application sets it at start-up.
extern QString gTheScriptFilePath;

// fileType "BIN ", "MRC ", "TEXT", "TIFF" preset filter and default suffix.
// True and path set to the chosen file when accepted; creator is not used.
bool ChooseSaveFile(const char* caption, const char* defaultName, QString& path, uint32_t fileType,
                    uint32_t creator);
