// Joins deflate streams that were compressed apart into one stream: a compressor that can only
// finish a stream (libdeflate) deflates each piece of a document on its own, and every piece but
// the last is then left open, as a sync flush would have left it, so that the next piece follows.
#pragma once

#include <string>

// Walks the raw deflate stream in `stream` to its final block, marks that block as not final and
// ends the stream with an empty stored block (the bytes 00 00 FF FF after the block's header), so
// that the stream ends byte-aligned and another raw deflate stream can be appended to it. False,
// with `stream` unchanged, when it is not one whole deflate stream: a block that does not decode,
// a stream that ends inside a block, or bytes after the final block.
bool LeaveDeflateStreamOpen(std::string& stream);
