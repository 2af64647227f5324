#pragma once
// A text file held whole in memory: character, word and line reads with a
// position and a line count, and an in-memory writer flushed by CloseFile.
// Every byte of the file is data: a zero byte or a byte 255 neither ends the
// text nor a word; GetChar gives bytes as 0..255 and -1 only at the end.

#include <cstdint>
#include <cstdio>

#include "cif/CifString.h"

enum : int { kCifEndOfText = -1 };

// Results of opening, writing and closing.
enum : int {
  kCifOk = 1,
  kCifBadMode = 10001,
  kCifCannotWrite = 10002,  // not permitted, or the text did not reach the disk
  kCifCannotOpen = 10003,
};

class FileIo {
 public:
  int64_t _inMemoryOffset;
  int _currLineNo;
  CifString* _content;
  char _fileType;
  int _totalLineNo;
  FILE* _file;
  int64_t _modifiedTime;  // seconds
  CifString* _fileName;

  FileIo();
  FileIo(const FileIo& source, char mode);
  virtual ~FileIo();
  FileIo(const FileIo&) = delete;
  FileIo& operator=(const FileIo&) = delete;

  int OpenFile(const char* path, char mode);
  // Reads n bytes of memory as the text of a file called name (which only
  // labels messages and blocks); 1, or 10003 for a null buffer or a text too large.
  int OpenBuffer(const char* data, std::size_t n, const char* name);
  int CloseFile();

  int GetChar() {
    if (_inMemoryOffset >= Size()) return kCifEndOfText;
    int c = ByteAt(_inMemoryOffset++);
    if (c == '\n') ++_currLineNo;
    return c;
  }
  CifString* GetWord();
  CifString* GetLine();
  int ScanF(const char* format, ...);
  int Seek(long offset, int origin);
  int Rewind();
  int CountCurrLineChar();
  int GetTotalLineNo();
  int GetCurrLineNo() const { return _currLineNo; }
  int64_t GetInMemoryOffset() const { return _inMemoryOffset; }
  CifString& GetFileName() { return *_fileName; }
  int64_t GetModifiedTime() const { return _modifiedTime; }
  char GetFileType() const { return _fileType; }

  int PutChar(char c);
  // Appends n bytes at the end of the text written so far.
  void PutText(const char* text, std::size_t n);
  int PutWord(const char* text);
  int PutWord(CifString text);
  int PutLine(const char* text);
  int PutLine(CifString text);
  int PrintF(const char* format, ...);

 protected:
  // The byte at a text offset (0..255); the caller checks the offset.
  int ByteAt(int64_t offset) const { return static_cast<unsigned char>(_content->_text[offset]); }
  const char* TextAt(int64_t offset) const { return _content->_text + offset; }
  int64_t Size() const { return _content->_length; }
};

int FilePermission(const char* path, char mode);
int FilePermission(const FileIo& reader, char mode);
void ConvertFromWindowsLineEndingsUnixEndings(char* buffer, unsigned long n);
