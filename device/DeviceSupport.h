// Small helpers shared by the device's source files.
#pragma once

#include <map>
#include <string>

#include "kit/db/DbEntity.h"
#include "kit/db/DbObjectId.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdString.h"
#include "common/TextConversions.h"
#include "translate/ConversionFacts.h"

class OdRxClass;
class OdDbBlockTableRecord;

// The ASCII form of a text: characters outside 32..127 as "\u" and four hexadecimal digits.
inline std::string AsciiText(const OdString& text) {
  static const OdString kEscape(L"\\u"), kNone;
  return ToAsciiString(text, kEscape, kNone, false);
}

// The run-time class of a class name ("AcDbHatch"), or null when the kit has none. The name
// must be a literal (a text that lives and keeps its content for the whole run).
OdRxClass* KitClass(const wchar_t* className);
// The object is of the named class or derives from it.
bool IsKindOfClass(const OdRxObject* object, const wchar_t* className);
// The object's class is exactly the named class.
bool IsExactClass(const OdRxObject* object, const wchar_t* className);
// One of the dimension classes or a class derived from one.
bool IsDimensionClass(const OdRxClass* cls);

// The handle of an object as upper-case hexadecimal text.
std::string HandleText(const OdDbObject* object);
// The layer record of an entity (null when it cannot be opened).
OdSmartPtr<OdDbLayerTableRecord> EntityLayer(const OdDbEntity* entity);
// The same entity opened for writing (the database keeps one object per id, so this is the
// drawable being drawn); null for an entity that is not in a database.
OdSmartPtr<OdDbEntity> OpenForWrite(const OdDbEntity* entity);
// The name of a block table record: its own, or for an anonymous block the name recorded for it
// in anonymousNames (the engine's ConversionFacts::AnonymousBlockNames).
OdString getBlockName(const OdDbBlockTableRecord* record, const AnonymousBlockNameMap& anonymousNames);
OdString getBlockName(OdDbObjectId blockId, const AnonymousBlockNameMap& anonymousNames);
// A layer of the drawing by name, created when missing; a null id for an empty name.
OdDbObjectId addLayer(OdDbDatabase* database, const OdString& layerName);
// The colour of an entity is a true colour of pure white.
bool IsTrueWhite(const OdCmEntityColor& color);
