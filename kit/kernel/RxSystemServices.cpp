/*
 * Answers questions about files through POSIX stat and access, opens files as read or write stream
 * buffers, and holds the process-wide services pointer with its start counter. File names are
 * turned into bytes by odFileNameBytes before they reach the system. createFile uses accessFile to
 * enforce the creation disposition before it makes a buffer. odInitialize and odUninitialize share
 * two globals: starts raise the count, and the stop that brings it to zero unloads the modules and
 * then clears the pointer.
 */
#include "kit/kernel/RxSystemServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/RxModule.h"

ODRX_DEFINE_MEMBERS(OdRxSystemServices, OdRxObject, L"")

OdString OdRxSystemServices::getEnvVar(const OdString& name) {
  const char* v = std::getenv(odFileNameBytes(name).c_str());
  return v ? OdString(v) : OdString();
}

OdStreamBufPtr RxSystemServicesImpl::createFile(const OdString& fileName, Oda::FileAccessMode accessMode,
                                                Oda::FileShareMode, Oda::FileCreationDisposition creation) {
  const bool read = (accessMode & Oda::kFileRead) != 0;
  const bool write = (accessMode & Oda::kFileWrite) != 0;
  if (read && write) throw OdError(eNotImplementedYet, L"opening a file for reading and writing at once");
  if (write) {
    // Access mode 0 leaves just the F_OK test, so this asks whether a non-directory of that name
    // exists, whatever its permissions.
    if (creation == Oda::kCreateNew && accessFile(fileName, 0)) throw OdError(eFileAccessErr, fileName);
    if ((creation == Oda::kOpenExisting || creation == Oda::kTruncateExisting) && !accessFile(fileName, 0))
      throw OdError_FileNotFound(fileName);
    return OdStreamBufPtr(OdWrFileBuf::createObject(fileName).get());
  }
  if (creation == Oda::kCreateNew || creation == Oda::kCreateAlways || creation == Oda::kTruncateExisting)
    throw OdError(eInvalidInput, L"a file to read cannot be created: " + fileName);
  return OdStreamBufPtr(OdRdFileBuf::createObject(fileName).get());
}

bool RxSystemServicesImpl::accessFile(const OdString& fileName, int accessMode) {
  if (fileName.isEmpty()) return false;
  std::string path = odFileNameBytes(fileName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  int mode = F_OK;
  // kFileRead is the top bit, so accessMode can be negative as an int; the cast brings back the
  // unsigned bits for the test.
  if (static_cast<OdUInt32>(accessMode) & Oda::kFileRead) mode |= R_OK;
  if (static_cast<OdUInt32>(accessMode) & Oda::kFileWrite) mode |= W_OK;
  return ::access(path.c_str(), mode) == 0;
}

namespace {
bool statFile(const OdString& fileName, struct stat& st) {
  return ::stat(odFileNameBytes(fileName).c_str(), &st) == 0;
}
}  // namespace

OdInt64 RxSystemServicesImpl::getFileCTime(const OdString& fileName) {
  struct stat st;
  return statFile(fileName, st) ? static_cast<OdInt64>(st.st_ctime) : -1;
}

OdInt64 RxSystemServicesImpl::getFileMTime(const OdString& fileName) {
  struct stat st;
  return statFile(fileName, st) ? static_cast<OdInt64>(st.st_mtime) : -1;
}

OdInt64 RxSystemServicesImpl::getFileSize(const OdString& fileName) {
  struct stat st;
  return statFile(fileName, st) ? static_cast<OdInt64>(st.st_size) : -1;
}

namespace {
OdRxSystemServices* g_services = nullptr;
int g_initCount = 0;
}  // namespace

void odInitialize(OdRxSystemServices* systemServices) {
  // A null argument keeps the services already set but still counts as a start, so it needs its
  // own odUninitialize.
  if (systemServices) g_services = systemServices;
  ++g_initCount;
}

void odUninitialize() {
  // A surplus call is ignored, so the count can't go below zero.
  if (g_initCount <= 0) return;
  if (--g_initCount == 0) {
    // Modules are unloaded while g_services is still set, so their shutdown code can still reach
    // the services.
    odrxDynamicLinker()->unloadAll();
    g_services = nullptr;
  }
}

OdRxSystemServices* odrxSystemServices() { return g_services; }

int odInitializeCount() { return g_initCount; }
