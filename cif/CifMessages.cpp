/*
 * Sends text to one sink shared by the whole process: CifEmitF formats and calls CifEmit, which
 * falls back to Report while the sink is empty, and CifCapture swaps the sink for its lifetime.
 */
#include "cif/CifMessages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/UserMessages.h"

namespace {
CifMessageSink& Sink() {
  static CifMessageSink sink;
  return sink;
}
}  // namespace

CifMessageSink CifSetMessageSink(CifMessageSink sink) {
  CifMessageSink previous = Sink();
  Sink() = std::move(sink);
  return previous;
}

void CifEmit(const char* text) {
  if (!text || !*text) return;
  if (Sink())
    Sink()(text);
  else
    Report(text);
}

void CifEmit(const std::string& text) { CifEmit(text.c_str()); }

void CifEmitF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the second vsnprintf needs its own copy.
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    CifEmit(buffer.data());
  }
  va_end(again);
}

CifCapture::CifCapture() {
  _previous = CifSetMessageSink([this](const char* text) { _text += text; });
}

// Nested captures must end in reverse order of creation, since each puts back the sink it found.
CifCapture::~CifCapture() { CifSetMessageSink(std::move(_previous)); }
