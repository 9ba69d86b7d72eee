// Objects and entities of classes this kit does not know: kept whole (every group read) under a
// run-time class that carries the DXF name and class name of the file, so that they can be
// counted, shown through their proxy graphics and written back unchanged.
#pragma once

#include "kit/db/DbEntity.h"

// A run-time class for an unknown DXF name, derived from parentClass (OdDbUnknownEntity or
// OdDbUnknownObject), registered once per name.
OdRxClass* odDbUnknownClass(const OdString& dxfName, const OdString& className, OdRxClass* parentClass,
                            const OdString& appName = OdString());

class OdDbUnknownEntity : public OdDbEntity {
 public:
  static OdRxClass* desc();
  OdRxClass* isA() const override;
  static OdSmartPtr<OdDbUnknownEntity> cast(const OdRxObject* p) {
    return (p && p->isKindOf(desc())) ? OdSmartPtr<OdDbUnknownEntity>(dynamic_cast<const OdDbUnknownEntity*>(p)) : OdSmartPtr<OdDbUnknownEntity>();
  }
  static OdSmartPtr<OdDbUnknownEntity> createObject() { return OdSmartPtr<OdDbUnknownEntity>(new OdDbUnknownEntity); }  // the class of the DXF name read
  void setClass(OdRxClass* cls) { m_class = cls; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
  void copyFrom(const OdRxObject* source) override {
    const auto* src = dynamic_cast<const OdDbUnknownEntity*>(source);
    if (!src) throw OdError(eNotThatKindOfClass);
    if (src != this) *this = *src;
  }

 private:
  OdRxClass* m_class = nullptr;
};

class OdDbUnknownObject : public OdDbObject {
 public:
  static OdRxClass* desc();
  OdRxClass* isA() const override;
  static OdSmartPtr<OdDbUnknownObject> cast(const OdRxObject* p) {
    return (p && p->isKindOf(desc())) ? OdSmartPtr<OdDbUnknownObject>(dynamic_cast<const OdDbUnknownObject*>(p)) : OdSmartPtr<OdDbUnknownObject>();
  }
  static OdSmartPtr<OdDbUnknownObject> createObject() { return OdSmartPtr<OdDbUnknownObject>(new OdDbUnknownObject); }
  void setClass(OdRxClass* cls) { m_class = cls; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
  void copyFrom(const OdRxObject* source) override {
    const auto* src = dynamic_cast<const OdDbUnknownObject*>(source);
    if (!src) throw OdError(eNotThatKindOfClass);
    if (src != this) *this = *src;
  }

 private:
  OdRxClass* m_class = nullptr;
};
