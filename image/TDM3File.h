#pragma once
// DigitalMicrograph 3 files: a tree of tagged values holding images, image
// series and spectra. TDM3File walks the tree and builds every image it finds;
// ImportGatanFile, the fallback, scans the raw bytes for a few tag names.
// Sizes, counts, offsets, depth and texts from the file are all bounded before
// anything is read or allocated.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "numeric/TArray.h"

class TImage;
class TFile;

class TDM3File {
 public:
  static constexpr int kMaxEntries = 64;  // entries 1..63
  static constexpr int kMaxLevels = 64;
  static constexpr int kMaxPath = 1023;
  static constexpr int kMaxLabel = 255;
  static constexpr int kMaxUnits = 15;
  static constexpr int kMaxText = 255;
  static constexpr int kMaxFields = 100;

  struct Entry {
    int64_t width = 0, height = 0, depth = 0;
    int64_t dataOffset = -1;  // from the start of the file
    int64_t dataSize = 0;     // bytes of the Data array
    int32_t pixelType = 0;    // Gatan image data type
    float origin = 0.0f;      // in pixels
    float scale = 1.0f;
    QByteArray units;         // UTF-8
    int listIndex = -1;       // 0-based place in the ImageList, -1 when not there
  };

  explicit TDM3File(const QString& path);
  // The same from an on-demand file: no spectra; slices and images take the
  // file path rather than a name. Throws the message text when it cannot open.
  explicit TDM3File(TFile* file);
  ~TDM3File();
  TDM3File(const TDM3File&) = delete;
  TDM3File& operator=(const TDM3File&) = delete;

  // The last image made (null when none) is the result; every other one goes to
  // `others` when given, else is deleted. Series become stacks through the
  // series hook (image/TSerFile.h). After this the reader holds no image.
  TImage* TakeResult(std::vector<TImage*>* others);
  bool HasImages() const { return !groups_.empty(); }
  // True when the reader already told the user why it made nothing (or less).
  bool Told() const { return told_; }
  // True when the scanner must not try the file: another kind of Gatan file, or
  // images the walk found and refused (the scanner would read them wrongly).
  bool Refused() const { return refused_; }

  bool IsValidDM3File();
  int EntryCount() const { return count_; }
  const Entry& EntryAt(int k) const { return entries_[k]; }

  static void getprecisionstr(short dataType, char* name);
  static int encodedTypeSize(short code);
  // The first occurrence of text starting before end - strlen(text), or null.
  static const char* FindStringInStream(const char* begin, const char* text, const char* end);
  // Unit kind and scale factor of a units text (UTF-8); false when not listed.
  static bool UnitKindOf(const QByteArray& units, int& kind, double& factor);

 private:
  void read(bool spectra, bool namesFromPath);
  void readTagGroup();
  void readTagEntry(int position);
  void readTagType();
  void readAnyData(const std::vector<int32_t>& info);
  void storeValue(int code, double value);
  void storeStruct(const std::vector<int>& types, const std::vector<double>& values);
  void storeText(const QByteArray& text);
  void storeArray(int64_t size, int64_t offset);
  void buildImages(bool spectra, bool namesFromPath);
  void tell(const QString& text);
  bool need(uint64_t n);
  int32_t beInt32();
  QByteArray key() const;

  QString path_;
  QString fileName_;
  QByteArray bytes_;
  size_t pos_ = 0;
  bool stop_ = false;       // the walk ends here (bytes or structure exhausted)
  bool toldDelimiter_ = false;
  bool told_ = false;
  bool refused_ = false;
  int32_t rootLength_ = 0;
  Entry entries_[kMaxEntries];
  int count_ = 0;
  bool full_ = false;
  QByteArray path_tags_;  // group labels joined by "."
  QByteArray label_;
  int level_ = 0;
  std::vector<int> thumbnails_;  // ImageList places of the colour thumbnails
  bool thumbnailsListed_ = false;
  std::vector<std::vector<TImage*>> groups_;
  std::vector<bool> isSeries_;
};

// Reads a DM3 file with the tag reader, then the scanner when that finds
// nothing; the result gets fileType 2 and sourceFormat 2. Null with a message
// saying why when there is no image. Further images go to `others` when given.
TImage* ImportGatanDM3File(const QString& path, std::vector<TImage*>* others = nullptr);
// The tag-string scanner: one image or null. told (when given) says whether a
// message was shown.
TImage* ImportGatanFile(const QString& path, bool* told = nullptr);
