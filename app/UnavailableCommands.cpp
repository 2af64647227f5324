/*
 * Keeps the commands of a fixed table disabled and tells the user why. HoldUnavailableActions sets
 * the tips and hooks each action's changed signal; ReleaseUnavailableAction undoes both and notes
 * the name in a list that lasts for the whole run. UnavailableTip reads that list and the table,
 * and SayUnavailable takes an empty tip to mean that the command is available.
 */
#include "app/UnavailableCommands.h"

#include <QAction>
#include <QObject>
#include <QStringList>

#include "core/UserMessages.h"

namespace {

constexpr const char* kSectionWindows = "the interface and cross-section windows";

}  // namespace

const std::vector<TUnavailableCommand>& UnavailableCommands() {
  static const std::vector<TUnavailableCommand> commands = {
      {"actionNew_Cross_Section", kSectionWindows},
      {"actionNew_Interface", kSectionWindows},
  };
  return commands;
}

namespace {
// The actions whose subsystem installed itself after all.
QStringList& Released() {
  static QStringList released;
  return released;
}
}  // namespace

QString UnavailableTip(const QString& actionName) {
  // Asked before the table, because the table goes on naming an action after its release.
  if (Released().contains(actionName)) return QString();
  for (const TUnavailableCommand& c : UnavailableCommands())
    if (actionName == QLatin1String(c.action))
      return QStringLiteral("Needs %1, which this version does not have yet.").arg(QLatin1String(c.needs));
  return QString();
}

void HoldUnavailableActions(QObject* owner) {
  if (!owner) return;
  for (const TUnavailableCommand& c : UnavailableCommands()) {
    auto* action = owner->findChild<QAction*>(QLatin1String(c.action));
    if (!action) continue;
    const QString tip = UnavailableTip(action->objectName());
    action->setStatusTip(tip);
    action->setToolTip(tip);
    action->setEnabled(false);
    // Whoever enables it later (a window's menu refresh) is overruled at once.
    QObject::connect(action, &QAction::changed, action, [action] {
      // Disabling emits changed again; the nested call finds the action disabled and stops, so the
      // isEnabled test is what ends the recursion.
      if (action->isEnabled()) action->setEnabled(false);
    });
  }
}

void ReleaseUnavailableAction(QObject* owner, const char* actionName) {
  // Noted even when owner is null or has no such action, so the tip is empty from now on either
  // way.
  if (!Released().contains(QLatin1String(actionName))) Released().append(QLatin1String(actionName));
  auto* action = owner ? owner->findChild<QAction*>(QLatin1String(actionName)) : nullptr;
  if (!action) return;
  // Removes the connections from changed whose receiver is the action itself, which is how the
  // hold was made; other receivers stay connected. The action remains disabled until someone
  // enables it.
  QObject::disconnect(action, &QAction::changed, action, nullptr);
  action->setStatusTip(QString());
  action->setToolTip(QString());
}

void SayNotYetAvailable(const char* what) {
  PutMessage(QStringLiteral("%1 needs a part of the program that this version does not have yet.")
                 .arg(QLatin1String(what)));
}

bool SayUnavailable(const char* actionName) {
  const QString tip = UnavailableTip(QLatin1String(actionName));
  if (tip.isEmpty()) return false;
  PutMessage(tip);
  return true;
}
