// Feeds arbitrary bytes to the DXF reader, plain and recovering. A reading may end in OdError
// (bad input); anything else (a crash, a sanitizer report, a hang, another exception) is a
// fault. What recovery makes of the bytes is written (ASCII 2018, binary R12) and must read
// again.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kit/dxf/DxfReader.h"
#include "kit/dxf/DxfWriter.h"
#include "kit/kernel/OdCharMapper.h"
#include "fuzz/support/UseDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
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
