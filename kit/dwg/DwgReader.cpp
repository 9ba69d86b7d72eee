// Reading a DWG file into a drawing database: the sections, the header variables, the classes
// and the object map; then every object decoded into the groups the database's objects read,
// and the structure the groups do not give (tables and their records, blocks and their
// entities, polylines and their vertices) put together from the handles the objects name.
#include "kit/dwg/DwgReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cstring>
#include <deque>
#include <exception>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <sys/mman.h>
#include <unistd.h>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbUnknown.h"
#include "kit/dwg/DwgHeader.h"
#include "kit/dwg/DwgPaging.h"
#include "kit/dwg/DwgPrograms.h"
#include "kit/dwg/DwgSections.h"
#include "kit/dwg/DwgWriter.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdOwnCacheLines.h"

namespace {

OdString hexText(uint64_t v) {
  OdString s;
  s.format(L"%llX", static_cast<unsigned long long>(v));
  return s;
}

OdDb::DwgVersion versionOf(DwgRelease r) {
  switch (r) {
    case DwgRelease::R13: return OdDb::vAC13;
    case DwgRelease::R14: return OdDb::vAC14;
    case DwgRelease::R2000: return OdDb::vAC15;
    case DwgRelease::R2004: return OdDb::vAC18;
    case DwgRelease::R2007: return OdDb::vAC21;
    case DwgRelease::R2010: return OdDb::vAC24;
    case DwgRelease::R2013: return OdDb::vAC27;
    default: return OdDb::vAC32;
  }
}

// One object of the object map and what became of it (kept small: a drawing has one for each
// object while it is read).
struct Entry {
  uint64_t handle = 0;
  uint64_t offset = 0;
  uint64_t owner = 0;
  OdDbStub* stub = nullptr;
  int32_t type : 24 = -1;  // a class's type is 500 and its number in the classes section (-1: not read)
  DwgRole role : 8 = DwgRole::kPlain;  // the role of its kind (kept here: the passes over all objects ask it)
  int32_t links : 30 = -1;  // index into the links kept for the assembly
  uint32_t placed : 1 = 0;  // given to a block or a complex entity
  uint32_t entity : 1 = 0;  // its object is an entity
};
static_assert(sizeof(Entry) <= 40, "an object map entry should stay small");

// Gives the memory of the objects data back page by page while the objects are loaded: each
// whole page of the data goes once the last object (in the loading order) that lies on it is
// loaded, so that the decompressed objects and the database built from them are not both held
// whole at the end of the loading. Pages are given back in runs, a system call per run.
class DwgPageRelease {
 public:
  // The data the objects are read from.
  void plan(const uint8_t* data, size_t size) {
    m_data = data;
    const long page = ::sysconf(_SC_PAGESIZE);
    m_page = page > 0 ? size_t(page) : 4096;
    m_first = (m_page - reinterpret_cast<uintptr_t>(data) % m_page) % m_page;
    m_lastUse.assign(size > m_first ? (size - m_first) / m_page : 0, 0);
    m_size = size;
  }
  // Object `index` lies on bytes [begin, end) of the data.
  void use(size_t index, uint64_t begin, uint64_t end) {
    end = std::min<uint64_t>(end, m_size);
    if (m_lastUse.empty() || end <= m_first || begin >= end) return;
    const size_t p0 = begin < m_first ? 0 : size_t((begin - m_first) / m_page);
    const size_t p1 = std::min(m_lastUse.size() - 1, size_t((end - 1 - m_first) / m_page));
    for (size_t p = p0; p <= p1; ++p) m_lastUse[p] = std::max(m_lastUse[p], static_cast<uint32_t>(index));
  }
  // No page is given back (an object whose place is not known was met).
  void cancel() { m_lastUse.clear(); }
  // The order in which the pages go.
  void ready() {
    m_order.resize(m_lastUse.size());
    for (size_t p = 0; p < m_order.size(); ++p) m_order[p] = static_cast<uint32_t>(p);
    std::stable_sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) { return m_lastUse[a] < m_lastUse[b]; });
  }
  // Object `index` is loaded: the pages no later object lies on go.
  void loaded(size_t index) {
    while (m_next < m_order.size() && m_lastUse[m_order[m_next]] <= index) {
      const size_t p = m_order[m_next++];
      if (m_runEnd == p && m_runEnd - m_runBegin < kRun) {
        ++m_runEnd;
        continue;
      }
      flush();
      m_runBegin = p;
      m_runEnd = p + 1;
    }
  }
  // Gives back the pages waiting in the run.
  void flush() {
#if defined(MADV_DONTNEED)
    if (m_runEnd > m_runBegin)
      ::madvise(const_cast<uint8_t*>(m_data) + m_first + m_runBegin * m_page, (m_runEnd - m_runBegin) * m_page, MADV_DONTNEED);
#endif
    m_runBegin = m_runEnd = 0;
  }

 private:
  static constexpr size_t kRun = 64;  // pages given back at once at most
  const uint8_t* m_data = nullptr;
  size_t m_size = 0, m_page = 4096, m_first = 0;
  std::vector<uint32_t> m_lastUse;  // per whole page: the last object that lies on it
  std::vector<uint32_t> m_order;    // the pages by the last object on them
  size_t m_next = 0;
  size_t m_runBegin = 0, m_runEnd = 0;  // pages waiting to be given back together
};

// What decoding one object gives before it becomes a database object. Decoding needs nothing of
// the database (the names and colours it looks up are collected before), so that objects can be
// decoded on worker threads ahead of the loading; what the decoding met that the loading reports
// or counts is kept here, and reported and counted as the object is loaded, in the map's order.
struct DwgDecoded {
  std::exception_ptr error;  // what the decoding raised: raised again when the object is loaded
  uint64_t ownHandle = 0;    // the handle the object gives itself
  uint64_t owner = 0, next = 0;
  uint64_t bitsLeft = 0;       // data bits its program left unread
  bool notKept = false;        // an object the database has no place for
  bool handleDiffers = false;  // (recovery) its own handle is not the map's
  bool crcBad = false;         // its CRC was checked and does not match
  bool unknown = false;        // kept as a proxy keeps it (counted once the decoding got there)
  bool decoded = false;        // read by the program of its kind
};

// An object made and read from its groups on a worker thread (loadObjectsAhead) when nothing
// of that needs the database: the reading thread lists the records it named in the database,
// in the order it named them, and adopts it, as making it there would have done.
struct DwgMade {
  OdDbObjectPtr object;      // the object (null when reading its groups failed)
  std::exception_ptr error;  // what reading its groups raised: raised again when it is loaded
  bool ahead = false;        // made on the worker (else the reading thread makes it)
  bool own = false;          // it names the record made ahead for its handle as its own already
  size_t firstNamed = 0;     // the records it named: [firstNamed, firstNamed + named) of its batch
  size_t named = 0;
};

// The object map is indexed on several threads when the objects are decoded ahead on them (see
// OdDwgReadOptions), in runs of at least kScanRun entries; an entry can keep links for the
// assembly for fewer than kMostLinks objects.
constexpr size_t kScanRun = 32;
// A block's entities are given to it on several threads from kParallelPlace entities on, in runs
// of kPlaceRun.
constexpr size_t kParallelPlace = size_t(1) << 15;
constexpr size_t kPlaceRun = size_t(1) << 12;
constexpr size_t kMostLinks = size_t(1) << 29;
// The objects decoded ahead are loaded with the memory of the kLoadAhead-th next one asked for.
constexpr size_t kLoadAhead = 6;
// Files from this size on have their sections read on the threads the later phases use.
constexpr size_t kSharedWorkersFrom = size_t(4) << 20;

class DwgReader {
 public:
  DwgReader(OdDbDatabase* db, const uint8_t* data, size_t size, OdDbAuditInfo* audit, OdDwgReadStats& stats,
            const OdDwgReadOptions& options)
      : m_db(db), m_data(data), m_size(size), m_audit(audit), m_stats(stats), m_options(options), m_filer(db) {}

  // What to do once the sections are read out of the file's bytes (a mapped file lets the
  // memory of its pages go: the objects are read from the sections).
  void setSectionsRead(std::function<void()> f) { m_sectionsRead = std::move(f); }

  void run();

 private:
  bool recovering() const { return m_audit != nullptr; }
  void report(const OdString& what, const OdString& fix) {
    m_audit->errorsFound(1);
    m_audit->printError(what, OdString(), OdString(), fix);
    m_audit->errorsFixed(1);
  }
  OdString describe(const Entry& e) const;

  void indexObjects();
  void collectNames();
  // The threads the objects are decoded on (1: on the reading thread alone).
  unsigned aheadThreads() const;
  void loadObjects();
  void loadObjectsAhead(unsigned threads);
  template <class Load> void loadGuarded(Entry& e, Load&& load);
  void decodeOne(const Entry& e, DwgObjectReader& r, DwgDecoded& d, DwgLinks& links) const;
  void loadDecoded(Entry& e, const DwgDecoded& d, const OdDbDxfItem* items, size_t count, DwgLinks& links,
                   DwgMade* made = nullptr, OdDbStub* const* named = nullptr);
  void keepLinks(Entry& e, DwgLinks& links);
  OdDbObjectPtr newObject(const Entry& e);
  struct MadeClass;
  bool findClass(int type, bool pure, MadeClass& m);
  void reserveAhead();
  void prepareAhead();
  bool makeAhead(const Entry& e, const DwgObjectReader& r, OdDbDxfFiler& filer, DwgMade& made,
                 std::vector<OdDbStub*>& named) const;
  void assemble();
  void assembleTables();
  void addHookVertex(OdDbLeader* leader);
  void assembleBlocks();
  void assembleComplex();
  void placeOrphans();
  void finishHeader();
  void keepThumbnail();
  void finish();

