// The compressions of DWG pages: the LZ77 variant of the R2004 family (both ways) and the
// decompression of R2007. Decompression writes into a buffer of known capacity and never reads
// or writes outside the buffers it is given; a damaged stream is reported with its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Why and where (offset in the compressed bytes) a stream could not be decompressed.
struct DwgCodingError {
  const char* what = "";
  size_t at = 0;
};

// R2004 family: decompresses `size` bytes into dst (room for `capacity` bytes). Returns false
// with the reason in `error` when the stream is damaged or would produce more than `capacity`
// bytes; otherwise `produced` is the number of bytes written.
bool dwgDecompressR2004(const uint8_t* src, size_t size, uint8_t* dst, size_t capacity, size_t& produced,
                        DwgCodingError& error);

// R2004 family: compresses `size` bytes (appended to `out`); the stream ends with the
// terminating opcode. The same input always gives the same bytes.
void dwgCompressR2004(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// R2007: decompresses like dwgDecompressR2004 (the stream has no terminator; it ends with the
// input). `produced` is the number of bytes written also when it fails: the first `produced`
// bytes of dst are what the stream gave up to the damage, and the bytes after them untouched.
bool dwgDecompressR2007(const uint8_t* src, size_t size, uint8_t* dst, size_t capacity, size_t& produced,
                        DwgCodingError& error);
