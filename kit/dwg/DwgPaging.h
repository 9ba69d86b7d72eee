// What the paged file organisations (the R2004 family and R2007) share between their readers
// and the writer: how damage is reported, the bound on what a file can make the reader allocate,
// and where a section read goes in DwgSections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DwgSections;
class OdDbAuditInfo;
class OdError;

// Whether check values (CRCs, checksums, Reed-Solomon parity) must hold. Fuzzing builds read on
// past values that do not match, so that the fuzzer reaches the code behind them.
#ifdef KV_FUZZ_IGNORE_CHECK_VALUES
constexpr bool kDwgCheckValues = false;
#else
constexpr bool kDwgCheckValues = true;
#endif
inline bool dwgCheckFails(bool matches) { return kDwgCheckValues && !matches; }

// Raises OdError (eCorruptedFile) with "<where> at file offset 0x...: <what>".
[[noreturn]] void dwgDamaged(const std::string& where, uint64_t offset, const std::string& what);

// Reports a repair made while recovering: counted as an error found and fixed.
void dwgReportRepair(OdDbAuditInfo* audit, const std::string& what, const std::string& fix);
void dwgReportRepair(OdDbAuditInfo* audit, const OdError& error, const std::string& fix);

// The bytes the decompressed sections and maps of one file may take together: a multiple of the
// file's size (real drawings stay far below it), so that a small hostile file cannot make the
// reader allocate gigabytes.
class DwgOutputBudget {
 public:
  explicit DwgOutputBudget(size_t fileSize);
  // Takes n bytes from the budget or raises OdError naming `where`.
  void take(uint64_t n, const std::string& where, uint64_t offset);
  uint64_t left() const { return m_left; }

 private:
  uint64_t m_left;
};

// The sections the database is read from.
bool dwgIsMainSection(const std::string& name);
// Puts a section read into its place: one of the four main ones or `others`.
void dwgStoreSection(DwgSections& sections, const std::string& name, std::vector<uint8_t>&& data);

// "0x1A2B".
std::string dwgHex(uint64_t value);
