/*
 * Turns the text into three numbers and one answer. NextLine hands out the non-blank lines through
 * the cursor `at`, LeadingNumber reads the front of each, and ReadVersionText compares each number
 * with the running one before it asks for the next line.
 */
#include "app/VersionText.h"

#include <climits>

namespace {

// The next line that is not blank, leading blanks skipped; false at the end.
bool NextLine(const QByteArray& text, qsizetype& at, QByteArray& line) {
  while (at < text.size()) {
    qsizetype end = text.indexOf('\n', at);
    if (end < 0) end = text.size();
    QByteArray raw = text.mid(at, end - at);
    // After a last line without a newline this is size + 1, which the loop test still takes as the
    // end.
    at = end + 1;
    qsizetype start = 0;
    while (start < raw.size() && (raw[start] == ' ' || raw[start] == '\t' || raw[start] == '\r')) ++start;
    if (start == raw.size()) continue;
    line = raw.mid(start);
    return true;
  }
  return false;
}

// The decimal integer the line begins with (an optional sign), 0 when none;
// clamped to the int range.
int LeadingNumber(const QByteArray& line) {
  qsizetype i = 0;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  long long value = 0;
  bool any = false;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    any = true;
    // Stops growing once past INT_MAX, so long long cannot overflow however many digits follow:
    // 99999999999 stays at 9999999999 and is clamped below.
    if (value <= INT_MAX) value = value * 10 + (line[i] - '0');
  }
  if (!any) return 0;
  if (value > INT_MAX) value = negative ? static_cast<long long>(INT_MAX) + 1 : INT_MAX;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

bool ReadVersionText(const QByteArray& text, const int running[3], int newest[3]) {
  newest[0] = newest[1] = newest[2] = 0;
  qsizetype at = 0;
  QByteArray line;
  if (!NextLine(text, at, line)) return false;
  newest[0] = LeadingNumber(line);
  if (newest[0] != running[0]) return false;
  if (!NextLine(text, at, line)) return false;
  newest[1] = LeadingNumber(line);
  if (newest[1] != running[1]) return newest[1] > running[1];
  if (!NextLine(text, at, line)) return false;
  newest[2] = LeadingNumber(line);
  return newest[2] > running[2];
}