  // The entry of a handle: through a table by handle when handles are dense (as files give
  // them), else by binary search, in the entries' own order when the map lists handles
  // ascending, or through an index sorted by handle.
  Entry* find(uint64_t handle) {
    const size_t i = indexOf(handle);
    return i == kNoIndex ? nullptr : &m_entries[i];
  }
  // The place of a handle's entry (kNoIndex: none). It reads only the entries' handles and the
  // indexes, which do not change while the objects are loaded: worker threads call it then.
  static constexpr size_t kNoIndex = SIZE_MAX;
  size_t indexOf(uint64_t handle) const {
    if (handle < m_denseIndex.size()) return m_denseIndex[handle] == kNoEntry ? kNoIndex : m_denseIndex[handle];
    if (m_denseIndexAll) return kNoIndex;
    if (m_byHandle.empty()) {
      auto it = std::lower_bound(m_entries.begin(), m_entries.end(), handle,
                                 [](const Entry& e, uint64_t h) { return e.handle < h; });
      return it != m_entries.end() && it->handle == handle ? size_t(it - m_entries.begin()) : kNoIndex;
    }
    auto it = std::lower_bound(m_byHandle.begin(), m_byHandle.end(), handle,
                               [&](uint32_t i, uint64_t h) { return m_entries[i].handle < h; });
    return it != m_byHandle.end() && m_entries[*it].handle == handle ? size_t(*it) : kNoIndex;
  }
  // What the reader knows of an object's kind, by its type (null when it knows nothing).
  const DwgTypeInfo* infoOf(const Entry& e) const {
    return e.type >= 0 && size_t(e.type) < m_infoByType.size() ? m_infoByType[size_t(e.type)] : nullptr;
  }
  // The class of an object of a class type (null for the fixed types).
  const DwgClass* classOf(const Entry& e) const { return classOfType(e.type); }
  const DwgClass* classOfType(int type) const {
    if (type < 500) return nullptr;
    const size_t index = static_cast<size_t>(type - 500);
    return index < m_classes.size() ? &m_classes[index] : nullptr;
  }
  // The object as an entity (null when it is not one): what dynamic_cast gives, found once per
  // run-time class of the objects met.
  OdDbEntity* entityOf(OdDbObject* obj) {
    if (!obj) return nullptr;
    const OdRxClass* cls = obj->isA();
    // The same few classes come object after object: the last ones are checked first.
    for (const auto& [recent, entity] : m_recentClasses)
      if (recent == cls) return entity ? static_cast<OdDbEntity*>(obj) : nullptr;
    auto it = m_entityClasses.find(cls);
    if (it == m_entityClasses.end()) it = m_entityClasses.emplace(cls, dynamic_cast<OdDbEntity*>(obj) != nullptr).first;
    m_recentClasses[m_recentNext] = {cls, it->second};
    m_recentNext = (m_recentNext + 1) % kRecentClasses;
    return it->second ? static_cast<OdDbEntity*>(obj) : nullptr;
  }
  void indexEntries(std::vector<DwgMapEntry>&& map);
  void sortOutDuplicates();
  uint64_t denseHandles() const;
  // The handles of a chain (R13-R2000): from first to last along the entities' links.
  std::vector<uint64_t> chain(uint64_t first, uint64_t last);

  OdDbDatabase* m_db;
  const uint8_t* m_data;
  size_t m_size;
  std::function<void()> m_sectionsRead;
  OdDbAuditInfo* m_audit;
  OdDwgReadStats& m_stats;
  OdDwgReadOptions m_options;
  OdDbDxfFiler m_filer;
  DwgWorkers m_workers;  // the threads of every phase that runs on several

  DwgSections m_sections;
  DwgHeader m_header;
  std::vector<DwgClass> m_classes;
  DwgDecodeContext m_ctx;
  std::vector<Entry> m_entries;
  DwgPageRelease m_release;  // the objects data's pages, given back as their objects are loaded
  // The kind of each type: the fixed types below 500, then the classes' types (500 and up).
  std::vector<const DwgTypeInfo*> m_infoByType;
  std::vector<uint64_t> m_nextEntity;  // R13-R2000: the next entity of each entry's chain
  std::vector<uint32_t> m_byHandle;  // entries by handle, when the map is not in handle order
  static constexpr uint32_t kNoEntry = UINT32_MAX;
  // Entry by handle for the handles below its size: all of them when the largest handle is not
  // far above their number (m_denseIndexAll), else those below denseHandles().
  std::vector<uint32_t> m_denseIndex;
  bool m_denseIndexAll = false;
  uint64_t m_denseTop = 0;  // denseHandles() of the entries
  std::vector<DwgLinks> m_links;
  std::unordered_map<uint64_t, std::string> m_appNames, m_layerNames, m_blockNames;
  std::unordered_map<uint64_t, DwgColor> m_bookColors;
  size_t m_loaded = 0;  // objects read into the database
  std::unordered_map<std::string, OdRxClass*> m_classCache;
  // The class objects of each type are made of, and whether it is a class of unknown objects
  // (which are told their class), found when the first object of the type is made.
  struct MadeClass {
    enum Unknown : uint8_t { kKnown, kEntity, kObject };
    OdRxClass* cls = nullptr;
    Unknown unknown = kKnown;
    bool entity = false;  // its objects are entities
  };
  std::vector<MadeClass> m_madeByType;
  // An object of a class; an unknown object is told its class.
  static OdDbObjectPtr makeObject(const MadeClass& m);
  // For the objects made on worker threads (loadObjectsAhead), made before the workers start
  // and not changed while they run: the record made ahead for each entry's handle (by the
  // entries' places), and by type the class of its objects where finding that class changes
  // nothing shared (else no class: the type's objects are made on the reading thread).
  std::vector<OdDbStub*> m_aheadStubs;
  std::vector<MadeClass> m_aheadClasses;
  // By the entries' places: whether the record of the handle was made ahead (not there before:
  // then only its entry's object can take it, and a worker readies the object for it).
  std::vector<uint8_t> m_aheadFresh;
  // Finds the records made ahead by handle (for the filers of the worker threads).
  class AheadFinder : public OdDbDxfRecordFinder {
   public:
    explicit AheadFinder(const DwgReader& reader) : m_reader(reader) {}
    OdDbStub* find(OdUInt64 handle) const override {
      const size_t i = m_reader.indexOf(handle);
      return i == kNoIndex ? nullptr : m_reader.m_aheadStubs[i];
    }

   private:
    const DwgReader& m_reader;
  };
  std::unordered_map<const OdRxClass*, bool> m_entityClasses;  // whether a class's objects are entities
  static constexpr size_t kRecentClasses = 4;
  std::pair<const OdRxClass*, bool> m_recentClasses[kRecentClasses] = {};
  size_t m_recentNext = 0;
};

OdString DwgReader::describe(const Entry& e) const {
  OdString kind = infoOf(e) && infoOf(e)->dxfName[0] ? OdString(infoOf(e)->dxfName)
                  : classOf(e)                 ? OdCharMapper::utf8ToWide(classOf(e)->dxfName)
                  : infoOf(e) && infoOf(e)->tableName ? OdString(infoOf(e)->tableName) + L" table"
                                                : OdString().format(L"type %d", e.type);
  OdString s;
  s.format(L"object %ls (%ls) at offset 0x%llX", hexText(e.handle).c_str(), kind.c_str(),
           static_cast<unsigned long long>(e.offset));
  return s;
}

void DwgReader::run() {
  // A small file's pages are decoded on threads started for them, which end with them: kept
  // threads would only wait for the end of the reading (no later phase of a small drawing runs on
  // several).
  m_sections = readDwgSections(m_data, m_size, m_audit, m_size >= kSharedWorkersFrom ? &m_workers : nullptr);
  if (m_sectionsRead) m_sectionsRead();
  m_header = decodeDwgHeader(m_sections, m_audit);
  m_classes = decodeDwgClasses(m_sections, m_audit);

  DwgRelease release = m_sections.release;
  OdCodePageId cp = m_sections.codePage < CP_CNT ? static_cast<OdCodePageId>(m_sections.codePage) : CP_ANSI_1252;
  m_db->setOriginalFileType(OdDb::kDwg);
  m_db->setOriginalFileVersion(versionOf(release));
  m_db->headerVars() = m_header.vars;
  m_db->setHandseed(m_header.handseed);
  for (const DwgClass& c : m_classes) {
    OdDbDxfClassInfo info;
    info.dxfName = OdCharMapper::utf8ToWide(c.dxfName);
    info.className = OdCharMapper::utf8ToWide(c.className);
    info.appName = OdCharMapper::utf8ToWide(c.appName);
    info.proxyFlags = c.proxyFlags;
    info.instanceCount = c.instanceCount;
    info.wasAProxy = c.wasZombie;
    info.isEntity = c.isEntity;
    m_db->dxfClasses().push_back(info);
  }
  m_filer.setBinary(true);
  m_filer.setCodePage(CP_UTF_8);
  m_filer.setDwgVersion(versionOf(release));

  m_ctx.release = release;
  m_ctx.codePage = cp;
  m_ctx.objects = m_sections.objects.data();
  m_ctx.objectsSize = m_sections.objects.size();
  m_ctx.handles = &m_header.handles;
  m_ctx.appNames = &m_appNames;
  m_ctx.layerNames = &m_layerNames;
  m_ctx.bookColors = &m_bookColors;
  m_ctx.blockNames = &m_blockNames;

  indexEntries(decodeDwgObjectMap(m_sections, m_audit, &m_workers));
  m_stats.objects = m_entries.size();
  m_db->reserveRecords(m_entries.size(), m_denseTop);

  // R13-R2000 chain the entities of a block or complex entity: each entry's next one.
  if (release < DwgRelease::R2004) m_nextEntity.assign(m_entries.size(), 0);
  indexObjects();
  collectNames();
  loadObjects();
  // The objects' bytes are read: what follows works on the database alone.
  DwgObjectBytes().swap(m_sections.objects);
  m_ctx.objects = nullptr;
  m_ctx.objectsSize = 0;
  if (recovering() && m_loaded == 0 && !m_entries.empty())
    throw OdError(eInvalidDrawing, L"nothing of the drawing could be recovered");
  assemble();
  finishHeader();
  keepThumbnail();
  finish();
}

