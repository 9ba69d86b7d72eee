// OdArray: the kit's growable array (value semantics over std::vector).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "kit/kernel/OdError.h"
#include "kit/kernel/OdString.h"
#include "kit/kernel/OdaCommon.h"

// Keeps its elements in one std::vector, m_v, and counts them in unsigned int. Positions to read,
// insert at or remove are tested first and raise OdError before the vector is touched, while
// iterators and raw pointers pass through untested. The logical length is the number of elements,
// the physical length the vector's capacity. Growing the array may move its elements, so
// references, pointers and iterators taken earlier must then be fetched again.
template <class T>
class OdArray {
 public:
  using size_type = unsigned int;
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  OdArray() = default;
  // Reserves room only: OdArray(10) still has no elements, and index 0 throws until something is
  // appended.
  explicit OdArray(size_type physicalLength) { m_v.reserve(physicalLength); }
  OdArray(std::initializer_list<T> init) : m_v(init) {}
  OdArray(const std::vector<T>& v) : m_v(v) {}

  size_type size() const { return static_cast<size_type>(m_v.size()); }
  size_type length() const { return size(); }
  size_type logicalLength() const { return size(); }
  size_type physicalLength() const { return static_cast<size_type>(m_v.capacity()); }
  bool isEmpty() const { return m_v.empty(); }
  bool empty() const { return m_v.empty(); }

  // Indexing past the end raises OdError(eInvalidIndex) rather than reading stray memory.
  T& operator[](size_type i) { check(i); return m_v[i]; }
  const T& operator[](size_type i) const { check(i); return m_v[i]; }
  T& at(size_type i) { check(i); return m_v[i]; }
  const T& at(size_type i) const { check(i); return m_v[i]; }
  const T& getAt(size_type i) const { check(i); return m_v[i]; }
  OdArray& setAt(size_type i, const T& value) { check(i); m_v[i] = value; return *this; }
  // check(0) fails exactly when the array is empty, the case in which the vector's front() and
  // back() are undefined.
  T& first() { check(0); return m_v.front(); }
  const T& first() const { check(0); return m_v.front(); }
  T& last() { check(0); return m_v.back(); }
  const T& last() const { check(0); return m_v.back(); }

  OdArray& append(const T& value) { m_v.push_back(value); return *this; }
  OdArray& append(T&& value) { m_v.push_back(std::move(value)); return *this; }
  OdArray& append(const OdArray& other) { m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end()); return *this; }
  T& append() { m_v.emplace_back(); return m_v.back(); }
  void push_back(const T& value) { m_v.push_back(value); }
  void push_back(T&& value) { m_v.push_back(std::move(value)); }
  template <class... A> T& emplace_back(A&&... a) { return m_v.emplace_back(std::forward<A>(a)...); }
  OdArray& insertAt(size_type i, const T& value) {
    // i equal to size() is allowed and appends; check() would reject it, hence the separate test.
    if (i > size()) throw OdError(eInvalidIndex);
    m_v.insert(m_v.begin() + i, value);
    return *this;
  }
  OdArray& removeAt(size_type i) { check(i); m_v.erase(m_v.begin() + i); return *this; }
  // end is the last index removed, not one past it: on five elements, removeSubArray(1, 2) leaves
  // the old elements 0, 3 and 4.
  OdArray& removeSubArray(size_type start, size_type end) {
    // Once start is no greater than end, testing end bounds both. An empty array always throws
    // here.
    if (start > end || end >= size()) throw OdError(eInvalidIndex);
    m_v.erase(m_v.begin() + start, m_v.begin() + end + 1);
    return *this;
  }
  OdArray& removeFirst() { return removeAt(0); }
  OdArray& removeLast() { check(0); m_v.pop_back(); return *this; }
  // Removes only the first match at or after start; later equal elements stay.
  bool remove(const T& value, size_type start = 0) {
    size_type i;
    if (!find(value, i, start)) return false;
    removeAt(i);
    return true;
  }
  OdArray& clear() { m_v.clear(); return *this; }
  OdArray& erase(iterator first, iterator last) { m_v.erase(first, last); return *this; }
  iterator erase(iterator where) { return m_v.erase(where); }

  bool contains(const T& value, size_type start = 0) const {
    size_type i;
    return find(value, i, start);
  }
  // Searches linearly with T's operator==. foundAt is written only on a match, and a start past
  // the end finds nothing rather than throwing.
  bool find(const T& value, size_type& foundAt, size_type start = 0) const {
    for (size_type i = start; i < size(); ++i)
      if (m_v[i] == value) { foundAt = i; return true; }
    return false;
  }

  OdArray& resize(size_type n) { m_v.resize(n); return *this; }
  OdArray& resize(size_type n, const T& value) { m_v.resize(n, value); return *this; }
  OdArray& setLogicalLength(size_type n) { return resize(n); }
  // Drops elements from the end when n is below size(). Since reserve() never lowers the capacity,
  // physicalLength() can stay above n.
  OdArray& setPhysicalLength(size_type n) { if (n < size()) m_v.resize(n); m_v.reserve(n); return *this; }
  OdArray& reserve(size_type n) { m_v.reserve(n); return *this; }
  OdArray& setAll(const T& value) { std::fill(m_v.begin(), m_v.end(), value); return *this; }
  OdArray& reverse() { std::reverse(m_v.begin(), m_v.end()); return *this; }

  T* asArrayPtr() { return m_v.data(); }
  const T* asArrayPtr() const { return m_v.data(); }
  const T* getPtr() const { return m_v.data(); }
  iterator begin() { return m_v.begin(); }
  iterator end() { return m_v.end(); }
  const_iterator begin() const { return m_v.begin(); }
  const_iterator end() const { return m_v.end(); }

  std::vector<T>& vector() { return m_v; }
  const std::vector<T>& vector() const { return m_v; }

  friend bool operator==(const OdArray& a, const OdArray& b) { return a.m_v == b.m_v; }
  friend bool operator!=(const OdArray& a, const OdArray& b) { return a.m_v != b.m_v; }

 private:
  void check(size_type i) const {
    if (i >= m_v.size()) throw OdError(eInvalidIndex);
  }
  std::vector<T> m_v;
};

using OdStringArray = OdArray<OdString>;
using OdDoubleArray = OdArray<double>;
using OdIntArray = OdArray<int>;
using OdUInt8Array = OdArray<OdUInt8>;
using OdBinaryData = OdArray<OdUInt8>;
