#pragma once
// Where the library's text goes: diagnostics, progress lines and the printed
// forms of the model. The default sink appends to the program's log through
// the message seam; a caller may pass its own sink (tests capture text so).
#include <functional>
#include <string>

using CifMessageSink = std::function<void(const char* text)>;

// Installs a sink; an empty one restores the default. Returns the previous sink.
CifMessageSink CifSetMessageSink(CifMessageSink sink);
// Sends text unchanged (line feeds included) to the current sink.
void CifEmit(const char* text);
void CifEmit(const std::string& text);
// printf-style formatting in the C locale's conventions, then CifEmit.
void CifEmitF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A separator line: the text between runs of dashes, 80 columns in all.
void PrintLine(const char* text);

// Collects what is emitted while it lives, and restores the previous sink.
class CifCapture {
 public:
  CifCapture();
  ~CifCapture();
  CifCapture(const CifCapture&) = delete;
  CifCapture& operator=(const CifCapture&) = delete;
  const std::string& Text() const { return _text; }
  void Clear() { _text.clear(); }

 private:
  std::string _text;
  CifMessageSink _previous;
};
