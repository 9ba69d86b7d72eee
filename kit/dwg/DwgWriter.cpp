// Writing a DWG file: each object's groups captured as it writes itself for DXF, turned into its
// DWG object by the writing program of its kind; then the object map, the classes and the
// header variables, and the sections put into the file organisation.
#include "kit/dwg/DwgWriter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDxfOutFiler.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/dwg/DwgBytes.h"
#include "kit/dwg/DwgHeader.h"
#include "kit/dwg/DwgObjectWriter.h"
#include "kit/dwg/DwgSections.h"
#include "kit/dwg/DwgWritePrograms.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdStreamBuf.h"

namespace {

// Rounds the requested version by lower bounds to one of the three releases this code can produce.
// Whatever is below vAC27, however old, becomes R2010, and a version from vAC27 up to just below
// vAC32 becomes R2013.
DwgRelease releaseFor(OdDb::DwgVersion v) {
  if (v >= OdDb::vAC32) return DwgRelease::R2018;
  if (v >= OdDb::vAC27) return DwgRelease::R2013;
  return DwgRelease::R2010;
}

// Captures the groups an object writes for DXF.
class GroupCapture : public OdDbDxfOutFiler {
 public:
  // The set is held by reference, so it must outlive the capture and must be complete before
  // objects are captured. run() meets this by building the capture after collect().
  GroupCapture(OdDbDatabase* db, OdDb::DwgVersion version, const std::unordered_set<uint64_t>& written)
      : OdDbDxfOutFiler(db, version, 17), m_written(written) {
    // Texts are captured as UTF-8, the encoding from which recordHandle() converts a name before
    // looking it up.
    setCodePage(CP_UTF_8);
  }
  // Narrows the base filer's test to the objects collect() accepted, so an object left out of the
  // file does not count as written when another one refers to it. The stub is read only after the
  // base test has passed.
  bool isWritten(const OdDbStub* stub) const override {
    return OdDbDxfOutFiler::isWritten(stub) && m_written.count(stub->handle.value());
  }
  // Public because run() clears it before each object and then moves it into the object writer.
  std::vector<DwgOutGroup> groups;

 protected:
  // The length is taken as given, so a zero byte inside the text does not cut it short.
  void putText(int code, const char* bytes, size_t length) override {
    DwgOutGroup g;
    g.code = int16_t(code);
    g.kind = DwgOutGroup::kText;
    g.text.assign(bytes, length);
    groups.push_back(std::move(g));
  }
  void putDouble(int code, double value) override {
    DwgOutGroup g;
    g.code = int16_t(code);
    g.kind = DwgOutGroup::kReal;
    g.d = value;
    groups.push_back(std::move(g));
  }
  void putInt(int code, OdInt64 value) override {
    DwgOutGroup g;
    g.code = int16_t(code);
    g.kind = DwgOutGroup::kInt;
    g.i = value;
    groups.push_back(std::move(g));
  }
  // Binary data shares the text field with strings; the kind alone tells the two apart.
  void putBinary(int code, const unsigned char* data, size_t length) override {
    DwgOutGroup g;
    g.code = int16_t(code);
    g.kind = DwgOutGroup::kBinary;
    g.text.assign(reinterpret_cast<const char*>(data), length);
    groups.push_back(std::move(g));
  }
  void putHandle(int code, OdUInt64 handle) override {
    DwgOutGroup g;
    g.code = int16_t(code);
    g.kind = DwgOutGroup::kHandle;
    g.h = handle;
    groups.push_back(std::move(g));
  }

 private:
  const std::unordered_set<uint64_t>& m_written;
};

// Gives null when the id has no stub, when the stub has no object, or when the object is of
// another class, so callers need to test one pointer only.
template <class T>
T* objectOf(const OdDbObjectId& id) {
  OdDbStub* s = id.stub();
  return s && s->object ? dynamic_cast<T*>(s->object) : nullptr;
}

// A null id becomes 0, the value used throughout for "no object".
uint64_t handleOf(const OdDbObjectId& id) { return id.isNull() ? 0 : id.getHandle().value(); }

// One write of one database. It is also the context through which the object writer asks for
// handles, so the tables behind those answers must be filled before the writing programs run:
// m_written by collect(), m_names by nameTables(), m_classNumbers by classes() and m_bookColors by
// the first pass in run().
class DwgWriterRun : public DwgWriteContext {
 public:
  DwgWriterRun(OdDbDatabase* db, DwgRelease release, OdDwgWriteStats& stats)
      : m_db(db), m_release(release), m_stats(stats) {}

