/*
 * Keeps typed values in a singly linked chain and converts such chains to and from DXF groups.
 * Each node holds a counted reference to its successor, so keeping the head keeps everything
 * behind it alive. Reading folds the separate coordinate groups of a point into one node, and
 * writing splits them again. A reference to an object may be held as an id, a number or a string,
 * and the handle and id methods keep these in step.
 */
#include "kit/db/ResBuf.h"

#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdResBuf, OdRxObject, L"")

OdResBuf::~OdResBuf() {
  // Unlink a long chain node by node: releasing it through the successor pointers recursively
  // could exhaust the stack.
  OdResBufPtr rest = std::move(m_next);
  // A count of 1 means that only this loop holds the node. A shared node stops the walk, since its
  // other owner still needs the chain behind it.
  while (!rest.isNull() && rest->numRefs() == 1) {
    OdResBufPtr after = std::move(rest->m_next);
    rest = std::move(after);
  }
}

OdResBufPtr OdResBuf::newRb(int restype) {
  OdResBufPtr rb(new OdResBuf);
  rb->m_restype = restype;
  return rb;
}

OdResBufPtr OdResBuf::newRb(int restype, const OdString& value) {
  OdResBufPtr rb = newRb(restype);
  rb->m_string = value;
  return rb;
}

OdResBufPtr OdResBuf::newRb(int restype, double value) {
  OdResBufPtr rb = newRb(restype);
  rb->m_double = value;
  return rb;
}

OdResBufPtr OdResBuf::newRb(int restype, int value) {
  OdResBufPtr rb = newRb(restype);
  rb->m_int = value;
  return rb;
}

OdResBufPtr OdResBuf::newRb(int restype, OdInt64 value) {
  OdResBufPtr rb = newRb(restype);
  rb->m_int = value;
  return rb;
}

OdResBufPtr OdResBuf::newRb(int restype, const OdGePoint3d& value) {
  OdResBufPtr rb = newRb(restype);
  rb->m_point = value;
  return rb;
}

// The kRt types are mapped by name; any other type is taken to be a DXF group code.
OdDxfCode::Type OdResBuf::dxfType() const {
  switch (m_restype) {
    case kRtDouble: return OdDxfCode::Double;
    case kRtAngle: return OdDxfCode::Angle;
    case kRtPoint2d: case kRtPoint3d: return OdDxfCode::Point;
    case kRtShort: return OdDxfCode::Integer16;
    case kRtLong: return OdDxfCode::Integer32;
    case kRtString: return OdDxfCode::String;
    case kRtBool: return OdDxfCode::Bool;
    case kRtInt8: return OdDxfCode::Integer8;
    case kRtInt64: return OdDxfCode::Integer64;
    case kRtBinaryChunk: return OdDxfCode::BinaryChunk;
    case kRtHandle: return OdDxfCode::Handle;
    case kRtObjectId: case kRtEntName: return OdDxfCode::SoftPointerId;
    default: return OdDxfCode::_getType(m_restype);
  }
}

// Returns the former successor so the caller can keep it. If the result is dropped and nothing
// else holds that part of the chain, it is released. Passing null cuts the chain here.
OdResBufPtr OdResBuf::setNext(OdResBuf* next) {
  OdResBufPtr old = m_next;
  m_next = next;
  return old;
}

// Walks to the end, so the chain must not be circular.
OdResBufPtr OdResBuf::last() const {
  const OdResBuf* p = this;
  while (!p->m_next.isNull()) p = p->m_next.get();
  return OdResBufPtr(p);
}

OdResBufPtr OdResBuf::insert(OdResBuf* rb) {
  if (!rb) return OdResBufPtr();
  OdResBufPtr inserted(rb);
  // Splices in all of rb's chain: A-B with X-Y inserted after A becomes A-X-Y-B. The old successor
  // is held here so that it survives the change of m_next. Nodes already behind this one must not
  // be passed, as that would close a loop.
  OdResBufPtr old = m_next;
  m_next = inserted;
  inserted->last()->m_next = old;
  return inserted;
}

// The id comes first, then the string if the number is 0, which covers nodes created from a string
// alone, and last the number.
OdDbHandle OdResBuf::getHandle() const {
  if (!m_id.isNull()) return m_id.getHandle();
  if (m_int == 0 && !m_string.isEmpty()) return OdDbHandle(m_string);
  return OdDbHandle(static_cast<OdUInt64>(m_int));
}

