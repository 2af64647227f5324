/*
 * Turns a stack into the MRC header it is saved with, and judges a header read from a file before
 * its data is used. On the way out MakeMRCStackHeader takes size, calibration and deviation from
 * the first slice and passes STEM stacks to SetSTEMLabels. On the way in CheckMRCHeader vets the
 * sizes, and RecogniseSTEMLabels looks for the same label texts, so changing those constants makes
 * files already written unrecognisable. The wavelength travels through gMicroscope, which one
 * direction reads and the other overwrites.
 */
#include "volume/MRCStackHeader.h"

#include <QFileInfo>
#include <cmath>
#include <cstring>

#include "core/UserMessages.h"
#include "crystal/TMicroscope.h"
#include "image/TMRCFileHeader.h"
#include "image/TSerFile.h"
#include "volume/TImageStack.h"

const char kSTEMLabelMaker[] = "Halcyne LLC";
const char kSTEMLabelTitle[] = "STEM Images as a function of scattering angle";

namespace {

constexpr int kLabelBytes = 80;
constexpr int kLabelStart = 224;

// Label 0 starts at byte 224, label 1 at 304 and label 2 at 384. The index is not checked here.
const char* LabelBytes(const TMRCFileHeader& h, int i) {
  return reinterpret_cast<const char*>(h.header + kLabelStart + kLabelBytes * i);
}

QString FileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

void SetSTEMLabels(TMRCFileHeader& header) {
  header.SetInt(56, 3);
  header.SetLabel(0, kSTEMLabelMaker);
  header.SetLabel(1, kSTEMLabelTitle);
  // Six decimals in the C locale, whatever the user's.
  const QByteArray text = "Wavelength: " + QByteArray::number(double(gMicroscope.wavelength), 'f', 6);
  header.SetLabel(2, text.constData());
}

bool MakeMRCStackHeader(TImageStack* stack, TMRCFileHeader& header) {
  TStackImage* first = stack ? stack->Slice(0) : nullptr;
  if (!first || !first->pixelArray) return false;
  TArray& a = *first->pixelArray;
  header = TMRCFileHeader();
  header.SetInt(1, a.width);
  header.SetInt(2, a.height);
  header.SetInt(3, stack->Count());
  header.SetInt(4, a.complex ? 4 : 2);
  header.SetInt(8, a.width);
  header.SetInt(9, a.height);
  header.SetInt(10, stack->Count());
  // A cell side of 0.5 nm is stored as 5 Angstrom; a size in another unit goes out unscaled.
  const float toAngstrom = first->unitKind == kImageNanometre ? 10.0f : 1.0f;
  header.SetFloat(11, first->sizeX * toAngstrom);
  header.SetFloat(12, first->sizeY * toAngstrom);
  header.SetFloat(13, 1.0f);
  const double stdv = a.Stdv();
  header.SetFloat(55, float(stdv));
  // Building the header also changes the slice: the deviation just computed is kept in it.
  first->standardDeviation = stdv;
  if (stack->stackKind == TImageStack::kSTEMStack) SetSTEMLabels(header);
  return true;
}

bool CheckMRCHeader(const TMRCFileHeader& h, const QString& path, int64_t fileLength, int64_t* dataStart) {
  const int32_t nx = h.nx(), ny = h.ny(), nz = h.nz(), mode = h.mode();
  if (nx <= 0 || ny <= 0 || nz <= 0) {
    PutMessage(QStringLiteral("%1 holds no image: its header gives %2 x %3 x %4 values.")
                   .arg(FileNameOf(path))
                   .arg(nx)
                   .arg(ny)
                   .arg(nz));
    return false;
  }
  if (nx > TImage::kMaxSide || ny > TImage::kMaxSide || nz > kMaxSeriesFrames) {
    PutMessage(QStringLiteral("%1 is too large for an image stack (%2 x %3 pixels, %4 sections): each side may be at "
                              "most %5 and there may be at most %6 sections.")
                   .arg(FileNameOf(path))
                   .arg(nx)
                   .arg(ny)
                   .arg(nz)
                   .arg(TImage::kMaxSide)
                   .arg(kMaxSeriesFrames));
    return false;
  }
  const int valueBytes = TMRCFileHeader::ModeBytes(mode);
  // A size of 0 must stop here, since it would make the needed byte count 0 and let the length
  // test below pass.
  if (valueBytes == 0) {
    PutMessage(QStringLiteral("%1 holds MRC data of mode %2, which Quarvel does not read (modes 0 to 4 and 6).")
                   .arg(FileNameOf(path))
                   .arg(mode));
    return false;
  }
  const int64_t extended = h.extendedHeaderSize();
  const int64_t start = TMRCFileHeader::kSize + extended;
  // Widened before multiplying: 4096 x 4096 x 200 values of 4 bytes make 13,421,772,800 bytes,
  // more than 32 bits hold.
  const int64_t need = int64_t(nx) * int64_t(ny) * int64_t(nz) * valueBytes;
  // Testing start first keeps the remainder from going negative. Bytes beyond the needed ones are
  // accepted.
  if (extended < 0 || start > fileLength || need > fileLength - start) {
    PutMessage(QStringLiteral("%1 is shorter than its MRC header says: %2 bytes of data after byte %3, %4 there.")
                   .arg(FileNameOf(path))
                   .arg(need)
                   .arg(start)
                   .arg(fileLength - start < 0 ? 0 : fileLength - start));
    return false;
  }
  if (dataStart) *dataStart = start;
  return true;
}

bool RecogniseSTEMLabels(const TMRCFileHeader& h) {
  if (h.labelCount() < 2) return false;
  // sizeof counts the closing NUL, so a label that goes on after this text, even with a space,
  // does not match.
  if (std::memcmp(LabelBytes(h, 0), kSTEMLabelMaker, sizeof kSTEMLabelMaker) != 0) return false;
  if (std::memcmp(LabelBytes(h, 1), kSTEMLabelTitle, sizeof kSTEMLabelTitle) != 0) return false;
  if (h.labelCount() >= 3) {
    const QByteArray third = h.Label(2);  // stops at its NUL or the label's end
    if (third.startsWith("Wavelength:")) {
      // The number up to the first character that is not part of it, in the C locale.
      QByteArray number = third.mid(int(sizeof "Wavelength:") - 1).trimmed();
      int end = 0;
      while (end < number.size() && std::strchr("0123456789+-.eE", number[end])) ++end;
      bool ok = false;
      const float wavelength = number.left(end).toFloat(&ok);
      // A number that is unreadable, infinite, zero or negative leaves the wavelength as it was,
      // and the file still counts as a STEM series.
      if (ok && std::isfinite(wavelength) && wavelength > 0.0f) gMicroscope.wavelength = wavelength;
    }
  }
  return true;
}