  std::vector<uint8_t> run(bool thumbnail);

  // The name goes through the same key function that nameTables() used to store it, so the two
  // agree on which spellings are equal. The result is 0 when the table has no such name.
  uint64_t recordHandle(Table table, const std::string& name) const override {
    auto it = m_names[table].find(OdDbSymbolTable::key(OdCharMapper::utf8ToWide(name)));
    return it == m_names[table].end() ? 0 : it->second;
  }
  // Handle 0 is refused at once; collect() never stores it.
  bool written(uint64_t handle) const override { return handle && m_written.count(handle); }
  uint64_t modelSpace() const override { return m_modelSpace; }
  uint64_t paperSpace() const override { return m_paperSpace; }
  // Matches the name exactly, without the key folding of recordHandle(). It finds nothing until
  // the DBCOLOR pass in run() is done.
  uint64_t bookColor(const std::string& name) const override {
    auto it = m_bookColors.find(name);
    return it == m_bookColors.end() ? 0 : it->second;
  }

 private:
  // What collect() decides about one object. The object belongs to the database; the item merely
  // points to it.
  struct Item {
    OdDbObject* object;
    const DwgWriteKind* kind;
    uint64_t handle;
    int type;               // the fixed type, or 0 for a class of the classes section
    std::string className;  // the class's DXF name
  };
  // How an object is written (false: it is left out, and why).
  bool kindOf(OdDbObject* object, Item& item, std::string& why) const;
  void prepare();
  void collect();
  void nameTables();
  void links(const Item& item, DwgWriteLinks& l) const;
  std::vector<DwgClass> classes();
  DwgHeaderSource headerSource() const;

