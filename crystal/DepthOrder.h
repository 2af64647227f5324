#pragma once
// The drawing order of screen atoms: their places sorted by depth, back to
// front, atoms of equal depth in the order they came. The same order as a
// stable sort comparing the depths with <, found by a radix sort on the
// depths' bits (a view of 10^5 atoms is sorted at every turn).

#include <cstdint>
#include <vector>

// order[i] = the index of the i-th atom to draw, for `n` depths.
void StableDepthOrder(const float* depth, int n, std::vector<int32_t>& order);
