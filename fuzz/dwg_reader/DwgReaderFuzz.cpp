// Feeds arbitrary bytes to the DWG reader, plain and recovering. A reading may end in OdError
// (bad input); anything else (a crash, a sanitizer report, a hang, another exception) is a
// fault. What recovery makes of smaller inputs is written as DXF and as DWG, and each must read
// again (for the large sample drawings that would take most of the time the fuzzer has).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kit/dwg/DwgReader.h"
#include "kit/dwg/DwgWriter.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/DxfWriter.h"
#include "kit/kernel/OdCharMapper.h"
#include "fuzz/support/UseDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    OdDbDatabasePtr db(new OdDbDatabase);
    OdDwgReader::read(db, data, size);
    UseDrawing(db);
  } catch (const OdError&) {
    // Bad input, reported as it should be.
  }
  OdDbDatabasePtr recovered(new OdDbDatabase);
  try {
    OdDbAuditInfo audit;
    OdDwgReader::read(recovered, data, size, &audit);
    UseDrawing(recovered);
  } catch (const OdError&) {
    return 0;  // nothing usable
  }
  if (size > 256 * 1024) return 0;
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  try {
    OdDxfWriter::write(recovered, out, OdDb::vAC32, false);
  } catch (const OdError&) {
    return 0;
  }
  try {
    OdDbDatabasePtr again(new OdDbDatabase);
    OdDxfReader::read(again, out->data().data(), out->data().size());
    UseDrawing(again);
  } catch (const OdError& e) {
    std::fprintf(stderr, "a recovered drawing written as DXF does not read again: %s\n",
                 OdCharMapper::wideToUtf8(e.description()).c_str());
    __builtin_trap();
  }
  OdSmartPtr<OdMemoryStream> dwg = OdMemoryStream::createObject({});
  try {
    OdDwgWriter::write(recovered, dwg, OdDb::vAC32, false);
  } catch (const OdError&) {
    return 0;
  }
  try {
    OdDbDatabasePtr again(new OdDbDatabase);
    const std::vector<char>& bytes = dwg->data();
    OdDwgReader::read(again, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    UseDrawing(again);
  } catch (const OdError& e) {
    std::fprintf(stderr, "a recovered drawing written as DWG does not read again: %s\n",
                 OdCharMapper::wideToUtf8(e.description()).c_str());
    __builtin_trap();
  }
  return 0;
}
