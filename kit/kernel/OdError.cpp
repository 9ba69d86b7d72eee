/*
 * Builds the kit's exceptions from result codes and reports failed assertions. Each constructor
 * composes the wide description, from the code's text or the caller's, and then stores a UTF-8
 * copy of it, which is what what() returns. Assertions go to a process-wide handler when one is
 * set and to stderr otherwise.
 */
#include "kit/kernel/OdError.h"

#include <atomic>
#include <cstdio>

#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdaCommon.h"

namespace {

// Indexed by the OdResult value, so the order must be that of the enumeration.
const char* const kResultTexts[] = {
    "No error",
    "Not implemented yet",
    "Not applicable",
    "Invalid input",
    "Invalid index",
    "Key not found",
    "Duplicate key",
    "Null object id",
    "Null object pointer",
    "Null entity pointer",
    "Null handle",
    "Invalid open state",
    "Object was erased",
    "Object was open for read",
    "Object was open for write",
    "Object is not open for write",
    "Not that kind of class",
    "Wrong object type",
    "Out of memory",
    "File not found",
    "Can't open file",
    "File access error",
    "File write error",
    "Unexpected end of file",
    "Not a drawing file",
    "Unsupported file format",
    "Object improperly read",
    "DXF syntax error",
    "Bad DXF sequence",
    "Invalid DXF code",
    "Invalid group code",
    "Corrupted file",
    "Unknown handle",
    "Handle in use",
    "Invalid extents",
    "Degenerate geometry",
    "Invalid context",
    "Ambiguous input",
    "Object is already in a database",
    "Object is not in a database",
    "No database",
    "Text file not found",
    "Invalid layer",
    "Wrong database",
    "No interface",
    "Extended error",
    "Not implemented",
    "Invalid file version",
    "Invalid drawing",
    "Not initialized yet",
    "Out of range",
    "Deleted",
    "No font found",
    "Object was permanently erased",
};
// Catches a missing or surplus text at compile time, but not two texts in the wrong order.
static_assert(sizeof(kResultTexts) / sizeof(kResultTexts[0]) == eLastResult, "one text per result code");

std::atomic<OdAssertFuncPtr> g_assertFunc{nullptr};

}  // namespace

const char* odResultText(OdResult res) {
  return (res >= 0 && res < eLastResult) ? kResultTexts[res] : "Unknown error";
}

OdError::OdError(OdResult code) : m_code(code), m_description(odResultText(code)) {
  m_utf8 = OdCharMapper::wideToUtf8(m_description);
}

OdError::OdError(const OdString& description) : m_code(eExtendedError), m_description(description) {
  m_utf8 = OdCharMapper::wideToUtf8(m_description);
}

OdError::OdError(OdResult code, const OdString& detail) : m_code(code), m_description(odResultText(code)) {
  if (!detail.isEmpty()) m_description += OdString(L": ") + detail;
  // Converted last, once the detail has been added, and stored because what() returns a pointer
  // that must stay valid as long as the exception does.
  m_utf8 = OdCharMapper::wideToUtf8(m_description);
}

// Passing nullptr brings back the report on stderr.
void odSetAssertFunc(OdAssertFuncPtr func) { g_assertFunc = func; }

void odAssert(const char* expression, const char* fileName, int lineNumber) {
  // Loads the pointer once, so the handler tested is the one called even if another thread
  // replaces it meanwhile. After the stderr report the function returns and the caller carries on.
  if (OdAssertFuncPtr f = g_assertFunc.load()) f(expression, fileName, lineNumber);
  else std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", expression, fileName, lineNumber);
}
