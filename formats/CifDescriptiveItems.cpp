#include "formats/CifDescriptiveItems.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QStringView>

// Every line of the file passes through here, the rows of large atom loops too: the
// lines are views into the text, and only tags become strings of their own.
namespace {

bool IsDescriptive(const QString& tag) {
  static const char* const kPrefixes[] = {"_audit_", "_publ_", "_journal_", "_citation_", "_database_"};
  for (const char* prefix : kPrefixes)
    if (tag.startsWith(QLatin1String(prefix))) return true;
  return false;
}

// The first word of a line.
QStringView FirstWord(QStringView trimmed) {
  qsizetype end = 0;
  while (end < trimmed.size() && !trimmed[end].isSpace()) ++end;
  return trimmed.left(end);
}

// A tag as compared: lower case (tags compare without case).
QString TagOf(QStringView trimmed) { return FirstWord(trimmed).toString().toLower(); }

// `word` begins with (or, whole, is) the lower-case ASCII `lower`, compared
// letter by lower-cased letter.
bool LowerStartsWith(QStringView word, const char* lower, bool whole = false) {
  qsizetype i = 0;
  for (; lower[i]; ++i)
    if (i >= word.size() || word[i].toLower() != QLatin1Char(lower[i])) return false;
  return !whole || i == word.size();
}

bool Skippable(QStringView trimmed) { return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')); }

// Starts a new part of the file: a tag, a loop, a block or a save frame.
bool StartsPart(QStringView trimmed) {
  if (trimmed.startsWith(QLatin1Char('_'))) return true;
  // Rows of values mostly fail on their first letter.
  switch (trimmed.isEmpty() ? u' ' : trimmed.front().toLower().unicode()) {
    case u'l': case u'd': case u's': case u'g': break;
    default: return false;
  }
  const QStringView word = FirstWord(trimmed);
  return LowerStartsWith(word, "loop_") || LowerStartsWith(word, "data_") || LowerStartsWith(word, "save_") ||
         LowerStartsWith(word, "global_", true) || LowerStartsWith(word, "stop_", true);
}

}  // namespace

QString CifDescriptiveItems(const QString& text) {
  QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
  for (QStringView& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  const int n = static_cast<int>(lines.size());
  // A text field runs from a line that begins with ";" to the next such line.
  auto afterTextField = [&](int i) {
    int j = i + 1;
    while (j < n && !lines[j].startsWith(QLatin1Char(';'))) ++j;
    return j < n ? j + 1 : n;
  };
  QSet<QString> seen;
  QString out;
  auto keep = [&](int from, int to) {
    while (to > from && Skippable(lines[to - 1].trimmed())) --to;
    for (int k = from; k < to; ++k) {
      out += lines[k];
      out += QLatin1Char('\n');
    }
  };
  int i = 0;
  while (i < n) {
    if (lines[i].startsWith(QLatin1Char(';'))) {
      i = afterTextField(i);
      continue;
    }
    const QStringView t = lines[i].trimmed();
    if (Skippable(t)) {
      ++i;
      continue;
    }
    const QStringView word = FirstWord(t);
    if (LowerStartsWith(word, "loop_", true)) {
      int j = i + 1;
      QStringList tags;
      while (j < n && !lines[j].startsWith(QLatin1Char(';'))) {
        const QStringView u = lines[j].trimmed();
        if (Skippable(u)) ++j;
        else if (u.startsWith(QLatin1Char('_'))) tags.append(TagOf(u)), ++j;
        else break;
      }
      while (j < n) {
        if (lines[j].startsWith(QLatin1Char(';'))) {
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
    if (t.startsWith(QLatin1Char('_'))) {
      const QString tag = word.toString().toLower();
      int j = i + 1;
      if (t.size() == word.size()) {  // the value follows on a line of its own
        int k = j;
        while (k < n && !lines[k].startsWith(QLatin1Char(';')) && Skippable(lines[k].trimmed())) ++k;
        if (k < n && lines[k].startsWith(QLatin1Char(';'))) j = afterTextField(k);
        else if (k < n && !StartsPart(lines[k].trimmed())) j = k + 1;
      }
      if (IsDescriptive(tag) && !seen.contains(tag)) {
        seen.insert(tag);
        keep(i, j);
      }
      i = j;
      continue;
    }
    ++i;
  }
  return out;
}
