#pragma once
// Shared test helpers: a scripted user-message handler and small utilities.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QString>
#include <QElapsedTimer>
#include <algorithm>
#include <clocale>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "core/UserMessages.h"

struct TCapturedMessage {
  TUserMessageKind kind;
  QString text;
};

// Records every message and answers questions and dialogs from scripted queues.
// Installed by the test main for every test; reach it with ScriptedMessages().
class TScriptedMessages : public TUserMessageHandler {
 public:
  std::vector<TCapturedMessage> captured;
  std::deque<bool> questionAnswers;  // default when empty: false (reject)
  std::deque<int> integerAnswers;    // empty: cancelled
  std::deque<double> floatAnswers;   // empty: cancelled
  std::deque<QString> fileAnswers;   // empty: cancelled
  std::deque<int> rangeAnswers;      // integers in a range; empty: cancelled
  std::deque<QColor> colourAnswers;  // empty: cancelled
  std::vector<int> rangeStarts;      // the value each ranged integer dialog started at
  std::vector<QColor> colourStarts;  // the colour each colour dialog started at
  std::vector<TFileDialogRequest> fileRequests;  // each file dialog as it was asked for
  QString log;                       // everything reported, concatenated

  void clear() {
    captured.clear(); questionAnswers.clear(); integerAnswers.clear();
    floatAnswers.clear(); fileAnswers.clear(); log.clear();
    rangeAnswers.clear(); colourAnswers.clear(); rangeStarts.clear(); colourStarts.clear();
    fileRequests.clear();
  }
  // Texts of the captured messages of one kind, in order.
  std::vector<QString> texts(TUserMessageKind kind) const {
    std::vector<QString> out;
    for (const auto& m : captured) if (m.kind == kind) out.push_back(m.text);
    return out;
  }
  // Modal messages (PutMessage and information boxes).
  std::vector<QString> messages() const {
    std::vector<QString> out;
    for (const auto& m : captured)
      if (m.kind == TUserMessageKind::Message || m.kind == TUserMessageKind::Information) out.push_back(m.text);
    return out;
  }

  void message(const QString& title, const QString& text) override {
    captured.push_back({title.isEmpty() ? TUserMessageKind::Message : TUserMessageKind::Information, text});
  }
  void report(const QString& text) override { captured.push_back({TUserMessageKind::Report, text}); log += text; }
  void status(const QString& text) override { captured.push_back({TUserMessageKind::Status, text}); }
  bool question(const QString& text, const QString&, const QString&, QWidget*) override {
    captured.push_back({TUserMessageKind::Question, text});
    if (questionAnswers.empty()) return false;
    bool a = questionAnswers.front(); questionAnswers.pop_front(); return a;
  }
  bool promptInteger(const QString& prompt, int& value) override {
    captured.push_back({TUserMessageKind::PromptInteger, prompt});
    if (integerAnswers.empty()) return false;
    value = integerAnswers.front(); integerAnswers.pop_front(); return true;
  }
  bool promptFloat(const QString& prompt, double& value) override {
    captured.push_back({TUserMessageKind::PromptFloat, prompt});
    if (floatAnswers.empty()) return false;
    value = floatAnswers.front(); floatAnswers.pop_front(); return true;
  }
  // Captured text: the title, a line feed and the label.
  bool promptIntegerInRange(const QString& title, const QString& label, int, int, int& value) override {
    captured.push_back({TUserMessageKind::PromptIntegerInRange, title + "\n" + label});
    rangeStarts.push_back(value);
    if (rangeAnswers.empty()) return false;
    value = rangeAnswers.front(); rangeAnswers.pop_front(); return true;
  }
  bool chooseColor(QColor& colour) override {
    captured.push_back({TUserMessageKind::ChooseColor, QString()});
    colourStarts.push_back(colour);
    if (colourAnswers.empty()) return false;
    colour = colourAnswers.front(); colourAnswers.pop_front(); return true;
  }
  QString saveFileName(const TFileDialogRequest& r) override { return nextFile(TUserMessageKind::SaveFile, r); }
  QString openFileName(const TFileDialogRequest& r) override { return nextFile(TUserMessageKind::OpenFile, r); }

 private:
  QString nextFile(TUserMessageKind kind, const TFileDialogRequest& r) {
    captured.push_back({kind, r.caption});
    fileRequests.push_back(r);
    if (fileAnswers.empty()) return QString();
    QString f = fileAnswers.front(); fileAnswers.pop_front();
    if (!r.defaultSuffix.isEmpty() && !f.isEmpty() && !f.section('/', -1).contains('.'))
      f += "." + r.defaultSuffix;
    return f;
  }
};

// The handler installed for the running test (cleared before each test).
TScriptedMessages& ScriptedMessages();

// Folder holding the source tree's test fixtures: tests/<folder>/data.
QString TestDataDir(const char* folder);

// Puts a locale in force for the scope and restores the one before (whose
// numeric part is "C") after.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name)
      : saved_(std::setlocale(LC_ALL, nullptr)), ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~LocaleScope() {
    std::setlocale(LC_ALL, saved_.c_str());
    std::setlocale(LC_NUMERIC, "C");
  }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_;
};

// Time taken by work, for limits that catch runaway work: the shorter of wall and
// processor time. A busy machine stretches the first, work spread over threads the
// second; work that is really slow lengthens both.
class WorkClock {
 public:
  WorkClock() {
    wall_.start();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_);
  }
  double Seconds() const {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    const double cpu = double(now.tv_sec - cpu_.tv_sec) + (now.tv_nsec - cpu_.tv_nsec) * 1e-9;
    return std::min(wall_.elapsed() / 1000.0, cpu);
  }

 private:
  QElapsedTimer wall_;
  timespec cpu_{};
};

// A file's bytes, empty when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
