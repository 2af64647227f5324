#pragma once
// MemAssert: reports a failed buffer allocation of `count` 4-byte values with
// the modal message "Memory Failure: Failed to allocate %d bytes" (count x 4).
// Beep(long): silent (the audible Beep(int) is in core/UserMessages.h).

void MemAssert(bool ok, long count);
void Beep(long);
