#include "kit/dxf/DxfReader.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbUnknown.h"
#include "kit/dxf/DxfTokenizer.h"
#include "kit/dxf/DxfWriter.h"
#include "kit/kernel/OdCharMapper.h"

namespace {

struct ClassInfo {
  OdString className, appName;
  bool isEntity = false;
};

class DxfReader {
 public:
  DxfReader(OdDbDatabase* db, const char* data, size_t size, OdDbAuditInfo* audit)
      : m_db(db),
        m_tok(data, size),
        m_filer(db),
        m_audit(audit),
        m_objectsExpected(size / 150),
        m_errorsBefore(audit ? audit->numErrors() : 0) {
    m_filer.setBinary(m_tok.isBinary());
    m_filer.setCodePage(CP_ANSI_1252);
    m_itemStore.reserve(256);
    m_loaded.reserve(m_objectsExpected);
  }

  void run();
  void readAhead(unsigned threads, size_t pieceBytes, const std::function<void(size_t, size_t)>& releasePages) {
    m_tok.readAhead(threads, pieceBytes, releasePages);
  }

 private:
  // Groups.
  bool readGroup(OdDbDxfItem& item);
  void advance();  // reads the next group into m_cur (m_haveCur false at the end)
  // A 0 group's name is compared without the blanks some writers leave after it.
  bool curIsZero(std::string_view value) const {
    if (!m_haveCur || m_cur.code != 0) return false;
    std::string_view name = m_cur.view();
    if (name.size() < value.size()) return false;
    while (name.size() > value.size() && (name.back() == ' ' || name.back() == '\r')) name.remove_suffix(1);
    return name.size() == value.size() && std::memcmp(name.data(), value.data(), value.size()) == 0;
  }
  // Collects the groups of the object whose 0 group is current, up to the next 0 group.
  void collectObject();
  [[noreturn]] void fail(const OdString& what) const;
  [[noreturn]] void failAt(const OdDbDxfItem& item, const OdString& what) const;
  OdString sectionEnd(const char* section) const;

  // Recovery (reading with audit information): a problem is reported with what was done about
  // it, and the reading goes on; otherwise the problem is raised.
  bool recovering() const { return m_audit != nullptr; }
  void report(const OdString& what, const OdString& where, const OdString& fix);
  void problem(const OdDbDxfItem& at, const OdString& what, const OdString& fix);
  void problemHere(const OdString& what, const OdString& fix);
  // Reads past groups to the next 0 group.
  void skipToObject();
  bool atSectionBoundary() const { return curIsZero("SECTION") || curIsZero("EOF"); }
  // Where a section's reading stands: at its end (ENDSEC, or the section cut short), at groups
  // that were skipped, or at the 0 group of one of its objects (`what` names them in messages).
  enum class Step { kEnd, kAgain, kObject };
  Step sectionStep(const char* section, const wchar_t* what);
  // Collects the object whose 0 group is current; false (reported) when its groups are damaged.
  bool collectUsable();
  // The checks after reading: records made for names, references to missing objects.
  void audit();

  // Sections.
  void readHeader();
  void readClasses();
  void readTables();
  void readBlocks();
  void readEntities();
  void readObjects();
  void readOtherSection(const std::string& name);
  void finish();

  // Objects.
  // The class of a DXF name, with whether it is a class made for names this kit does not know.
  struct KnownClass {
    OdRxClass* cls;
    enum Kind { kKnown, kUnknownEntity, kUnknownObject } kind;
  };
  const KnownClass& classFor(std::string_view dxfName, bool entity);
  OdDbObjectPtr newObject(std::string_view dxfName, bool entity);
  OdDbStub* load(OdDbObject* object);
  OdDbObjectPtr readEntity(OdDbBlockTableRecord* block);
  OdDbObjectPtr newDimension() const;
  void readSubentities(OdDbEntity* parent, const char* childName);
  void ensureTables();
  OdDbBlockTableRecord* spaceBlock(bool paper);
  OdDbBlockTableRecord* blockForBegin(OdDbBlockBegin* begin);
  OdDbBlockTableRecord* newBlockRecord(OdDbBlockTable* table, const OdDbObjectId& id, const OdString& name);

