// A list of drawing-model records kept in blocks that never move: appending a record neither copies
// the records already held (as a growing vector does each time it doubles) nor leaves room that
// has to be given back afterwards with another copy. Blocks grow from a few records to a fixed
// size of about 64 KiB, so a short list stays small and a long one wastes at most one block.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class RecordList {
  // Block k holds kFirst << k records, up to kLargest records per block.
  static constexpr std::size_t kFirst = 8;
  static constexpr std::size_t kLargest =
      std::bit_floor(65536 / sizeof(T) > kFirst ? 65536 / sizeof(T) : kFirst);
  // The growing blocks hold kLargest - kFirst records together; the blocks after them hold kLargest.
  static constexpr std::size_t kGrowing = std::countr_zero(kLargest / kFirst);
  static constexpr std::size_t kGrowingRecords = kLargest - kFirst;

  static constexpr std::size_t Capacity(std::size_t block) {
    return block < kGrowing ? kFirst << block : kLargest;
  }
  static constexpr std::size_t Start(std::size_t block) {
    return block < kGrowing ? kFirst * ((std::size_t{1} << block) - 1)
                            : kGrowingRecords + (block - kGrowing) * kLargest;
  }

 public:
  using value_type = T;
  using size_type = std::size_t;
  using reference = T&;
  using const_reference = const T&;

  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;
    using List = std::conditional_t<Const, const RecordList, RecordList>;

    Iterator() = default;
    Iterator(List* list, std::size_t block, pointer at) : list_(list), block_(block), at_(at) {}
    // A const iterator from a plain one.
    template <bool C = Const, class = std::enable_if_t<C>>
    Iterator(const Iterator<false>& other) : list_(other.list_), block_(other.block_), at_(other.at_) {}

    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    Iterator& operator++() {
      ++at_;
      if (at_ == list_->blocks_[block_] + Capacity(block_) && block_ + 1 < list_->blocks_.size())
        at_ = list_->blocks_[++block_];
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class RecordList;
    template <bool>
    friend class Iterator;
    List* list_ = nullptr;
    std::size_t block_ = 0;
    pointer at_ = nullptr;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  RecordList() = default;
  RecordList(std::initializer_list<T> records) {
    for (const T& record : records) push_back(record);
  }
  RecordList(const RecordList& other) {
    for (const T& record : other) push_back(record);
  }
  RecordList(RecordList&& other) noexcept : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {
    other.blocks_.clear();
  }
  RecordList& operator=(const RecordList& other) {
    if (this != &other) {
      RecordList copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  RecordList& operator=(RecordList&& other) noexcept {
    if (this != &other) {
      clear();
      blocks_ = std::move(other.blocks_);
      other.blocks_.clear();
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~RecordList() { clear(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t index) { return *Address(index); }
  const T& operator[](std::size_t index) const { return *Address(index); }
  T& front() { return *blocks_.front(); }
  const T& front() const { return *blocks_.front(); }
  T& back() { return *Address(size_ - 1); }
  const T& back() const { return *Address(size_ - 1); }

  void push_back(const T& record) { emplace_back(record); }
  void push_back(T&& record) { emplace_back(std::move(record)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    const std::size_t block = blocks_.size();
    if (block == 0 || size_ == Start(block - 1) + Capacity(block - 1)) {
      blocks_.reserve(block + 1);
      blocks_.push_back(static_cast<T*>(::operator new(Capacity(block) * sizeof(T), std::align_val_t(alignof(T)))));
    }
    T* at = blocks_.back() + (size_ - Start(blocks_.size() - 1));
    try {
      new (at) T(std::forward<Args>(args)...);
    } catch (...) {
      if (size_ == Start(blocks_.size() - 1)) FreeBlock(blocks_.size() - 1);
      throw;
    }
    ++size_;
    return *at;
  }

  void clear() {
    for (std::size_t block = blocks_.size(); block-- > 0;) FreeBlock(block);
    size_ = 0;
  }
  // Nothing to give back: a list holds no more than its last block's free room.
  void shrink_to_fit() {}

  iterator begin() { return size_ ? iterator(this, 0, blocks_[0]) : iterator(); }
  iterator end() { return size_ ? iterator(this, blocks_.size() - 1, EndAddress()) : iterator(); }
  const_iterator begin() const { return size_ ? const_iterator(this, 0, blocks_[0]) : const_iterator(); }
  const_iterator end() const { return size_ ? const_iterator(this, blocks_.size() - 1, EndAddress()) : const_iterator(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

 private:
  static std::size_t BlockOf(std::size_t index) {
    if (index < kGrowingRecords) return static_cast<std::size_t>(std::bit_width(index / kFirst + 1)) - 1;
    return kGrowing + (index - kGrowingRecords) / kLargest;
  }
  T* Address(std::size_t index) const {
    const std::size_t block = BlockOf(index);
    return blocks_[block] + (index - Start(block));
  }
  // Just past the last record (the end of the last block when it is full).
  T* EndAddress() const { return blocks_.back() + (size_ - Start(blocks_.size() - 1)); }
  // Destroys the records of the last block and frees it.
  void FreeBlock(std::size_t block) {
    T* records = blocks_[block];
    const std::size_t start = Start(block);
    const std::size_t count = size_ > start ? std::min(size_ - start, Capacity(block)) : 0;
    for (std::size_t i = count; i-- > 0;) records[i].~T();
    ::operator delete(records, std::align_val_t(alignof(T)));
    blocks_.pop_back();
    if (size_ > start) size_ = start;
  }

  std::vector<T*> blocks_;
  std::size_t size_ = 0;
};