// The entries of the object map, in its order; a later entry of a handle replaces an earlier
// one. The map is let go once its entries are made.
void DwgReader::indexEntries(std::vector<DwgMapEntry>&& map) {
  if (map.size() > UINT32_MAX) throw OdError(eInvalidDrawing, L"the object map lists too many objects");
  m_entries.reserve(map.size());
  bool ascending = true;
  for (const DwgMapEntry& m : map) {
    ascending = ascending && (m_entries.empty() || m_entries.back().handle < m.handle);
    Entry e;
    e.handle = m.handle;
    e.offset = m.offset;
    m_entries.push_back(e);
  }
  std::vector<DwgMapEntry>().swap(map);
  if (!ascending) sortOutDuplicates();
  // Handles of files run from small numbers with few gaps: a table by handle costs four bytes a
  // handle and finds at once.
  uint64_t largest = 0;
  for (const Entry& e : m_entries) largest = std::max(largest, e.handle);
  m_denseIndexAll = largest < 4 * uint64_t(m_entries.size()) + 4096;
  // Else the handles below the few far ones (such as a program gives objects it adds past the
  // handle seed) still go through the table; those above it are searched for.
  m_denseTop = denseHandles();
  const uint64_t top = m_denseIndexAll ? largest : m_denseTop;
  if (m_denseIndexAll || top > 0) {
    m_denseIndex.assign(size_t(top) + 1, kNoEntry);
    for (size_t i = 0; i < m_entries.size(); ++i)
      if (m_entries[i].handle <= top) m_denseIndex[size_t(m_entries[i].handle)] = static_cast<uint32_t>(i);
  }
  if (m_denseIndexAll) std::vector<uint32_t>().swap(m_byHandle);
}

// The handles the database's table by handle is made for: the largest handle below which the
// objects keep it at least a quarter full (a few handles far beyond the others, such as those a
// program gives objects it adds past the handle seed, are found the other way).
uint64_t DwgReader::denseHandles() const {
  bool ascending = true;
  for (size_t i = 1; i < m_entries.size() && ascending; ++i) ascending = m_entries[i - 1].handle < m_entries[i].handle;
  std::vector<uint64_t> sorted;
  if (!ascending) {
    sorted.reserve(m_entries.size());
    for (const Entry& e : m_entries) sorted.push_back(e.handle);
    std::sort(sorted.begin(), sorted.end());
  }
  uint64_t top = 0;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const uint64_t h = ascending ? m_entries[i].handle : sorted[i];
    if (h < 4 * uint64_t(i + 1) + 4096) top = h;
  }
  return top;
}

// A map that does not list handles ascending: the index sorted by handle, and handles listed
// twice, where the first place keeps the last offset and the later places go.
void DwgReader::sortOutDuplicates() {
  auto sortIndex = [&] {
    m_byHandle.resize(m_entries.size());
    for (size_t i = 0; i < m_byHandle.size(); ++i) m_byHandle[i] = static_cast<uint32_t>(i);
    std::stable_sort(m_byHandle.begin(), m_byHandle.end(),
                     [&](uint32_t a, uint32_t b) { return m_entries[a].handle < m_entries[b].handle; });
  };
  sortIndex();
  std::vector<bool> drop(m_entries.size(), false);
  bool dropped = false;
  for (size_t k = 1; k < m_byHandle.size(); ++k) {
    const uint32_t first = m_byHandle[k - 1], later = m_byHandle[k];
    if (m_entries[first].handle != m_entries[later].handle) continue;
    m_entries[first].offset = m_entries[later].offset;
    m_byHandle[k] = first;  // the next duplicate, if any, compares against the first place
    drop[later] = true;
    dropped = true;
  }
  if (!dropped) return;
  size_t kept = 0;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (drop[i]) {
      if (recovering()) report(L"Handle " + hexText(m_entries[i].handle) + L" is in the object map twice", L"the later kept");
      continue;
    }
    m_entries[kept++] = m_entries[i];
  }
  m_entries.resize(kept);
  sortIndex();
}

// The type of every object (the first fields of its frame).
void DwgReader::indexObjects() {
  m_infoByType.assign(500 + m_classes.size(), nullptr);
  for (int type = 0; type < 500; ++type) m_infoByType[size_t(type)] = dwgFixedType(type);
  for (size_t i = 0; i < m_classes.size(); ++i) m_infoByType[500 + i] = dwgClassType(m_classes[i].dxfName);
  const bool release = m_ctx.objectsSize >= m_options.releaseFrom;
  if (release) m_release.plan(m_ctx.objects, m_ctx.objectsSize);
  // Each object's frame is read (its CRC is checked as it is decoded), on several threads when the
  // objects are decoded on them (for a small drawing threads cost more than the frames): each
  // thread takes runs of entries and writes only those. A failure is raised for the first
  // entry (in the map's order) that fails, as reading them in turn would.
  const size_t n = m_entries.size();
  std::vector<uint64_t> ends(release ? n : 0);  // where each object's bytes end
  // When the objects are to be decoded ahead, the records for them are made on this thread while
  // the workers read the frames (the making needs only the handles, and the frames only the
  // bytes): the workers would otherwise wait for it before they decode.
  const bool ahead = aheadThreads() > 1;
  struct Scan {
    size_t failedAt = SIZE_MAX;  // the first entry of the run whose failure ends the reading
    std::exception_ptr error;
    bool unread = false;         // (recovery) an entry whose frame could not be read
  };
  const unsigned threads = ahead ? dwgPageThreads(n / kScanRun) : 1;
  // Eight runs a thread (some runs take longer than others), one run on one thread.
  const size_t run = threads > 1 ? std::max(kScanRun, (n + 8 * threads - 1) / (8 * threads)) : std::max<size_t>(n, 1);
  const size_t runs = (n + run - 1) / run;
  std::vector<Scan> scans(runs);
  // (Each thread's reader on cache lines of its own: see OdOwnCacheLines.)
  std::deque<OdOwnCacheLines<DwgObjectReader>> readers;
  for (unsigned t = 0; t < threads; ++t) readers.emplace_back(m_ctx);
  dwgForEachParallel(runs, threads, [&](size_t k, unsigned worker) {
    DwgObjectReader& r = readers[worker].value;
    Scan& s = scans[k];
    for (size_t i = k * run, last = std::min(n, i + run); i < last; ++i) {
      Entry& e = m_entries[i];
      try {
        r.open(e.offset);
        e.type = r.type();
        if (const DwgTypeInfo* info = infoOf(e)) e.role = info->role;
        if (release) ends[i] = r.endOffset();
      } catch (const DwgReadError&) {
        if (recovering()) {
          s.unread = true;  // reported when it is loaded
          continue;
        }
        s.failedAt = i;
        s.error = std::current_exception();
        return;
      } catch (...) {
        s.failedAt = i;
        s.error = std::current_exception();
        return;
      }
    }
  }, &m_workers, ahead ? [this] { reserveAhead(); } : std::function<void()>());
  bool unread = false;
  for (const Scan& s : scans) {
    unread = unread || s.unread;
    if (!s.error) continue;
    try {
      std::rethrow_exception(s.error);
    } catch (const DwgReadError& err) {
      throw OdError(eCorruptedFile, describe(m_entries[s.failedAt]) + L": " + OdString(err.what()));
    }
  }
  if (unread) m_release.cancel();
  for (size_t i = 0; i < ends.size(); ++i)
    if (ends[i]) m_release.use(i, m_entries[i].offset, ends[i]);
  m_release.ready();
}

