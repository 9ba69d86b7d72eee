// The last two pre-processing steps: external references pointed at the files the host services
// find for them, and the copy of the pre-processed drawing beside the output.
#include "engine/DrawingOutput.h"
#include "engine/PreprocessSteps.h"
#include "log/Messages.h"
#include "services/HostServices.h"

// External references are pointed at the files the host services find for them; those that
// cannot be found are unloaded so the conversion goes on without them.
void ResolveExternalReferences(OdDbDatabase* database, const AnonymousBlockNameMap& anonymousNames) {
  ForEveryBlock(database, OdDb::kForWrite, [&](OdDbBlockTableRecord* block) {
    if (!block->isFromExternalReference()) return;
    OdString path = block->pathName();
    if (path.isEmpty()) path = getBlockName(block, anonymousNames);
    if (path.isEmpty()) return;
    const OdString found = AppServices.findFile(path, database, OdDbBaseHostAppServices::kDefault);
    if (!found.isEmpty()) {
      block->setPathName(found);
      block->setIsUnloaded(false);
    } else if (!block->isUnloaded()) {
      block->setIsUnloaded(true);
    }
  });
}

// "<output name>postbind.dwg" (or ".dxf") in the 2010 format. A copy that cannot be
// written is reported and the conversion goes on.
void WritePostBindCopy(CKv2017& engine, OdDbDatabase* database) {
  const bool dwg = engine.GetSaveDwg();
  if (!dwg && !engine.GetSaveDxf()) return;
  VerboseMessage("All Binds Completed");
  const OdString target = engine.GetOutputName() + (dwg ? L"postbind.dwg" : L"postbind.dxf");
  WriteDrawingFile(database, engine.GetInputName(), target, dwg ? OdDb::kDwg : OdDb::kDxf, OdDb::vAC24);
}