  OdDbDatabase* m_db;
  OdDxfTokenizer m_tok;
  OdDbDxfFiler m_filer;
  OdDbAuditInfo* m_audit;
  OdDbDxfItem m_cur;
  bool m_haveCur = false;
  // The groups of the object collected last: where the tokenizer read them ahead, or m_itemStore.
  std::span<const OdDbDxfItem> m_items;
  std::vector<OdDbDxfItem> m_itemStore;
  std::vector<OdDbObject*> m_loaded;
  std::unordered_map<std::string, KnownClass, OdDbDxfFiler::TextHash, std::equal_to<>> m_classCache;
  std::string m_lastClassName;  // (as the file gave it)
  const KnownClass* m_lastClass = nullptr;
  std::unordered_map<std::string, ClassInfo> m_classes;
  OdDb::DwgVersion m_version = OdDb::vAC12;
  bool m_versionSeen = false;
  bool m_objectsRead = false;
  OdDbBlockTableRecord* m_modelSpace = nullptr;
  OdDbBlockTableRecord* m_paperSpace = nullptr;
  OdDbStub* m_lastOwner = nullptr;  // the block of the last entity read in ENTITIES
  OdDbBlockTableRecord* m_lastOwnerBlock = nullptr;
  bool m_brokenObject = false;  // a group of the object being collected could not be read
  // Objects a drawing of this size is expected to hold (a CAD program writes an entity in 150
  // bytes or more): the lists that get one entry per object start that large rather than being
  // copied as they grow; a file of smaller objects only makes them grow later.
  size_t m_objectsExpected;
  int m_errorsBefore;           // errors the audit information held before this reading
};

// ---- Groups ---------------------------------------------------------------------------------

// An object's kind in messages: its DXF name, or its class's name (tables have no DXF name).
OdString describe(const OdDbObject* obj) {
  OdString name = obj->dxfName();
  return name.isEmpty() ? obj->isA()->name() : name;
}

bool DxfReader::readGroup(OdDbDxfItem& item) {
  while (true) {
    try {
      if (!m_tok.next(item)) return false;
    } catch (const OdError& e) {
      if (!recovering()) throw;
      // The group is lost, and with it the object it belongs to.
      m_audit->errorsFound(1);
      m_audit->printError(e.description(), OdString(), OdString(), L"group skipped");
      m_audit->errorsFixed(1);
      m_brokenObject = true;
      if (!m_tok.resync()) return false;
      continue;
    }
    if (item.code != 999) return true;  // comments are skipped
  }
}

void DxfReader::advance() { m_haveCur = readGroup(m_cur); }

void DxfReader::fail(const OdString& what) const {
  throw OdError(eDxfSyntaxError, what + L" (" + m_tok.where(m_tok.position()) + L")");
}

void DxfReader::failAt(const OdDbDxfItem& item, const OdString& what) const {
  throw OdError(eDxfSyntaxError, what + L" (" + m_tok.where(item.where) + L")");
}

OdString DxfReader::sectionEnd(const char* section) const {
  return OdString(L"the file ends inside the ") + OdString(section) + L" section";
}

void DxfReader::report(const OdString& what, const OdString& where, const OdString& fix) {
  m_audit->errorsFound(1);
  m_audit->printError(what, where, OdString(), fix);
  m_audit->errorsFixed(1);
}

void DxfReader::problem(const OdDbDxfItem& at, const OdString& what, const OdString& fix) {
  if (!recovering()) failAt(at, what);
  report(what, m_tok.where(at.where), fix);
}

void DxfReader::problemHere(const OdString& what, const OdString& fix) {
  if (!recovering()) fail(what);
  report(what, m_tok.where(m_tok.position()), fix);
}

void DxfReader::skipToObject() {
  while (m_haveCur && m_cur.code != 0) advance();
}

DxfReader::Step DxfReader::sectionStep(const char* section, const wchar_t* what) {
  if (!m_haveCur) {
    problemHere(sectionEnd(section), L"section ended");
    return Step::kEnd;
  }
  if (curIsZero("ENDSEC")) {
    advance();
    return Step::kEnd;
  }
  if (atSectionBoundary()) {
    problem(m_cur, OdString(L"the ") + OdString(section) + L" section ends without ENDSEC", L"section ended");
    return Step::kEnd;
  }
  if (m_cur.code != 0) {
    problem(m_cur, OdString().format(L"group %d where %ls should begin", m_cur.code, what), L"skipped");
    skipToObject();
    return Step::kAgain;
  }
  return Step::kObject;
}

bool DxfReader::collectUsable() {
  // (The item's text lies in the file's bytes: it outlives the collecting.)
  const OdDbDxfItem start = m_cur;
  collectObject();
  if (!m_brokenObject) return true;
  report(L"damaged object " + m_filer.string(start), m_tok.where(start.where), L"left out");
  return false;
}

void DxfReader::collectObject() {
  m_brokenObject = false;
  const OdDbDxfItem* next = nullptr;
  if (m_tok.takeObject(m_items, next)) {
    m_cur = *next;
    m_haveCur = true;
    return;
  }
  m_itemStore.clear();
  while (true) {
    m_itemStore.emplace_back();
    if (!readGroup(m_itemStore.back())) {
      m_itemStore.pop_back();
      m_haveCur = false;
      break;
    }
    if (m_itemStore.back().code == 0) {
      m_cur = m_itemStore.back();
      m_itemStore.pop_back();
      m_haveCur = true;
      break;
    }
  }
  m_items = m_itemStore;
}

// ---- The file -------------------------------------------------------------------------------

void DxfReader::run() {
  advance();
  if (!m_haveCur) throw OdError(eNotADrawing, L"the DXF file holds no groups");
  if (m_cur.code != 0) failAt(m_cur, L"not a DXF file: it does not begin with a section (group 0 SECTION)");
  bool sawSection = false;
  while (m_haveCur) {
    if (m_cur.code != 0) {
      problem(m_cur, OdString().format(L"group %d where a section should begin", m_cur.code), L"skipped");
      skipToObject();
      continue;
    }
    if (curIsZero("EOF")) break;
    if (!curIsZero("SECTION")) {
      problem(m_cur, OdString(L"'") + m_filer.string(m_cur) + L"' where a section (0 SECTION) should begin", L"skipped");
      advance();
      skipToObject();
      continue;
    }
    sawSection = true;
    OdDbDxfItem start = m_cur;
    advance();
    if (!m_haveCur || m_cur.code != 2) {
      problem(start, L"a section without its name (group 2)", L"skipped");
      skipToObject();
      continue;
    }
    // The name ends at a zero byte (as texts of binary files do) and has no trailing blanks:
    // a section is written back under the name it was read by.
    std::string_view nameView = m_cur.view();
    nameView = nameView.substr(0, nameView.find('\0'));
    while (!nameView.empty() && (nameView.back() == ' ' || nameView.back() == '\r')) nameView.remove_suffix(1);
    std::string name(nameView);
    advance();
    if (name == "HEADER") readHeader();
    else if (name == "CLASSES") readClasses();
    else if (name == "TABLES") readTables();
    else if (name == "BLOCKS") readBlocks();
    else if (name == "ENTITIES") readEntities();
    else if (name == "OBJECTS") readObjects();
    else readOtherSection(name);
  }
  if (!sawSection) throw OdError(eNotADrawing, L"the DXF file holds no section");
  // (A sound file without objects is an empty drawing, not a failure.)
  if (recovering() && m_loaded.empty() && m_audit->numErrors() > m_errorsBefore)
    throw OdError(eInvalidDrawing, L"nothing of the drawing could be recovered");
  finish();
}

void DxfReader::readHeader() {
  OdDbHeaderVars& header = m_db->headerVars();
  std::string name;
  OdDbDxfGroupArray groups;
  auto flush = [&] {
    if (!name.empty()) header.set(name.c_str(), std::move(groups));
    groups.clear();
  };
  while (true) {
    if (!m_haveCur) {
      problemHere(sectionEnd("HEADER"), L"section ended");
      break;
    }
    if (m_cur.code == 0) {
      if (!curIsZero("ENDSEC")) {
        problem(m_cur, L"the HEADER section ends without ENDSEC", L"section ended");
        break;
      }
      advance();
      break;
    }
    if (m_cur.code == 9) {
      flush();
      name.assign(m_cur.view());
      while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
      advance();
      continue;
    }
    if (name == "$ACADVER" && (m_cur.code == 1 || m_cur.code == 3)) {
      OdDb::DwgVersion v = OdDbDatabase::versionFromText(m_filer.string(m_cur));
      if (v != OdDb::kDHL_Unknown) {
        m_version = v;
        m_versionSeen = true;
        m_db->setOriginalFileVersion(v);
        m_filer.setDwgVersion(v);
        if (v >= OdDb::vAC21) m_filer.setCodePage(CP_UTF_8);
      }
    } else if (name == "$DWGCODEPAGE" && m_cur.code == 3 && m_version < OdDb::vAC21) {
      OdCodePageId cp = OdCharMapper::codepageDescToId(m_filer.string(m_cur));
      if (cp != CP_UNDEFINED && cp != CP_ASCII) m_filer.setCodePage(cp);
    } else if (name == "$HANDSEED" && m_cur.code == 5) {
      m_db->setHandseed(m_cur.h);
    }
    groups.push_back(m_filer.group(m_cur));
    advance();
  }
  flush();
}

void DxfReader::readClasses() {
  while (true) {
    Step step = sectionStep("CLASSES", L"a class");
    if (step == Step::kEnd) return;
    if (step == Step::kAgain) continue;
    if (!collectUsable()) continue;
    OdDbDxfClassInfo info;
    for (const OdDbDxfItem& it : m_items) {
      switch (it.code) {
        case 1: info.dxfName = m_filer.string(it); break;
        case 2: info.className = m_filer.string(it); break;
        case 3: info.appName = m_filer.string(it); break;
        case 90: info.proxyFlags = static_cast<OdInt32>(it.i); break;
        case 91: info.instanceCount = static_cast<OdInt32>(it.i); break;
        case 280: info.wasAProxy = it.i != 0; break;
        case 281: info.isEntity = it.i != 0; break;
        default: break;
      }
    }
    if (!info.dxfName.isEmpty()) {
      m_classes[OdCharMapper::wideToUtf8(info.dxfName)] = ClassInfo{info.className, info.appName, info.isEntity};
      m_db->dxfClasses().push_back(info);
    }
  }
}

void DxfReader::readOtherSection(const std::string& name) {
  OdDbDxfSection section;
  section.name = name;
  while (true) {
    if (!m_haveCur) {
      problemHere(sectionEnd(name.c_str()), L"section ended");
      break;
    }
    if (curIsZero("ENDSEC")) {
      advance();
      break;
    }
    if (atSectionBoundary()) {
      problem(m_cur, OdString(L"the ") + OdString(name.c_str()) + L" section ends without ENDSEC", L"section ended");
      break;
    }
    section.groups.push_back(m_filer.group(m_cur));
    advance();
  }
  m_db->otherSections().push_back(std::move(section));
}

// ---- Objects --------------------------------------------------------------------------------

const DxfReader::KnownClass& DxfReader::classFor(std::string_view dxfName, bool entity) {
  // Objects of a kind often come one after another: the last name is checked first.
  if (m_lastClass && dxfName == m_lastClassName) return *m_lastClass;
  std::string_view trimmed = dxfName;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\r')) trimmed.remove_suffix(1);
  auto it = m_classCache.find(trimmed);
  if (it != m_classCache.end()) {
    m_lastClassName.assign(dxfName);
    m_lastClass = &it->second;
    return it->second;
  }
  std::string key(trimmed);
  OdString wide = OdCharMapper::utf8ToWide(key);
  OdRxClass* cls = OdRxClass::findByDxfName(wide);
  // A class of the kit's own that is no database object (or an entity name where an object
  // belongs) does not serve: such a name is kept as an unknown class.
  if (cls && (!cls->isDerivedFrom(OdDbObject::desc()) || (entity && !cls->isDerivedFrom(OdDbEntity::desc())))) cls = nullptr;
  if (!cls) {
    auto info = m_classes.find(key);
    bool isEntity = entity || (info != m_classes.end() && info->second.isEntity);
    OdString className = info != m_classes.end() ? info->second.className : OdString();
    OdString appName = info != m_classes.end() ? info->second.appName : OdString();
    cls = odDbUnknownClass(wide, className, isEntity ? OdDbUnknownEntity::desc() : OdDbUnknownObject::desc(), appName);
  }
  KnownClass known{cls, KnownClass::kKnown};
  if (cls->isDerivedFrom(OdDbUnknownEntity::desc())) known.kind = KnownClass::kUnknownEntity;
  else if (cls->isDerivedFrom(OdDbUnknownObject::desc())) known.kind = KnownClass::kUnknownObject;
  const KnownClass& entry = m_classCache.emplace(std::move(key), known).first->second;
  m_lastClassName.assign(dxfName);
  m_lastClass = &entry;
  return entry;
}

OdDbObjectPtr DxfReader::newObject(std::string_view dxfName, bool entity) {
  const KnownClass& known = classFor(dxfName, entity);
  OdRxClass* cls = known.cls;
  // classFor gives database classes only.
  OdRxObjectPtr made = cls->create();
  OdDbObjectPtr obj(static_cast<OdDbObject*>(made.get()));
  if (obj.isNull()) {
    obj = entity ? OdDbObjectPtr(new OdDbUnknownEntity) : OdDbObjectPtr(new OdDbUnknownObject);
  }
  if (known.kind == KnownClass::kUnknownEntity) static_cast<OdDbUnknownEntity*>(obj.get())->setClass(cls);
  else if (known.kind == KnownClass::kUnknownObject) static_cast<OdDbUnknownObject*>(obj.get())->setClass(cls);
  return obj;
}

// Reads the collected groups into the object and gives it its record in the database.
OdDbStub* DxfReader::load(OdDbObject* object) {
  m_filer.begin(object, m_items.data(), m_items.size());
  if (recovering()) {
    try {
      object->dxfInFields(m_filer);
    } catch (const OdError& e) {
      report(L"damaged object " + describe(object) + L": " + e.description(), OdString(), L"left out");
      return nullptr;
    }
  } else {
    object->dxfInFields(m_filer);
  }
  bool taken = false;
  OdDbStub* stub = m_db->adoptObject(object, m_filer.handle(), taken);
  if (taken && m_audit) {
    m_audit->errorsFound(1);
    m_audit->printError(L"Handle " + OdDbHandle(m_filer.handle()).ascii(), L"used twice", L"unique handle",
                        L"new handle");
    m_audit->errorsFixed(1);
  }
  object->setNewObject(false);
  object->setModified(false);
  m_loaded.push_back(object);
  return stub;
}

void DxfReader::ensureTables() {
  if (m_db->getBlockTableId().isValid() && m_db->getLayerTableId().isValid() && m_db->getLinetypeTableId().isValid() &&
      m_db->getTextStyleTableId().isValid() && m_db->getDimStyleTableId().isValid() &&
      m_db->getViewTableId().isValid() && m_db->getViewportTableId().isValid() && m_db->getUCSTableId().isValid() &&
      m_db->getRegAppTableId().isValid())
    return;
  struct T {
    const wchar_t* name;
    OdRxClass* (*cls)();
  };
  const T tables[] = {{L"BLOCK_RECORD", &OdDbBlockTable::desc}, {L"LAYER", &OdDbLayerTable::desc},
                      {L"STYLE", &OdDbTextStyleTable::desc},    {L"LTYPE", &OdDbLinetypeTable::desc},
                      {L"VIEW", &OdDbViewTable::desc},          {L"VPORT", &OdDbViewportTable::desc},
                      {L"UCS", &OdDbUCSTable::desc},            {L"APPID", &OdDbRegAppTable::desc},
                      {L"DIMSTYLE", &OdDbDimStyleTable::desc}};
  for (const T& t : tables) {
    if (m_db->tableId(t.name).isValid()) continue;
    OdDbObjectPtr table = OdDbObject::cast(t.cls()->create().get());
    bool taken;
    m_db->adoptObject(table, 0, taken);
    table->setNewObject(false);
    m_db->setTableId(t.name, table->objectId());
  }
}

OdDbBlockTableRecord* DxfReader::spaceBlock(bool paper) {
  OdDbBlockTableRecord*& cached = paper ? m_paperSpace : m_modelSpace;
  if (cached) return cached;
  ensureTables();
  auto* table = static_cast<OdDbBlockTable*>(m_db->getBlockTableId().stub()->object);
  const wchar_t* name = paper ? L"*Paper_Space" : L"*Model_Space";
  OdDbObjectId id = table->getAt(name, true);
  if (id.isValid()) {
    cached = dynamic_cast<OdDbBlockTableRecord*>(id.stub()->object);
    if (cached) return cached;
  }
  cached = newBlockRecord(table, id, name);
  return cached;
}

// A block record of the name: it fills the handle the file already referred to when that handle
// has no object yet, otherwise it gets a handle of its own and joins the table.
OdDbBlockTableRecord* DxfReader::newBlockRecord(OdDbBlockTable* table, const OdDbObjectId& id, const OdString& name) {
  OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::createObject();
  btr->setName(name);
  btr->setOwnerId(table->objectId());
  if (!id.isNull() && !id.stub()->object) {
    m_db->fillPendingStub(id.stub(), btr);
  } else {
    bool taken;
    m_db->adoptObject(btr, 0, taken);
    table->appendRecord(btr->objectId().stub(), name);
  }
  btr->setNewObject(false);
  return btr.get();
}

OdDbBlockTableRecord* DxfReader::blockForBegin(OdDbBlockBegin* begin) {
  ensureTables();
  auto* table = static_cast<OdDbBlockTable*>(m_db->getBlockTableId().stub()->object);
  // The record the BLOCK names as its owner, or the one of its name.
  OdDbObjectId owner = begin->ownerId();
  if (owner.isValid())
    if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(owner.stub()->object))
      if (btr->blockBeginId().isNull()) return btr;
  OdString name = begin->name();
  // Files before R13 name the spaces "$MODEL_SPACE" and "$PAPER_SPACE".
  if (name.iCompare(L"$MODEL_SPACE") == 0) name = L"*Model_Space";
  else if (name.iCompare(L"$PAPER_SPACE") == 0) name = L"*Paper_Space";
  if (OdString(name).trim().isEmpty()) name = L"*U";
  OdDbObjectId id = table->getAt(name, true);
  if (id.isValid())
    if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(id.stub()->object))
      if (btr->blockBeginId().isNull()) return btr;
  return newBlockRecord(table, id, name);
}

