/*
 * Adds up the MemAvailable and SwapFree lines of Linux's /proc/meminfo, each turned from kB into
 * bytes.
 */
#include "core/AvailableMemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

int64_t AvailableMemoryBytes() {
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (!meminfo.open(QIODevice::ReadOnly)) return -1;
  int64_t available = -1, swapFree = 0;
  for (const QByteArray& line : meminfo.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    bool ok = false;
    const int64_t kb = parts[1].toLongLong(&ok);
    if (!ok) continue;
    if (parts[0] == "MemAvailable:") available = kb * 1024;
    if (parts[0] == "SwapFree:") swapFree = kb * 1024;
  }
  // Without a MemAvailable line the answer is -1 even if swap was found; a missing SwapFree counts
  // as 0.
  return available < 0 ? -1 : available + swapFree;
}