// The names extended data refers to by handle (registered applications and layers), and the
// numbers anonymous blocks get from their place in the block table.
void DwgReader::collectNames() {
  DwgObjectReader r(m_ctx);
  std::unordered_map<uint64_t, std::string> blockNames;
  std::vector<uint64_t> blockOrder;
  for (Entry& e : m_entries) {
    bool book = classOf(e) && infoOf(e) && std::string_view(infoOf(e)->dxfName) == "DBCOLOR";
    if (e.type != 67 && e.type != 51 && e.type != 49 && e.type != 48 && !book) continue;
    try {
      r.open(e.offset);
      r.beginObject();
      if (book) {
        m_bookColors[e.handle] = r.data().CMC();
        continue;
      }
      if (e.type == 48) {
        DwgLinks links;
        infoOf(e)->program(r, links);
        if (blockOrder.empty()) blockOrder = links.entries;
        continue;
      }
      std::string name = r.data().TV();
      (e.type == 67 ? m_appNames : e.type == 51 ? m_layerNames : blockNames)[e.handle] = name;
    } catch (const DwgReadError&) {
      // Reported when the object is loaded.
    }
  }
  for (size_t i = 0; i < blockOrder.size(); ++i) {
    auto it = blockNames.find(blockOrder[i]);
    if (it == blockNames.end()) continue;
    const std::string& name = it->second;
    if (name.size() < 2 || name[0] != '*') continue;
    bool letters = true;
    for (size_t k = 1; k < name.size(); ++k) letters = letters && std::isalpha(static_cast<unsigned char>(name[k]));
    bool paper = OdCharMapper::utf8ToWide(name).iCompare(L"*Paper_Space") == 0 && it->first != m_header.handles.paperSpace;
    bool model = OdCharMapper::utf8ToWide(name).iCompare(L"*Model_Space") == 0;
    if (model || !(paper || (letters && name.size() <= 2))) continue;
    m_blockNames[it->first] = name + std::to_string(i);
  }
}

OdDbObjectPtr DwgReader::makeObject(const MadeClass& m) {
  OdRxObjectPtr made = m.cls->create();
  OdDbObjectPtr obj(static_cast<OdDbObject*>(made.get()));
  if (m.unknown == MadeClass::kEntity) static_cast<OdDbUnknownEntity*>(obj.get())->setClass(m.cls);
  else if (m.unknown == MadeClass::kObject) static_cast<OdDbUnknownObject*>(obj.get())->setClass(m.cls);
  return obj;
}

OdDbObjectPtr DwgReader::newObject(const Entry& e) {
  // The class of each type is found once.
  const size_t t = size_t(e.type);
  if (e.type >= 0 && t < m_madeByType.size() && m_madeByType[t].cls) return makeObject(m_madeByType[t]);
  MadeClass m;
  findClass(e.type, false, m);
  if (e.type >= 0 && t < m_infoByType.size()) {
    if (m_madeByType.size() < m_infoByType.size()) m_madeByType.resize(m_infoByType.size());
    m_madeByType[t] = m;
  }
  OdDbObjectPtr obj = makeObject(m);
  // Every object of the type is of this class.
  if (e.type >= 0 && t < m_madeByType.size()) m_madeByType[t].entity = dynamic_cast<OdDbEntity*>(obj.get()) != nullptr;
  return obj;
}

bool DwgReader::findClass(int type, bool pure, MadeClass& m) {
  const DwgTypeInfo* info = type >= 0 && size_t(type) < m_infoByType.size() ? m_infoByType[size_t(type)] : nullptr;
  OdRxClass* cls = nullptr;
  const DwgClass* fileClass = classOfType(type);
  bool entity = info ? info->entity : fileClass ? fileClass->isEntity : false;
  if (!info || !info->program) {
    // Not decoded here: kept as a proxy holds what it does not decode (see decodeOne).
    cls = entity ? OdDbProxyEntity::desc() : OdDbProxyObject::desc();
  } else if (info->cls) {
    cls = info->cls();
  } else {
    std::string name = info->dxfName;
    auto cached = pure ? m_classCache.end() : m_classCache.find(name);
    if (cached != m_classCache.end()) {
      cls = cached->second;
    } else {
      OdString wide = OdCharMapper::utf8ToWide(name);
      cls = wide.isEmpty() ? nullptr : OdRxClass::findByDxfName(wide);
      if (cls && (!cls->isDerivedFrom(OdDbObject::desc()) || (entity && !cls->isDerivedFrom(OdDbEntity::desc()))))
        cls = nullptr;
      if (!cls) {
        // A class of its own is registered for it.
        if (pure) return false;
        OdString className = fileClass ? OdCharMapper::utf8ToWide(fileClass->className) : OdString();
        OdString appName = fileClass ? OdCharMapper::utf8ToWide(fileClass->appName) : OdString();
        if (wide.isEmpty()) wide.format(L"DWG_TYPE_%d", type);
        cls = odDbUnknownClass(wide, className, entity ? OdDbUnknownEntity::desc() : OdDbUnknownObject::desc(), appName);
      }
      if (!pure) m_classCache.emplace(name, cls);
    }
  }
  m.cls = cls;
  m.unknown = cls->isDerivedFrom(OdDbUnknownEntity::desc())   ? MadeClass::kEntity
              : cls->isDerivedFrom(OdDbUnknownObject::desc()) ? MadeClass::kObject
                                                              : MadeClass::kKnown;
  return true;
}

// Makes ahead what the worker threads need to make objects without touching the database or
// this reader's caches. reserveAhead makes a record for each entry's handle (unlisted, see
// OdDbDatabase::reserveRecord: the reading thread lists each as the serial reading would make
// it); prepareAhead then finds the classes of the types that can be found without registering a
// class. A class found by a DXF name that several types have is left to newObject: its cache by
// name makes the first of them to be made decide for the others.
void DwgReader::reserveAhead() {
  m_aheadStubs.resize(m_entries.size());
  m_aheadFresh.assign(m_entries.size(), 0);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    OdDbStub* s = m_db->reserveRecord(m_entries[i].handle);
    m_aheadStubs[i] = s;
    m_aheadFresh[i] = s && (s->flags & OdDbStub::kUnlisted) && !s->object;
  }
}

void DwgReader::prepareAhead() {
  // (The records are made while the frames are read, see indexObjects.)
  if (m_aheadStubs.size() != m_entries.size()) reserveAhead();
  std::vector<uint8_t> present(m_infoByType.size(), 0);
  for (const Entry& e : m_entries)
    if (e.type >= 0 && size_t(e.type) < present.size()) present[size_t(e.type)] = 1;
  std::unordered_map<std::string_view, int> byName;
  for (size_t t = 0; t < present.size(); ++t)
    if (present[t] && m_infoByType[t] && m_infoByType[t]->program && !m_infoByType[t]->cls) ++byName[m_infoByType[t]->dxfName];
  m_aheadClasses.assign(m_infoByType.size(), MadeClass());
  for (size_t t = 0; t < present.size(); ++t) {
    const DwgTypeInfo* info = m_infoByType[t];
    if (!present[t] || (info && info->program && !info->cls && byName[info->dxfName] != 1)) continue;
    MadeClass m;
    if (!findClass(int(t), true, m)) continue;
    m.entity = dynamic_cast<OdDbEntity*>(makeObject(m).get()) != nullptr;
    m_aheadClasses[t] = m;
  }
}

// Makes a decoded object and reads its groups (those `r` holds) on a worker thread, touching
// nothing but `filer`, `made`, `named` and the new object: the class comes from m_aheadClasses
// and the records it names from m_aheadStubs, both fixed while the workers run (the filer finds
// them through AheadFinder, which reads only the entries' handles and the indexes by handle, also
// fixed then). False, with `named` as it was, when the object needs more (its class is not
// known ahead, a handle has no record made ahead, a record is named by text): the reading
// thread then makes it from its groups.
bool DwgReader::makeAhead(const Entry& e, const DwgObjectReader& r, OdDbDxfFiler& filer, DwgMade& made,
                          std::vector<OdDbStub*>& named) const {
  const size_t t = size_t(e.type);
  if (e.type < 0 || t >= m_aheadClasses.size() || !m_aheadClasses[t].cls) return false;
  const size_t mark = named.size();
  OdDbObjectPtr obj = makeObject(m_aheadClasses[t]);
  filer.begin(obj.get(), r.items().data(), r.items().size());
  try {
    obj->dxfInFields(filer);
    // What joining the database does to the object itself is done here, so that the reading
    // thread need not touch the object (its memory is in this thread's cache): it takes the
    // record made for its handle, which no other object can take.
    const size_t i = size_t(&e - m_entries.data());
    if (m_aheadFresh[i]) {
      obj->setStub(m_aheadStubs[i]);
      obj->setNewObject(false);
      obj->setModified(false);
      made.own = true;
    }
    made.object = std::move(obj);
  } catch (const OdDbDxfNeedsDatabase&) {
    named.resize(mark);
    return false;
  } catch (...) {
    made.error = std::current_exception();
  }
  made.ahead = true;
  made.firstNamed = mark;
  made.named = named.size() - mark;
  return true;
}

// Loads an object through `load`: a failure names the object and ends the reading, or (with
// recovery) is reported and the object left out.
template <class Load>
void DwgReader::loadGuarded(Entry& e, Load&& load) {
  if (recovering()) {
    try {
      load();
    } catch (const DwgReadError& err) {
      ++m_stats.skipped;
      report(describe(e) + L": " + OdString(err.what()), L"left out");
    } catch (const OdError& err) {
      ++m_stats.skipped;
      report(describe(e) + L": " + err.description(), L"left out");
    }
  } else {
    try {
      load();
    } catch (const DwgReadError& err) {
      throw OdError(eDwgObjectImproperlyRead, describe(e) + L": " + OdString(err.what()));
    } catch (const OdError& err) {
      throw OdError(err.code(), describe(e) + L": " + err.description());
    }
  }
}

unsigned DwgReader::aheadThreads() const {
  if (m_entries.size() < m_options.parallelFrom || m_entries.size() <= m_options.batchObjects) return 1;
  return m_options.threads ? m_options.threads : std::min(std::thread::hardware_concurrency(), 8u);
}