// ---- Tables ---------------------------------------------------------------------------------

void DxfReader::readTables() {
  while (true) {
    Step step = sectionStep("TABLES", L"a table");
    if (step == Step::kEnd) break;
    if (step == Step::kAgain) continue;
    if (!curIsZero("TABLE")) {
      problem(m_cur, OdString(L"'") + m_filer.string(m_cur) + L"' where a table (0 TABLE) should begin", L"left out");
      collectObject();
      continue;
    }
    if (!collectUsable()) {
      // A table whose head is damaged: its records are read past.
      while (m_haveCur && !curIsZero("ENDTAB") && !curIsZero("TABLE") && !atSectionBoundary() && !curIsZero("ENDSEC")) {
        if (m_cur.code == 0) collectObject();
        else advance();
      }
      if (curIsZero("ENDTAB")) collectObject();
      continue;
    }
    OdString tableName;
    for (const OdDbDxfItem& it : m_items)
      if (it.code == 2) { tableName = m_filer.string(it); break; }
    tableName.trim().makeUpper();
    struct T {
      const wchar_t* name;
      OdRxClass* (*cls)();
    };
    static const T kTables[] = {{L"BLOCK_RECORD", &OdDbBlockTable::desc}, {L"LAYER", &OdDbLayerTable::desc},
                                {L"STYLE", &OdDbTextStyleTable::desc},    {L"LTYPE", &OdDbLinetypeTable::desc},
                                {L"VIEW", &OdDbViewTable::desc},          {L"VPORT", &OdDbViewportTable::desc},
                                {L"UCS", &OdDbUCSTable::desc},            {L"APPID", &OdDbRegAppTable::desc},
                                {L"DIMSTYLE", &OdDbDimStyleTable::desc}};
    OdRxClass* cls = nullptr;
    for (const T& t : kTables)
      if (tableName == t.name) cls = t.cls();
    OdDbSymbolTable* table = nullptr;
    if (cls) {
      OdDbObjectId existing = m_db->tableId(tableName);
      if (existing.isValid()) {
        table = static_cast<OdDbSymbolTable*>(existing.stub()->object);  // a second table of a kind joins the first
      } else {
        OdDbObjectPtr obj = OdDbObject::cast(cls->create().get());
        if (load(obj)) {
          m_db->setTableId(tableName, obj->objectId());
          table = static_cast<OdDbSymbolTable*>(obj.get());
        }
      }
    } else {
      // A table this kit does not know: kept as an object, and its records too.
      OdDbObjectPtr obj = newObject("TABLE", false);
      load(obj);
    }
    // The records.
    while (true) {
      if (!m_haveCur) {
        problemHere(sectionEnd("TABLES"), L"section ended");
        break;
      }
      if (m_cur.code != 0) {
        problem(m_cur, OdString().format(L"group %d where a table record should begin", m_cur.code), L"skipped");
        skipToObject();
        continue;
      }
      if (curIsZero("ENDTAB")) {
        collectObject();  // ENDTAB carries nothing worth keeping
        break;
      }
      if (curIsZero("ENDSEC") || curIsZero("TABLE") || atSectionBoundary()) break;  // a table without ENDTAB
      std::string recordType(m_cur.view());
      if (!collectUsable()) continue;
      OdDbObjectPtr rec = newObject(recordType, false);
      OdDbStub* stub = load(rec);
      if (!stub) continue;
      if (table) {
        rec->setOwnerId(table->objectId());
        if (auto* r = dynamic_cast<OdDbSymbolTableRecord*>(rec.get())) table->appendRecord(stub, r->getName());
      }
    }
  }
  ensureTables();
}

