// Reading DWG and DXF files with recovery, closing the input, and the external-reference walk.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <list>

#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "translate/TRANS_BASE2.h"
#include "common/FileRoutines.h"
#include "common/TextConversions.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/HostServices.h"

namespace {

// The last read attempt: the file copied into a private folder of its own, read there, and
// the copy and its folder removed again. The input itself is never renamed or moved.
OdDbDatabasePtr ReadPrivateCopy(const std::string& source) {
  // Every failure here ends in a null pointer, which OpenDwgFile takes as its sign to report the
  // drawing as unreadable.
  const std::string folder = MakePrivateFolder();
  if (folder.empty()) return OdDbDatabasePtr();
  const std::string copy = folder + "/temp.dwg";
  OdDbDatabasePtr database;
  try {
    // A failed copy leaves the pointer null and still reaches the cleanup below.
    if (copyFile(source, copy, true))
      database = AppServices.readFile(OdString(copy.c_str()), false, false, Oda::kShareDenyNo, OdPassword());
  } catch (...) {
    // Swallowing the exception lets control reach the folder removal, so a failed read leaves no
    // copy behind.
    database.release();
  }
  std::error_code ec;
  // The error-code form does not throw, so a folder that cannot be removed does not cost the
  // caller a drawing that was read.
  std::filesystem::remove_all(folder, ec);
  return database;
}

}  // namespace

// Tries up to three ways of reading, each only after the one before it failed: a plain read, a
// recovery with error fixing, then a read of a private copy. Returns 0 with the drawing in the
// pointer, or kEngineUnreadableDrawing. A pointer that already holds a drawing is left alone and
// counts as success, so callers must release it before opening another file.
int CKv2017::OpenDwgFile(const OdString& fileName, OdDbDatabasePtr& database) {
  TraceScope trace("OpenDwgFile");
  if (!database.isNull()) return 0;
  const std::string systemName = DecodeToUtf8(fileName);
  const OdString kitName(systemName.c_str());
  // The reason the first reading failed, shown when no way of reading succeeds.
  std::string reason;
  try {
    database = AppServices.readFile(kitName, true, false, Oda::kShareDenyNo, OdPassword());
    VerboseMessage("AutoCAD file succesfully opened");
    return 0;
  } catch (const OdError& error) {
    reason = DecodeToUtf8(error.description());
    // A kind of file that is not read at all is not damaged: recovery cannot help.
    if (error.code() == eUnsupportedFileFormat) {
      PrintMessage("Error reading DWG file", fileName);
      PrintMessage(reason.c_str());
      return kEngineUnreadableDrawing;
    }
  } catch (...) {
  }
  try {
    CAppAuditInfo audit;
    audit.setHostAppServices(&AppServices);
    audit.setFixErrors(true);
    LogValue("Recovering DWG file", fileName);
    OdStreamBufPtr stream = AppServices.createFile(kitName, Oda::kFileRead, Oda::kShareDenyNo, Oda::kOpenExisting);
    database = AppServices.recoverFile(stream.get(), &audit, OdPassword());
    VerboseMessage("AutoCAD file succesfully recovered and open");
    return 0;
  } catch (...) {
    // Clears the pointer so that the null test after the last attempt judges that attempt alone.
    database.release();
  }
  LogValue("Reading a copy of DWG file", fileName);
  database = ReadPrivateCopy(systemName);
  if (!database.isNull()) {
    VerboseMessage("AutoCAD file succesfully recovered and open");
    return 0;
  }
  PrintMessage("Error reading DWG file", fileName);
  if (!reason.empty()) PrintMessage(reason.c_str());
  return kEngineUnreadableDrawing;
}

// A release of 0 keeps the drawing open but still restores standard output.
int CKv2017::CloseInputFile(int release) {
  TraceScope trace("CloseInputFile");
  if (!m_kit.Database.isNull() && release != 0) {
    VerboseMessage("Release Database Pointer");
    // The writer is detached before the release so that it is not left pointing at a drawing that
    // may be gone.
    if (m_writer) m_writer->SetDrawing(nullptr);
    m_kit.Database.release();
  }
  if (m_savedStdout) {
    // The flush must come before the buffer swap; otherwise pending text would not reach the
    // buffer it was written for. Clearing the saved pointer afterwards makes a second call do
    // nothing here.
    std::cout.flush();
    std::cout.rdbuf(m_savedStdout);
    m_savedStdout = nullptr;
  }
  return 0;
}

// Records one external reference, opens its file and calls itself for each resolved reference
// inside, one level deeper. A drawing stays open while its children are walked, so a chain of
// three files holds three databases at once. Returns 0 when the walk is cut short by a name match,
// and 1 otherwise, also when the file cannot be opened.
int CKv2017::ExamineXref(int level, OdString blockName, OdString path, OdString parentName) {
  TraceScope trace("ExamineXref");
  LogValue("\nExamineXref", path);
  blockName.makeLower();
  parentName.makeLower();
  OdString base = m_outputBaseName;
  base.makeLower();
  m_outputBaseName = base;
  if (blockName == parentName || blockName == base) return 0;

  auto found = m_examinedXrefs.end();
  for (auto it = m_examinedXrefs.begin(); it != m_examinedXrefs.end(); ++it)
    if (it->Level != -1 && it->BlockName.iCompare(blockName) == 0) {
      found = it;
      break;
    }
  // A new name goes to the front; a known one is updated only when met deeper. Recorded at level 1
  // and met at 3 it becomes 3, while a meeting at level 0 changes nothing.
  if (found == m_examinedXrefs.end()) {
    m_examinedXrefs.push_front({blockName, path, level});
  } else if (found->Level < level) {
    *found = {blockName, path, level};
    m_examinedXrefs.push_back(*found);
  }

  LogValue("Open XRef", path);
  OdDbDatabasePtr xref;
  if (OpenDwgFile(path, xref) != 0) return 1;
  OdDbSymbolTablePtr blocks = xref->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr block = it->getRecordId().safeOpenObject(OdDb::kForWrite);
    if (!block->isFromExternalReference() || block->isErased() || block->xrefStatus() != OdDb::kXrfResolved) continue;
    OdString name = block->getName();
    name.makeLower();
    // A reference back to the direct parent ends the walk of this file, including the blocks not
    // yet visited.
    if (name == parentName) return 0;
    LogValue("Checking XRef Name ", block->pathName());
    if (block->pathName().isEmpty()) continue;
    const OdString foundPath = AppServices.findFile(block->pathName(), xref.get());
    LogValue("Modified XRef Name ", foundPath);
    if (foundPath.isEmpty()) continue;
    block->setPathName(foundPath);
    // The result is ignored, so one unreadable nested file does not stop its siblings from being
    // examined.
    ExamineXref(level + 1, block->getName(), foundPath, blockName);
  }
  xref.release();
  return 1;
}
