#pragma once
// Advises the whole huge pages inside [begin, begin + bytes) of a block from
// elsewhere (the heap) for transparent huge pages, when it spans 4 MiB or more.
// Only pages not yet touched are affected.
#include <cstddef>

void AdviseHugePages(void* begin, std::size_t bytes) noexcept;
