// Drawing of proxy entities from the graphics their application left in the drawing: a stream of
// primitives (circles, arcs, polylines, polygons, meshes, shells, texts, construction lines) and
// trait changes (colour, layer, line type, line weight, fill, transforms). The stream is
// checked as it is read: a damaged record ends the drawing there.
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/kernel/OdCharMapper.h"

namespace {

// Reads little-endian values from one record; every read past the end fails the reader.
class Reader {
 public:
  // Borrows the bytes without copying, so they must outlive the reader. Failure is lasting: after
  // one bad read the numeric reads return zero, and callers can read all fields and test ok()
  // once.
  Reader(const OdUInt8* p, size_t n) : m_p(p), m_n(n) {}
  bool ok() const { return m_ok; }
  // Reports 0 after a failure, so tests for optional fields and item counts also stop there.
  size_t left() const { return m_ok ? m_n - m_pos : 0; }

  OdUInt32 u32() {
    OdUInt32 v = 0;
    // take has already moved m_pos, so the value starts four bytes back.
    if (take(4)) std::memcpy(&v, m_p + m_pos - 4, 4);
    return v;
  }
  OdInt32 i32() { return static_cast<OdInt32>(u32()); }
  double f64() {
    double v = 0;
    if (take(8)) std::memcpy(&v, m_p + m_pos - 8, 8);
    // Infinity and NaN fail the reader as well, so numbers accepted after ok() are finite.
    return std::isfinite(v) ? v : (m_ok = false, 0.0);
  }
  OdGePoint3d point() {
    // Separate declarators are evaluated left to right, which fixes the order x, y, z; reads
    // placed in the constructor's argument list would have no fixed order.
    double x = f64(), y = f64(), z = f64();
    return OdGePoint3d(x, y, z);
  }
  OdGeVector3d vector() { return point().asVector(); }
  // A count of items of itemSize bytes each that the record can still hold.
  OdUInt32 count(size_t itemSize) {
    OdUInt32 n = u32();
    // Dividing avoids the overflow a product could have. With 100 bytes left and 24 per item, a
    // count of 4 passes and 5 fails, before a caller reserves or reads anything.
    if (itemSize && n > left() / itemSize) m_ok = false;
    return m_ok ? n : 0;
  }
  // A zero-terminated byte string padded to four bytes.
  std::string paddedString() {
    size_t start = m_pos, end = start;
    while (end < m_n && m_p[end] != 0) ++end;
    // A string without its terminator fails the record instead of running on into the next one.
    if (end >= m_n) { m_ok = false; return std::string(); }
    std::string s(reinterpret_cast<const char*>(m_p + start), end - start);
    // The terminator counts towards the padding: three characters take 4 bytes, four characters
    // take 8.
    skipPadded(end + 1 - start);
    return s;
  }
  // A zero-terminated UTF-16 string padded to four bytes.
  OdString paddedUnicode() {
    size_t start = m_pos, end = start;
    while (end + 1 < m_n && (m_p[end] != 0 || m_p[end + 1] != 0)) end += 2;
    // The scan moves by whole two-byte units, so the zero high byte of a Latin letter does not end
    // the string.
    if (end + 1 >= m_n) { m_ok = false; return OdString(); }
    std::wstring s;
    for (size_t i = start; i < end; i += 2) {
      OdUInt32 c = m_p[i] | (m_p[i + 1] << 8);
      // Surrogate pairs make one character.
      if (c >= 0xD800 && c < 0xDC00 && i + 3 < end) {
        OdUInt32 d = m_p[i + 2] | (m_p[i + 3] << 8);
        if (d >= 0xDC00 && d < 0xE000) {
          // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i
          // passes over the second half.
          c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
          i += 2;
        }
      }
      s.push_back(static_cast<wchar_t>(c));
    }
    skipPadded(end + 2 - start);
    return OdString(s.c_str());
  }