// ---- Entities -------------------------------------------------------------------------------

namespace {

// The value of a group among the collected ones (the first of its code), or a default.
OdInt64 intGroup(std::span<const OdDbDxfItem> items, int code, OdInt64 def) {
  for (const OdDbDxfItem& it : items)
    if (it.code == code) return it.i;
  return def;
}

bool hasMarker(std::span<const OdDbDxfItem> items, const char* marker) {
  for (const OdDbDxfItem& it : items)
    if (it.code == 100 && it.view() == marker) return true;
  return false;
}

}  // namespace

OdDbObjectPtr DxfReader::readEntity(OdDbBlockTableRecord* block) {
  // (The name lies in the file's bytes: it outlives the collecting.)
  std::string_view type = m_cur.view();
  while (!type.empty() && (type.back() == ' ' || type.back() == '\r')) type.remove_suffix(1);
  if (!collectUsable()) {
    // The vertices or attributes of an entity left out go with it.
    if (type == "POLYLINE" || type == "INSERT")
      while (m_haveCur && (curIsZero("VERTEX") || curIsZero("ATTRIB") || curIsZero("SEQEND"))) {
        bool seqend = curIsZero("SEQEND");
        collectObject();
        if (seqend) break;
      }
    return OdDbObjectPtr();
  }
  OdDbObjectPtr obj;
  if (type == "POLYLINE") {
    OdInt64 flags = intGroup(m_items, 70, 0);
    if (hasMarker(m_items, "AcDb3dPolyline") || (flags & 8)) obj = OdDb3dPolyline::createObject();
    else if (hasMarker(m_items, "AcDbPolygonMesh") || (flags & 16)) obj = OdDbPolygonMesh::createObject();
    else if (hasMarker(m_items, "AcDbPolyFaceMesh") || (flags & 64)) obj = OdDbPolyFaceMesh::createObject();
    else obj = OdDb2dPolyline::createObject();
  } else if (type == "INSERT") {
    if (hasMarker(m_items, "AcDbMInsertBlock") || intGroup(m_items, 70, 1) > 1 || intGroup(m_items, 71, 1) > 1)
      obj = OdDbMInsertBlock::createObject();
    else
      obj = OdDbBlockReference::createObject();
  } else if (type == "DIMENSION") {
    obj = newDimension();
  } else {
    obj = newObject(type, true);
  }
  OdDbEntity* ent = obj->isKindOf(OdDbEntity::desc()) ? static_cast<OdDbEntity*>(obj.get()) : nullptr;
  OdDbStub* stub = load(obj);
  if (!stub) {
    // The vertices or attributes of an entity left out go with it.
    while (m_haveCur && (curIsZero("VERTEX") || curIsZero("ATTRIB") || curIsZero("SEQEND"))) {
      bool seqend = curIsZero("SEQEND");
      collectObject();
      if (seqend) break;
    }
    return OdDbObjectPtr();
  }
  if (!ent) return obj;
  // Vertices of a polyline, attributes of a reference.
  if (type == "POLYLINE") readSubentities(ent, "VERTEX");
  else if (type == "INSERT") readSubentities(ent, "ATTRIB");
  // The owner: the block being read, or (ENTITIES) the space the entity names.
  if (!block) {
    OdDbStub* owner = ent->ownerId().stub();
    if (owner && owner == m_lastOwner) {
      block = m_lastOwnerBlock;
    } else if (owner && owner->object && owner->object->isKindOf(OdDbBlockTableRecord::desc())) {
      block = static_cast<OdDbBlockTableRecord*>(owner->object);
      m_lastOwner = owner;
      m_lastOwnerBlock = block;
      // Model space takes most entities of a drawing.
      if (block->entityIds().empty() && block->isModelSpace())
        block->reserveEntities(m_objectsExpected);
    }
    if (!block) {
      if (recovering() && owner && owner->database() == m_db && !(owner->flags & OdDbStub::kPending) &&
          !(owner->object && owner->object->isKindOf(OdDbBlockTableRecord::desc())))
        report(L"entity " + ent->dxfName() + L" " + OdDbHandle(stub->handle).ascii() + L" names a missing owner " +
                   owner->handle.ascii(),
               OdString(), ent->isInPaperSpace() ? L"put in paper space" : L"put in model space");
      block = spaceBlock(ent->isInPaperSpace());
    }
  }
  ent->setOwnerId(block->objectId());
  block->appendEntityId(stub);
  return obj;
}

