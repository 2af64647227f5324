#pragma once
// Helpers of the CIF library tests: files written into a temporary folder.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include <memory>

#include "cif/CifFile.h"
#include "cif/CifMessages.h"

class CifScratchFolder {
 public:
  CifScratchFolder() { dir_.setAutoRemove(true); }
  std::string Path(const std::string& name) const { return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString(); }
  std::string Folder() const { return dir_.path().toStdString(); }
  // Writes bytes to a file of the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string path = Path(name);
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    f.close();
    return path;
  }

 private:
  QTemporaryDir dir_;
};

inline std::vector<std::string> Lines(const ReVarCifArray<CifString>& list) {
  std::vector<std::string> out;
  for (unsigned int i = 0; i < list._count; ++i) out.emplace_back(list._data[i]._text, list._data[i]._length);
  return out;
}

inline std::string Text(const CifString& s) { return std::string(s._text, s._length); }

// True when some line of the list contains the text.
inline bool AnyContains(const ReVarCifArray<CifString>& list, const std::string& text) {
  for (const std::string& line : Lines(list))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// What the library emits between CaptureCif() and CapturedCif().
inline std::unique_ptr<CifCapture>& CifCaptureSlot() {
  static std::unique_ptr<CifCapture> slot;
  return slot;
}
inline void CaptureCif() { CifCaptureSlot().reset(new CifCapture); }
inline std::string CapturedCif() {
  std::string text = CifCaptureSlot() ? CifCaptureSlot()->Text() : std::string();
  CifCaptureSlot().reset();
  return text;
}
