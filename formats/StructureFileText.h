#pragma once
// Shared pieces of the text structure readers (".at", XYZ): reading a whole
// file safely, walking lines of a text or of a line list, and turning an atom
// name ("Si1", "O12", "Fe2a") into an element and a tag.

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>
#include <vector>

class TAtom;

// True when the path names a regular file that can be opened for reading;
// otherwise false with the reason (a folder, a FIFO, a device, a missing file).
// Never blocks on a FIFO.
bool IsRegularFile(const QString& path, QString& error);

// Reads the whole file into text. Only regular files are read: a folder, a FIFO,
// a device or a socket is refused without opening it for a blocking read.
// False with a reason in error (the system's text for open/read failures).
bool ReadStructureFileText(const QString& path, QByteArray& text, QString& error);

// One line after another from either a NUL-terminated text (empty lines and
// leading blanks skipped, as ReadLine does) or a list of lines (every element
// is a line, empty ones included). Lines are cut to 255 characters.
class TStructureLines {
 public:
  static constexpr int kLineSize = 256;

  explicit TStructureLines(const char* text) : cursor_(text ? text : ""), lineStart_(cursor_) {}
  explicit TStructureLines(const QList<QString>& lines) : list_(&lines) {}

  // The next line into line; false when none is left.
  bool Next(std::string& line);
  // True when at least count more lines are left (counted without reading them).
  bool HasAtLeast(long count) const;
  bool FromList() const { return list_ != nullptr; }
  // The 1-based line of the file (empty lines counted) that Next gave last.
  long LineNumber() const { return list_ ? index_ : lineNumber_; }

 private:
  const char* cursor_ = nullptr;
  const QList<QString>* list_ = nullptr;
  int index_ = 0;
  const char* lineStart_ = nullptr;  // start of the line Next gave last
  long lineNumber_ = 1;              // its number
};

// The element and tag of an atom name: the leading letters name the element
// (two letters first, then one: "Si1" is Si, "O12" is O, "CA" is Ca, "Ow1" is O);
// what follows the symbol is the tag ("w1" of "Ow1"). Sets the atom's symbol, atomic number
// and name (tag cut to 5 characters). False, atom unchanged, when the letters
// name no element of 1 to 92.
bool SetAtomElementFromName(TAtom* atom, const char* name);

// Collects names that named no element and tells the user once.
class TUnknownElements {
 public:
  void Add(const char* name);
  bool Empty() const { return names_.empty(); }
  // "No element is known for the atom name(s) X1, Q2. These atoms were skipped."
  void Report() const;

 private:
  std::vector<std::string> names_;
  long count_ = 0;
};
