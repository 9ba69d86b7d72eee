// OdDbDatabase: a drawing in memory. It owns every object (through the object's record,
// OdDbStub), hands out handles, and keeps the header variables.
#pragma once

#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>

#include "kit/db/CmColor.h"
#include "kit/db/DbObject.h"
#include "kit/ge/GeExtents.h"
#include "kit/kernel/OdTimeStamp.h"

class OdDbHostAppServices;
class OdDbIdMapping;
class OdStreamBuf;

// A class of the drawing's CLASSES section (the classes not built into the format).
struct OdDbDxfClassInfo {
  OdString dxfName, className, appName;
  OdInt32 proxyFlags = 0, instanceCount = 0;
  bool wasAProxy = false, isEntity = false;
};

// A section of a file this kit does not interpret (THUMBNAILIMAGE, ACDSDATA ...), kept whole.
struct OdDbDxfSection {
  std::string name;
  OdDbDxfGroupArray groups;
};

// The header variables: every variable read (or set), in order, with its groups.
class OdDbHeaderVars {
 public:
  struct Var {
    std::string name;  // with the "$" ("$ACADVER")
    OdDbDxfGroupArray groups;
  };
  const Var* find(const char* name) const;
  Var* find(const char* name);
  // Replaces the groups of a variable (adding the variable at the end when it is new).
  Var& set(const char* name, OdDbDxfGroupArray groups);
  const std::vector<Var>& vars() const { return m_vars; }
  size_t size() const { return m_vars.size(); }

  // Typed reading with a default when the variable is missing or of another kind.
  double getDouble(const char* name, double def) const;
  OdInt64 getInt(const char* name, OdInt64 def) const;
  OdString getString(const char* name, const OdString& def) const;
  OdGePoint3d getPoint(const char* name, const OdGePoint3d& def) const;
  OdUInt64 getHandle(const char* name, OdUInt64 def) const;
  // $ATTMODE (default 1) without a lookup by name: drawing asks for it once per attribute.
  OdInt64 attMode() const { return intOf(m_attModeIndex < m_vars.size() ? &m_vars[m_attModeIndex] : nullptr, 1); }
  void setDouble(const char* name, int code, double value);
  void setInt(const char* name, int code, OdInt64 value);
  void setString(const char* name, int code, const OdString& value);
  void setPoint(const char* name, int code, const OdGePoint3d& value, bool is2d = false);
  void setHandle(const char* name, int code, OdUInt64 value);

 private:
  static OdInt64 intOf(const Var* v, OdInt64 def);

  std::vector<Var> m_vars;
  std::unordered_map<std::string, size_t> m_index;
  // The place of $ATTMODE in m_vars (past the end while it is missing). Variables are never
  // removed or moved, so the place stays right whatever changes the groups.
  size_t m_attModeIndex = static_cast<size_t>(-1);
};

// The base of every kind of drawing database (what host services are handed).
class OdDbBaseDatabase : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbBaseDatabase)
};

// The records of a database in the order they were listed, in blocks of OdDbStub::kBlockBytes
// bytes aligned to their size, each starting with the database's address (OdDbStub::database).
// A record keeps its address for the life of the database. A record is usually listed as it is
// made; a reader may make records ahead (unlisted) and list them later in the order it would
// have made them, so that the records' order does not depend on when they were made. While no
// record was made ahead the order is that of the storage, and no list of places is kept.
class OdDbStubStore {
 public:
  explicit OdDbStubStore(OdDbDatabase* database) : m_database(database) {}
  ~OdDbStubStore();
  OdDbStubStore(const OdDbStubStore&) = delete;
  OdDbStubStore& operator=(const OdDbStubStore&) = delete;

  // A new record (null handle, no object) after the others.
  OdDbStub* add() {
    OdDbStub* s = make();
    list(s);
    return s;
  }
  // A new record not listed yet (list() lists it).
  OdDbStub* addUnlisted();
  // Lists a record made by addUnlisted after the records listed so far.
  void list(OdDbStub* stub);
  // The records listed.
  size_t size() const { return m_size; }
  // The record at a place in the storage (OdDbStub::storeIndex, below the records made).
  OdDbStub* at(size_t index) const { return m_blocks[index / kPerBlock] + index % kPerBlock; }