  OdDbDatabase* m_db;
  DwgRelease m_release;
  OdDwgWriteStats& m_stats;
  // Sorted by ascending handle once collect() returns; headerSource() relies on the last item
  // having the highest handle.
  std::vector<Item> m_items;
  // Handles of the items in m_items. It decides which references survive in links() and in the
  // captured groups.
  std::unordered_set<uint64_t> m_written;
  // One map for each Table value, from the normalised record name to its handle.
  std::unordered_map<std::wstring, uint64_t> m_names[kTableCount];
  // Class numbers from 500 up by DXF name, given out by classes() and read when each object is
  // begun.
  std::unordered_map<std::string, int> m_classNumbers;
  uint64_t m_modelSpace = 0, m_paperSpace = 0;
  std::unordered_map<std::string, uint64_t> m_bookColors;  // DBCOLOR objects by "book$colour"
};

// Adds to the database the objects the file needs but the drawing lacks. It has to run before
// collect(), or the new objects would not be among the items. The additions stay in the database
// after the write.
void DwgWriterRun::prepare() {
  // Every block has its BLOCK and ENDBLK (a database built in code may lack them).
  auto* blocks = objectOf<OdDbBlockTable>(m_db->getBlockTableId());
  if (!blocks) throw OdError(eNoDatabase, L"the drawing has no block table");
  for (OdDbStub* s : blocks->recordIds()) {
    auto* btr = s && s->object ? dynamic_cast<OdDbBlockTableRecord*>(s->object) : nullptr;
    if (!btr || (s->flags & OdDbStub::kErased)) continue;
    if (!btr->blockBeginId().isValid()) {
      OdDbBlockBeginPtr begin = OdDbBlockBegin::createObject();
      btr->setBlockBeginId(m_db->addOdDbObject(begin, btr->objectId()));
    }
    if (!btr->blockEndId().isValid()) {
      OdDbBlockEndPtr end = OdDbBlockEnd::createObject();
      btr->setBlockEndId(m_db->addOdDbObject(end, btr->objectId()));
    }
    // Every polyline and every reference with attributes ends with its SEQEND.
    for (OdDbStub* e : btr->entityIds()) {
      auto* ent = e && e->object ? dynamic_cast<OdDbEntity*>(e->object) : nullptr;
      if (!ent || (e->flags & OdDbStub::kErased)) continue;
      std::vector<OdDbStub*> subs;
      ent->subentityIds(subs);
      // A block reference without attributes needs no SEQEND, while a POLYLINE gets one even when
      // it has no vertices.
      const bool needsEnd = !subs.empty() || OdCharMapper::wideToUtf8(ent->dxfName()) == "POLYLINE";
      if (needsEnd && !ent->subentitySeqendId().isValid()) {
        OdDbSequenceEndPtr seqend = OdDbSequenceEnd::createObject();
        // The SEQEND takes over the properties of the entity it closes.
        seqend->setPropertiesFrom(ent, false);
        ent->appendSubentityId(m_db->addOdDbObject(seqend, ent->objectId()).stub(), true);
      }
    }
  }
  // Every application named in extended data has its record.
  if (auto* apps = objectOf<OdDbRegAppTable>(m_db->getRegAppTableId())) {
    // Holds the keys of names already met, so each application is looked up once and cannot be
    // listed as missing twice.
    std::set<std::wstring> seen;
    // Missing names are gathered first and their records added after the loop, so the database
    // does not grow while its records are being walked.
    std::vector<OdString> missing;
    for (const OdDbStub& s : m_db->records()) {
      if (!s.object || (s.flags & OdDbStub::kErased)) continue;
      const OdDbDxfGroupArray* x = s.object->xDataGroups();
      if (!x) continue;
      for (const OdDbDxfGroup& g : *x) {
        // In extended data, group 1001 carries the application name; the other groups are its
        // data.
        if (g.code != 1001) continue;
        OdString name = OdCharMapper::utf8ToWide(g.text);
        // A copy is trimmed for the blank test, so the name itself keeps its spaces. Blank names
        // are skipped before they reach the set.
        if (OdString(name).trim().isEmpty() || !seen.insert(OdDbSymbolTable::key(name)).second) continue;
        if (apps->getAt(name).isNull()) missing.push_back(name);
      }
    }
    for (const OdString& name : missing) {
      OdDbRegAppTableRecordPtr rec = OdDbRegAppTableRecord::createObject();
      rec->setName(name);
      apps->add(rec);
    }
  }
  // Brought up to date before the two space handles are read, because links() and headerSource()
  // use the copies kept here.
  m_db->updateWellKnownIds();
  m_modelSpace = handleOf(m_db->getModelSpaceId());
  m_paperSpace = handleOf(m_db->getPaperSpaceId());
}

void DwgWriterRun::collect() {
  // An object is written when the writer has a program for it and it and its owners are not
  // erased.
  auto ownerGone = [&](const OdDbStub* s) {
    // Climbs from the object through its owners, so an attribute is dropped when its block
    // reference or the block around that is erased. The limit of 64 steps ends the walk if owners
    // form a loop.
    for (int depth = 0; s && s->object && depth < 64; ++depth) {
      if (s->flags & OdDbStub::kErased) return true;
      OdDbStub* owner = s->object->ownerId().stub();
      // Reaching the top of the chain, an object that owns itself, or an owner in another database
      // means nothing erased was found.
      if (!owner || owner == s || owner->database() != m_db) return false;
      s = owner;
    }
    return false;
  };
  for (const OdDbStub& s : m_db->records()) {
    if (!s.object || ownerGone(&s)) continue;
    const uint64_t h = s.handle.value();
    // Handle 0 means "no object" everywhere else, so an object without a handle could not be
    // referred to.
    if (!h) continue;
    Item item{s.object, nullptr, h, 0, std::string()};
    std::string why;
    if (!kindOf(s.object, item, why)) {
      // Counted under the DXF name with the reason appended, such as a name followed by " (class
      // unknown)". When there is no writing program the reason is empty and the name stands alone.
      ++m_stats.leftOut[OdCharMapper::wideToUtf8(s.object->dxfName()) + why];
      continue;
    }
    // If two records share a handle, the first one met is kept and the later one is dropped
    // without being counted.
    if (!m_written.insert(h).second) continue;
    m_items.push_back(std::move(item));
  }
  // The object map is filled in this order, and headerSource() takes the last item as the highest
  // handle.
  std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) { return a.handle < b.handle; });
}

