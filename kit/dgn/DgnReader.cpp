// Reading a V7 design file into a drawing database (see DgnReader.h): the control block and
// colour table first, then every element in file order into model space, cells into blocks.
#include "kit/dgn/DgnReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/dgn/DgnBuild.h"
#include "kit/dgn/DgnElements.h"
#include "kit/kernel/OdError.h"

using namespace OdDgnV7;

namespace {

// Complex elements nested deeper than this keep their components as simple elements.
constexpr int kMaxNesting = 32;

bool IsType(int type, ElementType t) { return type == static_cast<int>(t); }

// The drawing units of a master unit name (0 when the name says none).
int UnitsOfName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Unit {
    const char* name;
    int units;
  };
  static const Unit kUnits[] = {{"in", 1}, {"\"", 1}, {"ft", 2}, {"'", 2},  {"mi", 3}, {"mm", 4},
                                {"cm", 5}, {"m", 6},  {"mt", 6}, {"km", 7}, {"yd", 10}, {"dm", 14}};
  for (const Unit& u : kUnits)
    if (name == u.name) return u.units;
  return 0;
}

bool IsMetric(int units) { return (units >= 4 && units <= 7) || units == 14; }

// A text that tells two placements of a cell apart: what each element of it draws, rounded.
void Describe(const Geometry& g, std::string& out) {
  char buffer[64];
  auto number = [&](double v) {
    std::snprintf(buffer, sizeof(buffer), "%.6g,", std::fabs(v) < 1e-9 ? 0.0 : v);
    out += buffer;
  };
  auto point = [&](const OdGePoint3d& p) {
    number(p.x);
    number(p.y);
    number(p.z);
  };
  const Symbology& s = g.symbology;
  std::snprintf(buffer, sizeof(buffer), "|%d:%d:%d:%d:%d:%d:", static_cast<int>(g.kind), s.level, s.color, s.weight,
                s.style, s.fillColor);
  out += buffer;
  for (const OdGePoint3d& p : g.points) point(p);
  if (g.kind == Geometry::Kind::kArc || g.kind == Geometry::Kind::kCone) {
    point(g.center);
    point(OdGePoint3d::kOrigin + g.primary);
    point(OdGePoint3d::kOrigin + g.secondary);
    number(g.start);
    number(g.sweep);
  }
  if (g.kind == Geometry::Kind::kCone) {
    point(g.center2);
    number(g.radius2);
  }
  if (g.kind == Geometry::Kind::kSpline) {
    number(g.degree);
    for (double k : g.knots) number(k);
    for (double w : g.weights) number(w);
  }
  if (g.kind == Geometry::Kind::kText) {
    out += std::to_string(g.font) + ":" + std::to_string(g.justification) + ":";
    number(g.height);
    number(g.charWidth);
    point(OdGePoint3d::kOrigin + g.xAxis);
    for (int i = 0; i < g.text.getLength(); ++i) out += std::to_string(static_cast<unsigned>(g.text[i])) + ".";
  }
}

// Where the entities of an element go: a list appended to a block later, the transform from
// design-file coordinates to that block's, and the description of what went there.
struct Target {
  std::vector<PendingEntity>* out = nullptr;
  OdGeMatrix3d frame;
  bool identity = true;
  std::string* description = nullptr;
};

class Builder {
 public:
  Builder(OdDbDatabase* db, const ElementList& list, const DesignSettings& settings, const ColorTable& colors,
          const OdDgnReadOptions& options, OdDgnReadReport& report)
      : m_db(db), m_list(list), m_settings(settings), m_options(options), m_report(report),
        m_tables(db, settings, colors, options.viewIndex) {
    // Two points of the file are one when they are a few units of resolution apart.
    m_tables.setPointTolerance(std::max(1e-9, 4 * std::fabs(settings.scale)));
  }

  void run() {
    int damaged = 0;
    const std::vector<ElementNode> roots = m_list.buildTree(kMaxNesting, damaged);
    m_report.damaged += static_cast<size_t>(damaged);
    OdDbBlockTableRecordPtr modelSpace = m_db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
    std::vector<PendingEntity> pending;
    for (const ElementNode& root : roots) {
      Target target;
      target.out = &pending;
      importNode(root, target);
      for (PendingEntity& p : pending) append(modelSpace, p);
      pending.clear();
    }
    finishHeader();
  }

 private:
  ElementBytes bytes(const ElementNode& node) const { return m_list.bytes(node.index); }
  int type(const ElementNode& node) const { return m_list.elements()[node.index].type; }

  void append(OdDbBlockTableRecord* block, PendingEntity& pending) {
    AppendPending(block, pending);
    ++m_report.entities;
  }

  void count(Decoded decoded, int elementType) {
    if (decoded == Decoded::kDamaged) ++m_report.damaged;
    else if (decoded == Decoded::kUnsupported) ++m_report.unsupported[elementType];
  }