  template <class Stub>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = OdDbStub;
    using difference_type = std::ptrdiff_t;
    using pointer = Stub*;
    using reference = Stub&;
    Iterator(OdDbStub* const* blocks, const OdUInt32* order, size_t index) : m_blocks(blocks), m_order(order), m_index(index) {}
    Stub& operator*() const {
      const size_t place = m_order ? m_order[m_index] : m_index;
      return m_blocks[place / kPerBlock][place % kPerBlock];
    }
    Stub* operator->() const { return &**this; }
    Iterator& operator++() { ++m_index; return *this; }
    Iterator operator++(int) { Iterator old = *this; ++m_index; return old; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return a.m_index != b.m_index; }

   private:
    OdDbStub* const* m_blocks;
    const OdUInt32* m_order;  // the places in listing order (null: the storage's order)
    size_t m_index;
  };
  using iterator = Iterator<OdDbStub>;
  using const_iterator = Iterator<const OdDbStub>;
  iterator begin() { return iterator(m_blocks.data(), order(), 0); }
  iterator end() { return iterator(m_blocks.data(), order(), m_size); }
  const_iterator begin() const { return const_iterator(m_blocks.data(), order(), 0); }
  const_iterator end() const { return const_iterator(m_blocks.data(), order(), m_size); }

 private:
  OdDbStub* make();
  const OdUInt32* order() const { return m_ordered ? m_order.data() : nullptr; }
  // The database's address, then the records (8 bytes keep them aligned).
  static constexpr size_t kHeader = 8;
  static constexpr size_t kPerBlock = (OdDbStub::kBlockBytes - kHeader) / sizeof(OdDbStub);
  OdDbDatabase* m_database;
  std::vector<OdDbStub*> m_blocks;  // the first record of each block
  size_t m_made = 0;                // records made (listed or not)
  size_t m_size = 0;                // records listed
  bool m_ordered = false;           // a record was made unlisted: m_order gives the listing order
  std::vector<OdUInt32> m_order;    // (m_ordered) the places of the listed records in order
};

class OdDbDatabase : public OdDbBaseDatabase {
 public:
  ODRX_DECLARE_MEMBERS(OdDbDatabase)
  OdDbDatabase();
  ~OdDbDatabase() override;

  // The services the database was made by (file look-up for fonts, images, ...).
  OdDbHostAppServices* appServices() const { return m_services; }
  void setAppServices(OdDbHostAppServices* services) { m_services = services; }

  // Fills an empty database with what every drawing has: the nine symbol tables with layer "0",
  // the line types ByBlock, ByLayer and Continuous, text style and dimension style "Standard",
  // the application "ACAD", model and paper space with their layouts "Model" and "Layout1",
  // and the named-objects dictionary. A database read from a file gets whatever of this the
  // file lacked.
  void initialize(OdDb::MeasurementValue measurement = OdDb::kEnglish);
  void ensureDefaults(OdDb::MeasurementValue measurement = OdDb::kEnglish);

  // ---- Objects and handles ----
  // The id of the object with a handle. With createIfNotFound a record is made for a handle
  // not seen yet (forward references of a file); otherwise such a handle gives null.
  OdDbObjectId getOdDbObjectId(const OdDbHandle& handle, bool createIfNotFound = false, OdUInt32 xRefId = 0);
  // Adds an object with a new handle (or the given one, when it is free) and returns its id.
  OdDbObjectId addOdDbObject(OdDbObject* object, OdDbObjectId ownerId = OdDbObjectId::kNull,
                             const OdDbHandle& handle = OdDbHandle());
  // The next handle to be handed out (HANDSEED).
  OdDbHandle handseed() const { return OdDbHandle(m_handseed); }
  OdUInt64 numObjects() const { return m_numObjects; }
  // Every record of the database in the order they were made (for a drawing read from a file,
  // the order of the file; objects added later follow).
  const OdDbStubStore& records() const { return m_stubs; }

