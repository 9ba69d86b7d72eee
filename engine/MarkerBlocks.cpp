// Marker blocks (a cross and a square), insertion-point markers and the block substitution of
// the block-name map.
#include <cmath>
#include <iostream>

#include "engine/DatabaseEdits.h"
#include "engine/PreprocessSteps.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "log/Messages.h"

namespace {

// Regular expressions longer than this, or names longer than this, are compared by equality
// only: matching is recursive in the standard library and must not exhaust the stack.
constexpr size_t kMaxRegexKey = 256;
// Both limits count UTF-8 bytes, not characters, because key and name are converted before their
// size is taken.
constexpr size_t kMaxRegexName = 1024;

// The index is the type given to CreateMarkerBlock. SubstituteBlocks records the same names as
// literals, so a change here must be made there too.
const wchar_t* const kMarkerNames[] = {L"fds_Cross", L"fds_Square"};

}  // namespace

// A block that already has this name is returned as it is, with its contents; otherwise a new,
// empty one is added to the table.
OdDbObjectId GetOrCreateBlockRecord(OdDbDatabase* database, const OdString& name) {
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject(OdDb::kForWrite);
  if (table->has(name)) return table->getAt(name);
  OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
  block->setName(name);
  return table->add(block.get());
}

// Type 0 is the cross and 1 the square; any other gives a null id. The shape is drawn only the
// first time. Later calls find the block by name, so a block of that name already in the drawing
// is used unchanged.
OdDbObjectId CreateMarkerBlock(OdDbDatabase* database, int type) {
  if (type < 0 || type > 1) {
    PrintMessage("Invalid blok type", type);
    return OdDbObjectId();
  }
  const OdString name(kMarkerNames[type]);
  {
    // The inner scope lets go of the table opened for reading before GetOrCreateBlockRecord opens
    // it for writing.
    OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
    if (table->has(name)) return table->getAt(name);
  }
  const OdDbObjectId id = GetOrCreateBlockRecord(database, name);
  OdDbBlockTableRecordPtr block = id.safeOpenObject(OdDb::kForWrite);
  // Any scaling is allowed because CoverExtents stretches the square by different factors in x and
  // y.
  block->setBlockScaling(OdDbBlockTableRecord::kAny);
  block->setBlockInsertUnits(static_cast<OdDb::UnitsValue>(7));
  block->setOrigin(OdGePoint3d(0, 0, 0));
  block->setComments(OdString(L"Block comments"));
  block->setExplodable(false);
  if (type == 0) {
    // Two diagonals from -1 to 1, so the cross is 2 units wide and centred on the insertion point.
    const OdGePoint3d ends[2][2] = {{{-1, -1, 0}, {1, 1, 0}}, {{1, -1, 0}, {-1, 1, 0}}};
    for (const auto& end : ends) {
      OdDbLinePtr line = OdDbLine::createObject();
      line->setDatabaseDefaults(database);
      block->appendOdDbEntity(line.get());
      line->setStartPoint(end[0]);
      line->setEndPoint(end[1]);
    }
  } else {
    OdDbPolylinePtr square = OdDbPolyline::createObject();
    square->setDatabaseDefaults(database);
    // Colour 0 is ByBlock: the square is drawn in the colour of the reference that shows it.
    square->setColorIndex(0);
    // The side is 2 and the centre is the origin, which is why CoverExtents uses half the width
    // and height as scale factors. The fifth vertex repeats the first and so closes the outline.
    const OdGePoint2d corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    unsigned int i = 0;
    for (const OdGePoint2d& corner : corners) square->addVertexAt(i++, corner, 0.0, -1.0, -1.0);
    block->appendOdDbEntity(square.get());
  }
  return id;
}

void AddInsertionPointMarkers(OdDbDatabase* database) {
  const OdDbObjectId layer = addLayer(database, OdString(L"fdsInsertionPoint"));
  ForEveryBlock(database, OdDb::kForWrite, [&](OdDbBlockTableRecord* block) {
    OdDbPointPtr point = OdDbPoint::createObject();
    point->setDatabaseDefaults(database);
    point->setLayer(layer, true, false);
    // The block's origin is the point that lands on a reference's position, so the marker shows up
    // exactly where the block is inserted.
    point->setPosition(block->origin());
    block->appendOdDbEntity(point.get());
  });
}

