/*
 * Gives kit objects their run-time classes: type tests, cloning, look-up by name and protocol
 * extensions. Each class registers itself the first time its desc() runs, and the object methods
 * reach it through the virtual isA(). One mutex guards both name maps; class objects are never
 * deleted, so the raw pointers in the maps, in m_parent and in the static variables stay valid.
 */
#include "kit/kernel/RxObject.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct ClassDictionary {
  std::mutex lock;
  std::map<std::wstring, OdRxClass*> byName;
  std::map<std::wstring, OdRxClass*> byDxfName;
};

ClassDictionary& dictionary() {
  static ClassDictionary* d = new ClassDictionary;  // lives until exit, classes point into it
  return *d;
}

}  // namespace

// Written out by hand because the root has no parent to pass on. With no constructor, create() on
// this class returns null.
OdRxClass* OdRxObject::desc() {
  static OdRxClass* cls = OdRxClass::registerClass(OdString(L"OdRxObject"), nullptr, OdString(), OdString(), nullptr);
  return cls;
}

OdRxClass* OdRxObject::isA() const { return OdRxObject::desc(); }

// A null class gives false, as the walk up the parents ends before comparing with null.
bool OdRxObject::isKindOf(const OdRxClass* cls) const {
  const OdRxClass* mine = isA();
  return mine && mine->isDerivedFrom(cls);
}

// The result is a raw pointer without a reference of its own; the caller must keep the object or
// extension alive.
OdRxObject* OdRxObject::queryX(const OdRxClass* cls) const {
  if (isKindOf(cls)) return const_cast<OdRxObject*>(this);
  const OdRxClass* mine = isA();
  return mine ? mine->queryX(cls) : nullptr;
}

// Checks only that both objects have exactly the same class, and accepts null. Copying the fields
// is left to overrides.
void OdRxObject::copyFrom(const OdRxObject* source) {
  if (source && source->isA() != isA()) throw OdError(eNotThatKindOfClass);
}

// Makes a default object of the class isA() names, then fills it through the virtual copyFrom.
// Classes that can't be made without arguments end in eNotApplicable.
OdRxObjectPtr OdRxObject::clone() const {
  OdRxObjectPtr copy = isA()->create();
  if (copy.isNull()) throw OdError(eNotApplicable, isA()->name());
  copy->copyFrom(this);
  return copy;
}

OdRxClass::OdRxClass(const OdString& name, OdRxClass* parent, const OdString& dxfName, const OdString& appName,
                     Constructor constructor)
    : m_name(name), m_dxfName(dxfName), m_appName(appName), m_parent(parent), m_constructor(constructor) {}

namespace {

// The name a database class answers with: the drawing's own class name, the one a DXF file
// carries as its subclass marker and CLASSES entry ("AcDbLine" for the kit's OdDbLine).
OdString drawingClassName(const OdString& name) {
  const std::wstring& text = name.str();
  // "OdDbLine" becomes "AcDbLine"; a bare "OdDb" stays as it is.
  if (text.size() > 4 && text.compare(0, 4, L"OdDb") == 0) return OdString(L"AcDb" + text.substr(4));
  return name;
}

}  // namespace

OdRxClass* OdRxClass::registerClass(const OdString& name, OdRxClass* parent, const OdString& dxfName,
                                    const OdString& appName, Constructor constructor) {
  ClassDictionary& d = dictionary();
  // The mutex isn't recursive. Parents are registered before it is taken, because the desc()
  // methods call the parent's desc() while building the arguments.
  std::lock_guard<std::mutex> guard(d.lock);
  auto it = d.byName.find(name.str());
  // The first registration of a name wins, and the other arguments of a later one are ignored.
  if (it != d.byName.end()) return it->second;
  const OdString shown = drawingClassName(name);
  auto* cls = new OdRxClass(shown, parent, dxfName, appName, constructor);  // kept for the process
  d.byName[name.str()] = cls;
  // The class is found by both names; a kit class takes the drawing name over a class that a
  // drawing registered under it.
  if (shown.str() != name.str()) d.byName[shown.str()] = cls;
  // Unlike the assignments to byName, emplace keeps the class that took the DXF name first.
  if (!dxfName.isEmpty()) d.byDxfName.emplace(dxfName.str(), cls);
  return cls;
}

// Finds a class only once its desc() has run, or it was registered directly.
OdRxClass* OdRxClass::findByName(const OdString& name) {
  ClassDictionary& d = dictionary();
  std::lock_guard<std::mutex> guard(d.lock);
  auto it = d.byName.find(name.str());
  return it == d.byName.end() ? nullptr : it->second;
}

OdRxClass* OdRxClass::findByDxfName(const OdString& dxfName) {
  ClassDictionary& d = dictionary();
  std::lock_guard<std::mutex> guard(d.lock);
  auto it = d.byDxfName.find(dxfName.str());
  return it == d.byDxfName.end() ? nullptr : it->second;
}

bool OdRxClass::isDerivedFrom(const OdRxClass* other) const {
  for (const OdRxClass* c = this; c; c = c->m_parent)
    if (c == other) return true;
  return false;
}

OdRxObjectPtr OdRxClass::addX(const OdRxClass* protocolClass, OdRxObject* protocolObject) {
  for (Extension& e : m_extensions)
    if (e.protocol == protocolClass) {
      // Keeps the replaced extension alive until it is returned.
      OdRxObjectPtr old = e.object;
      e.object = protocolObject;
      return old;
    }
  m_extensions.append(Extension{protocolClass, OdRxObjectPtr(protocolObject)});
  return OdRxObjectPtr();
}

OdRxObjectPtr OdRxClass::getX(const OdRxClass* protocolClass) const {
  for (const Extension& e : m_extensions)
    if (e.protocol == protocolClass) return e.object;
  return OdRxObjectPtr();
}

OdRxObjectPtr OdRxClass::delX(const OdRxClass* protocolClass) {
  for (auto it = m_extensions.begin(); it != m_extensions.end(); ++it)
    if (it->protocol == protocolClass) {
      OdRxObjectPtr old = it->object;
      // Erasing invalidates the iterator, so the method returns without going on with the loop.
      m_extensions.erase(it);
      return old;
    }
  return OdRxObjectPtr();
}

OdRxObject* OdRxClass::queryX(const OdRxClass* protocolClass) const {
  // The class object is itself an OdRxObject, so asking for OdRxClass or OdRxObject returns this
  // class and not an extension.
  if (isKindOf(protocolClass)) return const_cast<OdRxClass*>(this);
  // Starts at the class itself, so its own extension hides one that a parent has for the same
  // protocol.
  for (const OdRxClass* c = this; c; c = c->m_parent)
    for (const Extension& e : c->m_extensions)
      if (e.protocol == protocolClass) return e.object.get();
  return nullptr;
}

OdRxClass* OdRxClass::desc() {
  static OdRxClass* cls = registerClass(OdString(L"OdRxClass"), OdRxObject::desc(), OdString(), OdString(), nullptr);
  return cls;
}

OdRxClass* OdRxClass::isA() const { return OdRxClass::desc(); }
