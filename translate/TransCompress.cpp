// TRANS_BASE2: the gzip copy of a finished output file.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

#include "translate/TRANS_BASE2.h"
#include "common/WholeFiles.h"
#include "translate/TransSupport.h"

long TRANS_BASE2::GetOutputFileSize(const std::string& fileName) {
  struct stat info;
  if (stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<long>(info.st_size);
}

int TRANS_BASE2::CompressOutputFile(const OdString& input, const OdString& output) {
  KV_TRACE("CompressOutputFile");
  // Files are opened by their real (UTF-8) names; escaped names are for messages only.
  const std::string inName = DecodeToUtf8(input);
  const std::string outName = DecodeToUtf8(output);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(inName.c_str(), "rb"), &std::fclose);
  if (!in) return 0;
  // Written under a temporary name and renamed when complete.
  PendingFile pending(outName);
  gzFile gz = pending.IsOpen() ? gzopen(pending.TemporaryName().c_str(), "wb") : nullptr;
  if (!gz) return 0;

  bool ok = true;
  long long bytesRead = 0;
  char buffer[16384];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
    if (n == 0) break;
    bytesRead += static_cast<long long>(n);
    if (gzwrite(gz, buffer, static_cast<unsigned>(n)) != static_cast<int>(n)) {
      ok = false;
      break;
    }
  }
  if (std::ferror(in.get())) ok = false;
  if (gzclose(gz) != Z_OK) ok = false;
  if (!ok || !pending.Commit()) {
    // The SVG stays; a partial compressed file never takes the compressed file's name.
    CriticalError("Error writing compressed file", outName);
    return 0;
  }

  const long written = GetOutputFileSize(outName);
  const double factor =
      bytesRead > 0 ? (1.0 - static_cast<double>(written) / static_cast<double>(bytesRead)) * 100.0 : 0.0;
  char line[160];
  std::snprintf(line, sizeof line, "Read %lld bytes, Wrote %ld bytes, Compression factor %4.2f%%", bytesRead, written,
                factor);
  WriteStdoutLine(line);
  return 1;
}