// Fills in the program, type and class name of the item. Ordinary kinds are settled by the lookup
// alone; proxies need the further checks below, since their data must suit the release being
// written.
bool DwgWriterRun::kindOf(OdDbObject* object, Item& item, std::string& why) const {
  const DwgWriteKind* kind = dwgWriteKindOf(object);
  if (!kind) return false;
  item.kind = kind;
  item.type = kind->type;
  if (kind->dxfName) item.className = kind->dxfName;
  if (kind->type != 498 && kind->type != 499) return true;
  // Proxies, and the objects of classes the reader does not decode (kept as proxies with their
  // class number): their data are written back as read, which only a file of the releases that
  // keep texts in a string stream (R2007 on) gives in the form these releases need.
  if (m_db->originalFileType() != OdDb::kDwg || m_db->originalFileVersion() < OdDb::vAC21) {
    why = " (data kept from another release)";
    return false;
  }
  int classId = 0;
  if (auto* e = dynamic_cast<const OdDbProxyEntity*>(object)) classId = e->originalClassId();
  if (auto* o = dynamic_cast<const OdDbProxyObject*>(object)) classId = o->originalClassId();
  if (classId == 0) return true;  // a proxy as such
  // From here the object goes out under its original type and not as a proxy, so the program is
  // swapped for the one that handles kept data.
  item.kind = dwgwrite::dwgWriteKeptKind(kind->entity);
  // Numbers below 500 are fixed types and can be used as they are.
  if (classId < 500) {
    item.type = classId;
    return true;
  }
  // Numbers from 500 up index the drawing's class list: class 503 is entry 3. An index past the
  // end has no name to write the object under, so the object is left out.
  const size_t index = size_t(classId - 500);
  if (index >= m_db->dxfClasses().size()) {
    why = " (class unknown)";
    return false;
  }
  // The old number is dropped and the name kept, because classes() numbers afresh: what was class
  // 503 in the source may become 500 here.
  item.type = 0;
  item.className = OdCharMapper::wideToUtf8(m_db->dxfClasses()[index].dxfName);
  return !item.className.empty();
}

// Builds the maps behind recordHandle(). It runs after collect() because symbol table records that
// are not being written are skipped. When two records have the same key, emplace keeps the first.
void DwgWriterRun::nameTables() {
  const std::pair<Table, OdDbObjectId> tables[] = {
      {kLayer, m_db->getLayerTableId()},       {kLinetype, m_db->getLinetypeTableId()},
      {kStyle, m_db->getTextStyleTableId()},   {kDimStyle, m_db->getDimStyleTableId()},
      {kBlock, m_db->getBlockTableId()},       {kUcs, m_db->getUCSTableId()},
      {kView, m_db->getViewTableId()},         {kRegApp, m_db->getRegAppTableId()},
  };
  for (const auto& t : tables) {
    auto* table = objectOf<OdDbSymbolTable>(t.second);
    if (!table) continue;
    for (OdDbStub* r : table->recordIds()) {
      if (!r || !r->object || !m_written.count(r->handle.value())) continue;
      auto* rec = dynamic_cast<OdDbSymbolTableRecord*>(r->object);
      if (rec) m_names[t.first].emplace(OdDbSymbolTable::key(rec->getName()), r->handle.value());
    }
  }
  // Multiline styles live in a dictionary and not in a symbol table, so they are added separately.
  // If either dictionary is absent, the map stays empty.
  if (auto* nod = objectOf<OdDbDictionary>(m_db->getNamedObjectsDictionaryId()))
    if (auto* styles = objectOf<OdDbDictionary>(nod->getAt(L"ACAD_MLINESTYLE")))
      for (OdDbDictionaryIteratorPtr it = styles->newIterator(); !it->done(); it->next())
        m_names[kMlineStyle].emplace(OdDbSymbolTable::key(it->name()), handleOf(it->objectId()));
}

