// OdDbDxfOutFiler: what an object writes itself to. Each class writes its typed fields as
// groups, section by section; the groups it was read with and keeps without a typed field are
// put back into the section they came from, and its extended data closes it. A file format's
// writer (kit/dxf) turns the groups into bytes.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/db/DbDxfFiler.h"
#include "kit/ge/GeMatrix.h"
#include "kit/kernel/OdCodePage.h"

class OdDbObject;

class OdDbDxfOutFiler {
 public:
  OdDbDxfOutFiler(OdDbDatabase* database, OdDb::DwgVersion version, int precision);
  virtual ~OdDbDxfOutFiler();

  OdDbDatabase* database() const { return m_db; }
  OdDb::DwgVersion dwgVersion() const { return m_version; }
  // R12 and before: no subclass markers, owners or the group codes of later releases.
  bool isR12() const { return m_version <= OdDb::vAC12; }
  // Significant digits of real values.
  int precision() const { return m_precision; }
  // How texts are encoded: UTF-8 from AC1021 on, the drawing's code page before (characters it
  // lacks as "\U+XXXX").
  OdCodePageId codePage() const { return m_codePage; }
  void setCodePage(OdCodePageId codePage) { m_codePage = codePage; }

  // ---- Single groups. A group code the target release does not know is left out. ----
  void wrString(int code, const OdString& value);
  void wrText(int code, std::string_view utf8);  // a text kept as UTF-8
  void wrEncoded(int code, std::string_view bytes);  // a text already in the file's encoding
  void wrDouble(int code, double value);
  void wrAngle(int code, double radians);         // written in degrees
  void wrInt(int code, OdInt64 value);            // as wide as the code's type
  void wrBool(int code, bool value) { wrInt(code, value ? 1 : 0); }
  void wrPoint(int code, const OdGePoint3d& p);   // code, code + 10, code + 20
  void wrPoint2d(int code, const OdGePoint2d& p);
  void wrVector(int code, const OdGeVector3d& v);
  void wrVector2d(int code, const OdGeVector2d& v);
  // The extrusion direction (210), left out when it is the world z axis.
  void wrNormal(const OdGeVector3d& normal, int code = 210);
  void wrHandle(int code, OdUInt64 handle);
  // The handle of an object of this database ("0" for none, or one that is not written).
  void wrId(int code, OdDbObjectId id);
  // Only when the id is set.
  void wrIdOpt(int code, OdDbObjectId id);
  // The name of a symbol-table record (the fallback when the id is null).
  void wrName(int code, OdDbObjectId recordId, const wchar_t* fallback = L"");
  void wrBinary(int code, const void* data, size_t size);
  // A group as an object keeps it.
  void wrGroup(const OdDbDxfGroup& group);

  // ---- Objects ----
  // Starts an object: its 0 group (the DXF name) and the groups it keeps.
  void beginObject(const OdDbObject* object, const OdString& dxfName);
  void beginObject(const OdDbObject* object, const char* dxfName);
  // Starts a subclass section (a 100 group from R13 on). The kept groups of the section that
  // ends are written first.
  void wrSubclass(OdDbDxfSub sub);
  // The kept groups read before the first section (other applications' 102 groups).
  void wrKeptHeader();
  // Writes the first kept group of a code from a section now (it must come before others);
  // false when there is none.
  bool wrKeptGroup(int code, OdDbDxfSub section);
  // Leaves out the first kept group of a code from a section (one the target release lacks).
  void skipKeptGroup(int code, OdDbDxfSub section);
  // Ends the object: the kept groups not written yet (in the order read, with the subclass
  // markers of their sections), then the extended data.
  void endObject();
  const OdDbObject* object() const { return m_object; }
  OdDbDxfSub currentSub() const { return m_sub; }

  // Whether an object will be in the file (set by the writer; the others are referred to as 0).
  virtual bool isWritten(const OdDbStub* stub) const;

  // Texts in the file's encoding (see codePage).
  std::string encode(const OdString& text) const;
  std::string encodeUtf8(std::string_view utf8) const;

  // Whether a group code exists in a release (R12 has 0..79, 170..179, 210..239, 999, 1000..1071).
  static bool codeInRelease(int code, OdDb::DwgVersion version);

 protected:
  // The encoder of a file format: one group each, the value already in the file's encoding.
  virtual void putText(int code, const char* bytes, size_t length) = 0;
  virtual void putDouble(int code, double value) = 0;
  virtual void putInt(int code, OdInt64 value) = 0;
  virtual void putBinary(int code, const unsigned char* data, size_t length) = 0;
  virtual void putHandle(int code, OdUInt64 handle) = 0;

 private:
  bool allowed(int code) const { return !m_r12 || codeInRelease(code, m_version); }
  void flushSection(OdDbDxfSub sub);
  void wrKept(size_t index);

  OdDbDatabase* m_db;
  OdDb::DwgVersion m_version;
  int m_precision;
  bool m_r12;
  OdCodePageId m_codePage = CP_UTF_8;
  const OdDbObject* m_object = nullptr;
  const OdDbDxfGroupArray* m_kept = nullptr;
  std::vector<bool> m_keptDone;
  std::vector<OdDbDxfSub> m_written;  // the sections the object wrote
  OdDbDxfSub m_sub = OdDbDxfSub::None;
  mutable std::unordered_map<OdChar, std::string> m_charCache;
};
