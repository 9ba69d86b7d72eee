// OdRxObject: the reference-counted root of every kit object, with run-time classes.
#pragma once

#include <atomic>
#include <functional>
#include <type_traits>

#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdSmartPtr.h"
#include "kit/kernel/OdString.h"

class OdRxClass;
class OdRxObject;
using OdRxObjectPtr = OdSmartPtr<OdRxObject>;

// A new object of class T, or null when T can't be made without arguments (an abstract class).
template <class T>
OdSmartPtr<T> odrxCreateDefault() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
    return OdSmartPtr<T>();
  else
    return OdSmartPtr<T>(new T());
}

// Declares the run-time class members of a kit class: desc(), isA(), cast() and createObject().
#define ODRX_DECLARE_MEMBERS(ClassName)                                                    \
 public:                                                                                   \
  static OdRxClass* desc();                                                                \
  OdRxClass* isA() const override;                                                         \
  static OdSmartPtr<ClassName> cast(const OdRxObject* p) {                                 \
    return (p && p->isKindOf(desc())) ? OdSmartPtr<ClassName>(dynamic_cast<const ClassName*>(p)) \
                                      : OdSmartPtr<ClassName>();                           \
  }                                                                                        \
  static OdSmartPtr<ClassName> createObject() { return odrxCreateDefault<ClassName>(); }

// Defines them in one source file. DxfName may be empty for classes that are not stored.
#define ODRX_DEFINE_MEMBERS2(ClassName, ParentClass, DxfName, AppName)                      \
  OdRxClass* ClassName::desc() {                                                            \
    static OdRxClass* cls = OdRxClass::registerClass(                                       \
        OdString(L## #ClassName), ParentClass::desc(), OdString(DxfName), OdString(AppName), \
        []() -> OdRxObjectPtr { return OdRxObjectPtr(ClassName::createObject().get()); });    \
    return cls;                                                                             \
  }                                                                                         \
  OdRxClass* ClassName::isA() const { return ClassName::desc(); }

#define ODRX_DEFINE_MEMBERS(ClassName, ParentClass, DxfName) \
  ODRX_DEFINE_MEMBERS2(ClassName, ParentClass, DxfName, L"")

class OdRxObject {
 public:
  OdRxObject() = default;
  OdRxObject(const OdRxObject&) : m_refs(0) {}
  OdRxObject& operator=(const OdRxObject&) { return *this; }
  virtual ~OdRxObject() = default;

  virtual void addRef() { ++m_refs; }
  virtual void release() {
    if (--m_refs == 0) delete this;
  }
  virtual long numRefs() const { return m_refs; }

  static OdRxClass* desc();
  virtual OdRxClass* isA() const;
  bool isKindOf(const OdRxClass* cls) const;
  // Returns this object when it is of the given class, else the protocol extension registered
  // for that class on this object's class or one of its parents, else null.
  virtual OdRxObject* queryX(const OdRxClass* cls) const;
  static OdRxObjectPtr cast(const OdRxObject* p) { return OdRxObjectPtr(p); }
  static OdRxObjectPtr createObject() { return OdRxObjectPtr(); }

  // Copies the contents of another object of the same class (classes that support it override).
  virtual void copyFrom(const OdRxObject* source);
  virtual OdRxObjectPtr clone() const;

 private:
  // 32 bits: the classes derived from this one put a 4-byte field in the rest of the 8 bytes.
  std::atomic<OdInt32> m_refs{0};
};

using OdRxObjectPtrArray = OdArray<OdRxObjectPtr>;

// A run-time class: its name, parent, DXF name and a constructor.
class OdRxClass : public OdRxObject {
 public:
  using Constructor = OdRxObjectPtr (*)();

  // Registers a class in the class dictionary (by name and by DXF name) and returns it. A
  // database class registered as "OdDbLine" answers name() with the drawing's class name
  // "AcDbLine".
  static OdRxClass* registerClass(const OdString& name, OdRxClass* parent, const OdString& dxfName,
                                  const OdString& appName, Constructor constructor);
  // Looks a class up by its class name ("AcDbLine", or the kit's "OdDbLine") or by its DXF name ("LINE").
  static OdRxClass* findByName(const OdString& name);
  static OdRxClass* findByDxfName(const OdString& dxfName);

  const OdString& name() const { return m_name; }
  const OdString& dxfName() const { return m_dxfName; }
  const OdString& appName() const { return m_appName; }
  OdRxClass* myParent() const { return m_parent; }
  bool isDerivedFrom(const OdRxClass* other) const;
  OdRxObjectPtr create() const { return m_constructor ? m_constructor() : OdRxObjectPtr(); }

  // Protocol extensions: an object registered on this class for a protocol class (an interface
  // such as a drawing or hyperlink service). addX returns the extension it replaced, delX the one
  // it removed; getX looks at this class only, queryX at this class and then its parents.
  OdRxObjectPtr addX(const OdRxClass* protocolClass, OdRxObject* protocolObject);
  OdRxObjectPtr getX(const OdRxClass* protocolClass) const;
  OdRxObjectPtr delX(const OdRxClass* protocolClass);
  OdRxObject* queryX(const OdRxClass* protocolClass) const override;

  static OdRxClass* desc();
  OdRxClass* isA() const override;

  // Classes live for the whole process.
  void addRef() override {}
  void release() override {}

 private:
  OdRxClass(const OdString& name, OdRxClass* parent, const OdString& dxfName, const OdString& appName,
            Constructor constructor);
  OdString m_name, m_dxfName, m_appName;
  OdRxClass* m_parent;
  Constructor m_constructor;
  struct Extension {
    const OdRxClass* protocol;
    OdRxObjectPtr object;
  };
  OdArray<Extension> m_extensions;
};

// Creates an object of class T with the reference the returned pointer holds.
template <class T, class TInterface = T>
class OdRxObjectImpl : public T {
 public:
  template <class... A>
  explicit OdRxObjectImpl(A&&... a) : T(std::forward<A>(a)...) {}
  template <class... A>
  static OdSmartPtr<TInterface> createObject(A&&... a) {
    return OdSmartPtr<TInterface>(static_cast<TInterface*>(new OdRxObjectImpl<T, TInterface>(std::forward<A>(a)...)));
  }
};

// An object that lives outside reference counting (a static or stack object): references are
// taken and released without effect, and the object is never deleted through them.
template <class T>
class OdStaticRxObject : public T {
 public:
  template <class... A>
  explicit OdStaticRxObject(A&&... a) : T(std::forward<A>(a)...) {}
  void addRef() override {}
  void release() override {}
  long numRefs() const override { return 1; }
};
