// Small helpers shared by the device's source files.
#include "DeviceSupport.h"

#include "DbBlockTableRecord.h"
#include "DbDatabase.h"

OdRxClass* KitClass(const wchar_t* className) { return OdRxClass::findByName(OdString(className)); }

bool IsKindOfClass(const OdRxObject* object, const wchar_t* className) {
  if (!object) return false;
  OdRxClass* cls = KitClass(className);
  return cls && object->isKindOf(cls);
}

bool IsExactClass(const OdRxObject* object, const wchar_t* className) {
  if (!object) return false;
  OdRxClass* cls = KitClass(className);
  return cls && object->isA() == cls;
}

bool IsDimension(const OdRxObject* object) {
  static const wchar_t* const names[] = {
      L"OdDbDimension",        L"OdDbOrdinateDimension",      L"OdDbDiametricDimension",
      L"OdDbArcDimension",     L"OdDbAlignedDimension",       L"OdDb3PointAngularDimension",
      L"OdDb2LineAngularDimension", L"OdDbRotatedDimension", L"OdDbRadialDimension"};
  for (const wchar_t* name : names)
    if (IsKindOfClass(object, name)) return true;
  return false;
}

std::string HandleText(const OdDbObject* object) {
  if (!object) return std::string();
  return AsciiText(object->getDbHandle().ascii());
}

OdSmartPtr<OdDbLayerTableRecord> EntityLayer(const OdDbEntity* entity) {
  if (!entity) return OdSmartPtr<OdDbLayerTableRecord>();
  OdDbObjectPtr layer = entity->layerId().openObject();
  return OdSmartPtr<OdDbLayerTableRecord>(dynamic_cast<OdDbLayerTableRecord*>(layer.get()));
}

OdSmartPtr<OdDbEntity> OpenForWrite(const OdDbEntity* entity) {
  if (!entity) return OdSmartPtr<OdDbEntity>();
  if (entity->objectId().isNull()) return OdSmartPtr<OdDbEntity>(const_cast<OdDbEntity*>(entity));
  OdDbObjectPtr object = entity->objectId().openObject(OdDb::kForWrite);
  return OdSmartPtr<OdDbEntity>(dynamic_cast<OdDbEntity*>(object.get()));
}

OdString getBlockName(OdDbObjectId blockId) {
  OdDbObjectPtr object = blockId.openObject();
  const auto* record = dynamic_cast<const OdDbBlockTableRecord*>(object.get());
  return record ? record->getName() : OdString();
}

OdDbObjectId addLayer(OdDbDatabase* database, const OdString& layerName) {
  if (!database) return OdDbObjectId();
  OdDbObjectPtr tableObject = database->getLayerTableId().openObject(OdDb::kForWrite);
  auto* table = dynamic_cast<OdDbLayerTable*>(tableObject.get());
  if (!table) return OdDbObjectId();
  OdDbObjectId id = table->getAt(layerName);
  if (!id.isNull()) return id;
  OdSmartPtr<OdDbLayerTableRecord> layer = OdDbLayerTableRecord::createObject();
  layer->setName(layerName);
  return table->add(layer.get());
}

bool IsTrueWhite(const OdCmEntityColor& color) {
  return color.isByColor() && color.red() == 255 && color.green() == 255 && color.blue() == 255;
}