// Collects the handles an object owns, which the writing program receives beside the captured
// groups. Tables list their records, block records their entities, and complex entities their
// parts; for other objects the links stay as they came.
void DwgWriterRun::links(const Item& item, DwgWriteLinks& l) const {
  const OdDbObject* o = item.object;
  // Drops null stubs and objects that are not being written, so no list names a handle missing
  // from the object map.
  auto keep = [&](OdDbStub* s) { return s && written(s->handle.value()); };
  if (auto* table = dynamic_cast<const OdDbSymbolTable*>(o)) {
    const bool blocks = o->isKindOf(OdDbBlockTable::desc()), ltypes = o->isKindOf(OdDbLinetypeTable::desc());
    uint64_t a = 0, b = 0;
    if (blocks) a = m_modelSpace, b = m_paperSpace;
    if (ltypes) a = handleOf(m_db->getLinetypeByBlockId()), b = handleOf(m_db->getLinetypeByLayerId());
    for (OdDbStub* r : table->recordIds()) {
      if (!keep(r)) continue;
      uint64_t h = r->handle.value();
      // The two special records of these tables go into extra, so they are kept out of the
      // ordinary entries and not listed twice.
      if ((blocks || ltypes) && (h == a || h == b)) continue;
      l.entries.push_back(h);
    }
    if (blocks) l.extra = {m_modelSpace, m_paperSpace};
    // The order is ByLayer, then ByBlock, the reverse of how a and b were filled.
    if (ltypes) l.extra = {b, a};
    return;
  }
  if (auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(o)) {
    // prepare() has given the block both of these by now.
    l.begin = handleOf(btr->blockBeginId());
    l.end = handleOf(btr->blockEndId());
    for (OdDbStub* e : btr->entityIds())
      if (keep(e)) l.entries.push_back(e->handle.value());
    return;
  }
  if (auto* ent = dynamic_cast<const OdDbEntity*>(o)) {
    // A complex entity: its vertices or attributes, and its SEQEND.
    std::vector<OdDbStub*> subs;
    ent->subentityIds(subs);
    for (OdDbStub* e : subs)
      if (keep(e)) l.entries.push_back(e->handle.value());
    OdDbStub* seqend = ent->subentitySeqendId().stub();
    // Without a written SEQEND the end link keeps its initial value.
    if (keep(seqend)) l.end = seqend->handle.value();
  }
}

// Makes one entry for each DXF name among the items of type 0, numbered in order of first
// appearance. Items A, B, A give A number 500 with two instances and B number 501 with one. It
// also fills m_classNumbers, so it must run before the objects are written.
std::vector<DwgClass> DwgWriterRun::classes() {
  std::vector<DwgClass> out;
  // Position in the output list by DXF name, so that a repeated name only raises the count.
  std::unordered_map<std::string, size_t> at;
  for (const Item& item : m_items) {
    if (item.type != 0) continue;
    const std::string& name = item.className;
    auto it = at.find(name);
    if (it != at.end()) {
      ++out[it->second].instanceCount;
      continue;
    }
    DwgClass c;
    c.number = 500 + int(out.size());
    c.dxfName = name;
    c.isEntity = item.kind->entity;
    c.instanceCount = 1;
    // The names from the runtime class are a starting point; an entry of the drawing's own class
    // list with the same DXF name replaces them below, along with the flags.
    OdRxClass* cls = item.object->isA();
    c.className = cls ? OdCharMapper::wideToUtf8(cls->name()) : std::string();
    c.appName = cls ? OdCharMapper::wideToUtf8(cls->appName()) : std::string();
    for (const OdDbDxfClassInfo& info : m_db->dxfClasses())
      if (OdCharMapper::wideToUtf8(info.dxfName) == name) {
        c.className = OdCharMapper::wideToUtf8(info.className);
        c.appName = OdCharMapper::wideToUtf8(info.appName);
        c.proxyFlags = info.proxyFlags;
        c.wasZombie = info.wasAProxy;
        c.isEntity = info.isEntity;
      }
    if (c.appName.empty()) c.appName = "ObjectDBX Classes";
    at.emplace(name, out.size());
    m_classNumbers[name] = c.number;
    out.push_back(std::move(c));
  }
  return out;
}