void OdResBuf::setHandle(const OdDbHandle& value) {
  m_int = static_cast<OdInt64>(value.value());
  // getHandle() prefers the id, so an old one left here would hide the new handle.
  m_id.setNull();
  m_string = value.ascii();
}

// A stored id is returned whatever database is passed. Without one, the handle is looked up, and a
// null database gives a null id.
OdDbObjectId OdResBuf::getObjectId(OdDbDatabase* database) const {
  if (!m_id.isNull()) return m_id;
  if (!database) return OdDbObjectId();
  return database->getOdDbObjectId(getHandle(), false);
}

void OdResBuf::setObjectId(const OdDbObjectId& id) {
  m_id = id;
  m_int = static_cast<OdInt64>(id.getHandle().value());
  m_string = id.getHandle().ascii();
}

// Converts the groups from "from" up to but not including "to"; an empty range gives a null
// pointer.
OdResBufPtr odDbGroupsToResBuf(const OdDbDxfGroupArray& groups, size_t from, size_t to, OdDbDatabase* db) {
  OdResBufPtr head, tail;
  for (size_t k = from; k < to && k < groups.size(); ++k) {
    const OdDbDxfGroup& g = groups[k];
    int code = g.code;
    OdResBufPtr rb = OdResBuf::newRb(code);
    if (OdDxfCode::_getType(code) == OdDxfCode::Point && g.storage() == OdDxfCode::kDouble) {
      // Groups 10, 20 and 30 holding 1, 2 and 3 become one node of type 10 with the point (1, 2,
      // 3). A coordinate that doesn't follow directly stays 0.
      OdGePoint3d p(g.d, 0, 0);
      if (k + 1 < to && groups[k + 1].code == code + 10) p.y = groups[++k].d;
      if (k + 1 < to && groups[k + 1].code == code + 20) p.z = groups[++k].d;
      rb->setPoint3d(p);
    } else {
      switch (g.storage()) {
        case OdDxfCode::kDouble: rb->setDouble(g.d); break;
        case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool:
          rb->setInt64(g.i);
          break;
        case OdDxfCode::kHandle: {
          // If the handle can't be resolved, or there is no database, the bare handle is kept so
          // the reference isn't lost.
          OdDbObjectId id = db ? db->getOdDbObjectId(OdDbHandle(g.h), false) : OdDbObjectId();
          if (!id.isNull()) rb->setObjectId(id);
          else rb->setHandle(OdDbHandle(g.h));
          break;
        }
        case OdDxfCode::kBinary: {
          OdBinaryData bytes;
          bytes.vector().assign(g.text.begin(), g.text.end());
          rb->setBinaryChunk(bytes);
          break;
        }
        default: rb->setString(OdCharMapper::utf8ToWide(g.text)); break;
      }
    }
    if (head.isNull()) head = rb;
    else tail->setNext(rb);
    tail = rb;
  }
  return head;
}

// A null chain gives an empty array.
OdDbDxfGroupArray odDbResBufToGroups(const OdResBuf* chain) {
  OdDbDxfGroupArray out;
  for (const OdResBuf* rb = chain; rb; rb = rb->next().get()) {
    int code = rb->restype();
    // Also guards the cast to 16 bits below. One code out of range makes the whole conversion
    // fail.
    if (code < -5 || code > 1071) throw OdError(eInvalidInput, OdString().format(L"group code %d", code));
    if (OdDxfCode::_getType(code) == OdDxfCode::Point) {
      OdGePoint3d p = rb->getPoint3d();
      // Always writes three groups, so a point read without a z comes back with a z of 0.
      out.push_back(OdDbDxfGroup::ofDouble(code, p.x));
      out.push_back(OdDbDxfGroup::ofDouble(code + 10, p.y));
      out.push_back(OdDbDxfGroup::ofDouble(code + 20, p.z));
      continue;
    }
    OdDbDxfGroup g;
    g.code = static_cast<OdInt16>(code);
    switch (OdDxfCode::storage(code)) {
      case OdDxfCode::kDouble: g.d = rb->getDouble(); break;
      case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool: g.i = rb->getInt64(); break;
      case OdDxfCode::kHandle:
        // The handle is stored both as a number and as text.
        g.h = rb->getHandle().value();
        g.text = OdCharMapper::wideToUtf8(rb->getHandle().ascii());
        break;
      case OdDxfCode::kBinary: g.text.assign(rb->getBinaryChunk().begin(), rb->getBinaryChunk().end()); break;
      default: g.text = OdCharMapper::wideToUtf8(rb->getString()); break;
    }
    out.push_back(std::move(g));
  }
  return out;
}
