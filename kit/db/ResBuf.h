// OdResBuf: a chain of typed values, each with its group code (extended data, XRecord data,
// system variables).
#pragma once

#include "kit/db/DbDxfCode.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint.h"
#include "kit/kernel/RxObject.h"

class OdResBuf;
using OdResBufPtr = OdSmartPtr<OdResBuf>;

class OdResBuf : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdResBuf)
  enum ValueType {
    kRtNone = 5000, kRtDouble = 5001, kRtPoint2d = 5002, kRtShort = 5003, kRtAngle = 5004,
    kRtString = 5005, kRtEntName = 5006, kRtPickSet = 5007, kRtOrient = 5008, kRtPoint3d = 5009,
    kRtLong = 5010, kRtVoid = 5014, kRtListBeg = 5016, kRtListEnd = 5017, kRtDote = 5018,
    kRtNil = 5019, kRtT = 5021, kRtBool = 5022, kRtInt8 = 5023, kRtInt64 = 5024, kRtBinaryChunk = 5025,
    kRtHandle = 5026, kRtObjectId = 5027, kRtColor = 5028,
    kDxfXdAsciiString = 1000, kDxfRegAppName = 1001, kDxfXdControlString = 1002, kDxfXdLayerName = 1003,
    kDxfXdBinaryChunk = 1004, kDxfXdHandle = 1005, kDxfXdXCoord = 1010, kDxfXdWorldXCoord = 1011,
    kDxfXdWorldXDisp = 1012, kDxfXdWorldXDir = 1013, kDxfXdReal = 1040, kDxfXdDist = 1041,
    kDxfXdScale = 1042, kDxfXdInteger16 = 1070, kDxfXdInteger32 = 1071
  };

  OdResBuf() = default;
  ~OdResBuf() override;
  static OdResBufPtr newRb(int restype = kRtNone);
  static OdResBufPtr newRb(int restype, const OdString& value);
  static OdResBufPtr newRb(int restype, const OdChar* value) { return newRb(restype, OdString(value)); }
  static OdResBufPtr newRb(int restype, double value);
  static OdResBufPtr newRb(int restype, int value);
  static OdResBufPtr newRb(int restype, OdInt64 value);
  static OdResBufPtr newRb(int restype, const OdGePoint3d& value);

  int restype() const { return m_restype; }
  void setRestype(int restype) { m_restype = restype; }
  // The value type of the group code (for the codes of the drawing formats).
  OdDxfCode::Type dxfType() const;

  OdResBufPtr next() const { return m_next; }
  // Links a successor in place of the old one (the old rest of the chain is returned).
  OdResBufPtr setNext(OdResBuf* next);
  // The last node of the chain starting here.
  OdResBufPtr last() const;
  // Inserts a node (or chain) after this one, before the old successor; returns it.
  OdResBufPtr insert(OdResBuf* rb);

  const OdString& getString() const { return m_string; }
  void setString(const OdString& value) { m_string = value; }
  double getDouble() const { return m_double; }
  void setDouble(double value) { m_double = value; }
  bool getBool() const { return m_int != 0; }
  void setBool(bool value) { m_int = value ? 1 : 0; }
  OdInt8 getInt8() const { return static_cast<OdInt8>(m_int); }
  void setInt8(OdInt8 value) { m_int = value; }
  OdInt16 getInt16() const { return static_cast<OdInt16>(m_int); }
  void setInt16(OdInt16 value) { m_int = value; }
  OdInt32 getInt32() const { return static_cast<OdInt32>(m_int); }
  void setInt32(OdInt32 value) { m_int = value; }
  OdInt64 getInt64() const { return m_int; }
  void setInt64(OdInt64 value) { m_int = value; }
  const OdGePoint3d& getPoint3d() const { return m_point; }
  void setPoint3d(const OdGePoint3d& value) { m_point = value; }
  OdGePoint2d getPoint2d() const { return m_point.convert2d(); }
  void setPoint2d(const OdGePoint2d& value) { m_point = OdGePoint3d(value.x, value.y, 0); }
  OdGeVector3d getVector3d() const { return m_point.asVector(); }
  void setVector3d(const OdGeVector3d& value) { m_point.set(value.x, value.y, value.z); }
  OdDbHandle getHandle() const;
  void setHandle(const OdDbHandle& value);
  // The object the handle names in the database (null when there is none).
  OdDbObjectId getObjectId(OdDbDatabase* database) const;
  void setObjectId(const OdDbObjectId& id);
  const OdBinaryData& getBinaryChunk() const { return m_binary; }
  void setBinaryChunk(const OdBinaryData& value) { m_binary = value; }

 private:
  int m_restype = kRtNone;
  OdInt64 m_int = 0;
  double m_double = 0;
  OdString m_string;
  OdGePoint3d m_point;
  OdBinaryData m_binary;
  OdDbObjectId m_id;
  OdResBufPtr m_next;
};

// Stored groups as a chain (a point's coordinates gathered into one node; handles become
// object ids of the database when it holds them), and a chain as groups.
OdResBufPtr odDbGroupsToResBuf(const OdDbDxfGroupArray& groups, size_t from, size_t to, OdDbDatabase* database);
// Raises OdError(eInvalidInput) for a group code outside -5..1071.
OdDbDxfGroupArray odDbResBufToGroups(const OdResBuf* chain);
