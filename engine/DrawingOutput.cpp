#include "engine/DrawingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "common/WholeFiles.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdStreamBuf.h"
#include "log/Messages.h"
#include "log/RunLog.h"

int WriteDrawingFile(OdDbDatabase* database, const OdString& inputName, const OdString& target,
                     OdDb::SaveType type, OdDb::DwgVersion version) {
  TraceScope trace("WriteDrawingFile");
  const std::string path = SystemFileName(target);
  if (!inputName.isEmpty() && SameFile(path, SystemFileName(inputName))) {
    PrintMessage("Input and Output Names must differ");
    return kEngineNamesEqual;
  }
  // The temporary file lies beside the target, so the final rename stays on one file system.
  // It is known to the process until renamed, so that a signal that ends the run removes it.
  PendingFile pending(path);
  if (!pending.IsOpen()) {
    PrintMessage("Error  ", std::string("cannot create ") + path + ": " + std::strerror(errno));
    return -1;
  }
  const std::string temporary = pending.TemporaryName();
  try {
    OdSmartPtr<OdWrFileBuf> stream = OdWrFileBuf::createObject(OdString(temporary.c_str()));
    database->writeFile(stream.get(), type, version, false, 16);
    stream->close();
    // A new file gets the usual permissions, not the private ones of the temporary file.
    struct stat existing {};
    mode_t mode = 0666;
    if (::stat(path.c_str(), &existing) == 0) {
      mode = existing.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode &= ~mask;
    }
    ::chmod(temporary.c_str(), mode);
    if (!pending.Commit()) {
      PrintMessage("Error  ", "cannot write " + path + ": " + std::strerror(errno));
      return -1;
    }
    return 0;
  } catch (const OdError& error) {
    PrintMessage("Error  ", error.description());
    return -1;
  } catch (...) {
    PrintMessage("Unexpected error saving dwg file");
    return -1;
  }
}
