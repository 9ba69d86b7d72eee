// Basic types of the kit layer.
#pragma once

#include <cstddef>
#include <cstdint>

using OdInt8 = std::int8_t;
using OdUInt8 = std::uint8_t;
using OdInt16 = std::int16_t;
using OdUInt16 = std::uint16_t;
using OdInt32 = std::int32_t;
using OdUInt32 = std::uint32_t;
using OdInt64 = std::int64_t;
using OdUInt64 = std::uint64_t;
using OdChar = wchar_t;  // 32 bits on every platform the kit builds for
static_assert(sizeof(OdChar) == 4, "OdChar must hold a whole Unicode code point");

#define ODA_UNUSED(x) (void)(x)

// The kit's assertion hook: reports the failed expression through the installed handler and
// returns; an assertion never stops the program.
using OdAssertFuncPtr = void (*)(const char* expression, const char* fileName, int lineNumber);
void odSetAssertFunc(OdAssertFuncPtr func);
void odAssert(const char* expression, const char* fileName, int lineNumber);
#define ODA_ASSERT(exp) ((exp) ? (void)0 : odAssert(#exp, __FILE__, __LINE__))