OdDbObjectPtr DxfReader::newDimension() const {
  // The kind: by its subclass marker, or (files without markers) by the type in group 70.
  struct Kind {
    const char* marker;
    OdRxClass* (*cls)();
  };
  static const Kind kKinds[] = {{"AcDbRotatedDimension", &OdDbRotatedDimension::desc},
                                {"AcDbAlignedDimension", &OdDbAlignedDimension::desc},
                                {"AcDb2LineAngularDimension", &OdDb2LineAngularDimension::desc},
                                {"AcDb3PointAngularDimension", &OdDb3PointAngularDimension::desc},
                                {"AcDbDiametricDimension", &OdDbDiametricDimension::desc},
                                {"AcDbRadialDimension", &OdDbRadialDimension::desc},
                                {"AcDbOrdinateDimension", &OdDbOrdinateDimension::desc}};
  OdRxClass* cls = nullptr;
  for (const Kind& k : kKinds)
    if (hasMarker(m_items, k.marker)) { cls = k.cls(); break; }
  if (!cls) {
    static OdRxClass* (*const byType[])() = {&OdDbRotatedDimension::desc, &OdDbAlignedDimension::desc,
                                              &OdDb2LineAngularDimension::desc, &OdDbDiametricDimension::desc,
                                              &OdDbRadialDimension::desc, &OdDb3PointAngularDimension::desc,
                                              &OdDbOrdinateDimension::desc};
    OdInt64 type = intGroup(m_items, 70, 0) & 7;
    cls = type <= 6 ? byType[type]() : OdDbRotatedDimension::desc();
  }
  return OdDbObjectPtr(static_cast<OdDbObject*>(cls->create().get()));
}

