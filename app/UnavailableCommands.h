#pragma once
// Commands whose subsystem this version does not have yet. Their shared menu
// actions stay disabled whatever a window's menu refresh asks, with a tip that
// says what they wait for; reached anyway (by their code or a context menu)
// they say so instead of doing nothing. A subsystem that lands takes its
// commands off the list.

#include <QString>
#include <vector>

class QAction;
class QObject;

struct TUnavailableCommand {
  const char* action;  // the shared action's object name
  const char* needs;   // what is missing, as the tip names it
};

const std::vector<TUnavailableCommand>& UnavailableCommands();
// "Needs <what>, which this version does not have yet."; empty when the
// command is available.
QString UnavailableTip(const QString& actionName);
// Holds every listed action among the children of `owner` disabled, with its
// tip as status and tool tip.
void HoldUnavailableActions(QObject* owner);
// A subsystem that installs itself after the actions were held lets its
// action go: the hold and the tips are dropped and the action counts as
// available (the list keeps naming it for programs without that subsystem).
void ReleaseUnavailableAction(QObject* owner, const char* actionName);
// Shows the action's tip as a message; false (and nothing shown) when the
// command is available.
bool SayUnavailable(const char* actionName);
// For commands no menu lists: "<what> needs a part of the program that this
// version does not have yet."
void SayNotYetAvailable(const char* what);
