/*
 * Hands out and frees the numbers behind window tags through a table of one byte per number, 0 for
 * free and 1 for taken. A taken number travels as text, and the text is parsed back when the tag
 * is freed, so the parser has to accept what ImageWindowTagText writes. The title helpers do not
 * touch the table.
 */
#include "imagewindow/ImageWindowTags.h"

#include <cstdlib>
#include <cstring>

#include "app/TTable.h"
#include "core/UserMessages.h"

unsigned char* ImageWindowTagTable() {
  // The trailing () zeroes the array, so every number starts free.
  if (!gImageWindowTags) gImageWindowTags = new unsigned char[kImageWindowTagCount]();
  return gImageWindowTags;
}

int TakeImageWindowTag(int requested) {
  unsigned char* table = ImageWindowTagTable();
  int use = requested;
  if (requested < 0) {
    use = -1;
    for (int n = 0; n < kImageWindowTagCount; ++n)
      if (table[n] == 0) {
        use = n;
        break;
      }
    if (use < 0) return -1;
  } else if (requested >= kImageWindowTagCount) {
    PutMessage("Please use a window tag in the range 0-499");
    use = kImageWindowTagCount - 1;
  }
  table[use] = 1;
  return use;
}

int ImageWindowTagNumber(const char* tagText) {
  // strtol would accept a sign or spaces, so the first digit is checked beforehand: "A-3" gives
  // -1.
  if (!tagText || tagText[0] != 'A' || tagText[1] < '0' || tagText[1] > '9') return -1;
  char* end = nullptr;
  const long n = std::strtol(tagText + 1, &end, 10);
  if (*end != 0 || n < 0 || n >= kImageWindowTagCount) return -1;
  return int(n);
}

void ReleaseImageWindowTag(int number) {
  if (number < 0 || number >= kImageWindowTagCount) return;
  ImageWindowTagTable()[number] = 0;
}

void ReleaseImageWindowTag(const char* tagText) { ReleaseImageWindowTag(ImageWindowTagNumber(tagText)); }

QByteArray ImageWindowTagText(int number) {
  if (number < 0) return QByteArray();
  return QByteArray("A") + QByteArray::number(number);
}

QByteArray TruncateUtf8(const QByteArray& text, int maxBytes) {
  if (text.size() <= maxBytes) return text;
  // With "aé" (3 bytes) and a limit of 2, byte 2 is a continuation byte, so the cut moves to 1.
  int cut = maxBytes;
  // Step back over continuation bytes so no character is split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.left(cut);
}

QString ImageWindowTitle(const QByteArray& tagText, const QString& name) {
  const QByteArray text = name.isEmpty() ? QByteArray("untitled") : name.toUtf8();
  return QString::fromUtf8(TruncateUtf8(tagText + " : " + text, 255));
}
