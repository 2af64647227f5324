#pragma once
// TSerFile: a series file of spectra or images, each element with its own
// calibration and a time tag. One element becomes one TImage; several become
// the slices of a stack (through the series hook below, the stack layer lying
// above this one). Every size, count and offset from the file is checked
// before anything is allocated or read.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "numeric/TArray.h"

class TImage;

// Stacks live in a higher layer, which installs this hook. It takes the slices
// of one series (all of them, in order) and returns the image to hand back,
// the stack's first slice. When it empties the vector it has taken the slices
// (null then means none could be shown, and a message said why); otherwise
// the slices are still the caller's.
using ImageSeriesStackHook = TImage* (*)(const QString& name, std::vector<TImage*>& slices);

// A series is read only when its frames, with what each frame costs beyond its
// pixels (the image object, its palette, its entry in the stack), fit in the
// memory the system can still give (the stack takes the reader's images over
// one by one, so they are not held twice), and when there are at most
// kMaxSeriesFrames of them: past that the bookkeeping alone would take
// hundreds of megabytes, however small the frames.
constexpr int64_t kMaxSeriesFrames = 65536;
constexpr int64_t kFrameOverheadBytes = 8192;
// Whether `frames` frames of `floatsPerFrame` floats each may be read; false
// with the sentence that says why (naming the file) otherwise.
bool SeriesFitsInMemory(const QString& name, int64_t frames, int64_t floatsPerFrame, QString* why);
void SetImageSeriesStackHook(ImageSeriesStackHook hook);
ImageSeriesStackHook GetImageSeriesStackHook();

// Hands back what a reader made: one group per image or series. The result is
// the last group's image (a series: its first slice, gathered into a stack when
// the hook is installed). Every other image goes to `others` when given (the
// caller's), else is deleted; nothing is left behind.
TImage* TakeImageGroups(std::vector<std::vector<TImage*>>& groups, std::vector<bool>& isSeries,
                        const QString& name, std::vector<TImage*>* others);

// Converts count raw values of the type (complex kinds: count pairs) at src,
// which need not be aligned, into out (complex kinds interleaved), reversing the
// bytes of each value (each part) when swap; RGB kinds take no part here.
void ConvertRawPixels(const unsigned char* src, ImageDataType type, int64_t count, bool swap, float* out);

class TSerFile {
 public:
  static constexpr int kSpectra = 0x4120;
  static constexpr int kImages = 0x4122;
  static constexpr int kTimeTags = 0x4152;
  static constexpr int kTimePositionTags = 0x4142;

  explicit TSerFile(const QString& path);
  ~TSerFile();
  TSerFile(const TSerFile&) = delete;
  TSerFile& operator=(const TSerFile&) = delete;

  // Parses the bytes already held; true (a refused file simply makes no image).
  bool ReadDataFromFile();
  // Copies n values of a SER element type at the cursor into buffer, swapped
  // when the file's byte order is not the host's; false, with a log line, when
  // they run past the end of the file.
  bool ReadDataTypeFromStream(short serType, void* buffer, long n);
  static ImageDataType GetDataType(short serType);

  // The image handed back (null when none) and the others made, as described
  // at TakeImageGroups. After this the reader holds no image.
  TImage* TakeResult(std::vector<TImage*>* others);

  // The parsed header, for tests and callers that want it.
  int seriesVersion() const { return version_; }
  int dataTypeId() const { return dataType_; }
  int totalElements() const { return total_; }
  int validElements() const { return valid_; }

  void SetBytes(const QByteArray& bytes) { bytes_ = bytes; }

 private:
  template <typename T>
  bool get(T& value);
  bool readOffset(int64_t& value);
  bool readImageElement(int index, int64_t offset, bool series);
  bool readSpectrumElement(int index, int64_t offset, bool series);
  const unsigned char* checkValues(short serType, int64_t count, int index);
  void refuse(const QString& text);
  void tellCalibration();
  bool fitsFileAndMemory(const std::vector<int64_t>& offsets, int valid, bool images);

  QString path_;
  QString name_;
  QByteArray bytes_;
  size_t pos_ = 0;
  bool swap_ = false;
  bool pastEnd_ = false;
  bool refused_ = false;
  bool toldCalibration_ = false;
  int version_ = 0;
  int dataType_ = 0;
  int tagType_ = 0;
  int total_ = 0;
  int valid_ = 0;
  std::vector<TImage*> images_;
};

// Reads a SER file: the result image (fileType 2, sourceFormat 2) or null with
// a message saying why. Further images of the file go to `others` when given.
TImage* ImportSERFile(const QString& path, std::vector<TImage*>* others = nullptr);
