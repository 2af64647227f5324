// A bounds-checked reading cursor over a file's bytes, shared by the binary
// readers. Every read says whether it fit; a failed read leaves the cursor in
// its failed state so a reader can check once after a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

class ByteCursor {
 public:
  ByteCursor(const void* data, size_t size, bool bigEndian = false)
      : data_(static_cast<const unsigned char*>(data)), size_(size), bigEndian_(bigEndian) {}

  size_t size() const { return size_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
  bool ok() const { return ok_; }
  bool bigEndian() const { return bigEndian_; }
  void setBigEndian(bool big) { bigEndian_ = big; }
  const unsigned char* data() const { return data_; }

  // True when `count` items of `itemSize` bytes fit from `offset` on, without overflow.
  bool fits(uint64_t offset, uint64_t count, uint64_t itemSize = 1) const {
    if (offset > size_) return false;
    if (itemSize != 0 && count > (size_ - offset) / itemSize) return false;
    return true;
  }

  bool seek(uint64_t offset) {
    if (offset > size_) return fail();
    pos_ = size_t(offset);
    return true;
  }
  bool skip(uint64_t count) {
    if (count > remaining()) return fail();
    pos_ += size_t(count);
    return true;
  }

  bool bytes(void* out, size_t count) {
    if (count > remaining()) return fail();
    if (count) std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
  }

  // Reads one integer or floating value in the cursor's byte order; 0 on failure.
  template <typename T>
  T read() {
    static_assert(std::is_arithmetic<T>::value, "plain values only");
    unsigned char raw[sizeof(T)];
    if (!bytes(raw, sizeof(T))) return T(0);
    if (bigEndian_ != hostBigEndian())
      for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }
  template <typename T>
  bool read(T& value) {
    value = read<T>();
    return ok_;
  }

  // Up to `count` bytes as text, stopping early at a NUL.
  std::string text(size_t count) {
    if (count > remaining()) {
      fail();
      return std::string();
    }
    const char* p = reinterpret_cast<const char*>(data_ + pos_);
    pos_ += count;
    return std::string(p, strnlen(p, count));
  }

  static bool hostBigEndian() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0;
  }

 private:
  bool fail() {
    ok_ = false;
    return false;
  }

  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
  bool bigEndian_;
  bool ok_ = true;
};
