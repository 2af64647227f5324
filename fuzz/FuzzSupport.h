#pragma once
// Shared set-up of the libFuzzer harnesses: each harness feeds one reader of
// outside input the bytes libFuzzer makes and lets the sanitizers judge.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Once per process, from LLVMFuzzerInitialize: a Qt application object, numbers
// in the C locale, the user's cache, data and settings folders inside a folder of
// this run (never the real ones), the CIF dictionary folder of the build, and
// every message the program would show or log dropped (a message box per input
// would only slow the run).
void FuzzSetUp();

// The folder of this run (removed at exit).
QString FuzzFolder();

// Writes the bytes to the file `name` of the run's folder; its path.
QString FuzzWriteFile(const QString& name, const uint8_t* data, std::size_t size);
QString FuzzWriteFile(const QString& name, const QByteArray& bytes);

// A file of the source tree, e.g. "tests/cif/data/road_small.cif".
QString FuzzSourcePath(const char* relative);

// An input read as damage to a genuine file, for readers whose input is written
// by the program itself and checked before use (caches): every three bytes are
// one edit, a position (two bytes, big-endian, modulo the length + 1) and a byte:
// XORed onto the file there, or appended at the end, or, when 0, cutting the
// file there. The empty input is the genuine file, so the fuzzer starts deep in
// the reader, a short input damages any part, and every byte string is reachable.
QByteArray FuzzDamage(const QByteArray& genuine, const uint8_t* data, std::size_t size);
