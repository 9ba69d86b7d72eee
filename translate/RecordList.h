// A list of drawing-model records kept in blocks of about 64 KiB that never move once full:
// appending to a long list neither copies the records already held (as a growing vector does each
// time it doubles) nor leaves room that has to be given back afterwards with another copy. The
// first block grows like a vector (doubling, up to the block size), so that a short list costs no
// more than a vector would, and a list of one block can give back its free room. The first block
// is held in the list itself; only a list of several blocks keeps a table of the others.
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
  static_assert(std::is_nothrow_move_constructible_v<T>, "records move between blocks while the first one grows");
  // The records a full block holds (a power of two).
  static constexpr std::size_t kBlock = std::bit_floor(65536 / sizeof(T) > 1 ? 65536 / sizeof(T) : std::size_t{1});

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
      if (at_ == list_->Block(block_) + list_->Capacity(block_) && block_ + 1 < list_->BlockCount())
        at_ = list_->Block(++block_);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    // The block counts too: the end of a full last block may be the very address where another
    // block begins.
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_ && a.block_ == b.block_; }

   private:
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
  RecordList(RecordList&& other) noexcept
      : first_(std::exchange(other.first_, nullptr)),
        more_(std::exchange(other.more_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        firstCapacity_(std::exchange(other.firstCapacity_, 0)) {}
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
      first_ = std::exchange(other.first_, nullptr);
      more_ = std::exchange(other.more_, nullptr);
      size_ = std::exchange(other.size_, 0);
      firstCapacity_ = std::exchange(other.firstCapacity_, 0);
    }
    return *this;
  }
  ~RecordList() { clear(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t index) { return Block(index / kBlock)[index % kBlock]; }
  const T& operator[](std::size_t index) const { return Block(index / kBlock)[index % kBlock]; }
  T& front() { return *first_; }
  const T& front() const { return *first_; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(const T& record) { emplace_back(record); }
  void push_back(T&& record) { emplace_back(std::move(record)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < kBlock && size_ == firstCapacity_) {
      // The first block grows: the new record is made in the new room before the others move
      // there (it may be made from one of them).
      const std::size_t capacity = std::min(std::max<std::size_t>(2 * firstCapacity_, 1), kBlock);
      T* room = Allocate(capacity);
      try {
        new (room + size_) T(std::forward<Args>(args)...);
      } catch (...) {
        Free(room);
        throw;
      }
      if (first_)
        MoveFirstBlockTo(room);
      else
        first_ = room;
      firstCapacity_ = capacity;
      return room[size_++];
    }
    if (size_ % kBlock == 0 && size_ / kBlock == BlockCount()) {
      if (!more_) more_ = new std::vector<T*>();
      more_->reserve(more_->size() + 1);
      more_->push_back(Allocate(kBlock));
    }
    T* at = Block(BlockCount() - 1) + size_ % kBlock;
    try {
      new (at) T(std::forward<Args>(args)...);
    } catch (...) {
      if (size_ % kBlock == 0 && more_ && !more_->empty()) {
        Free(more_->back());
        more_->pop_back();
      }
      throw;
    }
    ++size_;
    return *at;
  }

  void clear() {
    for (std::size_t block = 0, blocks = BlockCount(); block < blocks; ++block) {
      T* records = Block(block);
      const std::size_t count = std::min(size_ - std::min(size_, block * kBlock), Capacity(block));
      for (std::size_t i = count; i-- > 0;) records[i].~T();
      Free(records);
    }
    delete more_;
    more_ = nullptr;
    first_ = nullptr;
    size_ = 0;
    firstCapacity_ = 0;
  }
  // A list of one block gives back the free room of that block (a longer one has none but in
  // its last block, which is left as it is).
  void shrink_to_fit() {
    if (BlockCount() != 1 || size_ == firstCapacity_) return;
    MoveFirstBlockTo(Allocate(size_));
    firstCapacity_ = size_;
  }

  iterator begin() { return size_ ? iterator(this, 0, first_) : iterator(); }
  iterator end() { return size_ ? iterator(this, BlockCount() - 1, EndAddress()) : iterator(); }
  const_iterator begin() const { return size_ ? const_iterator(this, 0, first_) : const_iterator(); }
  const_iterator end() const { return size_ ? const_iterator(this, BlockCount() - 1, EndAddress()) : const_iterator(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

 private:
  std::size_t Capacity(std::size_t block) const { return block == 0 ? firstCapacity_ : kBlock; }
  std::size_t BlockCount() const { return first_ ? 1 + (more_ ? more_->size() : 0) : 0; }
  T* Block(std::size_t block) const { return block == 0 ? first_ : (*more_)[block - 1]; }
  // Just past the last record (the end of the last block when it is full).
  T* EndAddress() const { return Block(BlockCount() - 1) + (size_ - (BlockCount() - 1) * kBlock); }
  // Moves the records of the only block into `room` and lets the block go.
  void MoveFirstBlockTo(T* room) {
    T* old = first_;
    for (std::size_t i = 0; i < size_; ++i) {
      new (room + i) T(std::move(old[i]));
      old[i].~T();
    }
    Free(old);
    first_ = room;
  }
  static T* Allocate(std::size_t count) {
    return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
  }
  static void Free(T* records) { ::operator delete(records, std::align_val_t(alignof(T))); }

  T* first_ = nullptr;               // the first block
  std::vector<T*>* more_ = nullptr;  // the blocks after the first, made with the second block
  std::size_t size_ = 0;
  std::size_t firstCapacity_ = 0;  // the records the first block has room for
};