 private:
  bool take(size_t k) {
    // m_pos never exceeds m_n, so the subtraction cannot wrap. A failed read leaves the position
    // where it was.
    if (!m_ok || m_n - m_pos < k) return m_ok = false;
    m_pos += k;
    return true;
  }
  void skipPadded(size_t used) {
    size_t padded = (used + 3) & ~size_t(3);
    // Stopping at the end accepts a last string whose padding was cut off.
    m_pos = std::min(m_n, m_pos + padded);
  }
  const OdUInt8* m_p;
  size_t m_n, m_pos = 0;
  bool m_ok = true;
};

// These values are compared with type numbers read from the stream, so they must not be
// renumbered.
enum Record {
  kExtents = 1, kCircle = 2, kCircle3Pt = 3, kArc = 4, kArc3Pt = 5, kPolyline = 6, kPolygon = 7, kMesh = 8,
  kShell = 9, kText = 10, kText2 = 11, kXline = 12, kRay = 13, kColor = 14, kLayer = 16, kLinetype = 18,
  kMarker = 19, kFill = 20, kTrueColor = 22, kLineWeight = 23, kLtScale = 24, kThickness = 25,
  kPlotStyle = 26, kPushClip = 27, kPopClip = 28, kPushXform = 29, kPushXform2 = 30, kPopXform = 31,
  kPolylineNormal = 32, kUnicodeText = 36, kUnicodeText2 = 38,
};

// The ids of a symbol table in storage order (proxy graphics name layers and line types by
// their position).
std::vector<OdDbStub*> tableIds(OdDbObjectId tableId) {
  std::vector<OdDbStub*> ids;
  OdDbObjectPtr t = tableId.openObject();
  const auto* table = dynamic_cast<const OdDbSymbolTable*>(t.get());
  // An empty list makes every index out of range, and the layer or line type records then leave
  // the traits unchanged.
  if (!table) return ids;
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step())
    ids.push_back(it->getRecordId().stub());
  return ids;
}

