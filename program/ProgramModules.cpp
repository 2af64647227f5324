/*
 * Finds a module's library by its folder name, loads it and runs its install function, which puts
 * the real hooks in place. The outcome is kept per folder for the rest of the run: a loaded module
 * is not installed twice, and a failed one is not looked for again.
 */
#include "program/ProgramModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <map>
#include <string>

#include "core/UserMessages.h"

namespace {

enum class TModuleState { NotLoaded, Loaded, Failed };

// References into a std::map survive later insertions. LoadProgramModule relies on this: it holds
// one while install() runs, even if that loads another module.
std::map<std::string, TModuleState>& States() {
  static std::map<std::string, TModuleState> states;
  return states;
}

QString ModuleFileName(const char* folder) {
  return QStringLiteral("libquarvel_module_%1.so").arg(QLatin1String(folder));
}

}  // namespace

QStringList ProgramModuleFolders() {
  QStringList folders;
#ifdef QUARVEL_MODULE_DIR
  folders << QStringLiteral(QUARVEL_MODULE_DIR);
#endif
  const QString here = QCoreApplication::applicationDirPath();
  folders << here + QStringLiteral("/modules") << here + QStringLiteral("/../lib/quarvel");
  return folders;
}

QStringList ProgramModules() {
#ifdef QUARVEL_MODULES
  return QString::fromLatin1(QUARVEL_MODULES).split(QLatin1Char(','), Qt::SkipEmptyParts);
#else
  return {};
#endif
}

bool LoadProgramModule(const char* folder) {
  TModuleState& state = States()[folder];
  if (state == TModuleState::Loaded) return true;
  if (state == TModuleState::Failed) return false;
  QString path;
  // The first folder that has the file wins; if that file then fails to load, the later folders
  // are not tried.
  for (const QString& dir : ProgramModuleFolders()) {
    const QString candidate = QDir(dir).filePath(ModuleFileName(folder));
    if (QFileInfo::exists(candidate)) {
      path = candidate;
      break;
    }
  }
  QString reason;
  if (path.isEmpty()) {
    reason = QStringLiteral("%1 is in none of %2").arg(ModuleFileName(folder), ProgramModuleFolders().join(QStringLiteral(", ")));
  } else {
    // Never unloaded: its hooks stay installed for the rest of the run.
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
      reason = library.errorString();
    } else if (auto install = reinterpret_cast<void (*)()>(library.resolve("QuarvelInstallModule"))) {
      // Marked before install() runs, so a request for the same module from inside it returns true
      // and does not install again.
      state = TModuleState::Loaded;
      install();
      return true;
    } else {
      reason = QStringLiteral("%1 has no install function").arg(path);
    }
  }
  state = TModuleState::Failed;
  PutMessage(QStringLiteral("Quarvel could not load its %1 module, so this command cannot run (%2).")
                 .arg(QLatin1String(folder), reason));
  return false;
}