  // A decoded element into the target: moved into the target's coordinates, described, made.
  void emit(Geometry g, Target& target) {
    if (g.kind == Geometry::Kind::kNone) return;
    g.addExtents(m_lo, m_hi, m_any);
    if (!target.identity) g.transformBy(target.frame);
    if (target.description) Describe(g, *target.description);
    MakeEntities(g, m_tables, *target.out);
  }

  // A component decoded into target coordinates (for chains and text nodes).
  bool decodePart(const ElementNode& node, const Target& target, Geometry& g) {
    const ElementBytes b = bytes(node);
    Decoded decoded;
    if (IsType(b.type(), ElementType::kBsplineCurve)) {
      std::vector<ElementBytes> components;
      for (const ElementNode& c : node.children) components.push_back(bytes(c));
      decoded = DecodeBsplineCurve(b, components, m_settings, g);
    } else {
      decoded = DecodeElement(b, m_settings, g);
    }
    count(decoded, b.type());
    if (g.kind == Geometry::Kind::kNone) return false;
    g.addExtents(m_lo, m_hi, m_any);
    if (!target.identity) g.transformBy(target.frame);
    return true;
  }

  void importNode(const ElementNode& node, Target& target) {
    const ElementRef& ref = m_list.elements()[node.index];
    if (ref.deleted) return;
    const ElementBytes b = bytes(node);
    switch (static_cast<ElementType>(ref.type)) {
      case ElementType::kCellHeader:
        importCell(node, target);
        return;
      case ElementType::kComplexChain:
      case ElementType::kComplexShape:
        importChain(node, target);
        return;
      case ElementType::kTextNode:
        importTextNode(node, target);
        return;
      case ElementType::kSurface:
      case ElementType::kSolid:
        // The boundaries and rules of a surface or solid, as lines and curves.
        for (const ElementNode& child : node.children) importNode(child, target);
        return;
      case ElementType::kBsplineCurve: {
        std::vector<ElementBytes> components;
        for (const ElementNode& c : node.children) components.push_back(bytes(c));
        Geometry g;
        count(DecodeBsplineCurve(b, components, m_settings, g), ref.type);
        emit(g, target);
        return;
      }
      case ElementType::kLine:
      case ElementType::kLineString:
      case ElementType::kShape:
      case ElementType::kCurve:
      case ElementType::kPointString:
      case ElementType::kEllipse:
      case ElementType::kArc:
      case ElementType::kText:
      case ElementType::kCone:
      case ElementType::kBsplinePole: {
        Geometry g;
        count(DecodeElement(b, m_settings, g), ref.type);
        emit(g, target);
        return;
      }
      case ElementType::kBsplineKnot:
      case ElementType::kBsplineWeights:
      case ElementType::kBsplineBoundary:
        // A part of a B-spline without the B-spline it belongs to.
        ++m_report.damaged;
        return;
      case ElementType::kBsplineSurface:
      case ElementType::kDimension:
      case ElementType::kSharedCellDefinition:
      case ElementType::kSharedCell:
      case ElementType::kMultiLine:
      case ElementType::kRasterHeader:
        ++m_report.unsupported[ref.type];
        return;
      default:
        // Control and non-graphic elements (control block, colour table, views, tags,
        // application data), and what the format does not describe.
        return;
    }
  }

  void importChain(const ElementNode& node, Target& target) {
    const ElementBytes b = bytes(node);
    const Symbology header = DecodeSymbology(b);
    std::vector<Geometry> parts;
    for (const ElementNode& child : node.children) {
      if (m_list.elements()[child.index].deleted) continue;
      Geometry g;
      if (decodePart(child, target, g)) parts.push_back(std::move(g));
    }
    if (target.description) {
      Geometry h;
      h.symbology = header;
      Describe(h, *target.description);
      for (const Geometry& g : parts) Describe(g, *target.description);
    }
    MakeChain(parts, IsType(b.type(), ElementType::kComplexShape), header, m_tables, *target.out);
  }

  void importTextNode(const ElementNode& node, Target& target) {
    TextNode header;
    const Decoded decoded = DecodeTextNode(bytes(node), m_settings, header);
    count(decoded, type(node));
    std::vector<Geometry> lines;
    for (const ElementNode& child : node.children) {
      if (m_list.elements()[child.index].deleted) continue;
      Geometry g;
      if (decodePart(child, target, g)) lines.push_back(std::move(g));
    }
    if (decoded != Decoded::kOk) {
      // Without its header the lines stand as texts of their own.
      for (Geometry& g : lines) {
        if (target.description) Describe(g, *target.description);
        MakeEntities(g, m_tables, *target.out);
      }
      return;
    }
    if (!target.identity) TransformTextNode(header, target.frame);
    if (target.description)
      for (const Geometry& g : lines) Describe(g, *target.description);
    MakeTextNode(header, lines, m_options.explodeTextNodes, m_tables, *target.out);
  }