void DxfReader::readSubentities(OdDbEntity* parent, const char* childName) {
  while (m_haveCur && m_cur.code == 0) {
    bool seqend = curIsZero("SEQEND");
    if (!seqend && !curIsZero(childName)) return;
    if (!collectUsable()) {
      if (seqend) return;
      continue;
    }
    OdDbObjectPtr child;
    if (seqend) {
      child = OdDbSequenceEnd::createObject();
    } else if (childName[0] == 'A') {
      child = OdDbAttribute::createObject();
    } else {
      OdInt64 flags = intGroup(m_items, 70, 0);
      if (parent->isKindOf(OdDb3dPolyline::desc())) child = OdDb3dPolylineVertex::createObject();
      else if (parent->isKindOf(OdDbPolygonMesh::desc())) child = OdDbPolygonMeshVertex::createObject();
      else if (parent->isKindOf(OdDbPolyFaceMesh::desc()))
        child = (flags & 64) ? OdDbObjectPtr(OdDbPolyFaceMeshVertex::createObject()) : OdDbObjectPtr(OdDbFaceRecord::createObject());
      else child = OdDb2dVertex::createObject();
    }
    OdDbStub* stub = load(child);
    if (stub) {
      child->setOwnerId(parent->objectId());
      parent->appendSubentityId(stub, seqend);
    }
    if (seqend) return;
  }
}