  // ---- Tables and dictionaries ----
  OdDbObjectId getBlockTableId() const { return m_blockTable; }
  OdDbObjectId getLayerTableId() const { return m_layerTable; }
  OdDbObjectId getTextStyleTableId() const { return m_styleTable; }
  OdDbObjectId getLinetypeTableId() const { return m_linetypeTable; }
  OdDbObjectId getViewTableId() const { return m_viewTable; }
  OdDbObjectId getViewportTableId() const { return m_viewportTable; }
  OdDbObjectId getUCSTableId() const { return m_ucsTable; }
  OdDbObjectId getRegAppTableId() const { return m_regAppTable; }
  OdDbObjectId getDimStyleTableId() const { return m_dimStyleTable; }
  OdDbObjectId getNamedObjectsDictionaryId() const { return m_nod; }
  OdDbObjectId getLayoutDictionaryId(bool createIfNotFound = false);
  OdDbObjectId getGroupDictionaryId(bool createIfNotFound = false);
  OdDbObjectId getMLStyleDictionaryId(bool createIfNotFound = false);
  OdDbObjectId getPlotSettingsDictionaryId(bool createIfNotFound = false);
  OdDbObjectId getPlotStyleNameDictionaryId(bool createIfNotFound = false);
  // Registers an application name (for extended data); false when it is registered already.
  bool newRegApp(const OdString& applicationName);
  // Clones entities of another database into a block of this one (or the block's database):
  // the clones get new handles, the records they name are those of the destination when it has
  // one of the name (duplicate records are ignored), else cloned; anonymous blocks are cloned
  // under new names. The mapping gives each source id's clone.
  void wblockCloneObjects(const OdDbObjectIdArray& objectIds, OdDbObjectId ownerId, OdDbIdMapping& idMap,
                          OdDb::DuplicateRecordCloning drc, bool deferXlation = false);
  // A named-objects dictionary entry by name, made when missing and asked for.
  OdDbObjectId getNamedDictionaryId(const OdString& name, bool createIfNotFound);

  OdDbObjectId getModelSpaceId() const { return m_modelSpace; }
  OdDbObjectId getPaperSpaceId() const { return m_paperSpace; }
  OdDbObjectId getLayerZeroId() const { return m_layerZero; }
  OdDbObjectId getLayerDefpointsId(bool createIfNotFound = false);
  OdDbObjectId getLinetypeByLayerId() const { return m_ltByLayer; }
  OdDbObjectId getLinetypeByBlockId() const { return m_ltByBlock; }
  OdDbObjectId getLinetypeContinuousId() const { return m_ltContinuous; }
  OdDbObjectId getTextStyleStandardId() const { return m_styleStandard; }
  OdDbObjectId getDimStyleStandardId() const { return m_dimStyleStandard; }
  OdDbObjectId getRegAppAcadId() const { return m_regAppAcad; }

  // ---- Layouts ----
  OdDbObjectId findLayoutNamed(const OdString& name) const;
  // The current layout (TILEMODE on: model space); allowModel false gives the current paper
  // layout even when model space is current.
  OdDbObjectId findActiveLayout(bool allowModel) const;
  OdDbObjectId currentLayoutId() const;
  void setCurrentLayout(const OdDbObjectId& layoutId);
  void setCurrentLayout(const OdString& name);
  // The block of the current layout (model space or the current paper space).
  OdDbObjectId getActiveLayoutBTRId() const;
  // How many layouts the layout dictionary holds.
  OdUInt32 countLayouts() const;
  // Adds a paper-space layout of that name over a new paper-space block ("*Paper_SpaceN"), last
  // in tab order, and gives the block's id when asked. A name in use raises
  // OdError(eDuplicateKey), an empty one OdError(eInvalidInput).
  OdDbObjectId createLayout(const OdString& name, OdDbObjectId* blockTableRecordId = nullptr);

  // ---- Release and file ----
  OdDb::DwgVersion originalFileVersion() const { return m_originalVersion; }
  OdDb::MaintReleaseVer originalFileMaintenanceVersion() const { return OdDb::kMRelease0; }
  OdDb::DwgVersion version() const { return m_originalVersion; }
  void setOriginalFileVersion(OdDb::DwgVersion version) { m_originalVersion = version; }
  // "AC1015" and so on for a release, and back (kDHL_Unknown for an unknown text).
  static OdString versionText(OdDb::DwgVersion version);
  static OdDb::DwgVersion versionFromText(const OdString& acadver);
  OdString getFilename() const { return m_fileName; }
  void setFilename(const OdString& name) { m_fileName = name; }
  // DXF or DWG, as the file was read.
  OdDb::SaveType originalFileType() const { return m_originalType; }
  void setOriginalFileType(OdDb::SaveType type) { m_originalType = type; }

  // Writes the drawing: kDxf as an ASCII DXF file, kDxb as a binary one, in a release (AC1009,
  // AC1012 to AC1032); kDwg as a DWG file (AC1024, AC1027 or AC1032, see OdDwgWriter) when the
  // DWG module is initialised. A file name is written through a temporary file beside it that
  // replaces it only when complete; a failure raises OdError and leaves the target as it was.
  void writeFile(OdStreamBuf* stream, OdDb::SaveType fileType, OdDb::DwgVersion fileVersion,
                 bool saveThumbnailImage = false, int dxfPrecision = 16);
  void writeFile(const OdString& fileName, OdDb::SaveType fileType, OdDb::DwgVersion fileVersion,
                 bool saveThumbnailImage = false, int dxfPrecision = 16);

