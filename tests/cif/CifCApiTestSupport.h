#pragma once
// Helpers of the flat-interface tests: take over what a function handed out,
// copy it and release it with free(), as a caller must.

#include <cstdlib>
#include <string>
#include <vector>

namespace cifcapi {

using Strings = std::vector<std::string>;

// The n texts of a list ("<null>" for a null slot), each freed, then the list.
inline Strings Take(char** list, long long n) {
  Strings out;
  for (long long i = 0; list && i < n; ++i) {
    out.push_back(list[i] ? list[i] : "<null>");
    std::free(list[i]);
  }
  std::free(list);
  return out;
}

inline std::string Take(char* text) {
  std::string s = text ? text : "<null>";
  std::free(text);
  return s;
}

}  // namespace cifcapi
