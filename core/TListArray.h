#pragma once
// TListArray<T>: an indexed, doubly linked list of owned T* items with a cursor.
// Removing or clearing deletes the items (through the virtual destructor when T
// has one). A loop over GetItem(0) ... GetItem(count - 1) costs one step per item:
// the cursor remembers where the next sequential access is expected; any other
// order walks from the head.

#include <cstdint>

template <class T>
class TListArray {
 public:
  struct Node {
    T* item = nullptr;
    Node* next = nullptr;
    Node* previous = nullptr;
  };

  TListArray() = default;
  ~TListArray() { Clear(); }
  TListArray(const TListArray&) = delete;
  TListArray& operator=(const TListArray&) = delete;

  // Appends the item (taking ownership) and resets the cursor to the head.
  void Add(T* item) {
    Node* node = new Node;
    node->item = item;
    node->previous = last;
    if (last) last->next = node;
    last = node;
    if (!first) first = node;
    ++count;
    resetCursor();
  }

  // The item at index i, or null when the list is empty or i is out of range.
  T* GetItem(long i) {
    if (count == 0 || !first) return nullptr;
    if (i < 0 || i >= count) {
      resetCursor();
      return nullptr;
    }
    Node* node;
    if (i == 0) {
      node = first;
    } else if (i == cursorIndex && cursorNode) {
      node = cursorNode;
    } else {
      node = first;
      for (long k = 0; k < i && node; ++k) node = node->next;
    }
    if (!node) return nullptr;
    if (node->next) {
      cursorIndex = i + 1;
      cursorNode = node->next;
    } else {
      resetCursor();
    }
    return node->item;
  }

  // Unlinks the node at index i and deletes its item; out-of-range does nothing.
  void RemoveItem(long i) {
    if (i < 0 || i >= count) return;
    Node* node = first;
    for (long k = 0; k < i && node; ++k) node = node->next;
    if (!node) return;
    unlink(node);
    delete node->item;
    delete node;
    --count;
    resetCursor();
  }

  int GetCount() const { return static_cast<int>(count); }

  // Puts the cursor back at index 0.
  void ResetCursor() { resetCursor(); }

  // Deletes every item and node, from the last backwards.
  void Clear() {
    while (last) {
      Node* node = last;
      unlink(node);
      delete node->item;
      delete node;
      --count;
    }
    count = 0;
    resetCursor();
  }

  int64_t count = 0;
  int64_t cursorIndex = 0;
  Node* last = nullptr;
  Node* first = nullptr;
  Node* cursorNode = nullptr;

 private:
  void resetCursor() {
    cursorIndex = 0;
    cursorNode = first;
  }
  void unlink(Node* node) {
    if (node->previous) node->previous->next = node->next;
    else first = node->next;
    if (node->next) node->next->previous = node->previous;
    else last = node->previous;
    node->next = node->previous = nullptr;
  }
};
