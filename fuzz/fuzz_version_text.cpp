// The update server's version text, read against a running version taken from
// the first three bytes (each as a small signed number); the rest is the text.
// What the reader gives must agree with the text: a newer release is only ever
// one of the running major version.
#include <cstdint>
#include <cstdlib>

#include "app/VersionText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int running[3] = {static_cast<int8_t>(data[0]) % 8, static_cast<int8_t>(data[1]) % 8,
                          static_cast<int8_t>(data[2]) % 8};
  const QByteArray text(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
  int newest[3] = {-7, -7, -7};
  const bool newer = ReadVersionText(text, running, newest);
  if (newer) {
    if (newest[0] != running[0]) std::abort();
    if (newest[1] < running[1] || (newest[1] == running[1] && newest[2] <= running[2])) std::abort();
  }
  return 0;
}