  // ---- Header variables ----
  OdDbHeaderVars& headerVars() { return m_header; }
  const OdDbHeaderVars& headerVars() const { return m_header; }
  // A header variable by name ("LTSCALE" or "$LTSCALE") as a chain, or null.
  OdResBufPtr getSysVar(const OdString& name) const;

  bool getTILEMODE() const;
  void setTILEMODE(bool tilemode);
  OdGePoint3d getEXTMIN() const;
  OdGePoint3d getEXTMAX() const;
  void setEXTMIN(const OdGePoint3d& p);
  void setEXTMAX(const OdGePoint3d& p);
  OdGePoint3d getPEXTMIN() const;
  OdGePoint3d getPEXTMAX() const;
  OdGePoint2d getLIMMIN() const;
  OdGePoint2d getLIMMAX() const;
  OdGePoint3d getINSBASE() const;
  OdInt16 getINSUNITS() const;
  void setINSUNITS(OdInt16 units);
  OdDb::MeasurementValue getMEASUREMENT() const;
  void setMEASUREMENT(OdDb::MeasurementValue value);
  OdInt16 getLUNITS() const;
  OdInt16 getLUPREC() const;
  OdInt16 getAUNITS() const;
  OdInt16 getAUPREC() const;
  double getANGBASE() const;
  bool getANGDIR() const;
  OdCodePageId getDWGCODEPAGE() const;
  void setDWGCODEPAGE(OdCodePageId codePage);
  double getLTSCALE() const;
  void setLTSCALE(double scale);
  double getCELTSCALE() const;
  bool getPSLTSCALE() const;
  bool getPSTYLEMODE() const;  // true: colour-dependent plot styles
  OdGePoint3d getUCSORG() const;
  OdGeVector3d getUCSXDIR() const;
  OdGeVector3d getUCSYDIR() const;
  OdInt16 getFIELDDISPLAY() const;
  void setFIELDDISPLAY(OdInt16 value);
  bool getLWDISPLAY() const;
  void setLWDISPLAY(bool value);
  OdDb::LineWeight getLWDEFAULT() const;
  OdDb::LineWeight getCELWEIGHT() const;
  OdCmColor getCECOLOR() const;
  OdDbObjectId getTEXTSTYLE() const;  // the current text style (Standard when unknown)
  void setTEXTSTYLE(OdDbObjectId id);
  OdDbObjectId getCLAYER() const;     // the current layer ("0" when unknown)
  void setCLAYER(OdDbObjectId id);
  OdDbObjectId getCELTYPE() const;    // the current line type (ByLayer when unknown)
  OdDbObjectId getDIMSTYLE() const;
  OdDbObjectId getCMLSTYLE() const;
  double getTEXTSIZE() const;
  OdInt16 getPDMODE() const;
  double getPDSIZE() const;
  bool getFILLMODE() const;
  bool getMIRRTEXT() const;
  bool getQTEXTMODE() const;
  bool getPLINEGEN() const;
  bool getSPLFRAME() const;
  double getDIMSCALE() const;
  OdInt16 getMAXACTVP() const;
  OdTimeStamp getTDCREATE() const;
  OdTimeStamp getTDUPDATE() const;
  void setTDUPDATE(const OdTimeStamp& time);
  double getELEVATION() const;
  double getTHICKNESS() const;

  // ---- What the file held besides objects ----
  std::vector<OdDbDxfClassInfo>& dxfClasses() { return m_classes; }
  const std::vector<OdDbDxfClassInfo>& dxfClasses() const { return m_classes; }
  std::vector<OdDbDxfSection>& otherSections() { return m_sections; }
  const std::vector<OdDbDxfSection>& otherSections() const { return m_sections; }

