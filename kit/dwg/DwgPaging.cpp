// Shared parts of the paged file organisations (see DwgPaging.h).
#include "kit/dwg/DwgPaging.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdError.h"

// Supports the readers of paged DWG files: damage becomes an OdError or an audit entry, memory is
// bounded by a budget, and section bytes are moved into DwgSections. Pages are decoded through
// dwgReadPagesParallel, which keeps each page's failure and replays the outcomes in page order. It
// runs on dwgForEachParallel, where threads draw job numbers from one shared counter. The helper
// threads are either started for the call or borrowed from DwgWorkers, where each start needs a
// wait before the next start.
std::string dwgHex(uint64_t value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(value));
  return buf;
}

void dwgDamaged(const std::string& where, uint64_t offset, const std::string& what) {
  throw OdError(eCorruptedFile, OdString(where + " at file offset " + dwgHex(offset) + ": " + what));
}

void dwgReportRepair(OdDbAuditInfo* audit, const std::string& what, const std::string& fix) {
  // A null audit means no recovery is under way, so there is nothing to count; otherwise found and
  // fixed rise by one together.
  if (!audit) return;
  audit->errorsFound(1);
  audit->printError(OdString(what), OdString(), OdString(), OdString(fix));
  audit->errorsFixed(1);
}

void dwgReportRepair(OdDbAuditInfo* audit, const OdError& error, const std::string& fix) {
  if (!audit) return;
  audit->errorsFound(1);
  audit->printError(error.description(), OdString(), OdString(), OdString(fix));
  audit->errorsFixed(1);
}

// Widening to 64 bits first keeps the product from wrapping where size_t has 32 bits. A file of 1
// MiB gets 128 + 32 = 160 MiB.
DwgOutputBudget::DwgOutputBudget(size_t fileSize) : m_left(uint64_t(fileSize) * 128 + (uint64_t(32) << 20)) {}

void DwgOutputBudget::take(uint64_t n, const std::string& where, uint64_t offset) {
  // Compared before subtracting, as the unsigned budget would otherwise wrap to a huge value;
  // taking exactly what is left is allowed.
  if (n > m_left) dwgDamaged(where, offset, "the sizes given would need more memory than such a file can hold");
  m_left -= n;
}

bool dwgIsMainSection(const std::string& name) {
  return name == "AcDb:Header" || name == "AcDb:Classes" || name == "AcDb:Handles" || name == "AcDb:AcDbObjects";
}

void dwgReadSections(DwgSections& sections, const std::vector<std::string>& names,
                     const std::function<std::vector<uint8_t>(size_t)>& read,
                     const std::function<DwgObjectBytes(size_t)>& readObjects, OdDbAuditInfo* audit, uint64_t mapOffset) {
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty()) continue;
    // Checked before reading, so a second entry never replaces the bytes of the first.
    if (!seen.insert(name).second) dwgDamaged("section map", mapOffset, "the section " + name + " appears twice");
    if (name == "AcDb:AcDbObjects") {
      sections.objects = readObjects(i);  // a main section: what it raises ends the reading
      continue;
    }
    std::vector<uint8_t> data;
    try {
      data = read(i);
    } catch (const OdError& e) {
      if (!audit || dwgIsMainSection(name)) throw;
      dwgReportRepair(audit, e, "section " + name + " left out");
      continue;
    }
    if (name == "AcDb:Header")
      sections.header = std::move(data);
    else if (name == "AcDb:Classes")
      sections.classes = std::move(data);
    else if (name == "AcDb:Handles")
      sections.handles = std::move(data);
    else
      sections.others.push_back({name, std::move(data)});
  }
  // A name in `seen` was listed, and a main section that failed has already thrown, so presence
  // here means it was read.
  for (const char* name : {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects"})
    if (!seen.count(name)) dwgDamaged("section map", mapOffset, std::string("the section ") + name + " is missing");
}

void dwgZeroUnfilled(uint8_t* out, uint64_t size, std::vector<std::pair<uint64_t, uint64_t>> filled) {
  // Sorted by start, one forward pass is enough; `at` is the end of what is settled. With size 100
  // and ranges 40-60, 0-10 and 50-70, bytes 10-39 and 70-99 are zeroed.
  std::sort(filled.begin(), filled.end());
  uint64_t at = 0;
  for (const auto& [from, to] : filled) {
    if (from >= to) continue;
    if (from > at) std::memset(out + at, 0, size_t(std::min(from, size) - at));
    at = std::max(at, std::min(to, size));
    if (at >= size) return;
  }
  if (at < size) std::memset(out + at, 0, size_t(size - at));
}

bool dwgLeavePageEmpty(const std::string& section, OdDbAuditInfo* audit, const OdError& error) {
  if (!audit || section != "AcDb:AcDbObjects") return false;
  dwgReportRepair(audit, error, "page left empty");
  return true;
}

unsigned dwgPageThreads(size_t pages) {
  if (pages < kDwgParallelPages) return 1;
  // hardware_concurrency may return 0, hence the floor of 1. With 16 processors, 7 pages give 1
  // thread, 100 give 4 and 128 give 8.
  return std::max(1u, std::min(pages < kDwgManyPages ? kDwgPageThreads : kDwgManyPageThreads, std::thread::hardware_concurrency()));
}

DwgWorkers::~DwgWorkers() {
  {
    // Set under the lock, so a worker about to sleep cannot miss it. A worker inside a task
    // finishes it before it is joined.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_go.notify_all();
  for (std::thread& t : m_threads) t.join();
}

unsigned DwgWorkers::start(unsigned count, std::function<void(unsigned)> task) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_task = std::move(task);
  // Threads are kept between tasks and only added to. A new one blocks on m_mutex until this
  // function unlocks, then finds a generation other than its 0 and runs the task.
  while (m_threads.size() < count) {
    try {
      m_threads.emplace_back(&DwgWorkers::loop, this, static_cast<unsigned>(m_threads.size()));
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those there run the task
    }
  }
  // There may be more threads than asked for, left from a larger task, or fewer when starting
  // failed.
  m_count = std::min<unsigned>(count, static_cast<unsigned>(m_threads.size()));
  m_running = m_count;
  ++m_generation;
  lock.unlock();
  if (m_count) m_go.notify_all();
  return m_count;
}

void DwgWorkers::wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [&] { return m_running == 0; });
}

