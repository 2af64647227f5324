#pragma once
// Growable arrays over raw storage: elements are copy-constructed in, assigned
// over, destroyed one by one and moved as raw bytes. The library only creates
// ReVarCifArray<T>, whose growth step doubles with every growth.
// Element access is checked against the element count (not the capacity): an
// index at or past the count reaches HandleRangeError, which by default prints
// a line and throws the C string "Index out of range in reading CIF file".

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

// Elements move as raw bytes (memmove and realloc), which is sound only for a
// type that holds no pointer into itself. A type is allowed when it is
// trivially copyable or declares itself with CIF_RELOCATABLE after its class;
// every array operation that moves bytes checks this at compile time.
template <class T>
struct CifRelocatable : std::is_trivially_copyable<T> {};
#define CIF_RELOCATABLE(T) \
  template <>              \
  struct CifRelocatable<T> : std::true_type {}

typedef unsigned int (*CifRangeErrorHandler)(const char* name, unsigned int index, unsigned int bound);

// Prints " Subscript of <name> <index> out of range (0, <bound-1>)" and throws.
unsigned int DefaultRangeErrorHandler(const char* name, unsigned int index, unsigned int bound);
// Same behaviour; never installed.
unsigned int HandleRangeErr(const char* name, unsigned int index, unsigned int bound);
// Process-wide handler, DefaultRangeErrorHandler unless changed.
extern CifRangeErrorHandler HandleRangeError;
// Throws the range-error text; used when a handler returns an index that is still bad.
[[noreturn]] void CifThrowRangeError();

// Plain memory for elements that move as raw bytes. Small blocks come from
// malloc (grown with realloc). From 64 kB on a block has one of a few sizes
// per doubling and, once released, waits in a bounded list of this thread for
// the next request of its size: files read one after another then refill warm
// memory instead of faulting in and zeroing fresh pages each time. Past 2 MB
// a block is mapped pages of its own, grown by remapping without a copy (the
// columns of a large loop grow to hundreds of megabytes). A mapped block is
// backed by large pages up to the last whole large page of the bytes asked
// for, and by small pages beyond: a large page there would stay resident and
// mostly unused.
struct CifStorage {
  static constexpr std::size_t kPooledBytes = std::size_t(64) << 10;
  static constexpr std::size_t kMappedBytes = std::size_t(2) << 20;
  static constexpr std::size_t kLargePage = std::size_t(2) << 20;
  // Whether the block that serves a request of bytes is mapped.
  static bool Mapped(std::size_t bytes) { return MappedBlock(BlockBytes(bytes)); }
  static bool MappedBlock(std::size_t blockBytes) { return blockBytes > kMappedBytes; }
  // The size of the block that serves a request: below 64 kB the request,
  // then a quarter step of its power of two (whole pages), from 2 MB on
  // whole large pages.
  static std::size_t BlockBytes(std::size_t bytes);
  // Whether a block of bytes not mapped and kept for reuse had better stay
  // whole than shrink to hold newBytes.
  static bool WorthKeeping(std::size_t bytes, std::size_t newBytes) {
    std::size_t from = BlockBytes(bytes);
    return from >= kPooledBytes && !MappedBlock(from) && BlockBytes(newBytes) * 4 >= from * 3;
  }
  // Kept only for the mapped storage of the parse cache's columns.
  static std::size_t MappedBytes(std::size_t bytes) { return BlockBytes(bytes); }
  // A block for bytes; *fresh (when given) tells whether it is new mapped
  // memory, which reads as zeros.
  static void* Allocate(std::size_t bytes, bool* fresh = nullptr);
  static void Release(void* p, std::size_t bytes);
  // Storage of newBytes holding the first used bytes of p (of bytes).
  static void* Resize(void* p, std::size_t bytes, std::size_t newBytes, std::size_t used);
  // Faults in the pages of the first n bytes of mapped storage with one call.
  // Refused by kernels before 5.14: the pages then fault in one by one.
  static void FaultInPages(void* p, std::size_t n) {
#ifdef MADV_POPULATE_WRITE
    ::madvise(p, n, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
  }
  // Bytes of released blocks this thread keeps for reuse (for tests).
  static std::size_t KeptBytes();
  // Gives the kept blocks of this thread back to the system.
  static void DropKept();
};

template <class T>
class CifArray {
 public:
  virtual ~CifArray() {}
  virtual unsigned int Assign(const T* elements, unsigned int n) = 0;
  virtual unsigned int Capacity() const = 0;
  virtual unsigned int InsertAt(unsigned int index, const T* elements, unsigned int n) = 0;
};

template <class T>
class VarCifArray : public CifArray<T> {};

template <class T>
class DymVarCifArray : public VarCifArray<T> {
 public:
  T* _data;
  unsigned int _count;
  unsigned int _capacity;

  // Storage for one slot; it is allocated when the first element arrives.
  DymVarCifArray() : _data(nullptr), _count(0), _capacity(1) {}
  ~DymVarCifArray() override {
    DestroyRange(0, _count);
    _count = 0;
    Release(_data, _capacity);
    _data = nullptr;
  }
  DymVarCifArray(const DymVarCifArray&) = delete;
  DymVarCifArray& operator=(const DymVarCifArray&) = delete;

