// OdDbDxfFiler: the groups of one object as a file reader decoded them, handed to the object's
// dxfInFields. The reader of a file format (kit/dxf) fills the items; the objects take the
// groups they have typed fields for and keep the rest, so that nothing read is lost.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/db/DbDxfCode.h"
#include "kit/db/DbObjectId.h"
#include "kit/kernel/OdCodePage.h"

class OdDbObject;

// One decoded group. Texts point into the reader's buffer (not terminated).
struct OdDbDxfItem {
  OdInt16 code = 0;
  OdUInt8 storage = OdDxfCode::kText;  // OdDxfCode::Storage
  OdUInt8 hexText = 0;                 // a binary chunk given as hexadecimal text (ASCII files)
  OdUInt32 length = 0;                 // bytes of text
  const char* text = nullptr;          // the value as text (texts, handles, binary chunks)
  union {
    double d;
    OdInt64 i;
    OdUInt64 h;
  };
  OdUInt64 where = 0;                  // line of the group code (ASCII) or its byte offset (binary)
  // A 100 group whose subclass a reader looked up already: kSubclassTag | OdDbDxfSub in i.
  static constexpr OdInt64 kSubclassTag = 0x5375624300000000;
  OdDbDxfItem() : i(0) {}
  std::string_view view() const { return std::string_view(text ? text : "", length); }
  bool is(const char* s) const { return view() == s; }
};

// The subclass sections of the objects (the 100 group's markers) this kit reads.
enum class OdDbDxfSub : OdUInt16 {
  None = 0, Unknown,
  Entity, SymbolTable, SymbolTableRecord, LayerRecord, LinetypeRecord, TextStyleRecord, ViewRecord,
  ViewportRecord, UCSRecord, RegAppRecord, DimStyleRecord, BlockRecord, DimStyleTable, BlockBegin,
  BlockEnd, Line, Point, Circle, Arc, Ellipse, LwPolyline, Polyline2d, Polyline3d, PolyFaceMesh,
  PolygonMesh, Vertex, Vertex2d, Vertex3d, PolyFaceMeshVertex, FaceRecord, PolygonMeshVertex,
  SequenceEnd, Curve, Spline, Helix, Text, MText, AttributeDefinition, Attribute, Xrecord,
  BlockReference, MInsertBlock, Dimension, AlignedDimension, RotatedDimension, Angular3Pt,
  Angular2Line, Diametric, Radial, Ordinate, ArcDimension, RadialLarge, Leader, MLeader, Hatch,
  MPolygon, Trace, Face, Xline, Ray, Viewport, RasterImage, Wipeout, OleFrame, Ole2Frame, Shape,
  Table, Mline, Fcf, SubDMesh, ModelerGeometry, Solid3d, ProxyEntity, ProxyObject,
  UnderlayReference, Dictionary, DictionaryWithDefault, PlotSettings, Layout, SortentsTable,
  RasterImageDef, RasterImageDefReactor, RasterVariables, WipeoutVariables, Group, MlineStyle,
  UnderlayDefinition, DictionaryVar, AttributeMText, Count
};

// How a filer finds records by handle when it may not touch the database (a reader making
// objects on several threads): `find` gives the record made ahead for a handle (see
// OdDbDatabase::reserveRecord), or null when there is none; it must be safe to call from any
// thread.
class OdDbDxfRecordFinder {
 public:
  virtual ~OdDbDxfRecordFinder() = default;
  virtual OdDbStub* find(OdUInt64 handle) const = 0;
};

// Raised by a filer working without the database (OdDbDxfFiler::setFinder) when an object needs
// the database: a handle with no record made ahead, or a record named by text. The reader then
// reads the object again with a filer that has the database, where it would have been read.
struct OdDbDxfNeedsDatabase {};

class OdDbDxfFiler {
 public:
  explicit OdDbDxfFiler(OdDbDatabase* database);
  ~OdDbDxfFiler();

  OdDbDatabase* database() const { return m_db; }
  // How texts are decoded: the drawing's code page before AC1021, UTF-8 after.
  void setCodePage(OdCodePageId codePage) { m_codePage = codePage; }
  OdCodePageId codePage() const { return m_codePage; }
  void setDwgVersion(OdDb::DwgVersion version) { m_version = version; }
  OdDb::DwgVersion dwgVersion() const { return m_version; }
  // Whether positions are byte offsets (binary files) rather than line numbers.
  void setBinary(bool binary) { m_binary = binary; }
  bool isBinary() const { return m_binary; }

  // Starts the groups of an object (those after its 0 group).
  void begin(OdDbObject* object, const OdDbDxfItem* items, size_t count);
  // The next group, or null at the end of the object.
  const OdDbDxfItem* next() {
    if (m_pos >= m_count) return nullptr;
    return &m_items[m_pos++];
  }
  const OdDbDxfItem* peek() const { return m_pos < m_count ? &m_items[m_pos] : nullptr; }
  void back() { if (m_pos > 0) --m_pos; }
  bool atEnd() const { return m_pos >= m_count; }
  // The groups not read yet.
  size_t left() const { return m_count - m_pos; }
  OdDbObject* object() const { return m_object; }