void DwgReader::loadObjects() {
  if (const unsigned threads = aheadThreads(); threads > 1) {
    loadObjectsAhead(threads);
    return;
  }
  DwgObjectReader r(m_ctx);
  DwgDecoded d;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Entry& e = m_entries[i];
    loadGuarded(e, [&] {
      DwgLinks links;
      decodeOne(e, r, d, links);
      loadDecoded(e, d, r.items().data(), r.items().size(), links);
    });
    m_release.loaded(i);
  }
  m_release.flush();
}

namespace {

// The objects of a drawing decoded in batches on worker threads ahead of the reading thread,
// which takes the batches in the object map's order. Batch k goes into slot k % slots: a worker
// decodes a batch only when its slot was handed out.
struct DwgDecodeAhead {
  // A slot starts a cache line and ends one: neighbouring slots are decoded by different workers
  // at once, and a line shared by two would go back and forth between them at every object.
  struct alignas(kOdCacheLine) Batch {
    size_t index = SIZE_MAX;  // the batch the slot holds (or is being decoded into)
    bool done = false;
    std::exception_ptr error;  // a failure of the batch as a whole (memory)
    std::vector<DwgDecoded> objects;
    std::vector<size_t> firstItem;  // per object and one past the last: its groups in `groups`
    std::vector<DwgLinks> links;
    DwgGroupStore groups;  // the groups of the objects the reading thread makes
    std::vector<DwgMade> made;
    std::vector<OdDbStub*> named;  // the records the objects made ahead named, in turn
  };
  std::mutex mutex;
  std::condition_variable ready;  // a batch was decoded
  std::condition_variable room;   // a batch was handed out (its slot is free again)
  std::vector<Batch> slots;
  size_t batches = 0;
  size_t nextBatch = 0;  // the next batch a worker takes
  size_t current = 0;    // the batch being loaded
  bool stop = false;
  bool readerWaiting = false;  // (notifications go only to threads that wait)
  int workersWaiting = 0;
  // One worker at a time waits for room by watching `handed` instead of sleeping: waking a
  // sleeping thread costs the waking one a system call (some ten microseconds here, a batch at a
  // time on the reading thread), so the reading thread wakes none while one watches, and the
  // watcher, once it has room, wakes a sleeper to watch in its place (off the reading thread).
  bool watching = false;
  std::atomic<size_t> handed{0};  // `current`, read without the mutex
  std::atomic<bool> stopping{false};
  DwgWorkers* workers = nullptr;  // those decoding (if any) run work()
  unsigned started = 0;

  ~DwgDecodeAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
      stopping.store(true, std::memory_order_relaxed);
    }
    room.notify_all();
    if (started) workers->wait();
  }
  // Watches for room (the mutex let go meanwhile), for a bounded time: on a busy machine the
  // watcher would take a processor from a thread with work. Returns with the mutex held, false
  // when the time ran out.
  bool watch(std::unique_lock<std::mutex>& lock) {
    watching = true;
    const size_t until = nextBatch + 1 - slots.size();  // room once `current` reaches it
    lock.unlock();
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(kWatchMicroseconds);
    bool room = true;
    for (unsigned spins = 1; handed.load(std::memory_order_acquire) < until && !stopping.load(std::memory_order_relaxed); ++spins) {
      if (spins % 64 == 0 && std::chrono::steady_clock::now() > end) {
        room = false;
        break;
      }
      std::this_thread::yield();
    }
    lock.lock();
    watching = false;
    return room;
  }
  static constexpr int kWatchMicroseconds = 2000;  // some fifteen batches' loading
  // Runs decode(k, batch) for the batches as their slots come free.
  template <class Decode>
  void work(Decode&& decode) {
    std::unique_lock<std::mutex> lock(mutex);
    bool watchedInVain = false;  // then this one sleeps till the reading thread wakes it
    while (true) {
      if (!(stop || nextBatch >= batches || nextBatch < current + slots.size())) {
        if (!watching && !watchedInVain) {
          watchedInVain = !watch(lock);
        } else {
          ++workersWaiting;
          room.wait(lock);  // woken for room, or to watch
          --workersWaiting;
          watchedInVain = false;
        }
        continue;
      }
      if (stop || nextBatch >= batches) return;
      // A sleeper takes the watch while this one decodes.
      if (workersWaiting > 0 && !watching) room.notify_one();
      Batch& b = decodeNext(lock, decode);
      if (readerWaiting && b.index == current) ready.notify_one();
    }
  }
  // The decoded batch k: decoded on this thread when no worker has taken it yet (the first
  // batch, while the workers start), else waited for.
  template <class Decode>
  Batch& take(size_t k, Decode&& decode) {
    Batch& b = slots[k % slots.size()];
    std::unique_lock<std::mutex> lock(mutex);
    if (nextBatch == k) return decodeNext(lock, decode);
    if (!(b.index == k && b.done)) {
      readerWaiting = true;
      ready.wait(lock, [&] { return b.index == k && b.done; });
      readerWaiting = false;
    }
    return b;
  }
  // Takes the next batch (its slot is free: the batch there before it was handed out) and
  // decodes it, the mutex (held by `lock`) let go meanwhile.
  template <class Decode>
  Batch& decodeNext(std::unique_lock<std::mutex>& lock, Decode& decode) {
    const size_t k = nextBatch++;
    Batch& b = slots[k % slots.size()];
    b.index = k;
    b.done = false;
    lock.unlock();
    try {
      decode(k, b);
    } catch (...) {
      b.error = std::current_exception();
    }
    lock.lock();
    b.done = true;
    return b;
  }
  // Batch k is loaded: its slot takes a later batch.
  void handedOut(size_t k) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      current = k + 1;
      handed.store(current, std::memory_order_release);
      wake = workersWaiting > 0 && !watching;
    }
    if (wake) room.notify_one();
  }
};

}  // namespace

// The workers decode the objects and make them; this thread takes them in the map's order. What
// the threads share while the workers run, and why no two of them touch one thing at once:
// - The batches: a slot is a worker's until it marks it done and this thread's from then until
//   it hands it out again, each under the mutex of DwgDecodeAhead.
// - The entries: the workers read the handle, offset and type of entries (fixed before they
//   start); this thread writes the other fields (owner, record, links, entity) of the entries it
//   has taken, whose batches the workers have done with. The indexes by handle (m_denseIndex,
//   m_byHandle) and what prepareAhead made (m_aheadStubs, m_aheadFresh, m_aheadClasses) are
//   fixed while the workers run, as are the classes and kinds by type.
// - The records made ahead: the workers read only what is fixed from their making (handle,
//   place, database), through the filer and the objects' references; this thread alone lists
//   them and puts objects into them. The database itself, its tables and its store of records
//   (which grows when this thread makes a record for a handle outside the map) are touched by
//   this thread alone: a worker's filer raises OdDbDxfNeedsDatabase before it would touch them.
// - An object made on a worker is that worker's until its batch is done (it may name its own
//   record then: OdDbObject::setStub writes only the object); this thread then adopts it without
//   touching it (OdDbDatabase::adoptReserved), or makes the object itself.
// - Memory for objects comes from the small-object pool, whose shared lists are locked (each
//   thread keeps a few chunks of its own); texts are decoded through OdCharMapper's lock.
void DwgReader::loadObjectsAhead(unsigned threads) {
  // Batches small enough for every thread to have a few of them in a smaller drawing.
  const size_t n = m_entries.size();
  const size_t per = std::max<size_t>(std::min(m_options.batchObjects, n / (2 * size_t(threads))), 1);
  // The first batches are smaller (the reading waits for the first one): batch k starts at
  // starts[k].
  std::vector<size_t> starts{0};
  for (size_t size = std::min<size_t>(per, 64); starts.back() < n; size = std::min(per, 2 * size))
    starts.push_back(std::min(n, starts.back() + size));
  // (The readers and the decoding outlive the workers, which `ahead` ends.)
  // Each thread decodes with a reader and makes objects with a filer of its own, on cache lines
  // that no other thread writes (see OdOwnCacheLines).
  std::deque<OdOwnCacheLines<DwgObjectReader>> readers;
  std::deque<OdOwnCacheLines<OdDbDxfFiler>> filers;
  prepareAhead();
  // Every worker calls the finder for each handle it reads: it has a cache line to itself, which
  // this thread's locals beside it would otherwise keep taking from the workers as they change.
  const OdOwnCacheLines<AheadFinder> shared(*this);
  const AheadFinder& finder = shared.value;
  auto decode = [&](size_t k, DwgDecodeAhead::Batch& b, DwgObjectReader& r, OdDbDxfFiler& filer) {
    const size_t first = starts[k], count = starts[k + 1] - first;
    b.error = nullptr;
    b.objects.resize(count);
    b.links.resize(count);
    b.made.assign(count, DwgMade());
    b.named.clear();
    b.firstItem.clear();
    b.groups.clear();
    filer.setFinder(&finder, &b.named);
    for (size_t j = 0; j < count; ++j) {
      b.firstItem.push_back(b.groups.items.size());
      b.links[j] = DwgLinks();
      const Entry& e = m_entries[first + j];
      decodeOne(e, r, b.objects[j], b.links[j]);
      if (b.objects[j].error || b.objects[j].notKept) continue;
      if (!makeAhead(e, r, filer, b.made[j], b.named)) r.copyGroupsTo(b.groups);
    }
    b.firstItem.push_back(b.groups.items.size());
    b.groups.point();
  };
  auto newFiler = [&] {
    OdDbDxfFiler& f = filers.emplace_back(m_db).value;
    f.setBinary(true);
    f.setCodePage(CP_UTF_8);
    f.setDwgVersion(versionOf(m_ctx.release));
    return &f;
  };
  for (unsigned w = 1; w < threads; ++w) {
    readers.emplace_back(m_ctx);
    newFiler();
  }
  OdDbDxfFiler* ownFiler = newFiler();
  DwgDecodeAhead ahead;
  ahead.batches = starts.size() - 1;
  // A batch a thread and two more ahead at most: what is decoded ahead is held until it is
  // loaded, and the workers decode faster than this thread loads, so that more slots would only
  // hold more memory (two a thread took a large drawing's peak from 5.4 to 6 times its file).
  ahead.slots.resize(std::min<size_t>(ahead.batches, size_t(threads) + 2));
  // (With no worker to be had, this thread decodes every batch as it takes it.)
  ahead.workers = &m_workers;
  DwgObjectReader own(m_ctx);
  auto decodeHere = [&](size_t batch, DwgDecodeAhead::Batch& into) { decode(batch, into, own, *ownFiler); };
  // The first batch is decoded here before the workers start: a worker that took it would keep
  // this thread waiting while it wakes and warms up (one to two milliseconds), longer than the
  // batch takes here. The workers start on the next ones while this thread loads it.
  DwgDecodeAhead::Batch* firstBatch = ahead.batches ? &ahead.take(0, decodeHere) : nullptr;
  ahead.started = m_workers.start(threads - 1, [&](unsigned w) {
    ahead.work([&](size_t k, DwgDecodeAhead::Batch& b) { decode(k, b, readers[w - 1].value, filers[w - 1].value); });
  });
  for (size_t k = 0; k < ahead.batches; ++k) {
    DwgDecodeAhead::Batch* b = k == 0 ? firstBatch : &ahead.take(k, decodeHere);
    if (b->error) std::rethrow_exception(b->error);
    const size_t first = starts[k];
    for (size_t j = 0; j < b->objects.size(); ++j) {
      // What the workers wrote lies in their caches, and the entries and the records are written
      // here: their memory is asked for a few objects ahead (each would wait for it otherwise).
      if (const size_t a = j + kLoadAhead; a < b->objects.size()) {
        __builtin_prefetch(&b->objects[a]);
        __builtin_prefetch(&b->made[a]);
        __builtin_prefetch(&m_entries[first + a], 1);
        if (OdDbStub* s = m_aheadStubs[first + a]) __builtin_prefetch(s, 1);
      }
      Entry& e = m_entries[first + j];
      loadGuarded(e, [&] {
        const OdDbDxfItem* items = b->groups.items.data() + b->firstItem[j];
        loadDecoded(e, b->objects[j], items, b->firstItem[j + 1] - b->firstItem[j], b->links[j], &b->made[j], b->named.data());
      });
      m_release.loaded(first + j);
    }
    ahead.handedOut(k);
  }
  m_release.flush();
}