void DxfReader::readBlocks() {
  ensureTables();
  OdDbBlockTableRecord* block = nullptr;
  while (true) {
    Step step = sectionStep("BLOCKS", L"a block or entity");
    if (step == Step::kEnd) break;
    if (step == Step::kAgain) continue;
    if (curIsZero("BLOCK")) {
      block = nullptr;
      if (!collectUsable()) continue;
      OdDbBlockBeginPtr begin = OdDbBlockBegin::createObject();
      if (!load(begin)) continue;
      block = blockForBegin(begin);
      begin->setOwnerId(block->objectId());
      block->setBlockBegin(begin);
      continue;
    }
    if (curIsZero("ENDBLK")) {
      if (!collectUsable()) {
        block = nullptr;
        continue;
      }
      OdDbBlockEndPtr end = OdDbBlockEnd::createObject();
      if (load(end) && block) {
        end->setOwnerId(block->objectId());
        block->setBlockEndId(end->objectId());
      }
      block = nullptr;
      continue;
    }
    if (!block) {
      // (In recovery: the entities of a block whose BLOCK was damaged.)
      problem(m_cur, OdString(L"the entity '") + m_filer.string(m_cur) + L"' lies outside a block", L"left out");
      collectObject();
      continue;
    }
    readEntity(block);
  }
}

void DxfReader::readEntities() {
  ensureTables();
  while (true) {
    Step step = sectionStep("ENTITIES", L"an entity");
    if (step == Step::kEnd) break;
    if (step == Step::kAgain) continue;
    if (curIsZero("BLOCK") || curIsZero("ENDBLK")) {
      // A block's begin or end belongs in the BLOCKS section: here it would become an entity.
      problem(m_cur, OdString(L"'") + m_filer.string(m_cur) + L"' in the ENTITIES section", L"left out");
      collectObject();
      continue;
    }
    readEntity(nullptr);
  }
}

void DxfReader::readObjects() {
  ensureTables();
  bool first = true;
  while (true) {
    Step step = sectionStep("OBJECTS", L"an object");
    if (step == Step::kEnd) break;
    if (step == Step::kAgain) continue;
    std::string type(m_cur.view());
    if (!collectUsable()) {
      first = false;
      continue;
    }
    OdDbObjectPtr obj = newObject(type, false);
    if (!load(obj)) {
      first = false;
      continue;
    }
    // The first object is the named-objects dictionary.
    if (first && obj->isKindOf(OdDbDictionary::desc()) && !m_db->getNamedObjectsDictionaryId().isValid())
      m_db->setNamedObjectsDictionaryId(obj->objectId());
    first = false;
  }
  m_objectsRead = true;
}

void DxfReader::finish() {
  ensureTables();
  if (recovering()) {
    // Records named and never defined are made (a layer an entity is on, a block it inserts ...).
    struct T {
      OdDbObjectId id;
      const wchar_t* kind;
    };
    const T tables[] = {{m_db->getLayerTableId(), L"layer"}, {m_db->getLinetypeTableId(), L"line type"},
                        {m_db->getTextStyleTableId(), L"text style"}, {m_db->getDimStyleTableId(), L"dimension style"},
                        {m_db->getBlockTableId(), L"block"}};
    for (const T& t : tables)
      if (auto* table = t.id.isValid() ? dynamic_cast<OdDbSymbolTable*>(t.id.stub()->object) : nullptr)
        for (const auto& p : table->pendingNames())
          if (!p.first->object) report(OdString(t.kind) + L" '" + p.second + L"' is missing", OdString(), L"created");
  }
  m_db->resolvePendingRecords();
  m_db->assignPendingHandles();
  for (OdDbObject* obj : m_loaded) obj->composeForLoad(m_db);
  OdDb::MeasurementValue measurement = m_db->headerVars().getInt("$MEASUREMENT", 0) ? OdDb::kMetric : OdDb::kEnglish;
  m_db->ensureDefaults(measurement);
  m_db->assignPendingHandles();
  if (!m_versionSeen) m_db->setOriginalFileVersion(OdDb::vAC12);
  if (recovering()) audit();
}

