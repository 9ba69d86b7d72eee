// Feeds arbitrary bytes to the W2D reader, and imports them as a classic DWF into a database. A
// reading may end in OdError (bad input); anything else (a crash, a sanitizer report, a hang,
// another exception, memory beyond the limits) is a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwf/DwfImport.h"
#include "kit/kernel/OdError.h"
#include "kit/dwf/W2dReader.h"

namespace {

// Touches everything a sink is given.
class TouchingSink : public W2dSink {
 public:
  size_t sum = 0;
  void polyline(const W2dRendition& r, const W2dContour& p) override { sum += p.size() + r.layerName.size(); }
  void polygon(const W2dRendition&, const std::vector<W2dContour>& c) override {
    for (const W2dContour& k : c) sum += k.size();
  }
  void triangles(const W2dRendition&, const W2dContour& p) override { sum += p.size(); }
  void text(const W2dRendition& r, W2dPoint, const std::wstring& s, const W2dPoint* box) override {
    sum += s.size() + r.font.name.size() + (box ? static_cast<size_t>(box[3].x & 1) : 0);
  }
  void image(const W2dRendition&, const W2dImage& im) override { sum += im.data.size() + im.palette.size(); }
  void markers(const W2dRendition&, const W2dContour& p) override { sum += p.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  W2dReaderLimits limits;
  limits.maxDecompressedBytes = size_t(64) << 20;
  limits.maxImageBytes = size_t(16) << 20;
  TouchingSink sink;
  W2dStreamInfo info;
  try {
    W2dReader::read(data, size, sink, info, limits);
  } catch (const OdError&) {
  }
  // The same bytes as the whole of a classic DWF, into a database.
  std::vector<uint8_t> dwf(data, data + size);
  if (size < 6 || std::memcmp(data, "(DWF V", 6) != 0) {
    static const char header[] = "(DWF V00.55)";
    dwf.insert(dwf.begin(), header, header + 12);
  }
  static OdStaticRxObject<OdDbHostAppServices> services;
  OdDbDatabasePtr db = services.createDatabase(true, OdDb::kEnglish);
  odDwfImportBytes(db, dwf.data(), dwf.size(), DwfImportOptions());
  return 0;
}
