// OdSmartPtr: intrusive reference-counting pointer to an OdRxObject.
#pragma once

#include <type_traits>
#include <typeinfo>
#include <utility>

#include "kit/kernel/OdError.h"

class OdRxObject;

enum OdRxObjMod { kOdRxObjAttach };

// dynamic_cast<T*>(p), with the run-time search spared when the object's own type is Exact (T
// itself, or the class derived from T that the objects asked about mostly are; the common case:
// most objects are of classes not derived further). Any other object, null too, goes through
// dynamic_cast, so the answer is always dynamic_cast's.
template <class T, class Exact = T, class U>
inline T* odDynamicCast(U* p) {
  static_assert(std::is_base_of_v<std::remove_cv_t<T>, std::remove_cv_t<Exact>>, "Exact must be a T");
  if constexpr (std::is_base_of_v<std::remove_cv_t<U>, std::remove_cv_t<Exact>>) {
    if (p && typeid(*p) == typeid(Exact)) return static_cast<T*>(static_cast<Exact*>(p));
  }
  return dynamic_cast<T*>(p);
}

template <class T>
class OdSmartPtr {
 public:
  OdSmartPtr() = default;
  OdSmartPtr(std::nullptr_t) {}
  OdSmartPtr(const T* p) : m_p(const_cast<T*>(p)) { if (m_p) m_p->addRef(); }
  // Takes over a reference the caller already holds.
  OdSmartPtr(const T* p, OdRxObjMod) : m_p(const_cast<T*>(p)) {}
  OdSmartPtr(const OdSmartPtr& o) : m_p(o.m_p) { if (m_p) m_p->addRef(); }
  OdSmartPtr(OdSmartPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }

  // From a pointer of another class: an up-cast is plain; anything else is a checked cast that
  // gives the object itself when it is of class T, else the protocol extension of class T its
  // class has (queryX), and raises OdError(eNotThatKindOfClass) when there is neither.
  template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
  OdSmartPtr(const OdSmartPtr<U>& o) : m_p(castFrom(o.get())) { if (m_p) m_p->addRef(); }
  template <class U, class = std::enable_if_t<!std::is_same_v<U, T> && !std::is_convertible_v<U*, T*>>>
  explicit OdSmartPtr(const U* p) : m_p(castFrom(p)) { if (m_p) m_p->addRef(); }

  ~OdSmartPtr() { if (m_p) m_p->release(); }

  OdSmartPtr& operator=(const OdSmartPtr& o) {
    OdSmartPtr(o).swap(*this);
    return *this;
  }
  OdSmartPtr& operator=(OdSmartPtr&& o) noexcept {
    OdSmartPtr(std::move(o)).swap(*this);
    return *this;
  }
  OdSmartPtr& operator=(const T* p) {
    OdSmartPtr(p).swap(*this);
    return *this;
  }
  OdSmartPtr& operator=(std::nullptr_t) {
    release();
    return *this;
  }
  template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
  OdSmartPtr& operator=(const OdSmartPtr<U>& o) {
    OdSmartPtr(o).swap(*this);
    return *this;
  }

  T* get() const { return m_p; }
  T* operator->() const {
    if (!m_p) throw OdError(eNullObjectPointer);
    return m_p;
  }
  T& operator*() const {
    if (!m_p) throw OdError(eNullObjectPointer);
    return *m_p;
  }
  operator T*() const { return m_p; }
  bool isNull() const { return m_p == nullptr; }

  void release() {
    if (m_p) { T* p = m_p; m_p = nullptr; p->release(); }
  }
  // Gives up the pointer without releasing its reference.
  T* detach() {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }
  void attach(const T* p) {
    release();
    m_p = const_cast<T*>(p);
  }
  void swap(OdSmartPtr& o) noexcept { std::swap(m_p, o.m_p); }

  friend bool operator==(const OdSmartPtr& a, const OdSmartPtr& b) { return a.m_p == b.m_p; }
  friend bool operator!=(const OdSmartPtr& a, const OdSmartPtr& b) { return a.m_p != b.m_p; }
  friend bool operator==(const OdSmartPtr& a, const T* b) { return a.m_p == b; }
  friend bool operator!=(const OdSmartPtr& a, const T* b) { return a.m_p != b; }

 private:
  template <class U>
  static T* castFrom(const U* p) {
    if constexpr (std::is_convertible_v<U*, T*>) {
      return const_cast<T*>(static_cast<const T*>(p));
    } else {
      if (!p) return nullptr;
      T* t = odDynamicCast<T>(const_cast<U*>(p));
      // Not of class T itself: a protocol extension of T registered for its class will do.
      if (!t) t = dynamic_cast<T*>(p->queryX(T::desc()));
      if (!t) throwNotThatKind(p, T::desc());
      return t;
    }
  }
  template <class U, class C>
  [[noreturn]] static void throwNotThatKind(const U* p, C* wanted);

  T* m_p = nullptr;
};

template <class T>
template <class U, class C>
void OdSmartPtr<T>::throwNotThatKind(const U* p, C* wanted) {
  throw OdError_NotThatKindOfClass(p->isA()->name(), wanted->name());
}