void DxfReader::audit() {
  // References to objects the file does not hold: dropped (an object's own groups that name
  // such a handle are set to none; its typed references already count as none).
  class DanglingFinder : public OdDbDxfOutFiler {
   public:
    explicit DanglingFinder(OdDbDatabase* db) : OdDbDxfOutFiler(db, OdDb::vAC32, 16), m_db(db) {}
    std::set<OdUInt64> found;
    bool isWritten(const OdDbStub* stub) const override {
      if (stub && stub->database() == m_db && !stub->object && !stub->handle.isNull())
        const_cast<DanglingFinder*>(this)->found.insert(stub->handle.value());
      return OdDbDxfOutFiler::isWritten(stub);
    }

   protected:
    void putText(int, const char*, size_t) override {}
    void putDouble(int, double) override {}
    void putInt(int, OdInt64) override {}
    void putBinary(int, const unsigned char*, size_t) override {}
    void putHandle(int, OdUInt64) override {}

   private:
    OdDbDatabase* m_db;
  };
  auto dangling = [&](OdUInt64 h) {
    if (!h) return false;
    OdDbStub* s = m_db->getOdDbObjectId(OdDbHandle(h), false).stub();
    return s && !s->object;
  };
  for (OdDbObject* obj : m_loaded) {
    if (!obj->objectId().stub()) continue;
    DanglingFinder finder(m_db);
    finder.beginObject(obj, obj->dxfName());
    obj->dxfOutFields(finder);
    finder.endObject();
    std::set<OdUInt64> missing = finder.found;
    // Handles among the groups the object keeps (not those of other applications' data).
    if (obj->dxfResidual())
      for (OdDbDxfGroup& g : obj->dxfResidualForWrite())
        if (g.storage() == OdDxfCode::kHandle && g.code >= 320 && dangling(g.h)) {
          missing.insert(g.h);
          g.h = 0;
        }
    for (OdUInt64 h : missing)
      report(describe(obj) + L" " + obj->objectId().getHandle().ascii() + L" refers to the missing object " +
                 OdDbHandle(h).ascii(),
             OdString(), L"reference removed");
  }
}

}  // namespace

// ---- Entry points ---------------------------------------------------------------------------

void OdDxfReader::read(OdDbDatabase* database, const char* data, size_t size, OdDbAuditInfo* audit) {
  read(database, data, size, audit, OdDxfReadOptions());
}

void OdDxfReader::read(OdDbDatabase* database, const char* data, size_t size, OdDbAuditInfo* audit,
                       const OdDxfReadOptions& options) {
  if (!database) throw OdError(eNoDatabase);
  if (!data || size == 0) throw OdError(eNotADrawing, L"the DXF file is empty");
  database->setOriginalFileType(OdDb::kDxf);
  // Drawings hold an object for every 150 to 250 bytes of text or so: room for them at once.
  database->reserveRecords(size / 256);
  DxfReader reader(database, data, size, audit);
  if (size >= options.parallelFrom) {
    unsigned threads = options.threads;
    if (threads == 0) threads = std::min(std::thread::hardware_concurrency(), 8u);
    reader.readAhead(threads, options.pieceBytes, options.releasePages);
  }
  reader.run();
}

void OdDxfReader::read(OdDbDatabase* database, OdStreamBuf* stream, OdDbAuditInfo* audit) {
  if (!stream) throw OdError(eNullObjectPointer, L"no input stream");
  if (auto* file = dynamic_cast<OdRdFileBuf*>(stream)) {
    // The pages of the mapped file go as the reading passes them: the drawing's memory grows
    // while the file's shrinks.
    OdDxfReadOptions options;
    options.releasePages = [file](size_t from, size_t to) { file->releaseResidentPages(from, to); };
    read(database, file->data().data(), file->data().size(), audit, options);
    return;
  }
  if (auto* mem = dynamic_cast<OdMemoryStream*>(stream)) {
    read(database, mem->data().data(), mem->data().size(), audit);
    return;
  }
  std::vector<char> bytes;
  stream->seek(0, OdDb::kSeekFromStart);
  OdUInt64 length = stream->length();
  bytes.resize(static_cast<size_t>(length));
  if (length) stream->getBytes(bytes.data(), static_cast<OdUInt32>(length));
  read(database, bytes.data(), bytes.size(), audit);
}

bool OdDxfReader::isBinaryDxf(const char* head, size_t length) { return OdDxfTokenizer::hasBinarySentinel(head, length); }

bool OdDxfReader::isDxf(const char* head, size_t n) {
  if (isBinaryDxf(head, n)) return true;
  size_t i = 0;
  if (n >= 3 && static_cast<unsigned char>(head[0]) == 0xEF && static_cast<unsigned char>(head[1]) == 0xBB &&
      static_cast<unsigned char>(head[2]) == 0xBF)
    i = 3;
  auto skipBlanks = [&] {
    while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
  };
  skipBlanks();
  // A comment (999) or the first section: "0", then "SECTION".
  if (n - i >= 3 && std::memcmp(head + i, "999", 3) == 0) return true;
  if (i >= n || head[i] != '0') return false;
  ++i;
  if (i < n && head[i] != ' ' && head[i] != '\t' && head[i] != '\r' && head[i] != '\n') return false;
  skipBlanks();
  return n - i >= 7 && std::memcmp(head + i, "SECTION", 7) == 0;
}

void odDxfInitialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    odDbRegisterClasses();
    OdDbFileFormats::registerReader(
        L"DXF", &OdDxfReader::isDxf,
        [](OdDbDatabase* db, OdStreamBuf* stream, bool, OdDbAuditInfo* audit) { OdDxfReader::read(db, stream, audit); });
    OdDbFileFormats::registerWriter(OdDb::kDxf, [](OdDbDatabase* db, OdStreamBuf* stream, OdDb::SaveType,
                                                   OdDb::DwgVersion version, bool thumbnail, int precision) {
      OdDxfWriter::write(db, stream, version, false, thumbnail, precision);
    });
    OdDbFileFormats::registerWriter(OdDb::kDxb, [](OdDbDatabase* db, OdStreamBuf* stream, OdDb::SaveType,
                                                   OdDb::DwgVersion version, bool thumbnail, int precision) {
      OdDxfWriter::write(db, stream, version, true, thumbnail, precision);
    });
  });
}