  // Whether a transform is a rotation about z with a uniform scale (and a move): then a block
  // reference can carry it.
  static bool IsRotationAboutZ(const OdGeMatrix3d& m, double& scale, double& rotation) {
    OdGePoint3d origin;
    OdGeVector3d x, y, z;
    m.getCoordSystem(origin, x, y, z);
    const double s = x.length();
    if (!(s > 1e-12) || !std::isfinite(s)) return false;
    const double tol = 1e-6 * s;
    if (std::fabs(y.length() - s) > tol || std::fabs(z.length() - s) > tol) return false;
    if (std::fabs(x.dotProduct(y)) > tol * s || std::fabs(x.z) > tol || std::fabs(y.z) > tol) return false;
    if (!(z.z > 0) || std::fabs(z.x) > tol || std::fabs(z.y) > tol) return false;
    if (x.crossProduct(y).z <= 0) return false;
    // The transform is stored in integers of limited precision: the scale is taken to five
    // significant digits and the angle to a thousandth of a degree, so that placements of one
    // cell at one scale and angle give one block. (The reference and the block's contents are
    // made from the same rounded values, so the drawing itself is not changed by it.)
    char text[32];
    std::snprintf(text, sizeof(text), "%.5g", s);
    scale = std::strtod(text, nullptr);
    const double degrees = std::round(std::atan2(x.y, x.x) * 180.0 / M_PI * 1000.0) / 1000.0;
    rotation = degrees * M_PI / 180.0;
    return true;
  }

  void importCell(const ElementNode& node, Target& target) {
    CellHeader cell;
    const Decoded decoded = DecodeCellHeader(bytes(node), m_settings, cell);
    count(decoded, type(node));
    if (decoded != Decoded::kOk) {
      // A cell header that cannot be read leaves its components where they are.
      for (const ElementNode& child : node.children) importNode(child, target);
      return;
    }
    // The reference that places the block: at the cell's origin, with the cell's rotation and
    // scale when it has only those, and plain otherwise. The block holds the components
    // brought back through the reference's transform, so that the two give them exactly.
    const OdGeMatrix3d toDesign = OdGeMatrix3d::translation(cell.origin.asVector()) * cell.transform;
    const OdGeMatrix3d toTarget = target.frame * toDesign;
    OdGePoint3d position = cell.origin;
    position.transformBy(target.frame);
    double scale = 1.0, rotation = 0.0;
    if (!IsRotationAboutZ(toTarget, scale, rotation)) {
      scale = 1.0;
      rotation = 0.0;
    }
    const OdGeMatrix3d placement = OdGeMatrix3d::translation(position.asVector()) *
                                   OdGeMatrix3d::rotation(rotation, OdGeVector3d::kZAxis) *
                                   OdGeMatrix3d::scaling(scale);
    OdGeMatrix3d back;
    if (!placement.inverse(back, 1e-300)) return;

    std::vector<PendingEntity> contents;
    std::string description;
    Target inner;
    inner.out = &contents;
    inner.frame = back * target.frame;
    inner.identity = false;
    inner.description = &description;
    for (const ElementNode& child : node.children) importNode(child, inner);
    if (contents.empty()) return;

    const OdDbObjectId block = blockFor(cell.name, description, contents);
    OdDbBlockReferencePtr reference = OdDbBlockReference::createObject();
    reference->setBlockTableRecord(block);
    reference->setPosition(position);
    reference->setRotation(rotation);
    reference->setScaleFactors(OdGeScale3d(scale));
    m_tables.apply(reference, cell.symbology);
    target.out->push_back({reference, {}});
    if (target.description) {
      char buffer[160];
      std::snprintf(buffer, sizeof(buffer), "|cell:%s:%.6g,%.6g,%.6g:%.6g:%.6g", cell.name.c_str(), position.x,
                    position.y, position.z, rotation, scale);
      *target.description += buffer;
      *target.description += description;
    }
  }

  // The block of a cell: the one made before for a placement with the same contents, or a new
  // one named after the cell ("DOOR", then "DOOR_2" ...).
  OdDbObjectId blockFor(const std::string& cellName, const std::string& description,
                        std::vector<PendingEntity>& contents) {
    const std::string name = cellName.empty() ? "CELL" : cellName;
    std::vector<Made>& made = m_blocks[name];
    for (const Made& m : made)
      if (m.description == description) return m.id;
    OdDbBlockTablePtr table = m_db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    std::string unique = name;
    for (int n = 2; table->has(OdString(unique.c_str())); ++n) unique = name + "_" + std::to_string(n);
    OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::createObject();
    record->setName(OdString(unique.c_str()));
    record->setOrigin(OdGePoint3d::kOrigin);
    const OdDbObjectId id = table->add(record);
    for (PendingEntity& p : contents) append(record, p);
    made.push_back({description, id});
    return id;
  }

