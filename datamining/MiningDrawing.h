// The drawing a data-mining mode works on: reading it, walking its model space, the handle text
// of its objects and writing it back.
#pragma once

#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"

// The drawing of a DWG or DXF file (the name in its escaped form), read through the program's
// host services. When it cannot be read: "Unable to read dwg file" with the name, and null.
OdDbDatabasePtr ReadMiningDrawing(const OdString& input);

// Writes the drawing as DXF when the name ends in ".dxf" and as DWG otherwise (any letter case),
// release AC1024, DXF precision 16, through a temporary file that replaces the target only when
// complete. On failure: "Unable to save dwg file" with the kit's reason and the name; false.
bool SaveMiningDrawing(OdDbDatabase* database, const OdString& output);

// The object's handle as upper-case hexadecimal text.
std::string EntityHandle(const OdDbObject* object);

// The object's class is exactly the kit class (not one derived from it).
template <class T>
bool IsExactClass(const OdRxObject* object) {
  return object && object->isA() == T::desc();
}

OdDbBlockTableRecordPtr OpenModelSpaceBlock(OdDbDatabase* database, OdDb::OpenMode mode);

// Every entity of model space in database order, erased ones skipped, opened in the mode.
template <class Visit>
void ForEachModelSpaceEntity(OdDbDatabase* database, OdDb::OpenMode mode, Visit visit) {
  OdDbBlockTableRecordPtr modelSpace = OpenModelSpaceBlock(database, OdDb::kForRead);
  for (OdDbObjectIteratorPtr it = modelSpace->newIterator(); !it->done(); it->step()) {
    OdDbEntityPtr entity = OdDbEntity::cast(it->objectId().openObject(mode).get());
    if (!entity.isNull()) visit(entity.get());
  }
}

// Whether two names are one file: equal texts, or the same existing file.
bool IsSameFile(const OdString& a, const OdString& b);
