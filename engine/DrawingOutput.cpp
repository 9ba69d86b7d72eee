#include "DrawingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "EngineNames.h"
#include "Kv2017.h"
#include "common/FileRoutines.h"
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
  if (!CanReplaceByRename(path)) {
    // A device, a pipe or a link at the path is written through: a file renamed over it would
    // take its place.
    try {
      OdSmartPtr<OdWrFileBuf> stream = OdWrFileBuf::createObject(OdString(path.c_str()));
      database->writeFile(stream.get(), type, version, false, 16);
      stream->close();
      return 0;
    } catch (const OdError& error) {
      PrintMessage("Error  ", error.description());
      return -1;
    } catch (...) {
      PrintMessage("Unexpected error saving dwg file");
      return -1;
    }
  }
  // The temporary file lies beside the target, so the final rename stays on one file system.
  std::string temporary = path + ".kvpart-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    PrintMessage("Error  ", std::string("cannot create ") + path + ": " + std::strerror(errno));
    return -1;
  }
  ::close(fd);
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
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
      const std::string reason = std::strerror(errno);
      std::remove(temporary.c_str());
      PrintMessage("Error  ", "cannot write " + path + ": " + reason);
      return -1;
    }
    return 0;
  } catch (const OdError& error) {
    std::remove(temporary.c_str());
    PrintMessage("Error  ", error.description());
    return -1;
  } catch (...) {
    std::remove(temporary.c_str());
    PrintMessage("Unexpected error saving dwg file");
    return -1;
  }
}
