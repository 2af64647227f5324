#pragma once
// A window title for the questions asked while it lives (the application's
// question dialog shows it instead of its form's placeholder); other message
// handlers pass over it. GUI thread only.

#include <QString>

class TQuestionTitle {
 public:
  explicit TQuestionTitle(const QString& title);
  ~TQuestionTitle();
  TQuestionTitle(const TQuestionTitle&) = delete;
  TQuestionTitle& operator=(const TQuestionTitle&) = delete;
  // The title in force; empty when none.
  static QString Current();

 private:
  QString before;
};
