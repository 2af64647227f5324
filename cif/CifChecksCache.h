#pragma once
// A slot for look-up tables that the dictionary checks derive from a block
// (hash indexes of dictionary tables, compiled regular expressions, category
// key indexes). The tables are a cache: a copy of the owner starts without
// them, they are freed with the owner, and every table checks on use that
// the categories it was built from are still the same and is rebuilt when not.
// The slot holds one pointer and no pointer into its owner, so the owner may
// be moved as raw bytes by the arrays of the library.

class CifChecksCacheEntry {
 public:
  virtual ~CifChecksCacheEntry() {}
};

class CifChecksCacheSlot {
 public:
  CifChecksCacheEntry* _entry;

  CifChecksCacheSlot() : _entry(nullptr) {}
  CifChecksCacheSlot(const CifChecksCacheSlot&) : _entry(nullptr) {}
  CifChecksCacheSlot& operator=(const CifChecksCacheSlot&) {
    Reset();
    return *this;
  }
  ~CifChecksCacheSlot() { Reset(); }

  void Reset() {
    delete _entry;
    _entry = nullptr;
  }
};
