// Plot style table files built in code.
#pragma once

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/kernel/OdStreamBuf.h"

// A table file as the CAD program writes it: a 60-byte header, then the zlib-compressed text
// with a terminating zero.
inline OdSmartPtr<OdMemoryStream> plotStyleFile(const std::string& text) {
  std::string body = text + '\0';
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::vector<char> z(size);
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
           static_cast<uLong>(body.size()));
  std::vector<char> file(60, '\0');
  const char* head = "PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec";
  std::memcpy(file.data(), head, std::strlen(head));
  file.insert(file.end(), z.begin(), z.begin() + static_cast<long>(size));
  return OdMemoryStream::createObject(file);
}