// Gathers what the header encoder needs. The result points to the database's variables and its
// functions capture this run, so it must not outlive either. Dictionaries that are not found give
// handle 0.
DwgHeaderSource DwgWriterRun::headerSource() const {
  DwgHeaderSource s;
  s.vars = &m_db->headerVars();
  DwgHeaderHandles& h = s.handles;
  h.blockControl = handleOf(m_db->getBlockTableId());
  h.layerControl = handleOf(m_db->getLayerTableId());
  h.styleControl = handleOf(m_db->getTextStyleTableId());
  h.linetypeControl = handleOf(m_db->getLinetypeTableId());
  h.viewControl = handleOf(m_db->getViewTableId());
  h.ucsControl = handleOf(m_db->getUCSTableId());
  h.vportControl = handleOf(m_db->getViewportTableId());
  h.appidControl = handleOf(m_db->getRegAppTableId());
  h.dimstyleControl = handleOf(m_db->getDimStyleTableId());
  h.namedObjects = handleOf(m_db->getNamedObjectsDictionaryId());
  if (auto* nod = objectOf<OdDbDictionary>(m_db->getNamedObjectsDictionaryId())) {
    h.groupDictionary = handleOf(nod->getAt(L"ACAD_GROUP"));
    h.mlinestyleDictionary = handleOf(nod->getAt(L"ACAD_MLINESTYLE"));
    h.layoutDictionary = handleOf(nod->getAt(L"ACAD_LAYOUT"));
    h.plotSettingsDictionary = handleOf(nod->getAt(L"ACAD_PLOTSETTINGS"));
    h.plotStyleDictionary = handleOf(nod->getAt(L"ACAD_PLOTSTYLENAME"));
    h.materialDictionary = handleOf(nod->getAt(L"ACAD_MATERIAL"));
    h.colorDictionary = handleOf(nod->getAt(L"ACAD_COLOR"));
    h.visualStyleDictionary = handleOf(nod->getAt(L"ACAD_VISUALSTYLE"));
  }
  h.paperSpace = m_paperSpace;
  h.modelSpace = m_modelSpace;
  h.ltByLayer = handleOf(m_db->getLinetypeByLayerId());
  h.ltByBlock = handleOf(m_db->getLinetypeByBlockId());
  h.ltContinuous = handleOf(m_db->getLinetypeContinuousId());
  uint64_t seed = m_db->handseed().value();
  // The seed must lie above each handle in the file. If the last item is 0x2F, the seed is at
  // least 0x30, even when the database holds a lower one.
  if (!m_items.empty()) seed = std::max<uint64_t>(seed, m_items.back().handle + 1);
  s.handseed = seed;
  // Resolves a variable that holds a record's name: the variable selects the table, and the name
  // is looked up there, so $DIMBLK1 is searched among the blocks. A variable not in the list gives
  // 0.
  s.recordOf = [this](const std::string& var, const std::string& name) -> uint64_t {
    static const std::pair<const char*, Table> kTables[] = {
        {"$CLAYER", kLayer},      {"$TEXTSTYLE", kStyle},      {"$CELTYPE", kLinetype},   {"$DIMSTYLE", kDimStyle},
        {"$CMLSTYLE", kMlineStyle}, {"$PUCSNAME", kUcs},       {"$PUCSORTHOREF", kUcs},   {"$PUCSBASE", kUcs},
        {"$UCSNAME", kUcs},       {"$UCSORTHOREF", kUcs},      {"$UCSBASE", kUcs},        {"$DIMTXSTY", kStyle},
        {"$DIMLDRBLK", kBlock},   {"$DIMBLK", kBlock},         {"$DIMBLK1", kBlock},      {"$DIMBLK2", kBlock},
        {"$DIMLTYPE", kLinetype}, {"$DIMLTEX1", kLinetype},    {"$DIMLTEX2", kLinetype},
    };
    for (const auto& t : kTables)
      if (var == t.first) return recordHandle(t.second, name);
    return 0;
  };
  s.written = [this](uint64_t handle) { return written(handle); };
  return s;
}

