// What the paged file organisations (the R2004 family and R2007) share between their readers
// and the writer: how damage is reported, the bound on what a file can make the reader allocate,
// and where a section read goes in DwgSections.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/dwg/DwgSections.h"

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

// The layout of the R2004 family: the page types of the system pages and data pages, the mask
// of data page headers (XOR with their file offset), the masked file header data at 0x80 and the
// first page at 0x100.
namespace dwg2004 {
constexpr uint32_t kPageMapType = 0x41630E3B;
constexpr uint32_t kSectionMapType = 0x4163003B;
constexpr uint32_t kDataPageType = 0x4163043B;
constexpr uint32_t kDataPageMask = 0x4164536B;
constexpr size_t kFileHeaderAt = 0x80;
constexpr size_t kFileHeaderSize = 0x6C;
constexpr size_t kPagesStart = 0x100;
}  // namespace dwg2004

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

// Reads the sections a section map lists, in its order, into `sections`: read(i) gives the bytes
// of names[i], readObjects(i) those of the objects section (unnamed entries hold nothing and are
// passed over). When recovering, a section
// other than the four main ones that cannot be read is left out and reported. A main section
// missing or a name listed twice raises OdError naming the map at `mapOffset`.
void dwgReadSections(DwgSections& sections, const std::vector<std::string>& names,
                     const std::function<std::vector<uint8_t>(size_t)>& read,
                     const std::function<DwgObjectBytes(size_t)>& readObjects, OdDbAuditInfo* audit, uint64_t mapOffset);

// Zeroes the bytes of `out` (`size` of them) outside the places its pages filled (`filled`, each
// from and to, in any order, empty ones included): the parts of a section no page holds, and
// those of pages that could not be read.
void dwgZeroUnfilled(uint8_t* out, uint64_t size, std::vector<std::pair<uint64_t, uint64_t>> filled);

// In a recovery, a damaged page of the objects is left as zeros, so that the objects of the
// other pages can still be read: reports it and returns true. Otherwise returns false (the caller
// raises the error again).
bool dwgLeavePageEmpty(const std::string& section, OdDbAuditInfo* audit, const OdError& error);

// How many threads decode the data pages of a section: one below kDwgParallelPages pages, else
// up to kDwgPageThreads (as the machine has processors), and up to kDwgManyPageThreads from
// kDwgManyPages pages on (more threads cost more than they gain for fewer pages).
constexpr size_t kDwgParallelPages = 8;
constexpr unsigned kDwgPageThreads = 4;
constexpr size_t kDwgManyPages = 128;
constexpr unsigned kDwgManyPageThreads = 8;
unsigned dwgPageThreads(size_t pages);

// Worker threads kept for one reading of a file, started as the first task needs them: the
// phases that run on several threads (pages, object map, frames, objects, blocks) take them from
// here rather than starting threads of their own, which costs up to milliseconds a time on a
// busy machine. One task at a time; the owner of the reading owns the workers.
class DwgWorkers {
 public:
  DwgWorkers() = default;
  DwgWorkers(const DwgWorkers&) = delete;
  DwgWorkers& operator=(const DwgWorkers&) = delete;
  ~DwgWorkers();
  // Runs task(worker) on `count` workers (numbered 1 to count) while the caller goes on; returns
  // how many run it (fewer when no more threads could be started). The task must not throw;
  // wait() waits for it to end on every worker.
  unsigned start(unsigned count, std::function<void(unsigned)> task);
  void wait();

 private:
  void loop(unsigned index);

  std::mutex m_mutex;
  std::condition_variable m_go, m_done;
  std::vector<std::thread> m_threads;
  std::function<void(unsigned)> m_task;
  uint64_t m_generation = 0;  // tasks started so far
  unsigned m_count = 0;       // the workers of the latest task
  unsigned m_running = 0;     // those still running it
  bool m_stop = false;
};

// Runs job(i, worker) for every i below n on `threads` threads, this one among them (the others
// from `workers`, or started for the call when there are none); `worker` (below `threads`) names
// the thread running the job, for scratch space of its own. The jobs must not throw (they keep
// what they raise for the caller to raise in order). With `meanwhile`, this thread first runs it
// while the others take the jobs, then joins them; what it raises is raised after the jobs that
// had started end (no other job starts then).
void dwgForEachParallel(size_t n, unsigned threads, const std::function<void(size_t, unsigned)>& job,
                        DwgWorkers* workers = nullptr, const std::function<void()>& meanwhile = {});

// Decodes pages 0 to n-1 of a section on `threads` threads, read(j, worker) returning where page
// j's data end, then goes through them in the pages' order as reading them in turn would: a page
// read gives `filled` its end, one that raised OdError is handed to damaged(j, error, filled),
// called inside the handler of that error (so it may raise it again with `throw;`) and giving
// `filled` after the hole. Returns `filled`.
uint64_t dwgReadPagesParallel(size_t n, unsigned threads, uint64_t filled,
                              const std::function<uint64_t(size_t, unsigned)>& read,
                              const std::function<uint64_t(size_t, const OdError&, uint64_t)>& damaged,
                              DwgWorkers* workers = nullptr);

// "0x1A2B".
std::string dwgHex(uint64_t value);