  // ---- The reader's bookkeeping ----
  void setTableIds(OdDbObjectId blockTable, OdDbObjectId layerTable, OdDbObjectId styleTable,
                   OdDbObjectId linetypeTable, OdDbObjectId viewTable, OdDbObjectId viewportTable,
                   OdDbObjectId ucsTable, OdDbObjectId regAppTable, OdDbObjectId dimStyleTable);
  void setTableId(const OdString& tableName, OdDbObjectId id);
  OdDbObjectId tableId(const OdString& tableName) const;
  void setNamedObjectsDictionaryId(OdDbObjectId id) { m_nod = id; }
  // Finds the well-known records again after reading (layer "0", model space ...).
  void updateWellKnownIds();
  // The record of an object read from a file: its handle's record (a forward reference made
  // earlier is filled), or a new one when the handle is null or already taken.
  OdDbStub* adoptObject(OdDbObject* object, OdUInt64 handle, bool& handleWasTaken);
  // Makes the records named before they were read and never read (a layer an entity names but
  // the layer table lacks ...). Returns how many were made.
  int resolvePendingRecords();
  // Puts an object into a record made for a forward reference by name.
  void fillPendingStub(OdDbStub* stub, OdDbObject* object);
  // Gives every record made without a handle (objects of files without handles) a new one.
  void assignPendingHandles();
  // Records made for names used before their table record was read.
  OdDbStub* newPendingStub();
  // A record for a handle made ahead, unlisted (OdDbStub::kUnlisted), for a reader that makes
  // objects on several threads: they may name it before the database may be touched. The
  // database finds it by handle only to list it, when it would have made the record
  // (getOdDbObjectId with createIfNotFound, addOdDbObject, adoptObject) or when listRecord is
  // called; until then the handle is not found. Returns the record the handle has when it has
  // one already (listed or not).
  OdDbStub* reserveRecord(OdUInt64 handle);
  // Lists a record made by reserveRecord (nothing when it is listed): after the records listed
  // so far, as a record made now would be.
  void listRecord(OdDbStub* stub) {
    if (stub->flags & OdDbStub::kUnlisted) listReserved(stub);
  }
  // Puts an object into a record made by reserveRecord that has none, as adoptObject would (the
  // record is listed if it was not), when the object was readied for it elsewhere: it names the
  // record as its own already (OdDbObject::setStub) and the reference it holds becomes the
  // database's.
  void adoptReserved(OdDbStub* stub, OdDbObject* object) {
    listRecord(stub);
    stub->object = object;
    ++m_numObjects;
  }
  void setHandseed(OdUInt64 seed) { if (seed > m_handseed) m_handseed = seed; }
  // Makes room for about n records at once (a reader that can guess how many objects come).
  void reserveRecords(size_t n);
  // Makes room for n records whose handles are known to run up to `largest` (a reader with the
  // file's list of objects): when they are close together the table by handle covers them all,
  // with room for some more, and no larger.
  void reserveRecords(size_t n, OdUInt64 largest);

 private:
  OdDbStub* newStub();
  // The record of a handle, an unlisted one among them (OdDbStub::kUnlisted).
  OdDbStub* findStub(OdUInt64 handle) const;
  // The record of a handle, listed if it was not (the record is the database's from now on).
  OdDbStub* findListed(OdUInt64 handle) {
    OdDbStub* s = findStub(handle);
    if (s) listRecord(s);
    return s;
  }
  void listReserved(OdDbStub* stub);
  void insertStub(OdDbStub* stub);
  void placeStub(OdDbStub* stub);
  void hashInsert(OdUInt64 handle, OdDbStub* stub);
  void rebuildMap(size_t denseSize, size_t mapSize);
  OdDbObjectId addDefaultObject(OdDbObject* object, OdDbObjectId owner);

  OdDbHostAppServices* m_services = nullptr;
  OdDbStubStore m_stubs{this};
  struct Slot {
    OdUInt64 handle;
    OdDbStub* stub;
  };
  std::vector<OdUInt32> m_dense;   // records by handle, for handles below its size: place + 1 (0: none)
  std::vector<Slot> m_map;         // the other records: open addressing by handle
  size_t m_mapUsed = 0;
  size_t m_records = 0;            // records with a handle
  size_t m_reserved = 0;           // records made by reserveRecord, not listed yet
  std::vector<OdDbStub*> m_unhandled;  // records still without a handle
  OdUInt64 m_handseed = 1;
  OdUInt64 m_numObjects = 0;

  OdDbHeaderVars m_header;
  std::vector<OdDbDxfClassInfo> m_classes;
  std::vector<OdDbDxfSection> m_sections;
  OdDb::DwgVersion m_originalVersion = OdDb::vAC32;
  OdDb::SaveType m_originalType = OdDb::kDwg;
  OdString m_fileName;

  OdDbObjectId m_blockTable, m_layerTable, m_styleTable, m_linetypeTable, m_viewTable, m_viewportTable,
      m_ucsTable, m_regAppTable, m_dimStyleTable, m_nod;
  OdDbObjectId m_modelSpace, m_paperSpace, m_layerZero, m_ltByLayer, m_ltByBlock, m_ltContinuous,
      m_styleStandard, m_dimStyleStandard, m_regAppAcad;
  mutable OdDbObjectId m_currentLayout;
};
using OdDbDatabasePtr = OdSmartPtr<OdDbDatabase>;

// Registers every class of the database (once); the readers find classes by DXF name.
void odDbRegisterClasses();