BlockKeyMatcher::BlockKeyMatcher(const OdString& key) : m_key(OdStringToUtf8(key)) {
  // Leaving here keeps m_regex empty, which Matches takes as the sign to compare by equality only.
  if (m_key.size() > kMaxRegexKey) return;
  try {
    m_regex = std::make_shared<const std::regex>(m_key, std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    m_regex.reset();  // not an expression: equality only
  }
}

// The expression must cover the whole name and is case-sensitive; equality ignores case and is
// tried whenever the expression fails. The key "A+B" matches "AAB" as an expression and "A+B"
// itself only through equality.
bool BlockKeyMatcher::Matches(const OdString& blockName) const {
  const std::string name = OdStringToUtf8(blockName);
  if (m_regex && name.size() <= kMaxRegexName) {
    try {
      if (std::regex_match(name, *m_regex)) return true;
    } catch (const std::regex_error&) {
      // too complex for this name: equality decides
    }
  }
  return EqualsNoCase(name, m_key);
}

namespace {

// "*EXTENTS*": the square marker over the reference's extents.
void CoverExtents(OdDbDatabase* database, OdDbBlockReference* reference) {
  const OdDbObjectId square = CreateMarkerBlock(database, 1);
  double sx = 1.0, sy = 1.0;
  OdGePoint3d position = reference->position();
  const OdCmColor color = reference->color();
  OdGeExtents3d extents;
  // Measured before the reference is pointed at the marker; afterwards the extents would be those
  // of the square.
  const bool found = reference->getGeomExtents(extents) == eOk;
  if (found) {
    const OdGePoint3d& lo = extents.minPoint();
    const OdGePoint3d& hi = extents.maxPoint();
    // From x 10 to 50 the factor is 20 and the centre 30, so the 2-unit square covers 10 to 50
    // again. A factor below 1 is raised to 1: a width of 0.5 gives 0.25, then 1, so flat or tiny
    // references still get a visible marker.
    sx = std::fabs((hi.x - lo.x) / 2);
    if (sx < 1.0) sx = 1.0;
    sy = std::fabs((hi.y - lo.y) / 2);
    if (sy < 1.0) sy = 1.0;
    if (IsDebugLevel(0)) {
      std::cout << "     X Difference:  " << lo.x << " / " << hi.x << "\n";
      std::cout << "     Y Difference:  " << lo.y << " / " << hi.y << "\n";
      std::cout << "     Scale Factors:  " << sx << " / " << sy << "\n";
    }
    position = OdGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, position.z);
  }
  // Without extents the reference keeps its own scale and position and only the block changes.
  reference->setBlockTableRecord(square);
  if (found) reference->setScaleFactors(OdGeScale3d(sx, sy, 1.0));
  reference->setPosition(position);
  reference->setColor(color, true);
}

// Points the reference at the block of that name when the drawing has one.
void Redirect(OdDbDatabase* database, OdDbBlockReference* reference, const OdString& name) {
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
  if (table->has(name)) reference->setBlockTableRecord(table->getAt(name));
}

}  // namespace

void SubstituteBlocks(OdDbDatabase* database, UsedBlocks& used, const std::map<OdString, OdString>& blockNameMap,
                      const AnonymousBlockNameMap& anonymousNames) {
  // Every key is compiled once; the entries are tried in key order.
  std::vector<std::pair<BlockKeyMatcher, OdString>> entries;
  for (const auto& [key, value] : blockNameMap) entries.emplace_back(BlockKeyMatcher(key), value);

  // The block's name is read once per reference, before the entries are tried, so every key is
  // compared with the original name even after a replacement. A match does not end the search: a
  // later matching entry is applied over an earlier one, and only an erased reference stops it.
  ForEveryBlock(database, OdDb::kForWrite, [&](OdDbBlockTableRecord* block) {
    ForEveryEntity(block, OdDb::kForWrite, [&](OdDbEntity* entity) {
      // The cast on the next line relies on this test.
      if (!IsExactly<OdDbBlockReference>(entity)) return;
      auto* reference = static_cast<OdDbBlockReference*>(entity);
      OdString blockName;
      {
        OdDbBlockTableRecordPtr referenced = reference->blockTableRecord().safeOpenObject();
        blockName = getBlockName(referenced.get(), anonymousNames);
      }
      for (const auto& [matcher, value] : entries) {
        if (!matcher.Matches(blockName)) continue;
        OdString recorded = value;
        if (value.iCompare(L"*CROSS*") == 0) {
          reference->setBlockTableRecord(CreateMarkerBlock(database, 0));
          recorded = L"fds_Cross";
        } else if (value.iCompare(L"*DELETE*") == 0) {
          reference->erase(true);
        } else if (value.iCompare(L"*EXTENTS*") == 0 || value.iCompare(L"*EXTENT*") == 0) {
          CoverExtents(database, reference);
          recorded = L"fds_Square";
        } else if (value.iCompare(L"*SQUARE*") == 0) {
          reference->setBlockTableRecord(CreateMarkerBlock(database, 1));
          recorded = L"fds_Square";
        } else {
          // Any other value, an image file name among them (the device draws the image), names
          // a block to show instead when the drawing has one.
          Redirect(database, reference, value);
        }
        // Markers are recorded under their real block names, not under the keyword of the map.
        used.Add(recorded, reference->layer());
        // An erased reference takes no further entries.
        if (reference->isErased()) break;
      }
    });
  });
}