// Walks the records and replays them on the world draw's geometry and traits. Most cases read
// their fields first and act only if the reader is still good, so a short record has no effect. A
// bad record size ends the walk, whereas bad data inside a record costs that record alone.
class ProxyPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    // The cast is unchecked and relies on registerProxies attaching this object to the proxy
    // entity class.
    const auto* proxy = static_cast<const OdDbProxyEntity*>(o);
    const OdBinaryData& data = proxy->graphicsMetafile();
    if (data.size() < 8) return true;
    OdDbDatabase* db = OdGsDbDraw::databaseOf(wd, o);
    std::vector<OdDbStub*> layers, linetypes;
    if (db) {
      layers = tableIds(db->getLayerTableId());
      linetypes = tableIds(db->getLinetypeTableId());
    }
    OdCodePageId codePage = db ? db->getDWGCODEPAGE() : CP_ANSI_1252;
    OdGiGeometry& g = wd->geometry();
    OdGiSubEntityTraits& t = wd->subEntityTraits();
    // Transforms pushed here and not yet popped; the rest are popped after the loop, so the caller
    // gets its transform stack back as it was.
    int pushed = 0;
    bool fill = false;
    const OdUInt8* bytes = data.getPtr();
    size_t pos = 8, n = data.size();
    // Records: their size (header included), their type, then their data.
    while (pos + 8 <= n) {
      OdUInt32 size = 0, type = 0;
      std::memcpy(&size, bytes + pos, 4);
      std::memcpy(&type, bytes + pos + 4, 4);
      // The size includes the 8-byte header. A smaller one, such as 0, would leave the walk stuck
      // on the same record.
      if (size < 8 || size > n - pos) break;
      Reader r(bytes + pos + 8, size - 8);
      // Moving on before the switch keeps the walk aligned however much of the record a case
      // reads.
      pos += size;
      switch (type) {
        case kCircle: {
          OdGePoint3d c = r.point();
          double rad = r.f64();
          OdGeVector3d nrm = r.vector();
          // A zero normal cannot be normalised, so the Z axis stands in; arcs and texts do the
          // same.
          if (r.ok() && rad > 0) g.circle(c, rad, nrm.isZeroLength() ? OdGeVector3d::kZAxis : nrm.normal());
          break;
        }
        case kCircle3Pt: {
          OdGePoint3d a = r.point(), b = r.point(), c = r.point();
          if (r.ok()) g.circle(a, b, c);
          break;
        }
        case kArc: {
          OdGePoint3d c = r.point();
          double rad = r.f64();
          OdGeVector3d nrm = r.vector(), start = r.vector();
          double sweep = r.f64();
          // The arc type is an optional trailing field: when it is absent or above 2, type 0 is
          // used.
          OdUInt32 arcType = r.left() >= 4 ? r.u32() : 0;
          if (r.ok() && rad > 0 && !start.isZeroLength())
            g.circularArc(c, rad, nrm.isZeroLength() ? OdGeVector3d::kZAxis : nrm.normal(), start.normal(), sweep,
                          static_cast<OdGiArcType>(arcType <= 2 ? arcType : 0));
          break;
        }
        case kArc3Pt: {
          OdGePoint3d a = r.point(), b = r.point(), c = r.point();
          OdUInt32 arcType = r.left() >= 4 ? r.u32() : 0;
          if (r.ok()) g.circularArc(a, b, c, static_cast<OdGiArcType>(arcType <= 2 ? arcType : 0));
          break;
        }
        case kPolyline:
        case kPolygon:
        case kPolylineNormal: {
          // A point takes 24 bytes, three doubles.
          OdUInt32 count = r.count(24);
          OdGePoint3dArray pts;
          for (OdUInt32 i = 0; i < count && r.ok(); ++i) pts.append(r.point());
          // Other types, or a record without room for the normal, keep the zero vector, which
          // reaches polyline as a null pointer.
          OdGeVector3d nrm = type == kPolylineNormal && r.left() >= 24 ? r.vector() : OdGeVector3d();
          if (!r.ok() || pts.isEmpty()) break;
          // A single point is doubled to give the polyline two vertices.
          if (pts.size() == 1) pts.append(pts[0]);
          // While fill is on, a polyline of three or more points is drawn as a polygon. The fill
          // type is switched on for that call alone.
          if (type == kPolygon || (fill && pts.size() > 2)) {
            if (fill) t.setFillType(kOdGiFillAlways);
            g.polygon(static_cast<OdInt32>(pts.size()), pts.getPtr());
            if (fill) t.setFillType(kOdGiFillNever);
          } else {
            g.polyline(static_cast<OdInt32>(pts.size()), pts.getPtr(), nrm.isZeroLength() ? nullptr : &nrm);
          }
          break;
        }
        case kMesh: {
          OdUInt32 rows = r.u32(), cols = r.u32();
          // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass
          // the check.
          if (!r.ok() || rows == 0 || cols == 0 || static_cast<OdUInt64>(rows) * cols > r.left() / 24) break;
          OdGePoint3dArray v;
          for (OdUInt64 i = 0; i < static_cast<OdUInt64>(rows) * cols; ++i) v.append(r.point());
          if (r.ok()) g.mesh(static_cast<OdInt32>(rows), static_cast<OdInt32>(cols), v.getPtr());
          break;
        }
        case kShell: {
          OdUInt32 nv = r.count(24);
          OdGePoint3dArray v;
          for (OdUInt32 i = 0; i < nv && r.ok(); ++i) v.append(r.point());
          // Counts integers, not faces: each face is its vertex count followed by its indexes, so
          // two triangles make 8 entries.
          OdUInt32 entries = r.count(4);
          std::vector<OdInt32> faces;
          OdUInt32 read = 0;
          bool good = r.ok();
          while (good && read < entries) {
            // The sign of the count is dropped, so -3 is read as a face of three vertices.
            OdInt32 k = std::abs(r.i32());
            ++read;
            // A face must fit in the entries that remain: of 8 entries, 7 are left after the first
            // count. A failed read gives 0 and stops here too.
            if (k < 1 || static_cast<OdUInt32>(k) > entries - read) { good = false; break; }
            faces.push_back(k);
            for (OdInt32 j = 0; j < k; ++j, ++read) {
              OdInt32 idx = r.i32();
              // A bad index rejects the whole shell, since it would point outside the vertex
              // array; the rest of this face is still read.
              if (idx < 0 || static_cast<OdUInt32>(idx) >= nv) good = false;
              faces.push_back(idx);
            }
          }
          if (good && r.ok() && !faces.empty())
            g.shell(static_cast<OdInt32>(v.size()), v.getPtr(), static_cast<OdInt32>(faces.size()), faces.data());
          break;
        }
        case kText:
        case kUnicodeText:
        case kText2:
        case kUnicodeText2: {
          // Position, normal and direction; then the text and its size, in an order that
          // depends on the record.
          bool second = type == kText2 || type == kUnicodeText2;
          OdGePoint3d p = r.point();
          OdGeVector3d nrm = r.vector(), dir = r.vector();
          double h = 0, w = 1, obl = 0;
          // The comma operators keep the reads in stream order: height, width factor, oblique
          // angle.
          if (!second) h = r.f64(), w = r.f64(), obl = r.f64();
          OdString s;
          if (type == kUnicodeText || type == kUnicodeText2) {
            s = r.paddedUnicode();
          } else {
            std::string b = r.paddedString();
            s = OdCharMapper::toWide(b.data(), b.size(), codePage);
          }
          if (second) {
            r.i32();  // length
            r.i32();  // raw
            // In the second form the size follows the text and two integers, so it is found only
            // if the string's padding was skipped correctly.
            h = r.f64(), w = r.f64(), obl = r.f64();
          }
          // Text needs a positive height and some characters; a width of zero or less falls back
          // to 1.
          if (r.ok() && h > 0 && !s.isEmpty())
            g.text(p, nrm.isZeroLength() ? OdGeVector3d::kZAxis : nrm.normal(),
                   dir.isZeroLength() ? OdGeVector3d::kXAxis : dir.normal(), h, w > 0 ? w : 1.0, obl, s);
          break;
        }
        case kXline:
        case kRay: {
          OdGePoint3d a = r.point(), b = r.point();
          // Equal points give no direction to draw along.
          if (!r.ok() || a.isEqualTo(b)) break;
          if (type == kXline) g.xline(a, b);
          else g.ray(a, b);
          break;
        }
        case kColor: {
          OdUInt32 c = r.u32();
          // Values above 257 are ignored and the earlier colour stays in force.
          if (r.ok() && c <= 257) t.setColor(static_cast<OdUInt16>(c));
          break;
        }
        case kTrueColor: {
          OdUInt32 raw = r.u32();
          if (!r.ok()) break;
          OdCmEntityColor c;
          c.setColor(raw);
          t.setTrueColor(c);
          break;
        }
        case kLayer: {
          OdUInt32 i = r.u32();
          if (r.ok() && i < layers.size()) t.setLayer(layers[i]);
          break;
        }
        case kLinetype: {
          OdUInt32 i = r.u32();
          if (!r.ok()) break;
          // The two highest values select ByLayer and ByBlock and are tested before the index.
          // Without a database the lists are empty, so these values match nothing.
          if (i == 0xFFFFFFFFu && db) t.setLineType(db->getLinetypeByLayerId().stub());
          else if (i == 0xFFFFFFFEu && db) t.setLineType(db->getLinetypeByBlockId().stub());
          else if (i < linetypes.size()) t.setLineType(linetypes[i]);
          break;
        }
        case kFill: {
          OdUInt32 on = r.u32();
          // Only remembered here; it takes effect at later polylines and polygons.
          if (r.ok()) fill = on != 0;
          break;
        }
        case kLineWeight: {
          OdInt32 lw = r.i32();
          if (r.ok() && lw >= -3 && lw <= 211) t.setLineWeight(static_cast<OdDb::LineWeight>(lw));
          break;
        }
        case kLtScale: {
          double s = r.f64();
          if (r.ok() && s > 0) t.setLineTypeScale(s);
          break;
        }
        case kThickness: {
          double th = r.f64();
          if (r.ok()) t.setThickness(th);
          break;
        }
        case kPushXform:
        case kPushXform2: {
          OdGeMatrix3d m;
          // The matrix is stored row by row: value 7 goes to row 1, column 3.
          for (int i = 0; i < 16 && r.ok(); ++i) m.entry[i / 4][i % 4] = r.f64();
          if (r.ok()) {
            // Counted only when really pushed, so a damaged matrix is neither applied nor popped.
            g.pushModelTransform(m);
            ++pushed;
          }
          break;
        }
        case kPopXform:
          // A pop without its push is ignored; otherwise it would remove a transform that belongs
          // to the caller.
          if (pushed > 0) {
            g.popModelTransform();
            --pushed;
          }
          break;
        default:
          // Extents, markers, plot styles, clips, materials and unknown records change nothing
          // drawn here.
          break;
      }
    }
    while (pushed-- > 0) g.popModelTransform();
    return true;
  }
};

}  // namespace

namespace OdGsDbDraw {

void registerProxies() {
  // Static, because attach is given its address and the object has to outlive this call.
  static OdStaticRxObject<ProxyPE> proxy;
  attach(OdDbProxyEntity::desc(), &proxy);
}

}  // namespace OdGsDbDraw