  void finishHeader() {
    const int units = UnitsOfName(m_settings.masterUnits);
    m_db->setINSUNITS(static_cast<OdInt16>(units));
    m_db->setMEASUREMENT(IsMetric(units) ? OdDb::kMetric : OdDb::kEnglish);
    if (m_any) {
      m_db->setEXTMIN(m_lo);
      m_db->setEXTMAX(m_hi);
      // The line codes are drawn at about a thousandth of the drawing's size.
      const double size = m_lo.distanceTo(m_hi);
      if (size > 0 && std::isfinite(size)) m_db->setLTSCALE(size / 1000.0);
      // Model space is seen whole, from above.
      OdDbSymbolTablePtr viewports = m_db->getViewportTableId().safeOpenObject();
      OdDbViewportTableRecordPtr active = OdDbViewportTableRecord::cast(
          viewports->getAt(L"*Active").openObject(OdDb::kForWrite).get());
      if (!active.isNull()) {
        const double width = m_hi.x - m_lo.x, height = m_hi.y - m_lo.y;
        active->setCenterPoint(OdGePoint2d((m_lo.x + m_hi.x) / 2, (m_lo.y + m_hi.y) / 2));
        active->setWidth(width > 0 ? width : (height > 0 ? height : 1.0));
        active->setHeight(height > 0 ? height : (width > 0 ? width : 1.0));
        active->setTarget(OdGePoint3d::kOrigin);
        active->setViewDirection(OdGeVector3d::kZAxis);
      }
    }
  }

  struct Made {
    std::string description;
    OdDbObjectId id;
  };

  OdDbDatabase* m_db;
  const ElementList& m_list;
  const DesignSettings& m_settings;
  const OdDgnReadOptions& m_options;
  OdDgnReadReport& m_report;
  DatabaseTables m_tables;
  std::map<std::string, std::vector<Made>> m_blocks;
  OdGePoint3d m_lo, m_hi;
  bool m_any = false;
};

}  // namespace

size_t OdDgnReadReport::unsupportedCount() const {
  size_t n = 0;
  for (const auto& [type, count] : unsupported) n += count;
  return n;
}

std::string OdDgnReadReport::summary() const {
  std::string text;
  if (truncated) text += "the file ends inside an element; ";
  if (damaged > 0) text += std::to_string(damaged) + " damaged element(s) left out or read in part; ";
  if (!unsupported.empty()) {
    text += std::to_string(unsupportedCount()) + " element(s) of kinds not converted left out (";
    bool first = true;
    for (const auto& [type, count] : unsupported) {
      if (!first) text += ", ";
      first = false;
      text += "type " + std::to_string(type) + ": " + std::to_string(count);
    }
    text += "); ";
  }
  if (!text.empty()) text.erase(text.size() - 2);
  return text;
}

OdDgnReader::FileKind OdDgnReader::recognize(const uint8_t* head, size_t length) {
  static const uint8_t kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (length >= 8 && std::equal(kOle, kOle + 8, head)) return FileKind::kV8;
  // The control block comes first: type 9, 766 words to follow.
  if (length >= 4 && (head[0] == 0x08 || head[0] == 0xC8) && head[1] == 0x09 && head[2] == 0xFE && head[3] == 0x02)
    return FileKind::kV7;
  return FileKind::kUnknown;
}

OdDgnReadReport OdDgnReader::read(OdDbDatabase* database, const uint8_t* data, size_t size,
                                  const OdDgnReadOptions& options) {
  if (!database) throw OdError(eNoDatabase);
  switch (recognize(data, size)) {
    case FileKind::kV8:
      throw OdError(OdString(L"DGN V8 files are not supported"));
    case FileKind::kUnknown:
      throw OdError(eNotADrawing, L"not a DGN design file");
    case FileKind::kV7:
      break;
  }
  OdDgnReadReport report;
  const ElementList list(data, size);
  report.elements = list.elements().size();
  report.truncated = list.truncated();

  // The first control block sets the units; the last colour table is the one shown.
  DesignSettings settings;
  settings.is3d = (data[0] & 0xF0) == 0xC0;
  ColorTable colors;
  for (size_t i = 0; i < list.elements().size(); ++i) {
    const ElementRef& e = list.elements()[i];
    if (e.deleted) continue;
    if (IsType(e.type, ElementType::kTcb) && !settings.found) DecodeControlBlock(list.bytes(i), settings);
    if (IsType(e.type, ElementType::kGroupData) && e.level == 1 && !DecodeColorTable(list.bytes(i), colors))
      ++report.damaged;
  }
  Builder builder(database, list, settings, colors, options, report);
  builder.run();
  return report;
}
