#pragma once
// A scratch buffer of floats from TArray::NewBuffer, released when it goes out of
// scope (the working copies of the storage conversions).
#include <cstdint>
#include <cstring>

#include "numeric/TArray.h"

class Array3DBuffer {
 public:
  explicit Array3DBuffer(int64_t n) : data_(TArray::NewBuffer(static_cast<std::size_t>(n > 0 ? n : 0))) {}
  // A copy of the first n floats of source.
  Array3DBuffer(const float* source, int64_t n) : Array3DBuffer(n) {
    if (n > 0) std::memcpy(data_, source, static_cast<std::size_t>(n) * sizeof(float));
  }
  ~Array3DBuffer() { TArray::DeleteBuffer(data_); }
  Array3DBuffer(const Array3DBuffer&) = delete;
  Array3DBuffer& operator=(const Array3DBuffer&) = delete;
  float* data() { return data_; }
  const float* data() const { return data_; }
  // Hands the buffer over; the caller frees it with TArray::DeleteBuffer.
  float* release() {
    float* p = data_;
    data_ = nullptr;
    return p;
  }

 private:
  float* data_;
};
