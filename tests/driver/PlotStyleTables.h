// Plot style tables (CTB files) made up for the tests of the roads that honour -CTB.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace kvtest {

// A colour-dependent plot style table that plots colour 1 (red) green: a 60-byte header, then
// the zlib-compressed text of the table with a terminating zero.
inline std::string GreenForRedTable() {
  const long long green = static_cast<long long>(static_cast<int32_t>(0xC300FF00u));
  std::string body = "aci_table_available=TRUE\nplot_style{\n 0{\n  name=\"Color_1\n  color=" + std::to_string(green) +
                     "\n }\n}\n";
  body.push_back('\0');
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
           static_cast<uLong>(body.size()));
  std::string file(60, '\0');
  const std::string head = "PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec";
  file.replace(0, head.size(), head);
  return file + z.substr(0, size);
}

}  // namespace kvtest
