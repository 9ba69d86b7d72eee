// A CCITT group 4 (two-dimensional, T.6) coder for 1-bit pictures: one uninterrupted coded
// stream for the whole picture, ending with the end-of-block code, as CALS type 1 files carry it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The picture is read a row at a time, top row first: row(y, out) fills out (width entries) with
// 1 for black and 0 for white.
std::vector<uint8_t> EncodeGroup4(unsigned width, unsigned height,
                                  const std::function<void(unsigned y, std::vector<uint8_t>& row)>& row);
