#pragma once
// A message handler that shows nothing and declines every question: for
// programs that run without a user (benchmarks, fuzz harnesses).
#include <QString>

#include "core/UserMessages.h"

class TSilentMessageHandler : public TUserMessageHandler {
 public:
  void message(const QString&, const QString&) override {}
  void report(const QString&) override {}
  void status(const QString&) override {}
  bool question(const QString&, const QString&, const QString&, QWidget*) override { return false; }
  bool promptInteger(const QString&, int&) override { return false; }
  bool promptFloat(const QString&, double&) override { return false; }
  QString saveFileName(const TFileDialogRequest&) override { return QString(); }
  QString openFileName(const TFileDialogRequest&) override { return QString(); }
};