// Decodes an object into the groups the database's objects read (left in `r`), touching nothing
// but `d`, `links` and `r`: it may run on any thread.
void DwgReader::decodeOne(const Entry& e, DwgObjectReader& r, DwgDecoded& d, DwgLinks& links) const {
  d = DwgDecoded();
  // Objects the database has no place for: the viewport entity headers of R13-R2000.
  if (e.type == 70 || e.type == 71) {
    d.notKept = true;
    return;
  }
  try {
    r.open(e.offset);
    d.ownHandle = r.handle();
    if (r.handle() != e.handle) {
      if (!recovering()) throw DwgReadError("the object's handle differs from the object map's");
      d.handleDiffers = true;
    }
    d.crcBad = !r.crcMatches();
    if (d.crcBad && !recovering()) throw DwgReadError("its CRC does not match");
    const DwgTypeInfo* info = infoOf(e);
    const DwgClass* fileClass = classOf(e);
    const bool entity = info ? info->entity : fileClass ? fileClass->isEntity : false;
    // A type number of no kind is kept as an unknown object (or entity) with its common data;
    // one whose frame could not be read is not.
    if (!info && !fileClass && e.type < 0) throw DwgReadError("an object that cannot be read");
    if (e.type == 69) r.setHandleCode(105);
    if (entity) r.beginEntity();
    else r.beginObject();
    if (info && info->program) {
      info->program(r, links);
      d.decoded = true;
      // The data read should end where the object says its data end.
      d.bitsLeft = r.data().bitsLeft();
    } else {
      d.unknown = true;
      // Its own data are not decoded: they are kept as a proxy keeps them, with the class's
      // number, the drawing format they are in, and the handles they refer to.
      r.marker(entity ? "AcDbProxyEntity" : "AcDbProxyObject");
      r.integer(90, entity ? 498 : 499);
      r.integer(91, e.type);
      r.integer(95, static_cast<int64_t>(versionOf(m_ctx.release)) | (static_cast<int64_t>(m_sections.maintenanceVersion) << 16));
      r.integer(70, 0);
      r.keepRest();
    }
    r.finish();
    d.owner = r.ownerHandle();
    d.next = r.nextEntity();
  } catch (...) {
    d.error = std::current_exception();
  }
}

// Makes the database object of a decoded object: first what its decoding met is reported and
// counted (and a failure of the decoding raised), then the object reads its groups and joins the
// database under its handle.
void DwgReader::loadDecoded(Entry& e, const DwgDecoded& d, const OdDbDxfItem* items, size_t count, DwgLinks& links,
                            DwgMade* made, OdDbStub* const* named) {
  if (d.notKept) {
    ++m_stats.notKept;
    return;
  }
  if (d.handleDiffers) report(describe(e) + L": the object's own handle is " + hexText(d.ownHandle), L"the object map's kept");
  if (d.crcBad) {
    ++m_stats.crcMismatches;
    if (recovering()) report(describe(e) + L": its CRC does not match", L"read as it is");
  }
  const DwgTypeInfo* info = infoOf(e);
  if (d.unknown) {
    const DwgClass* fileClass = classOf(e);
    ++m_stats.unknown;
    ++m_stats.unknownKinds[info ? info->dxfName : fileClass ? fileClass->dxfName : "type " + std::to_string(e.type)];
  }
  if (d.decoded) {
    ++m_stats.decoded;
    if (d.bitsLeft >= 8) {
      ++m_stats.dataMisfits;
      ++m_stats.misfitKinds[std::string(info->dxfName[0] ? info->dxfName : "table") + " " + std::to_string(d.bitsLeft)];
    }
  }
  if (d.error) std::rethrow_exception(d.error);
  e.owner = d.owner;
  if (!m_nextEntity.empty()) m_nextEntity[size_t(&e - m_entries.data())] = d.next;

  OdDbObjectPtr obj;
  if (made && made->ahead) {
    // Made on a worker thread: the records it named join the database in the order it named
    // them, as reading its groups here would have made them.
    for (size_t k = 0; k < made->named; ++k) m_db->listRecord(named[made->firstNamed + k]);
    if (made->error) std::rethrow_exception(made->error);
    e.entity = m_aheadClasses[size_t(e.type)].entity;
    OdDbStub* own = m_aheadStubs[size_t(&e - m_entries.data())];
    if (made->own && !own->object) {
      // Readied for its record on the worker: adopted without touching the object.
      m_db->adoptReserved(own, made->object.detach());
      e.stub = own;
      ++m_loaded;
      keepLinks(e, links);
      return;
    }
    obj = std::move(made->object);
  } else {
    obj = newObject(e);
    e.entity = size_t(e.type) < m_madeByType.size() ? m_madeByType[size_t(e.type)].entity : dynamic_cast<OdDbEntity*>(obj.get()) != nullptr;
    m_filer.begin(obj.get(), items, count);
    obj->dxfInFields(m_filer);
  }
  bool taken = false;
  OdDbStub* stub = m_db->adoptObject(obj, e.handle, taken);
  if (taken && m_audit) report(L"Handle " + hexText(e.handle) + L" used twice", L"new handle");
  obj->setNewObject(false);
  obj->setModified(false);
  e.stub = stub;
  ++m_loaded;
  keepLinks(e, links);
}

// Keeps what the assembly needs of a table, block or complex entity.
void DwgReader::keepLinks(Entry& e, DwgLinks& links) {
  if (e.role == DwgRole::kPlain) return;
  if (m_links.size() >= kMostLinks) throw DwgReadError("too many tables, blocks and complex entities");
  e.links = static_cast<int>(m_links.size());
  m_links.push_back(std::move(links));
}

std::vector<uint64_t> DwgReader::chain(uint64_t first, uint64_t last) {
  std::vector<uint64_t> out;
  if (!first) return out;
  std::unordered_set<uint64_t> seen;
  uint64_t h = first;
  // The chain cannot be longer than the objects there are.
  while (h && seen.size() <= m_entries.size()) {
    if (!seen.insert(h).second) break;
    Entry* e = find(h);
    if (!e) break;
    out.push_back(h);
    if (h == last) break;
    h = m_nextEntity.empty() ? 0 : m_nextEntity[size_t(e - m_entries.data())];
  }
  return out;
}

