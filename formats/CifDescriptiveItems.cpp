#include "formats/CifDescriptiveItems.h"

#include <QSet>
#include <QStringList>

namespace {

bool IsDescriptive(const QString& tag) {
  static const char* const kPrefixes[] = {"_audit_", "_publ_", "_journal_", "_citation_", "_database_"};
  for (const char* prefix : kPrefixes)
    if (tag.startsWith(QLatin1String(prefix))) return true;
  return false;
}

// The first word of a line, lower case (tags compare without case).
QString FirstWord(const QString& trimmed) {
  int end = 0;
  while (end < trimmed.size() && !trimmed[end].isSpace()) ++end;
  return trimmed.left(end).toLower();
}

bool Skippable(const QString& trimmed) { return trimmed.isEmpty() || trimmed.startsWith('#'); }

// Starts a new part of the file: a tag, a loop, a block or a save frame.
bool StartsPart(const QString& trimmed) {
  if (trimmed.startsWith('_')) return true;
  const QString word = FirstWord(trimmed);
  return word.startsWith(QLatin1String("loop_")) || word.startsWith(QLatin1String("data_")) ||
         word.startsWith(QLatin1String("save_")) || word == QLatin1String("global_") ||
         word == QLatin1String("stop_");
}

}  // namespace

QString CifDescriptiveItems(const QString& text) {
  QStringList lines = text.split(QChar('\n'));
  for (QString& line : lines)
    if (line.endsWith(QChar('\r'))) line.chop(1);
  const int n = static_cast<int>(lines.size());
  // A text field runs from a line that begins with ";" to the next such line.
  auto afterTextField = [&](int i) {
    int j = i + 1;
    while (j < n && !lines[j].startsWith(QChar(';'))) ++j;
    return j < n ? j + 1 : n;
  };
  QSet<QString> seen;
  QString out;
  auto keep = [&](int from, int to) {
    while (to > from && Skippable(lines[to - 1].trimmed())) --to;
    for (int k = from; k < to; ++k) out += lines[k] + QChar('\n');
  };
  int i = 0;
  while (i < n) {
    if (lines[i].startsWith(QChar(';'))) {
      i = afterTextField(i);
      continue;
    }
    const QString t = lines[i].trimmed();
    if (Skippable(t)) {
      ++i;
      continue;
    }
    const QString word = FirstWord(t);
    if (word == QLatin1String("loop_")) {
      int j = i + 1;
      QStringList tags;
      while (j < n && !lines[j].startsWith(QChar(';'))) {
        const QString u = lines[j].trimmed();
        if (Skippable(u)) ++j;
        else if (u.startsWith('_')) tags.append(FirstWord(u)), ++j;
        else break;
      }
      while (j < n) {
        if (lines[j].startsWith(QChar(';'))) {
          j = afterTextField(j);
          continue;
        }
        if (StartsPart(lines[j].trimmed())) break;
        ++j;
      }
      bool wanted = !tags.isEmpty() && IsDescriptive(tags.first());
      for (const QString& tag : tags) wanted = wanted && !seen.contains(tag);
      if (wanted) {
        for (const QString& tag : tags) seen.insert(tag);
        keep(i, j);
      }
      i = j;
      continue;
    }
    if (t.startsWith('_')) {
      int j = i + 1;
      if (t.size() == word.size()) {  // the value follows on a line of its own
        int k = j;
        while (k < n && !lines[k].startsWith(QChar(';')) && Skippable(lines[k].trimmed())) ++k;
        if (k < n && lines[k].startsWith(QChar(';'))) j = afterTextField(k);
        else if (k < n && !StartsPart(lines[k].trimmed())) j = k + 1;
      }
      if (IsDescriptive(word) && !seen.contains(word)) {
        seen.insert(word);
        keep(i, j);
      }
      i = j;
      continue;
    }
    ++i;
  }
  return out;
}
