// Conversions between wide text and bytes: UTF-8 and the drawing code pages.
#pragma once

#include <cstddef>
#include <string>

#include "kit/kernel/OdCodePage.h"
#include "kit/kernel/OdResult.h"
#include "kit/kernel/OdString.h"

class OdCharMapper {
 public:
  // Code-page tables are built in; a map file ("adinit.dat") is accepted and not needed.
  static OdResult initialize(const OdString& mapFile = OdString());

  // UTF-8 decoding; a byte sequence that is not UTF-8 gives U+FFFD for each bad byte.
  static OdString utf8ToWide(const char* bytes, size_t length);
  static OdString utf8ToWide(const std::string& bytes) { return utf8ToWide(bytes.data(), bytes.size()); }
  static std::string wideToUtf8(const OdString& text);
  static std::string wideToUtf8(const OdChar* text, size_t length);
  // True when the bytes are well-formed UTF-8.
  static bool isValidUtf8(const char* bytes, size_t length);

  // Code-page conversion. CP_UNDEFINED and CP_ASCII use the default byte-preserving conversion;
  // bytes that are not valid in the code page keep their byte value.
  static OdString toWide(const char* bytes, size_t length, OdCodePageId codePage);
  static std::string fromWide(const OdString& text, OdCodePageId codePage);

  // "ANSI_1252" (the $DWGCODEPAGE form, case-blind) <-> CP_ANSI_1252; unknown names give
  // CP_UNDEFINED. The names are those of the enumeration without the "CP_" prefix.
  static OdCodePageId codepageDescToId(const OdString& description);
  static OdString codepageIdToDesc(OdCodePageId id);
  // Whether the code page has characters of more than one byte (the CJK code pages).
  static bool isMultiByte(OdCodePageId id);
};
