// The engine's entry to the drawing compare: the compare of two open drawings, and the compare
// of the current drawing with a drawing file (after opening the input, and on the PDF path).
#include "engine/compare/DrawingCompare.h"
#include "engine/Kv2017.h"
#include "log/Messages.h"
#include "translate/TransDatabase.h"

int CKv2017::CreateCompare(OdDbDatabasePtr compareDatabase, OdDbDatabasePtr baseDatabase) {
  TraceScope trace("CreateCompare");
  DrawingCompare compare(m_options.CompareAttributes, m_facts.CompareResults);
  const int result = compare.CreateCompare(compareDatabase, baseDatabase);
  const CompareTally& tally = compare.Tally();
  VerboseMessage("Compare Unchanged", static_cast<long>(tally.unchanged + tally.unchangedLayerOff));
  VerboseMessage("Compare Deleted", static_cast<long>(tally.deleted));
  VerboseMessage("Compare Added", static_cast<long>(tally.added));
  VerboseMessage("Compare Changed", static_cast<long>(tally.changed));
  VerboseMessage("Compare Unsupported", static_cast<long>(tally.unsupported));
  return result;
}

int CKv2017::CompareWithDrawing(OdString compareName) {
  TraceScope trace("CompareWithDrawing");
  while (compareName.getLength() >= 2 && compareName[0] == L'"' && compareName[compareName.getLength() - 1] == L'"')
    compareName = compareName.mid(1, compareName.getLength() - 2);
  OdDbDatabasePtr compareDatabase;
  OpenDwgFile(compareName, compareDatabase);
  if (compareDatabase.isNull() || m_kit.Database.isNull()) return 1;
  const int result = CreateCompare(compareDatabase, m_kit.Database);
  compareDatabase.release();
  return result < 0 ? 1 : 0;
}
