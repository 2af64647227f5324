#include "core/MemAssert.h"

#include <QString>
#include <cstdint>

#include "core/UserMessages.h"

void MemAssert(bool ok, long count) {
  if (ok) return;
  // Printed as a 32-bit int, as the callers' buffers are counted.
  auto bytes = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(count) * 4u));
  PutMessage(QString::asprintf("Memory Failure: Failed to allocate %d bytes", bytes));
}

void Beep(long) {}