  // The subclass section being read. A class takes its groups while this is its own section, or
  // None (files without subclass markers, as before R13).
  OdDbDxfSub sub() const { return m_sub; }
  bool in(OdDbDxfSub s) const { return m_sub == s || m_sub == OdDbDxfSub::None; }
  OdUInt16 sectionIndex() const { return m_section; }
  // The last section of a known subclass entered: a kept group records it (OdDbDxfGroup::section),
  // so that writing puts the group back into that section (after the section's own groups, with
  // the sections of unknown subclasses that followed it).
  OdDbDxfSub lastKnownSub() const { return m_lastKnown; }
  // Reads a 100 group: enters the section it names.
  void enterSubclass(const OdDbDxfItem& item);
  static OdDbDxfSub subclassOf(std::string_view marker);
  static const char* subclassName(OdDbDxfSub sub);

  // Values.
  OdString string(const OdDbDxfItem& item) const;
  std::string utf8(const OdDbDxfItem& item) const;
  OdBinaryData binary(const OdDbDxfItem& item) const;
  bool boolean(const OdDbDxfItem& item) const { return item.i != 0; }
  // The object a handle group names (its record is made when it has not been read yet).
  OdDbObjectId id(const OdDbDxfItem& item) const;
  // Works without touching the database from now on (null: with it again): records are found
  // through `finder`, and each one found is added to `named` in turn, for the reader to list
  // them in the database in that order (OdDbDatabase::listRecord) as this filer would have made
  // them. What needs the database raises OdDbDxfNeedsDatabase.
  void setFinder(const OdDbDxfRecordFinder* finder, std::vector<OdDbStub*>* named) {
    m_finder = finder;
    m_found = named;
  }
  // Symbol-table records named by text: found, or made as a forward reference that the end of
  // the reading resolves (a missing record is then created). A group that gives a handle
  // (readers of formats that name records by handle) names the record of that handle.
  OdDbObjectId layer(const OdDbDxfItem& item);
  OdDbObjectId linetype(const OdDbDxfItem& item);
  OdDbObjectId textStyle(const OdDbDxfItem& item);
  OdDbObjectId dimStyle(const OdDbDxfItem& item);
  OdDbObjectId block(const OdDbDxfItem& item);
  OdDbObjectId layer(const OdString& name);
  OdDbObjectId linetype(const OdString& name);
  OdDbObjectId textStyle(const OdString& name);
  OdDbObjectId dimStyle(const OdString& name);
  OdDbObjectId block(const OdString& name);

  // Keeps a group the object has no field for (in the current section).
  void keep(const OdDbDxfItem& item);
  OdDbDxfGroup group(const OdDbDxfItem& item) const;
  // The groups from the current one to the end of the object, as extended data.
  void readXData(const OdDbDxfItem& first);

  // The handle the object's 5 group gave.
  void setHandle(OdUInt64 handle) { m_handle = handle; }
  OdUInt64 handle() const { return m_handle; }

  // Raises OdError(eDxfSyntaxError) naming the problem and where it is.
  [[noreturn]] void error(const OdDbDxfItem& item, const OdString& what) const;
  OdString where(const OdDbDxfItem& item) const;

  // Hashing for maps keyed by text that are looked up with the bytes of a file (no copy).
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  // Decodes drawing text: code page or UTF-8 bytes, "\U+XXXX" and "\M+NXXXX" escapes.
  static OdString decodeText(const char* bytes, size_t length, OdCodePageId codePage);

 private:
  enum NameKind { kLayer, kLinetype, kTextStyle, kDimStyle, kBlock, kNameKinds };
  OdDbObjectId named(NameKind kind, const OdDbDxfItem& item);
  OdDbObjectId named(NameKind kind, const OdString& name);

  OdDbDatabase* m_db;
  OdCodePageId m_codePage = CP_ANSI_1252;
  OdDb::DwgVersion m_version = OdDb::vAC32;
  bool m_binary = false;
  OdDbObject* m_object = nullptr;
  const OdDbDxfItem* m_items = nullptr;
  size_t m_count = 0, m_pos = 0;
  OdDbDxfSub m_sub = OdDbDxfSub::None;
  OdDbDxfSub m_lastKnown = OdDbDxfSub::None;
  OdUInt16 m_section = 0;
  OdUInt64 m_handle = 0;
  const OdDbDxfRecordFinder* m_finder = nullptr;
  std::vector<OdDbStub*>* m_found = nullptr;
  std::unordered_map<std::string, OdDbStub*, TextHash, std::equal_to<>> m_names[kNameKinds];
  struct LastName {
    const std::string* name = nullptr;  // a key of m_names
    OdDbStub* stub = nullptr;
  };
  // Names seen lately, by their length and last byte.
  static constexpr size_t kRecentNames = 16;
  LastName m_recentNames[kNameKinds][kRecentNames];
  static constexpr int kRecentSubs = 4;
  std::pair<std::string, OdDbDxfSub> m_recentSubs[kRecentSubs];
  int m_recentNext = 0;
};