void DwgReader::assemble() {
  assembleTables();
  assembleBlocks();
  assembleComplex();
  placeOrphans();
  // Shapes: their number and text style.
  for (Entry& e : m_entries) {
    if (!e.stub || e.role != DwgRole::kShape || e.links < 0) continue;
    auto* s = dynamic_cast<OdDbShape*>(e.stub->object);
    const DwgLinks& l = m_links[static_cast<size_t>(e.links)];
    if (!s) continue;
    s->setShapeNumber(static_cast<OdInt16>(l.number));
    if (Entry* style = find(l.ref))
      if (style->stub) s->setStyleId(OdDbObjectId(style->stub));
    s->setModified(false);
  }
  // Leaders with a hook line: files give the hook's vertex only in DXF.
  for (Entry& e : m_entries)
    if (e.stub && e.type == 45)
      if (auto* leader = dynamic_cast<OdDbLeader*>(e.stub->object)) addHookVertex(leader);
  // The named-objects dictionary.
  if (Entry* nod = find(m_header.handles.namedObjects))
    if (nod->stub && dynamic_cast<OdDbDictionary*>(nod->stub->object))
      m_db->setNamedObjectsDictionaryId(OdDbObjectId(nod->stub));
}

// The hook of a leader that ends at a text: a segment along the text's direction, as long as
// the arrows of its dimension style.
void DwgReader::addHookVertex(OdDbLeader* leader) {
  const std::vector<OdGePoint3d>& v = leader->vertices();
  if (v.size() < 2 || leader->annoType() != OdDbLeader::kMText || leader->isSplined()) return;
  OdGeVector3d x = leader->horizontalDirection();
  if (x.isZeroLength()) return;
  x.normalize();
  OdGeVector3d last = v[v.size() - 1] - v[v.size() - 2];
  // No hook when the last segment already runs along the text.
  double angle = std::atan2(last.y, last.x) - std::atan2(x.y, x.x);
  angle = std::fabs(std::remainder(angle, 3.14159265358979323846));
  if (angle <= 3.14159265358979323846 / 12) return;
  double size = m_db->headerVars().getDouble("$DIMASZ", 0.18), scale = m_db->headerVars().getDouble("$DIMSCALE", 1.0);
  if (auto* style = dynamic_cast<OdDbDimStyleTableRecord*>(leader->dimensionStyle().isValid() ? leader->dimensionStyle().stub()->object : nullptr)) {
    if (const OdDbDxfGroup* g = style->dimVar(41)) size = g->d;
    if (const OdDbDxfGroup* g = style->dimVar(40)) scale = g->d;
  }
  if (!(scale > 0)) scale = 1.0;
  double length = size * scale;
  if (!(length > 0) || !std::isfinite(length)) return;
  std::vector<OdGePoint3d> points = v;
  OdGePoint3d end = points.back();
  points.insert(points.end() - 1, end + x * (leader->isHookLineOnXDir() ? length : -length));
  leader->setVertices(std::move(points));
  leader->setModified(false);
}

void DwgReader::assembleTables() {
  // The objects that name a table as their owner, by table, in one pass over the objects.
  std::unordered_map<uint64_t, std::vector<size_t>> ownedByTable;
  for (const Entry& e : m_entries)
    if (e.stub && e.role == DwgRole::kTable && e.links >= 0) ownedByTable[e.handle];
  // (Objects one after another mostly name the same owner: the last one's list is kept.)
  uint64_t lastOwner = 0;
  std::vector<size_t>* lastList = nullptr;
  bool lastKnown = false;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& r = m_entries[i];
    if (!r.stub) continue;
    if (!lastKnown || r.owner != lastOwner) {
      auto it = ownedByTable.find(r.owner);
      lastOwner = r.owner;
      lastList = it != ownedByTable.end() ? &it->second : nullptr;
      lastKnown = true;
    }
    if (lastList) lastList->push_back(i);
  }
  for (Entry& e : m_entries) {
    if (!e.stub || e.role != DwgRole::kTable || e.links < 0) continue;
    auto* table = dynamic_cast<OdDbSymbolTable*>(e.stub->object);
    if (!table) continue;
    OdString name(infoOf(e)->tableName);
    if (!m_db->tableId(name).isValid()) m_db->setTableId(name, OdDbObjectId(e.stub));
    else if (m_db->tableId(name).stub() != e.stub) continue;  // a second table of a kind: its records join nothing
    const DwgLinks& l = m_links[static_cast<size_t>(e.links)];
    // The spaces of the block table come first, as files give them.
    std::vector<uint64_t> records = l.extra;
    records.insert(records.end(), l.entries.begin(), l.entries.end());
    std::unordered_set<uint64_t> listed;
    for (uint64_t h : records) {
      Entry* r = find(h);
      if (!r || !r->stub || !listed.insert(h).second) continue;
      auto* rec = dynamic_cast<OdDbSymbolTableRecord*>(r->stub->object);
      if (!rec) continue;
      rec->setOwnerId(OdDbObjectId(e.stub));
      table->appendRecord(r->stub, rec->getName());
    }
    // Records that name the table as their owner and that it does not list.
    for (size_t i : ownedByTable[e.handle]) {
      const Entry& r = m_entries[i];
      if (!r.stub || r.owner != e.handle || listed.count(r.handle)) continue;
      auto* rec = dynamic_cast<OdDbSymbolTableRecord*>(r.stub->object);
      if (!rec) continue;
      if (recovering()) report(describe(r) + L" is not listed by its table", L"added");
      table->appendRecord(r.stub, rec->getName());
      listed.insert(r.handle);
    }
  }
}

void DwgReader::assembleBlocks() {
  for (Entry& e : m_entries) {
    if (!e.stub || e.role != DwgRole::kBlockRecord || e.links < 0) continue;
    auto* btr = dynamic_cast<OdDbBlockTableRecord*>(e.stub->object);
    if (!btr) continue;
    const DwgLinks& l = m_links[static_cast<size_t>(e.links)];
    OdDbObjectId btrId(e.stub);
    if (Entry* b = find(l.begin))
      if (b->stub && dynamic_cast<OdDbBlockBegin*>(b->stub->object)) {
        b->stub->object->setOwnerId(btrId);
        btr->setBlockBeginId(OdDbObjectId(b->stub));
        b->placed = true;
      }
    btr->setBlockFlags(static_cast<OdInt16>(l.block.flags));
    btr->setOrigin(OdGePoint3d(l.block.base.x, l.block.base.y, l.block.base.z));
    btr->setPathName(OdCharMapper::utf8ToWide(l.block.path));
    btr->setComments(OdCharMapper::utf8ToWide(l.block.description));
    if (Entry* end = find(l.end))
      if (end->stub && dynamic_cast<OdDbBlockEnd*>(end->stub->object)) {
        end->stub->object->setOwnerId(btrId);
        btr->setBlockEndId(OdDbObjectId(end->stub));
        end->placed = true;
      }
    std::vector<uint64_t> chained;
    if (l.chain) chained = chain(l.first, l.last);
    const std::vector<uint64_t>& entities = l.chain ? chained : l.entries;
    const bool paperSpace = btr->isPaperSpace();
    // The block's entities in its order, found by their entries alone (the objects lie apart
    // in memory; each stub is asked for a few entities ahead so that its reading does not wait).
    constexpr size_t kAhead = 8;
    std::vector<OdDbEntity*> placed;
    placed.reserve(entities.size());
    btr->reserveEntities(btr->entityIds().size() + entities.size());
    for (size_t k = 0; k < entities.size(); ++k) {
      if (k + kAhead < entities.size())
        if (Entry* a = find(entities[k + kAhead]); a && a->stub) __builtin_prefetch(a->stub);
      const uint64_t h = entities[k];
      Entry* x = find(h);
      if (!x || !x->stub || x->placed || !x->entity || !x->stub->object) continue;
      DwgRole role = x->role;
      if (role == DwgRole::kSubentity || role == DwgRole::kSeqEnd || role == DwgRole::kBlockBegin || role == DwgRole::kBlockEnd)
        continue;
      btr->appendEntityId(x->stub);
      x->placed = true;
      placed.push_back(static_cast<OdDbEntity*>(x->stub->object));
    }
    // Then each entity is given to the block: a large block's on several threads, each
    // entity by one of them (they touch nothing but the entity and read the block's record).
    auto give = [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) {
        if (k + kAhead < to) __builtin_prefetch(placed[k + kAhead]);
        placed[k]->setOwnerId(btrId);
        if (paperSpace) placed[k]->setInPaperSpace(true);
      }
    };
    const unsigned threads =
        m_options.threads != 1 && placed.size() >= kParallelPlace ? dwgPageThreads(placed.size() / kPlaceRun) : 1;
    if (threads > 1) {
      const size_t runs = (placed.size() + kPlaceRun - 1) / kPlaceRun;
      dwgForEachParallel(
          runs, threads, [&](size_t r, unsigned) { give(r * kPlaceRun, std::min(placed.size(), (r + 1) * kPlaceRun)); }, &m_workers);
    } else {
      give(0, placed.size());
    }
    // Viewports are numbered by their place in their layout: the first is the sheet's own.
    if (paperSpace) {
      OdInt16 number = 0;
      for (OdDbStub* s : btr->entityIds())
        if (auto* vp = dynamic_cast<OdDbViewport*>(s->object)) {
          ++number;
          bool off = (vp->statusFlags() & OdDbViewport::kViewportOff) != 0;
          vp->setNumber(number, off ? 0 : number);
        }
    }
    btr->setModified(false);
  }
}

void DwgReader::assembleComplex() {
  for (Entry& e : m_entries) {
    if (!e.stub || e.role != DwgRole::kComplex || e.links < 0) continue;
    auto* parent = entityOf(e.stub->object);
    if (!parent) continue;
    const DwgLinks& l = m_links[static_cast<size_t>(e.links)];
    std::vector<uint64_t> children = l.chain ? chain(l.first, l.last) : l.entries;
    for (uint64_t h : children) {
      Entry* c = find(h);
      if (!c || !c->stub || c->placed || c->role != DwgRole::kSubentity) continue;
      c->stub->object->setOwnerId(OdDbObjectId(e.stub));
      parent->appendSubentityId(c->stub, false);
      c->placed = true;
    }
    if (Entry* s = find(l.end))
      if (s->stub && !s->placed && s->role == DwgRole::kSeqEnd) {
        s->stub->object->setOwnerId(OdDbObjectId(e.stub));
        parent->appendSubentityId(s->stub, true);
        s->placed = true;
      }
  }
}

