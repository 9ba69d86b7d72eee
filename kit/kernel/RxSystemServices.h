// System services: how the kit opens files and asks about them, and the kit's start and end.
#pragma once

#include "kit/kernel/OdStreamBuf.h"

namespace Oda {
enum FileAccessMode : OdUInt32 { kFileRead = 0x80000000u, kFileWrite = 0x40000000u };
enum FileShareMode : int { kShareDenyReadWrite = 0x10, kShareDenyWrite = 0x20, kShareDenyRead = 0x30, kShareDenyNo = 0x40 };
enum FileCreationDisposition : int {
  kCreateNew = 1,
  kCreateAlways = 2,
  kOpenExisting = 3,
  kOpenAlways = 4,
  kTruncateExisting = 5
};
}  // namespace Oda

class OdRxSystemServices : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdRxSystemServices)
  // Opens a file as a stream. Reading needs an existing file (OdError_FileNotFound otherwise);
  // writing with kCreateAlways replaces a file, kCreateNew refuses an existing one.
  virtual OdStreamBufPtr createFile(const OdString& fileName, Oda::FileAccessMode accessMode = Oda::kFileRead,
                                    Oda::FileShareMode shareMode = Oda::kShareDenyNo,
                                    Oda::FileCreationDisposition creationDisposition = Oda::kOpenExisting) = 0;
  // Whether the file exists and can be opened for the access asked (kFileRead, kFileWrite or both).
  virtual bool accessFile(const OdString& fileName, int accessMode = Oda::kFileRead) = 0;
  // File times (seconds since 1970) and size; -1 when the file cannot be examined.
  virtual OdInt64 getFileCTime(const OdString& fileName) = 0;
  virtual OdInt64 getFileMTime(const OdString& fileName) = 0;
  virtual OdInt64 getFileSize(const OdString& fileName) = 0;
  // The code page of narrow texts the system hands over.
  virtual OdCodePageId systemCodePage() const { return CP_ANSI_1252; }
  // The value of an environment variable, or an empty text.
  virtual OdString getEnvVar(const OdString& name);
};
using OdRxSystemServicesPtr = OdSmartPtr<OdRxSystemServices>;
using OdDbSystemServices = OdRxSystemServices;

// The kit's file-system implementation of the system services.
class RxSystemServicesImpl : public OdRxSystemServices {
 public:
  OdStreamBufPtr createFile(const OdString& fileName, Oda::FileAccessMode accessMode = Oda::kFileRead,
                            Oda::FileShareMode shareMode = Oda::kShareDenyNo,
                            Oda::FileCreationDisposition creationDisposition = Oda::kOpenExisting) override;
  bool accessFile(const OdString& fileName, int accessMode = Oda::kFileRead) override;
  OdInt64 getFileCTime(const OdString& fileName) override;
  OdInt64 getFileMTime(const OdString& fileName) override;
  OdInt64 getFileSize(const OdString& fileName) override;
};

// The system services a host application derives from.
class ExSystemServices : public RxSystemServicesImpl {};

// Starts the kit with the host's system services. Calls are counted: every odInitialize is
// matched by one odUninitialize, and the last one unloads the modules.
void odInitialize(OdRxSystemServices* systemServices);
void odUninitialize();
// The system services the kit was started with; null before odInitialize.
OdRxSystemServices* odrxSystemServices();
// How many times the kit has been started and not yet shut down.
int odInitializeCount();
