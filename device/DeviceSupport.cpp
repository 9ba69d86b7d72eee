// Small helpers shared by the device's source files.
#include "device/DeviceSupport.h"

#include <unordered_map>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"

// Lets the device's code ask about kit objects by class name and reach their handles, layers and
// block names. The class tests all go through KitClass, which looks a name up in the kit and
// remembers the answer for the rest of the run. The openers and name lookups report failure with a
// null pointer, null id or empty text, so callers test the result. addLayer is the one function
// here that adds something to the drawing.
OdRxClass* KitClass(const wchar_t* className) {
  // Asked for every drawable: a class found once is kept by the address of its name (the names
  // are literals, so an address always holds the same name).
  static std::unordered_map<const wchar_t*, OdRxClass*> found;
  auto it = found.find(className);
  if (it != found.end()) return it->second;
  OdRxClass* cls = OdRxClass::findByName(OdString(className));
  // Only a class that was found is remembered. A name the kit does not know yet is asked again
  // next time, so a class registered later is still picked up.
  if (cls) found.emplace(className, cls);
  return cls;
}

bool IsKindOfClass(const OdRxObject* object, const wchar_t* className) {
  if (!object) return false;
  OdRxClass* cls = KitClass(className);
  return cls && object->isKindOf(cls);
}

bool IsExactClass(const OdRxObject* object, const wchar_t* className) {
  if (!object) return false;
  OdRxClass* cls = KitClass(className);
  // Compares the class descriptors themselves, so an object of a derived class fails here although
  // IsKindOfClass accepts it.
  return cls && object->isA() == cls;
}

bool IsDimensionClass(const OdRxClass* cls) {
  static const wchar_t* const names[] = {
      L"AcDbDimension",        L"AcDbOrdinateDimension",      L"AcDbDiametricDimension",
      L"AcDbArcDimension",     L"AcDbAlignedDimension",       L"AcDb3PointAngularDimension",
      L"AcDb2LineAngularDimension", L"AcDbRotatedDimension", L"AcDbRadialDimension"};
  if (!cls) return false;
  // The general AcDbDimension comes first, so a class derived from it is settled in the first
  // round. A name the kit does not know is skipped.
  for (const wchar_t* name : names) {
    const OdRxClass* dimension = KitClass(name);
    if (dimension && cls->isDerivedFrom(dimension)) return true;
  }
  return false;
}

std::string HandleText(const OdDbObject* object) {
  if (!object) return std::string();
  // Hexadecimal digits only: written straight from the number, without a wide text in between.
  char digits[17];
  // A 64-bit handle has at most 16 hexadecimal digits; with the closing zero they just fit the 17
  // characters.
  object->getDbHandle().getIntoAsciiBuffer(digits);
  return std::string(digits);
}

OdSmartPtr<OdDbLayerTableRecord> EntityLayer(const OdDbEntity* entity) {
  if (!entity) return OdSmartPtr<OdDbLayerTableRecord>();
  OdDbObjectPtr layer = entity->layerId().openObject();
  // The returned pointer holds its own reference, so the record stays alive after the local one is
  // gone.
  return OdSmartPtr<OdDbLayerTableRecord>(odDynamicCast<OdDbLayerTableRecord>(layer.get()));
}

OdSmartPtr<OdDbEntity> OpenForWrite(const OdDbEntity* entity) {
  if (!entity) return OdSmartPtr<OdDbEntity>();
  // Without an object id there is nothing to open through the database, so the entity itself is
  // returned.
  if (entity->objectId().isNull()) return OdSmartPtr<OdDbEntity>(const_cast<OdDbEntity*>(entity));
  OdDbObjectPtr object = entity->objectId().openObject(OdDb::kForWrite);
  // Opening gives the entity itself back (the usual case): no cast to make.
  if (object.get() == static_cast<const OdDbObject*>(entity)) return OdSmartPtr<OdDbEntity>(const_cast<OdDbEntity*>(entity));
  return OdSmartPtr<OdDbEntity>(dynamic_cast<OdDbEntity*>(object.get()));
}

OdString getBlockName(const OdDbBlockTableRecord* record, const AnonymousBlockNameMap& anonymousNames) {
  if (!record) return OdString();
  const OdString& name = record->name();
  if (!name.isEmpty() && name[0] == L'*' && !anonymousNames.empty()) {
    // A leading asterisk marks anonymous blocks such as "*U12", but also the layout blocks such as
    // "*Model_Space". A name without an entry in the map is returned unchanged.
    auto it = anonymousNames.find(name);
    if (it != anonymousNames.end()) return it->second;
  }
  return name;
}

OdString getBlockName(OdDbObjectId blockId, const AnonymousBlockNameMap& anonymousNames) {
  OdDbObjectPtr object = blockId.openObject();
  return getBlockName(odDynamicCast<const OdDbBlockTableRecord>(object.get()), anonymousNames);
}

OdDbObjectId addLayer(OdDbDatabase* database, const OdString& layerName) {
  if (!database || layerName.isEmpty()) return OdDbObjectId();
  OdDbObjectPtr tableObject = database->getLayerTableId().openObject(OdDb::kForWrite);
  auto* table = dynamic_cast<OdDbLayerTable*>(tableObject.get());
  if (!table) return OdDbObjectId();
  OdDbObjectId id = table->getAt(layerName);
  // An existing layer is returned as it is, so repeated calls with one name do not add duplicates.
  if (!id.isNull()) return id;
  OdSmartPtr<OdDbLayerTableRecord> layer = OdDbLayerTableRecord::createObject();
  // The name has to be set before the record is added, because the table files its records by
  // name.
  layer->setName(layerName);
  return table->add(layer.get());
}

bool IsTrueWhite(const OdCmEntityColor& color) {
  // Only a colour given as RGB counts. A palette colour such as index 7 fails even where it is
  // displayed white.
  return color.isByColor() && color.red() == 255 && color.green() == 255 && color.blue() == 255;
}
