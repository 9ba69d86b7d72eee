// Feeds arbitrary bytes to the DXF reader, plain and recovering. A reading may end in OdError
// (bad input); anything else (a crash, a sanitizer report, a hang, another exception) is a
// fault. What recovery makes of the bytes is written (ASCII 2018, binary R12) and must read
// again. Reading with the groups split ahead on worker threads (tiny pieces) must give what
// reading on one thread gives: the same error, or the same drawing and audit messages.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/dxf/DxfReader.h"
#include "kit/dxf/DxfWriter.h"
#include "kit/kernel/OdCharMapper.h"
#include "fuzz/support/UseDrawing.h"

namespace {

// What a reading gives: its error, or the drawing written as ASCII DXF with the audit's messages.
std::string outcome(const char* bytes, size_t size, bool recover, const OdDxfReadOptions& options) {
  OdDbDatabasePtr db(new OdDbDatabase);
  OdDbAuditInfo audit;
  try {
    OdDxfReader::read(db, bytes, size, recover ? &audit : nullptr, options);
  } catch (const OdError& e) {
    return "error " + OdCharMapper::wideToUtf8(e.description());
  }
  std::string s;
  for (const OdString& m : audit.messages()) s += OdCharMapper::wideToUtf8(m) + "\n";
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  try {
    OdDxfWriter::write(db, out, OdDb::vAC32, false);
  } catch (const OdError& e) {
    return s + "not written: " + OdCharMapper::wideToUtf8(e.description());
  }
  return s + std::string(out->data().begin(), out->data().end());
}

void compareReadAhead(const char* bytes, size_t size) {
  OdDxfReadOptions one;
  one.threads = 1;
  OdDxfReadOptions ahead;
  ahead.threads = 3;
  ahead.parallelFrom = 0;
  ahead.pieceBytes = 64;
  for (bool recover : {false, true}) {
    if (outcome(bytes, size, recover, one) != outcome(bytes, size, recover, ahead)) {
      std::fprintf(stderr, "reading ahead on threads gives another result (%s)\n", recover ? "recovering" : "reading");
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  compareReadAhead(bytes, size);
  try {
    OdDbDatabasePtr db(new OdDbDatabase);
    OdDxfReader::read(db, bytes, size);
    UseDrawing(db);
  } catch (const OdError&) {
    // Bad input, reported as it should be.
  }
  OdDbDatabasePtr recovered(new OdDbDatabase);
  try {
    OdDbAuditInfo audit;
    OdDxfReader::read(recovered, bytes, size, &audit);
    UseDrawing(recovered);
  } catch (const OdError&) {
    return 0;  // nothing usable
  }
  for (bool binary : {false, true}) {
    OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
    try {
      OdDxfWriter::write(recovered, out, binary ? OdDb::vAC12 : OdDb::vAC32, binary);
    } catch (const OdError&) {
      continue;
    }
    try {
      OdDbDatabasePtr again(new OdDbDatabase);
      OdDxfReader::read(again, out->data().data(), out->data().size());
      UseDrawing(again);
    } catch (const OdError& e) {
      std::fprintf(stderr, "a written drawing does not read again: %s\n", OdCharMapper::wideToUtf8(e.description()).c_str());
      __builtin_trap();
    }
  }
  return 0;
}
