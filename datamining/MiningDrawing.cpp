// Reading, walking and writing the drawing of a data-mining mode.
#include "datamining/MiningDrawing.h"

#include <sys/stat.h>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "services/HostServices.h"

// Wraps the kit's file access so that the modes can test a plain result: exceptions become a null
// database on reading and false on saving. File names are decoded to UTF-8 before the kit or the
// system sees them. OpenModelSpaceBlock is different: it lets the kit's OdError pass, so its
// callers need their own catch.
OdDbDatabasePtr ReadMiningDrawing(const OdString& input) {
  const std::string systemName = DecodeToUtf8(input);
  try {
    return AppServices.readFile(OdString(systemName.c_str()), true, false, Oda::kShareDenyNo, OdPassword());
  } catch (const OdError& error) {
    VerboseMessage("Reading the drawing failed", OdStringToUtf8(error.description()));
  } catch (const std::exception& error) {
    VerboseMessage("Reading the drawing failed", error.what());
  }
  PrintMessage("Unable to read dwg file", systemName);
  return OdDbDatabasePtr();
}

bool SaveMiningDrawing(OdDbDatabase* database, const OdString& output) {
  const std::string systemName = DecodeToUtf8(output);
  const OdString extension = GetExtension(output);
  // The comparison ignores case, so "plan.DXF" is written as DXF, while a name with another
  // extension or none becomes DWG.
  const OdDb::SaveType type = extension.iCompare(L"dxf") == 0 ? OdDb::kDxf : OdDb::kDwg;
  try {
    database->writeFile(OdString(systemName.c_str()), type, OdDb::vAC24, false, 16);
    return true;
  } catch (const OdError& error) {
    ConsoleMessage("Unable to save dwg file", OdStringToUtf8(error.description()));
    PrintMessage("    Output Name", systemName);
  } catch (const std::exception& error) {
    ConsoleMessage("Unable to save dwg file", error.what());
    PrintMessage("    Output Name", systemName);
  }
  return false;
}

std::string EntityHandle(const OdDbObject* object) {
  return object ? OdStringToUtf8(object->getDbHandle().ascii()) : std::string();
}

OdDbBlockTableRecordPtr OpenModelSpaceBlock(OdDbDatabase* database, OdDb::OpenMode mode) {
  return database->getModelSpaceId().safeOpenObject(mode);
}

bool IsSameFile(const OdString& a, const OdString& b) {
  const std::string first = DecodeToUtf8(a), second = DecodeToUtf8(b);
  // Equal names count as one file even if it does not exist yet, so this test must come before
  // stat.
  if (first == second) return true;
  struct stat sa {}, sb {};
  if (::stat(first.c_str(), &sa) != 0 || ::stat(second.c_str(), &sb) != 0) return false;
  // Device and inode together identify a file, so "a.dwg" and "./a.dwg", or two links to one file,
  // are recognised as the same.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
