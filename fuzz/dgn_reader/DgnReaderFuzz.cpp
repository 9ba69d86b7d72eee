// Feeds arbitrary bytes to the DGN V7 reader. A reading may end in OdError (no design file);
// anything else (a crash, a sanitizer report, a hang, another exception) is a fault. What the
// reader makes of the bytes must be a drawing the kit can use: every entity answers for its
// geometry, and the drawing written as DXF reads again.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kit/dgn/DgnReader.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/DxfWriter.h"
#include "kit/kernel/OdCharMapper.h"
#include "fuzz/support/UseDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OdDbDatabasePtr db;
  for (bool explode : {false, true}) {
    OdDgnReadOptions options;
    options.explodeTextNodes = explode;
    db = OdDbDatabasePtr(new OdDbDatabase);
    db->initialize();
    try {
      OdDgnReader::read(db, data, size, options);
    } catch (const OdError&) {
      return 0;  // no design file, reported as it should be
    }
    UseDrawing(db);
  }
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  try {
    OdDxfWriter::write(db, out, OdDb::vAC24, false);
  } catch (const OdError& e) {
    std::fprintf(stderr, "an imported drawing cannot be written: %s\n", OdCharMapper::wideToUtf8(e.description()).c_str());
    __builtin_trap();
  }
  try {
    OdDbDatabasePtr again(new OdDbDatabase);
    OdDxfReader::read(again, out->data().data(), out->data().size());
    UseDrawing(again);
  } catch (const OdError& e) {
    std::fprintf(stderr, "an imported drawing does not read again: %s\n", OdCharMapper::wideToUtf8(e.description()).c_str());
    __builtin_trap();
  }
  return 0;
}