  unsigned int Capacity() const override { return _capacity; }

  unsigned int Assign(const T* elements, unsigned int n) override { return AssignCommon(elements, n); }

  unsigned int InsertAt(unsigned int index, const T* elements, unsigned int n) override {
    return InsertFree(index, elements, n);
  }

  T& operator[](unsigned int i) { return _data[Checked(i)]; }
  const T& operator[](unsigned int i) const { return _data[Checked(i)]; }

  unsigned int DeleteAt(unsigned int index, unsigned int n) {
    if (index >= _count || n == 0) return 0;
    unsigned int end = (n > _count - index) ? _count : index + n;
    unsigned int removed = end - index;
    DestroyRange(index, end);
    MoveElements(_data + index, _data + end, _count - end);
    _count -= removed;
    return removed;
  }

 protected:
  static bool Mapped(unsigned int n) { return CifStorage::Mapped(Bytes(n)); }
  static T* Allocate(unsigned int n) { return static_cast<T*>(CifStorage::Allocate(Bytes(n))); }
  static void Release(T* p, unsigned int capacity) { CifStorage::Release(p, Bytes(capacity)); }
  // Storage of newCapacity slots holding the first count elements of p (of capacity slots).
  static T* Resize(T* p, unsigned int capacity, unsigned int newCapacity, unsigned int count) {
    return static_cast<T*>(CifStorage::Resize(p, Bytes(capacity), Bytes(newCapacity),
                                              static_cast<std::size_t>(count) * sizeof(T)));
  }
  static void FaultInPages(void* p, std::size_t n) { CifStorage::FaultInPages(p, n); }
  static std::size_t MappedBytes(unsigned int n) { return CifStorage::MappedBytes(Bytes(n)); }
  static std::size_t Bytes(unsigned int n) { return n ? static_cast<std::size_t>(n) * sizeof(T) : 1u; }
  static void MoveElements(T* to, const T* from, unsigned int n) {
    static_assert(CifRelocatable<T>::value, "CifArray elements move as raw bytes: declare the type CIF_RELOCATABLE");
    if (n) std::memmove(static_cast<void*>(to), static_cast<const void*>(from), static_cast<std::size_t>(n) * sizeof(T));
  }
  void DestroyRange(unsigned int from, unsigned int to) {
    for (unsigned int i = from; i < to; ++i) _data[i].~T();
  }
  unsigned int Checked(unsigned int i) const {
    if (i < _count) return i;
    unsigned int j = HandleRangeError("CifArray", i, _count);
    if (j >= _count) CifThrowRangeError();
    return j;
  }
  // Replaces the storage by one of newCapacity slots, moving the elements that fit.
  void Relocate(unsigned int newCapacity) {
    static_assert(CifRelocatable<T>::value, "CifArray elements move as raw bytes: declare the type CIF_RELOCATABLE");
    if (newCapacity < _count) {
      DestroyRange(newCapacity, _count);
      _count = newCapacity;
    }
    if (_data) _data = Resize(_data, _capacity, newCapacity, _count);
    _capacity = newCapacity;
  }
  // Inserts as many of the n elements as the free slots hold.
  unsigned int InsertFree(unsigned int index, const T* elements, unsigned int n) {
    unsigned int k = n < _capacity - _count ? n : _capacity - _count;
    if (k == 0) return 0;
    if (!_data) _data = Allocate(_capacity);
    if (index < _count)
      MoveElements(_data + index + k, _data + index, _count - index);
    else
      index = _count;
    // Copies are made before the count changes, so an element of this very
    // array passed in stays readable (it is only moved, never destroyed).
    for (unsigned int i = 0; i < k; ++i) new (static_cast<void*>(_data + index + i)) T(elements[i]);
    _count += k;
    return k;
  }
  unsigned int AssignCommon(const T* elements, unsigned int n) {
    unsigned int oldCount = _count;
    if (_count > n) DeleteAt(n, _count - n);
    unsigned int common = oldCount < n ? oldCount : n;
    for (unsigned int i = 0; i < common; ++i) _data[i] = elements[i];
    if (n <= oldCount) return n;
    return this->InsertAt(_count, elements + common, n - common);
  }
};

template <class T>
class ReVarCifArray : public DymVarCifArray<T> {
 public:
  unsigned int _step;
  // Slots below this index lie in pages already faulted in (a hint only:
  // storage moved or shrunk since then merely faults page by page again).
  unsigned int _faultedIn;

  ReVarCifArray() : _step(1), _faultedIn(0) {}
  // Deep copy: the elements are appended one by one.
  ReVarCifArray(const ReVarCifArray& other) : _step(1), _faultedIn(0) {
    for (unsigned int i = 0; i < other._count; ++i) Append(other._data[i]);
  }
  ~ReVarCifArray() override {}

  ReVarCifArray& operator=(const ReVarCifArray& other) {
    if (this != &other) Assign(other._data, other._count);
    return *this;
  }