// Entities no block or complex entity listed: given to the block they name as their owner, or
// to model space.
void DwgReader::placeOrphans() {
  OdDbBlockTableRecord* modelSpace = nullptr;
  if (Entry* ms = find(m_header.handles.modelSpace))
    if (ms->stub) modelSpace = dynamic_cast<OdDbBlockTableRecord*>(ms->stub->object);
  for (Entry& e : m_entries) {
    if (!e.stub || e.placed) continue;
    auto* ent = entityOf(e.stub->object);
    if (!ent) continue;
    DwgRole role = e.role;
    if (role == DwgRole::kBlockBegin || role == DwgRole::kBlockEnd) continue;
    Entry* owner = find(e.owner);
    OdDbStub* ownerStub = owner ? owner->stub : nullptr;
    if (role == DwgRole::kSubentity || role == DwgRole::kSeqEnd) {
      // A vertex or attribute its entity does not list: given to that entity.
      if (ownerStub && ownerStub->object) {
        if (auto* parent = dynamic_cast<OdDbEntity*>(ownerStub->object)) {
          if (recovering()) report(describe(e) + L" is not listed by its owner", L"added");
          ent->setOwnerId(OdDbObjectId(ownerStub));
          parent->appendSubentityId(e.stub, role == DwgRole::kSeqEnd);
          e.placed = true;
        }
      }
      continue;
    }
    auto* btr = ownerStub ? dynamic_cast<OdDbBlockTableRecord*>(ownerStub->object) : nullptr;
    if (!btr) {
      if (!modelSpace) continue;
      if (recovering()) report(describe(e) + L" has no block", L"put in model space");
      btr = modelSpace;
    } else if (recovering()) {
      report(describe(e) + L" is not listed by its block", L"added");
    }
    ent->setOwnerId(btr->objectId());
    if (btr->isPaperSpace()) ent->setInPaperSpace(true);
    btr->appendEntityId(e.stub);
    e.placed = true;
  }
}

void DwgReader::finishHeader() {
  OdDbHeaderVars& vars = m_db->headerVars();
  for (const DwgHeaderNameRef& n : m_header.names) {
    OdString name;
    if (Entry* e = find(n.handle))
      if (e->stub && e->stub->object) {
        if (auto* rec = dynamic_cast<OdDbSymbolTableRecord*>(e->stub->object)) name = rec->getName();
        else if (auto* style = dynamic_cast<OdDbMlineStyle*>(e->stub->object)) name = style->name();
      }
    vars.setString(n.name.c_str(), n.code, name);
  }
}

// The preview's bitmap becomes the THUMBNAILIMAGE section DXF files carry: the entries after
// the sentinel and size name a kind (2: a bitmap without its file header), start and size; the
// start is a file offset before R2004 and an offset in the section since (either is tried).
void DwgReader::keepThumbnail() {
  const DwgSection* preview = m_sections.find("AcDb:Preview");
  if (!preview || preview->data.size() < 16 + 4 + 1) return;
  const std::vector<uint8_t>& b = preview->data;
  auto le32 = [](const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); };
  size_t count = b[20];
  if (21 + count * 9 > b.size()) return;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = b.data() + 21 + i * 9;
    if (e[0] != 2) continue;
    uint32_t start = le32(e + 1), size = le32(e + 5);
    const uint8_t* bmp = nullptr;
    if (size >= 40 && start <= b.size() && size <= b.size() - start && le32(b.data() + start) == 40) bmp = b.data() + start;
    else if (size >= 40 && start <= m_size && size <= m_size - start && le32(m_data + start) == 40) bmp = m_data + start;
    if (!bmp) return;
    OdDbDxfSection section;
    section.name = "THUMBNAILIMAGE";
    section.groups.push_back(OdDbDxfGroup::ofInt(90, size));
    for (uint32_t at = 0; at < size; at += 127) {
      OdDbDxfGroup g;
      g.code = 310;
      g.text.assign(reinterpret_cast<const char*>(bmp + at), std::min<uint32_t>(127, size - at));
      section.groups.push_back(std::move(g));
    }
    m_db->otherSections().push_back(std::move(section));
    return;
  }
}

void DwgReader::finish() {
  m_db->resolvePendingRecords();
  m_db->assignPendingHandles();
  // Each object asked for a few entries ahead (its stub first), as in assembleBlocks.
  constexpr size_t kAhead = 8;
  const size_t n = m_entries.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n && m_entries[i + 2 * kAhead].stub) __builtin_prefetch(m_entries[i + 2 * kAhead].stub);
    if (i + kAhead < n && m_entries[i + kAhead].stub) __builtin_prefetch(m_entries[i + kAhead].stub->object);
    const Entry& e = m_entries[i];
    if (e.stub && e.stub->object) e.stub->object->composeForLoad(m_db);
  }
  OdDb::MeasurementValue measurement = m_db->headerVars().getInt("$MEASUREMENT", 0) ? OdDb::kMetric : OdDb::kEnglish;
  m_db->ensureDefaults(measurement);
  m_db->assignPendingHandles();
}

}  // namespace

// ---- Entry points ---------------------------------------------------------------------------

namespace {

void readDwgBytes(OdDbDatabase* database, const uint8_t* data, size_t size, OdDbAuditInfo* audit,
                  OdDwgReadStats* stats, std::function<void()> sectionsRead, const OdDwgReadOptions& options) {
  if (!database) throw OdError(eNoDatabase);
  if (!data || size == 0) throw OdError(eNotADrawing, L"the DWG file is empty");
  DwgRelease release;
  if (!dwgReleaseOf(data, size, release)) {
    std::string marker(reinterpret_cast<const char*>(data), std::min<size_t>(size, 6));
    for (char& c : marker)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    throw OdError(eUnsupportedFileFormat,
                  L"DWG files of releases before R13 (" + OdCharMapper::utf8ToWide(marker) + L") are not supported");
  }
  OdDwgReadStats local;
  DwgReader reader(database, data, size, audit, stats ? *stats : local, options);
  reader.setSectionsRead(std::move(sectionsRead));
  reader.run();
}

}  // namespace

void OdDwgReader::read(OdDbDatabase* database, const uint8_t* data, size_t size, OdDbAuditInfo* audit,
                       OdDwgReadStats* stats) {
  readDwgBytes(database, data, size, audit, stats, nullptr, OdDwgReadOptions());
}

void OdDwgReader::read(OdDbDatabase* database, const uint8_t* data, size_t size, OdDbAuditInfo* audit,
                       OdDwgReadStats* stats, const OdDwgReadOptions& options) {
  readDwgBytes(database, data, size, audit, stats, nullptr, options);
}

void OdDwgReader::read(OdDbDatabase* database, OdStreamBuf* stream, OdDbAuditInfo* audit) {
  if (!stream) throw OdError(eNullObjectPointer, L"no input stream");
  if (auto* file = dynamic_cast<OdRdFileBuf*>(stream)) {
    // The mapped file's pages go once its sections are read (for a very small file the system
    // call costs more than the memory is worth).
    const OdDwgReadOptions options;
    std::function<void()> sectionsRead;
    if (file->data().size() >= options.releaseFileFrom) sectionsRead = [file] { file->releaseResidentPages(); };
    readDwgBytes(database, reinterpret_cast<const uint8_t*>(file->data().data()), file->data().size(), audit, nullptr,
                 std::move(sectionsRead), options);
    return;
  }
  if (auto* mem = dynamic_cast<OdMemoryStream*>(stream)) {
    read(database, reinterpret_cast<const uint8_t*>(mem->data().data()), mem->data().size(), audit);
    return;
  }
  std::vector<uint8_t> bytes;
  stream->seek(0, OdDb::kSeekFromStart);
  OdUInt64 length = stream->length();
  bytes.resize(static_cast<size_t>(length));
  if (length) stream->getBytes(bytes.data(), static_cast<OdUInt32>(length));
  read(database, bytes.data(), bytes.size(), audit);
}

bool OdDwgReader::isDwg(const char* head, size_t n) {
  // "AC10xx" of R2.x to R2018, and the oldest "AC1.40"/"AC1.50"/"AC2.10".
  if (n < 6 || head[0] != 'A' || head[1] != 'C') return false;
  if (head[2] == '1' && head[3] == '0') return head[4] >= '0' && head[4] <= '9' && head[5] >= '0' && head[5] <= '9';
  return (head[2] == '1' || head[2] == '2') && head[3] == '.';
}

void odDwgInitialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    odDbRegisterClasses();
    OdDbFileFormats::registerReader(L"DWG", &OdDwgReader::isDwg,
                                    [](OdDbDatabase* db, OdStreamBuf* stream, bool, OdDbAuditInfo* audit) {
                                      OdDwgReader::read(db, stream, audit);
                                    });
    OdDbFileFormats::registerWriter(OdDb::kDwg, [](OdDbDatabase* db, OdStreamBuf* stream, OdDb::SaveType,
                                                   OdDb::DwgVersion version, bool thumbnail, int) {
      OdDwgWriter::write(db, stream, version, thumbnail);
    });
  });
}
