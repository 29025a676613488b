// The newest items, at most a fixed number of them, in one block that never moves once full:
// a new item past the bound takes the place of the oldest.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace tarn {

template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity ? capacity : 1) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Oldest first.
  const T& operator[](size_t index) const { return items_[(head_ + index) % capacity_]; }
  const T& front() const { return items_[head_]; }

  void push_back(T item) {
    if (size_ == capacity_) pop_front();
    // Until the block is full, the places are taken in order, so the next is its end.
    const size_t place = (head_ + size_) % capacity_;
    if (place < items_.size())
      items_[place] = std::move(item);
    else
      items_.push_back(std::move(item));
    ++size_;
  }
  // The oldest item's place is taken again by a later push_back.
  void pop_front() {
    head_ = (head_ + 1) % capacity_;
    --size_;
  }
  void clear() {
    items_.clear();
    head_ = size_ = 0;
  }

 private:
  size_t capacity_;
  std::vector<T> items_;
  size_t head_ = 0;  // the oldest item's place
  size_t size_ = 0;
};

}  // namespace tarn
