// Helpers of the compression tests: text like a drawing's SVG, and the text of a deflate or gzip
// stream as zlib reads it.
#pragma once

#include <zlib.h>

#include <string>

namespace kvtest {

// Compressible text like a drawing's: numbered path elements.
inline std::string Elements(std::size_t length, unsigned seed) {
  std::string text;
  for (unsigned i = seed; text.size() < length; ++i)
    text += "<path d=\"M" + std::to_string(i * 7 % 1000) + " " + std::to_string(i * 13 % 997) + " L" +
            std::to_string(i % 89) + " 5\" />\n";
  text.resize(length);
  return text;
}

// The text of a stream zlib reads with `windowBits` (-15: raw deflate; 15 + 16: gzip); "<broken>"
// unless it is one whole stream ending at the end of `packed`.
inline std::string Inflate(const std::string& packed, int windowBits) {
  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK) return "<broken>";
  std::string text;
  char out[65536];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = sizeof out;
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(out, sizeof out - stream.avail_out);
  }
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? text : "<broken>";
}

}  // namespace kvtest
