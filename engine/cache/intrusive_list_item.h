#pragma once
// A link that an object carries inside itself, so that it can sit in one
// list without a separate node. An item whose links are both null is in no
// list; destroying an item takes it out of its list.

class IntrusiveListItem {
 public:
  IntrusiveListItem() = default;
  IntrusiveListItem(const IntrusiveListItem&) = delete;
  IntrusiveListItem& operator=(const IntrusiveListItem&) = delete;
  virtual ~IntrusiveListItem() { unlink(); }

  // Joins the neighbours and clears both links.
  void unlink() {
    if (previous) previous->next = next;
    if (next) next->previous = previous;
    previous = nullptr;
    next = nullptr;
  }
  // Links this item (which must be in no list) directly after the given one.
  void linkAfter(IntrusiveListItem& item) {
    previous = &item;
    next = item.next;
    if (item.next) item.next->previous = this;
    item.next = this;
  }
  bool isLinked() const { return previous != nullptr || next != nullptr; }

  IntrusiveListItem* previous = nullptr;
  IntrusiveListItem* next = nullptr;
};
