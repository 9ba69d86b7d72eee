#include "kit/db/DbUnknown.h"

#include <map>
#include <mutex>

OdRxClass* OdDbUnknownEntity::desc() {
  static OdRxClass* cls = OdRxClass::registerClass(OdString(L"OdDbUnknownEntity"), OdDbEntity::desc(), OdString(),
                                                   OdString(), []() -> OdRxObjectPtr { return OdRxObjectPtr(new OdDbUnknownEntity); });
  return cls;
}

OdRxClass* OdDbUnknownEntity::isA() const { return m_class ? m_class : desc(); }

void OdDbUnknownEntity::dxfInFields(OdDbDxfFiler& f) {
  // The common entity groups are read (layer, colour ...); the rest is kept, the subclass
  // markers too (but that of the entity section, which writing puts back itself).
  while (const OdDbDxfItem* item = f.next()) {
    if (item->code == 100) {
      f.enterSubclass(*item);
      if (f.sub() != OdDbDxfSub::Entity) f.keep(*item);
      continue;
    }
    dxfInEntity(f, *item);
  }
}

void OdDbUnknownEntity::dxfOutFields(OdDbDxfOutFiler& f) const { OdDbEntity::dxfOutFields(f); }

OdRxClass* OdDbUnknownObject::desc() {
  static OdRxClass* cls = OdRxClass::registerClass(OdString(L"OdDbUnknownObject"), OdDbObject::desc(), OdString(),
                                                   OdString(), []() -> OdRxObjectPtr { return OdRxObjectPtr(new OdDbUnknownObject); });
  return cls;
}

OdRxClass* OdDbUnknownObject::isA() const { return m_class ? m_class : desc(); }

void OdDbUnknownObject::dxfInFields(OdDbDxfFiler& f) {
  while (const OdDbDxfItem* item = f.next()) {
    if (item->code == 100) {
      f.enterSubclass(*item);
      f.keep(*item);
      continue;
    }
    dxfInObject(f, *item);
  }
}

void OdDbUnknownObject::dxfOutFields(OdDbDxfOutFiler& f) const { dxfOutObject(f); }

OdRxClass* odDbUnknownClass(const OdString& dxfName, const OdString& className, OdRxClass* parent, const OdString& appName) {
  static std::mutex lock;
  static std::map<std::wstring, OdRxClass*> byDxfName;
  std::lock_guard<std::mutex> guard(lock);
  std::wstring key = dxfName.str() + L"\n" + parent->name().str();
  auto it = byDxfName.find(key);
  if (it != byDxfName.end()) return it->second;
  // The class is named after the file's class (AcDbFoo) when known, else after the DXF name;
  // a name some other class already has gets the DXF name added.
  OdString name = className.isEmpty() ? OdString(L"Unknown:") + dxfName : className;
  OdRxClass* existing = OdRxClass::findByName(name);
  if (existing && existing->dxfName() != dxfName) name = name + L":" + dxfName;
  OdRxClass::Constructor ctor = parent->isDerivedFrom(OdDbEntity::desc())
                                    ? OdRxClass::Constructor([]() -> OdRxObjectPtr { return OdRxObjectPtr(new OdDbUnknownEntity); })
                                    : OdRxClass::Constructor([]() -> OdRxObjectPtr { return OdRxObjectPtr(new OdDbUnknownObject); });
  OdRxClass* cls = OdRxClass::registerClass(name, parent, dxfName, appName, ctor);
  byDxfName.emplace(key, cls);
  return cls;
}