  unsigned int InsertAt(unsigned int index, const T* elements, unsigned int n) override {
    unsigned int free = this->_capacity - this->_count;
    if (n > free && _step != 0) {
      unsigned int need = n - free;
      unsigned int grow = 2 * _step > need ? 2 * _step : need;
      _step = grow;
      // An element of this array passed in must survive the relocation.
      if (elements >= this->_data && elements < this->_data + this->_count) {
        ReVarCifArray<T> copy;
        for (unsigned int i = 0; i < n; ++i) copy.Append(elements[i]);
        this->Relocate(this->_capacity + grow);
        return this->InsertFree(index, copy._data, n);
      }
      this->Relocate(this->_capacity + grow);
    }
    return this->InsertFree(index, elements, n);
  }

  unsigned int Assign(const T* elements, unsigned int n) override {
    if (n > this->_capacity) {
      unsigned int newCapacity;
      if (n < this->_capacity + 2 * _step) {
        newCapacity = this->_capacity + 2 * _step;
        _step *= 2;
      } else {
        _step = n - this->_capacity;
        newCapacity = n;
      }
      this->Relocate(newCapacity);
    }
    return this->AssignCommon(elements, n);
  }

  virtual unsigned int Append(const T& element) { return InsertAt(this->_count, &element, 1); }

  // Appends the element by moving its bytes, without a copy, and leaves the
  // source default-constructed. The element must not belong to this array.
  unsigned int Adopt(T& element) {
    if (!RoomForOne()) return 0;
    static_assert(CifRelocatable<T>::value, "CifArray elements move as raw bytes: declare the type CIF_RELOCATABLE");
    // One element of a known size: a copy the compiler writes out in place.
    std::memcpy(static_cast<void*>(this->_data + this->_count), static_cast<const void*>(&element), sizeof(T));
    ++this->_count;
    new (static_cast<void*>(&element)) T();
    return 1;
  }

  // Constructs an element at the end in place, with no temporary to move
  // and tear down (the parse cache fills columns of millions this way).
  // Null when the array cannot grow.
  T* Emplace() {
    if (!RoomForOne()) return nullptr;
    T* slot = new (static_cast<void*>(this->_data + this->_count)) T();
    ++this->_count;
    return slot;
  }

  // Adopt at an index: the elements from the index on move up one slot.
  unsigned int AdoptAt(unsigned int index, T& element) {
    if (index >= this->_count) return Adopt(element);
    if (this->_count == this->_capacity) {
      if (_step == 0) return 0;
      unsigned int grow = 2 * _step;
      _step = grow;
      this->Relocate(this->_capacity + grow);
    }
    this->MoveElements(this->_data + index + 1, this->_data + index, this->_count - index);
    this->MoveElements(this->_data + index, &element, 1);
    ++this->_count;
    new (static_cast<void*>(&element)) T();
    return 1;
  }

  // A free slot at the end, in storage faulted in; false when the array cannot grow.
  bool RoomForOne() {
    if (this->_count == this->_capacity) {
      if (_step == 0) return false;
      unsigned int grow = 2 * _step;
      _step = grow;
      this->Relocate(this->_capacity + grow);
    }
    if (!this->_data) this->_data = this->Allocate(this->_capacity);
    if (this->_count >= _faultedIn) FaultIn();
    return true;
  }

  // Mapped storage is faulted in ahead of the appends, a block of pages per
  // call: a page fault per 4 kB page costs more than the stores that fill it
  // (most of all under a hypervisor), and a column of a large loop spans
  // thousands of pages.
  void FaultIn() {
    if (!this->Mapped(this->_capacity)) {
      _faultedIn = this->_capacity;
      return;
    }
    constexpr std::size_t kPage = 4096, kAhead = std::size_t(256) << 10;
    std::size_t from = (static_cast<std::size_t>(this->_count) * sizeof(T)) & ~(kPage - 1);
    std::size_t end = this->MappedBytes(this->_capacity);
    std::size_t to = from + kAhead < end ? from + kAhead : end;
    this->FaultInPages(reinterpret_cast<char*>(this->_data) + from, to - from);
    std::size_t ready = to / sizeof(T);
    _faultedIn = ready < this->_capacity ? static_cast<unsigned int>(ready) : this->_capacity;
  }

  int Realloc(unsigned int newCapacity, int keep) {
    if (_step == 0) return 0;
    if (!keep) {
      this->DestroyRange(0, this->_count);
      this->_count = 0;
    }
    this->Relocate(newCapacity);
    return 1;
  }

  void FreeExtra() {
    if (_step == 0 || this->_capacity == this->_count) return;
    // A block of the sizes a thread reuses stays whole when shrinking would
    // give back less than a quarter of it: the next file's loop asks for the
    // same size again and finds it warm.
    if (CifStorage::WorthKeeping(this->Bytes(this->_capacity), this->Bytes(this->_count))) return;
    this->Relocate(this->_count);
  }

  // Grows the capacity by n slots at once (used before a known number of appends).
  void Reserve(unsigned int n) {
    if (_step != 0 && this->_capacity - this->_count < n) this->Relocate(this->_count + n);
  }
};
