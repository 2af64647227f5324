// The process's own memory figures, read from /proc/self/status.
#pragma once

#include <QByteArray>
#include <QFile>
#include <cstring>

// A figure of /proc/self/status in MB ("VmHWM:" the peak resident memory since
// the last reset, "VmRSS:" the resident memory now); 0 where it cannot be read.
inline double StatusMB(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}