void DwgWorkers::loop(unsigned index) {
  uint64_t seen = 0;  // the last task looked at (a thread started for a task runs it)
  std::unique_lock<std::mutex> lock(m_mutex);
  while (true) {
    m_go.wait(lock, [&] { return m_stop || m_generation != seen; });
    if (m_stop) return;
    seen = m_generation;
    // Not among this task's workers, so not counted in m_running and not to lower it.
    if (index >= m_count) continue;
    // Unlocked so that the workers run side by side; m_task stays unchanged because the next start
    // comes only after wait().
    lock.unlock();
    m_task(index + 1);
    lock.lock();
    if (--m_running == 0) m_done.notify_all();
  }
}

void dwgForEachParallel(size_t n, unsigned threads, const std::function<void(size_t, unsigned)>& job,
                        DwgWorkers* workers, const std::function<void()>& meanwhile) {
  std::atomic<size_t> next{0};
  auto run = [&](unsigned worker) {
    // Each index is handed out once. Relaxed order is enough, since the join or the mutex in
    // wait() makes the results visible to the caller.
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) job(i, worker);
  };
  // This thread's own work first; when it fails, no job starts any more, and the failure is
  // raised once the jobs running have ended.
  std::exception_ptr failed;
  auto own = [&] {
    if (meanwhile) {
      try {
        meanwhile();
      } catch (...) {
        failed = std::current_exception();
        next.store(n, std::memory_order_relaxed);
      }
    }
    run(0);
  };
  if (workers) {
    // The caller takes a share, so 3 jobs on 8 threads need 2 helpers; the test of n keeps n - 1
    // from wrapping at 0.
    const unsigned helpers = threads > 1 ? static_cast<unsigned>(std::min<size_t>(threads - 1, n > 0 ? n - 1 : 0)) : 0;
    if (helpers) workers->start(helpers, run);
    // What `meanwhile` throws is held in `failed`, so the wait below is reached while the locals
    // the helpers refer to still exist.
    own();
    if (helpers) workers->wait();
  } else {
    std::vector<std::thread> pool;
    for (unsigned w = 1; w < threads && w < n; ++w) {
      try {
        pool.emplace_back(run, w);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the others (and this one) do the rest
      }
    }
    own();
    for (std::thread& t : pool) t.join();
  }
  if (failed) std::rethrow_exception(failed);
}

uint64_t dwgReadPagesParallel(size_t n, unsigned threads, uint64_t filled,
                              const std::function<uint64_t(size_t, unsigned)>& read,
                              const std::function<uint64_t(size_t, const OdError&, uint64_t)>& damaged,
                              DwgWorkers* workers) {
  std::vector<std::exception_ptr> errors(n);
  std::vector<uint64_t> ends(n);
  dwgForEachParallel(n, threads, [&](size_t j, unsigned worker) {
    try {
      ends[j] = read(j, worker);
    } catch (...) {
      // An exception leaving a thread would end the process. Each job writes only its own slots,
      // so no lock is needed.
      errors[j] = std::current_exception();
    }
  }, workers);
  for (size_t j = 0; j < n; ++j) {
    if (!errors[j]) {
      filled = ends[j];
      continue;
    }
    try {
      // Thrown again to give damaged() a live handler. If page 0 ends at 100 and page 1 failed,
      // damaged gets 100; an exception other than OdError passes to the caller.
      std::rethrow_exception(errors[j]);
    } catch (const OdError& e) {
      filled = damaged(j, e, filled);
    }
  }
  return filled;
}