// The preview section: the drawing's thumbnail (a device-independent bitmap) when asked for and
// there is one, else none. Image places are given from the start of the section.
std::vector<uint8_t> previewSection(const OdDbDatabase* db, bool thumbnail) {
  static const uint8_t kStart[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                     0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  static const uint8_t kEnd[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                   0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
  std::string bmp;
  if (thumbnail)
    for (const OdDbDxfSection& s : db->otherSections())
      if (s.name == "THUMBNAILIMAGE") {
        // The bitmap is spread over several 310 groups, which are joined in order.
        for (const OdDbDxfGroup& g : s.groups)
          if (g.code == 310) bmp += g.text;
        break;
      }
  // Only a bitmap with its 40-byte header is stored.
  const auto le32 = [&](size_t at) {
    // Each byte is made unsigned first, since a signed char above 0x7F would otherwise spread its
    // sign over the higher bits.
    return uint32_t(uint8_t(bmp[at])) | (uint32_t(uint8_t(bmp[at + 1])) << 8) | (uint32_t(uint8_t(bmp[at + 2])) << 16) |
           (uint32_t(uint8_t(bmp[at + 3])) << 24);
  };
  // The size is tested first, so le32 does not read past the end of a short or empty string. A
  // bitmap that fails becomes "no preview", and the section is still written.
  if (bmp.size() < 40 || le32(0) != 40 || bmp.size() > 0x7FFFFFFF) bmp.clear();
  std::vector<uint8_t> out(kStart, kStart + 16);
  const uint32_t count = bmp.empty() ? 0 : 1;
  // One byte for the count, nine for each image entry (a type byte and two 32-bit fields), then
  // the bitmap: 1000 bytes of image give 1010.
  const uint32_t overall = 1 + 9 * count + uint32_t(bmp.size());
  dwgPut32(out, overall);
  out.push_back(uint8_t(count));
  if (count) {
    out.push_back(2);
    // 22 bytes have been written at this point, and this field and the size after it take 8 more,
    // so the image starts at 30.
    dwgPut32(out, uint32_t(out.size() + 8));
    dwgPut32(out, uint32_t(bmp.size()));
    out.insert(out.end(), bmp.begin(), bmp.end());
  }
  out.insert(out.end(), kEnd, kEnd + 16);
  return out;
}

// The auxiliary file header: the release, the number of saves, the dates and the handle seed
// again, as the CAD program keeps them.
std::vector<uint8_t> auxHeader(const OdDbDatabase* db, DwgRelease release, uint8_t maintenance, uint64_t handseed) {
  const uint16_t version = release == DwgRelease::R2018 ? 33 : release == DwgRelease::R2013 ? 31 : 29;
  std::vector<uint8_t> out = {0xFF, 0x77, 0x01};
  auto rs = [&](uint16_t v) { dwgPut16(out, v); };
  auto rl = [&](uint32_t v) { dwgPut32(out, v); };
  // Writes a date as whole days and the milliseconds of the day: 2451545.5 becomes 2451545 and
  // 43200000.
  auto td = [&](const char* name) {
    double t = db->headerVars().getDouble(name, 2451545.0);
    // Written as a negation so that NaN fails it too. Such values become 0, because converting
    // them to an unsigned integer would be undefined.
    if (!(t >= 0 && t < 1e7)) t = 0;
    const double days = std::floor(t);
    rl(uint32_t(days));
    rl(uint32_t(std::llround((t - days) * 86400000.0)));
  };
  rs(version);
  rs(maintenance);
  rl(1);  // saves
  rl(0xFFFFFFFF);
  rs(1);
  rs(0);
  rl(0);
  rs(version);
  rs(maintenance);
  rs(version);
  rs(maintenance);
  for (uint16_t v : {0x0005, 0x0893, 0x0005, 0x0893, 0x0000, 0x0001}) rs(v);
  for (int i = 0; i < 5; ++i) rl(0);
  td("$TDCREATE");
  td("$TDUPDATE");
  // A seed that does not fit this 32-bit field is replaced by all ones.
  rl(handseed < 0x7FFFFFFF ? uint32_t(handseed) : 0xFFFFFFFF);
  rl(0);
  rs(0);
  rs(1);
  rl(0);
  rl(0);
  rl(0);
  rl(1);
  for (int i = 0; i < 4; ++i) rl(0);
  // R2018 has six more zero bytes at the end.
  if (release >= DwgRelease::R2018)
    for (int i = 0; i < 3; ++i) rs(0);
  return out;
}

// Runs the whole write in a fixed order: complete the database, choose the items, index the names,
// number the classes, write the objects, then the sections that depend on them. Each step reads
// state left by the ones before it.
std::vector<uint8_t> DwgWriterRun::run(bool thumbnail) {
  prepare();
  collect();
  nameTables();
  std::vector<DwgClass> classList = classes();

  DwgSections sections;
  sections.release = m_release;
  sections.maintenanceVersion = 6;
  sections.codePage = 30;  // ANSI_1252 (texts of these releases are UTF-16)
  // Passed to both the class and the header encoder, so the two sections agree.
  const bool highSize = true;

  // The objects, each at an offset the object map gives.
  DwgObjectBytes& objects = sections.objects;
  // These four bytes come before the objects, so the first entry of the object map has offset 4.
  objects = {0xCA, 0x0D, 0x00, 0x00};
  std::vector<DwgMapEntry> map;
  map.reserve(m_items.size());
  GroupCapture capture(m_db, m_release >= DwgRelease::R2018 ? OdDb::vAC32 : OdDb::vAC24, m_written);
  DwgObjectWriter writer(m_release, *this);
  // The colour-book colours entities refer to, by their names.
  for (const Item& item : m_items) {
    if (item.className != "DBCOLOR") continue;
    capture.groups.clear();
    capture.beginObject(item.object, item.object->dxfName());
    item.object->dxfOutFields(capture);
    capture.endObject();
    for (const DwgOutGroup& g : capture.groups)
      if (g.code == 430 && g.kind == DwgOutGroup::kText) m_bookColors.emplace(g.text, item.handle);
  }
  for (const Item& item : m_items) {
    capture.groups.clear();
    // A symbol table is begun under the name TABLE instead of its own DXF name.
    const bool table = item.object->isKindOf(OdDbSymbolTable::desc());
    capture.beginObject(item.object, table ? OdString(L"TABLE") : item.object->dxfName());
    item.object->dxfOutFields(capture);
    capture.endObject();
    int type = item.type;
    // classes() has entered each name that an item of type 0 carries, so this finds a number and
    // does not insert a zero.
    if (type == 0) type = m_classNumbers[item.className];
    DwgWriteLinks l;
    links(item, l);
    // The groups are moved out, not copied; the clear at the top of the loop returns the vector to
    // a known empty state.
    writer.begin(type, item.handle, std::move(capture.groups));
    item.kind->program(writer, item.object, l);
    // The offset is taken before finish() appends the object, so it marks the object's first byte.
    map.push_back({item.handle, objects.size()});
    writer.finish(objects);
  }
  m_stats.written = m_items.size();

  sections.handles = encodeDwgObjectMap(map);
  sections.classes = encodeDwgClasses(classList, m_release, highSize);
  const DwgHeaderSource header = headerSource();
  sections.header = encodeDwgHeader(header, m_release, highSize);
  // Takes the seed from the header source, so both headers give the same one.
  sections.others.push_back({"AcDb:AuxHeader", auxHeader(m_db, m_release, sections.maintenanceVersion, header.handseed)});
  // The template: no description, and the measurement system.
  const int measurement = int(m_db->headerVars().getInt("$MEASUREMENT", 0));
  // The measurement value is stored low byte first, so 1 gives the bytes 1, 0 after the two zeros
  // of the empty description.
  sections.others.push_back({"AcDb:Template", {0, 0, uint8_t(measurement), uint8_t(measurement >> 8)}});
  sections.others.push_back({"AcDb:Preview", previewSection(m_db, thumbnail)});
  return writeDwgSections(sections, m_release);
}

}  // namespace

// Tells the caller which version write() will really produce for a request, using the same
// rounding: vAC21 gives vAC24.
OdDb::DwgVersion OdDwgWriter::writtenVersion(OdDb::DwgVersion v) {
  switch (releaseFor(v)) {
    case DwgRelease::R2018: return OdDb::vAC32;
    case DwgRelease::R2013: return OdDb::vAC27;
    default: return OdDb::vAC24;
  }
}

// The file is built completely in memory before the stream is touched, so an error thrown while
// building leaves the stream unwritten.
void OdDwgWriter::write(OdDbDatabase* database, OdStreamBuf* stream, OdDb::DwgVersion version, bool saveThumbnail,
                        OdDwgWriteStats* stats, OdDbAuditInfo* audit) {
  if (!database) throw OdError(eNoDatabase);
  if (!stream) throw OdError(eNullObjectPointer, L"no output stream");
  // Stands in when the caller wants no statistics. With the caller's own, left-out counts are
  // added to those already there, while the written count is replaced.
  OdDwgWriteStats local;
  DwgWriterRun run(database, releaseFor(version), stats ? *stats : local);
  std::vector<uint8_t> bytes = run.run(saveThumbnail);
  if (audit)
    for (const auto& [kind, count] : (stats ? *stats : local).leftOut)
      audit->printInfo(OdString().format(L"%d objects %ls left out of the DWG file", int(count),
                                         OdCharMapper::utf8ToWide(kind).c_str()));
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left) {
    // The stream takes a 32-bit length, so the data go out in pieces of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5.
    const OdUInt32 n = OdUInt32(std::min<size_t>(left, size_t(1) << 30));
    stream->putBytes(p, n);
    p += n;
    left -= n;
  }
}
