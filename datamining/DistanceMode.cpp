// The space distance mode: reads a floor plan, builds its corridor network, and writes for every
// space (room-number text) the walking distance to every other space and its neighbouring
// spaces into "<output>_distance.json". The drawing itself is not changed.
#include <cstdio>
#include <sstream>
#include <vector>

#include "common/DrawingDatabase.h"
#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/Collection.h"
#include "datamining/CorridorGraph.h"
#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "datamining/ModeEntries.h"
#include "datamining/RoomGeometry.h"
#include "datamining/SpaceDistances.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"

namespace {

// Two crossing points closer than this are one point.
const OdGeTol kCommonPoint(0.01);

// Whether the x-y boxes of two outlines come within the common-point distance of each other.
bool BoxesMeet(const OdGeExtents3d& a, const OdGeExtents3d& b) {
  // A box that is not valid can rule nothing out, so the pair goes on to the exact crossing test.
  if (!a.isValidExtents() || !b.isValidExtents()) return true;
  // Twice the common-point tolerance, so that this quick test does not drop a pair that
  // CommonCrossings would accept. A box ending at x = 10 meets one starting at 10.015 but not one
  // starting at 10.03.
  const double gap = 0.02;
  return a.minPoint().x <= b.maxPoint().x + gap && b.minPoint().x <= a.maxPoint().x + gap &&
         a.minPoint().y <= b.maxPoint().y + gap && b.minPoint().y <= a.maxPoint().y + gap;
}

// One run of the mode on one drawing.
class SpaceDistanceRun {
 public:
  // The state and the options are held by reference and must outlive the run.
  SpaceDistanceRun(OdDbDatabase* database, DataMiningState& state, const DataMiningOptions& options,
                   const OdString& textPrefix)
      : m_database(database), m_state(state), m_options(options), m_prefix(textPrefix) {}

  // Must run first and once: it appends to the graph and the corridor lines, which Prepare then
  // works on.
  void Collect();
  // Fills the per-space and per-outline tables. Report indexes them without checks, so it must not
  // be called before this.
  void Prepare();
  void Report(std::ostream& out);

 private:
  void AddSpace(const OdDbEntity* entity, const OdString& text, const OdGePoint3d& position);
  void WriteSpaceDistances(std::ostream& out, size_t space);
  void WriteAdjacentSpaces(std::ostream& out, size_t space);
  int CommonCrossings(const OdGePoint3d& p, const OdGePoint3d& q, size_t first, size_t second);

  OdDbDatabase* m_database;
  DataMiningState& m_state;
  const DataMiningOptions& m_options;
  OdString m_prefix;
  CorridorGraph m_graph;
  std::vector<CorridorSegment> m_corridorLines;  // in the order of CorridorLineIds
  std::vector<SpacePlace> m_places;              // per space
  std::vector<std::string> m_numbers;           // per space: its number as JSON string body
  std::vector<std::vector<size_t>> m_outlinesOfSpace;   // outlines holding each space
  std::vector<std::vector<size_t>> m_usedSpacesOfOutline;  // used spaces inside each outline
  std::vector<OdDbCurvePtr> m_curves;           // per outline, null when it does not open
  std::vector<OdGeExtents3d> m_curveExtents;
};

// Adds a text as a space when it contains the prefix. An empty prefix accepts every text. With the
// prefix "S-", "S-101" becomes space "101", and a text no longer than the prefix gets an empty
// number.
void SpaceDistanceRun::AddSpace(const OdDbEntity* entity, const OdString& text, const OdGePoint3d& position) {
  if (!m_prefix.isEmpty() && text.find(m_prefix) < 0) return;
  const OdString handle = entity->getDbHandle().ascii();
  // The handle list guards against collecting the same entity twice. It does not compare the
  // texts, so two entities with the same number are two spaces.
  if (m_state.TextHandles.contains(handle)) return;
  m_state.TextHandles.push_back(handle);
  const OdString number = text.getLength() > m_prefix.getLength() ? text.mid(m_prefix.getLength()) : OdString();
  m_state.TextItems.push_back(MakeTextItem(EntityHandle(entity), number, OdString(), position));
}

void SpaceDistanceRun::Collect() {
  m_state.CorridorLineIds.clear();
  m_state.TextHandles.clear();
  ForEachModelSpaceEntity(m_database, OdDb::kForRead, [&](OdDbEntity* entity) {
    if (entity->visibility() == OdDb::kInvisible) return;
    const OdString layer = entity->layer();
    // The exact class test is what makes the static casts in these branches valid.
    if (IsExactClass<OdDbPolyline>(entity)) {
      const OdDbPolyline* polyline = static_cast<OdDbPolyline*>(entity);
      if (layer.iCompare(m_options.CorridorLines) == 0) {
        std::vector<OdGePoint3d> vertices(polyline->numVerts());
        for (unsigned i = 0; i < polyline->numVerts(); ++i) polyline->getPointAt(i, vertices[i]);
        // Corridor polylines go into the graph only. The corridor line list that Prepare hands to
        // PlaceOnCorridor is filled from single lines.
        m_graph.AddCorridorPolyline(polyline->getDbHandle(), vertices);
      } else if (IsInList(m_state.RoomLayerList, layer)) {
        ProcessDUPolylines(polyline, m_state);
      } else if (layer.iCompare(m_options.BlockingLines) == 0) {
        // The pointer keeps the entity alive after the walk for the blocking test.
        // StateKitObjectsGuard lets it go before the drawing is released.
        m_state.BlockingLineEntities.push_back(OdDbEntityPtr(entity));
      }
    } else if (IsExactClass<OdDbLine>(entity)) {
      const OdDbLine* line = static_cast<OdDbLine*>(entity);
      if (layer.iCompare(m_options.CorridorLines) == 0) {
        // The id list and the segment list grow together, so an index means the same line in both.
        // Keep the two additions side by side.
        m_state.CorridorLineIds.push_back(entity->objectId());
        m_corridorLines.push_back(CorridorSegment{line->startPoint(), line->endPoint()});
        m_graph.AddCorridorLine(line->getDbHandle(), line->startPoint(), line->endPoint());
      } else if (layer.iCompare(m_options.BlockingLines) == 0) {
        m_state.BlockingLineEntities.push_back(OdDbEntityPtr(entity));
      }
    } else if (IsExactClass<OdDbText>(entity)) {
      const OdDbText* text = static_cast<OdDbText*>(entity);
      if (IsInList(m_state.TextLayerList, layer)) AddSpace(entity, text->textString(), text->position());
    } else if (IsExactClass<OdDbMText>(entity)) {
      const OdDbMText* text = static_cast<OdDbMText*>(entity);
      if (IsInList(m_state.TextLayerList, layer)) AddSpace(entity, text->contents(), text->location());
    }
  });
  // The handles served only to spot duplicates during this walk.
  m_state.TextHandles.clear();
}

void SpaceDistanceRun::Prepare() {
  // The graph needs all corridor lines, so this follows Collect, and the paths are searched on the
  // finished graph.
  m_graph.BuildCorridorGraph();
  m_graph.FindCorridorPaths();

  // Spaces in outlines: each outline takes the number of the last space inside it.
  for (TextItem& text : m_state.TextItems) text.Used = false;
  // The state may carry marks from the parameter step or the collection, so both flags are set
  // afresh before spaces and outlines are matched.
  for (RoomOutline& outline : m_state.RoomOutlines) outline.HasRoomId = false;
  const size_t spaces = m_state.TextItems.size(), outlines = m_state.RoomOutlines.size();
  m_outlinesOfSpace.assign(spaces, {});
  m_usedSpacesOfOutline.assign(outlines, {});
  for (size_t s = 0; s < spaces; ++s) {
    TextItem& text = m_state.TextItems[static_cast<unsigned>(s)];
    for (size_t o = 0; o < outlines; ++o) {
      RoomOutline& outline = m_state.RoomOutlines[static_cast<unsigned>(o)];
      if (!PointInOrNearPolygon(outline.Points, text.Position)) continue;
      // A later space in the same outline overwrites the number. If spaces 0 and 1 both lie in it,
      // the outline takes the number of space 1, while both spaces still list the outline.
      outline.RoomId = text.Text;
      outline.HasRoomId = true;
      text.Used = true;
      m_outlinesOfSpace[s].push_back(o);
    }
  }
  // Turns the table around, from outlines per space to spaces per outline. Every space entered
  // here was marked as used above, and each outline's list is in ascending order.
  for (size_t s = 0; s < spaces; ++s)
    for (size_t o : m_outlinesOfSpace[s]) m_usedSpacesOfOutline[o].push_back(s);

  // Both tables are sized for all outlines first, so an outline whose curve does not open keeps
  // its index and a null pointer.
  m_curves.assign(outlines, OdDbCurvePtr());
  m_curveExtents.assign(outlines, OdGeExtents3d());
  for (size_t o = 0; o < outlines; ++o) {
    OdDbCurvePtr curve;
    if (!GetCurve(m_state.RoomOutlines[static_cast<unsigned>(o)], m_database, curve)) continue;
    m_curves[o] = curve;
    // Without readable extents the box is reset to its initial, invalid state, which BoxesMeet
    // takes as "may touch".
    if (curve->getGeomExtents(m_curveExtents[o]) != eOk) m_curveExtents[o] = OdGeExtents3d();
  }

  m_numbers.clear();
  // Escaped once here, because a number is written again for many other spaces. The entries stay
  // in the order of TextItems.
  for (const TextItem& text : m_state.TextItems) m_numbers.push_back(EscapeJsonText(OdStringToUtf8(text.Text)));

  // Each space's place on the corridors and the leg from its room wall, once.
  m_places.assign(spaces, SpacePlace());
  for (size_t s = 0; s < spaces; ++s) {
    const OdGePoint3d& position = m_state.TextItems[static_cast<unsigned>(s)].Position;
    SpacePlace place = PlaceOnCorridor(position, m_corridorLines, m_graph);
    // The leg from the room wall needs both a point on the corridor and a room. For the other
    // spaces the place stays as PlaceOnCorridor returned it.
    if (place.OnCorridor && !m_outlinesOfSpace[s].empty()) {
      // The room of a space is the last outline holding it.
      RoomOutline& room = m_state.RoomOutlines[static_cast<unsigned>(m_outlinesOfSpace[s].back())];
      place.OutlineLeg = OutlineLeg(m_database, room, position, place.Projection);
    }
    m_places[s] = place;
  }
}

void SpaceDistanceRun::WriteSpaceDistances(std::ostream& out, size_t space) {
  const TextItem& self = m_state.TextItems[static_cast<unsigned>(space)];
  out << "\t\t\t\"distances\": [\n";
  bool first = true;
  char number[32];
  for (size_t t = 0; t < m_state.TextItems.size(); ++t) {
    const TextItem& other = m_state.TextItems[static_cast<unsigned>(t)];
    // Leaves out the space itself and also any other text with the same number, without regard to
    // case.
    if (EqualsNoCase(other.Text, self.Text)) continue;
    // Uses the places worked out in Prepare. All pairs are visited, so finding them again here
    // would repeat that work for every pair.
    const double distance = GetSpaceDistance(m_graph, m_places[space], m_places[t]);
    // As the standard stream writes a number: at most six significant digits.
    std::snprintf(number, sizeof(number), "%g", CutDistance(distance, m_state.DrawingUnitsCode));
    // The comma goes before each entry except the first, so skipped spaces cannot leave a stray
    // one in the JSON.
    if (!first) out << ",\n";
    first = false;
    out << "\t\t\t\t{\n\t\t\t\t\"spaceNumber\": \"" << m_numbers[t] << "\",\n"
        << "\t\t\t\t\"Distance\": " << number << "\n\t\t\t\t}";
  }
  if (!first) out << "\n";
  out << "\t\t\t],\n";
}

// How many points where the line through p and q crosses the first outline are also (within
// 0.01) points where it crosses the second one.
int SpaceDistanceRun::CommonCrossings(const OdGePoint3d& p, const OdGePoint3d& q, size_t first, size_t second) {
  OdDbLinePtr line = OdDbLine::createObject();
  line->setStartPoint(p);
  line->setEndPoint(q);
  OdGePoint3dArray inFirst, inSecond;
  // kExtendBoth treats the segment as an endless line, so crossings beyond p and q are found too.
  // A failed intersection counts as no crossing.
  if (line->intersectWith(m_curves[first].get(), OdDb::kExtendBoth, inFirst) != eOk || inFirst.isEmpty()) return 0;
  if (line->intersectWith(m_curves[second].get(), OdDb::kExtendBoth, inSecond) != eOk || inSecond.isEmpty())
    return 0;
  int common = 0;
  // Take square rooms from x = 0 to 10 and from 10 to 20, with spaces at (5,5) and (15,5). The
  // line crosses the first at 0 and 10 and the second at 10 and 20, so the shared wall at 10 gives
  // 1.
  for (const OdGePoint3d& x : inFirst)
    for (const OdGePoint3d& y : inSecond)
      if (x.isEqualTo(y, kCommonPoint)) {
        ++common;
        // One match is enough for a crossing of the first outline, so it is counted once even when
        // several points of the second lie close to it.
        break;
      }
  return common;
}



// Looks for neighbours from each outline holding the space: another outline with spaces in it must
// share a crossing point on the line between the two spaces, and no blocking line may stand in
// between.
void SpaceDistanceRun::WriteAdjacentSpaces(std::ostream& out, size_t space) {
  const OdGePoint3d p = m_state.TextItems[static_cast<unsigned>(space)].Position;
  out << "\t\t\t\"adjacent\": [\n";
  bool first = true;
  const size_t outlines = m_state.RoomOutlines.size();
  for (size_t o1 : m_outlinesOfSpace[space]) {
    if (m_curves[o1].isNull()) continue;
    for (size_t o2 = 0; o2 < outlines; ++o2) {
      // An outline is not compared with itself, so two spaces in the same room do not become
      // neighbours through that room. Outlines without spaces have no number to report.
      if (o2 == o1 || m_usedSpacesOfOutline[o2].empty() || m_curves[o2].isNull()) continue;
      // Outlines that come nowhere near each other share no crossing point.
      if (!BoxesMeet(m_curveExtents[o1], m_curveExtents[o2])) continue;
      for (size_t b : m_usedSpacesOfOutline[o2]) {
        const TextItem& neighbour = m_state.TextItems[static_cast<unsigned>(b)];
        const OdGePoint3d q = neighbour.Position;
        const double length = p.distanceTo(q);
        // The limit itself is excluded. Written as a negation, the test also drops a distance that
        // is not a number.
        if (!(length < m_options.ThresholdDistance)) continue;
        // The intersections come after the cheaper distance and box tests, and the blocking test
        // runs only for pairs that do share a crossing.
        const int crossings = CommonCrossings(p, q, o1, o2);
        if (crossings == 0) continue;
        OdDbLinePtr line = OdDbLine::createObject();
        line->setStartPoint(p);
        line->setEndPoint(q);
        if (IsLineBlocked(line.get(), length, m_state)) continue;
        // One entry is written per common crossing, so the same neighbour number can appear more
        // than once in the list.
        for (int k = 0; k < crossings; ++k) {
          if (!first) out << ",\n";
          first = false;
          out << "\t\t\t\t{\n\t\t\t\t\"spaceNumber\": \"" << m_numbers[b] << "\"\n\t\t\t\t}";
        }
      }
    }
  }
  if (!first) out << "\n";
  out << "\t\t\t]\n";
}

void SpaceDistanceRun::Report(std::ostream& out) {
  out << "{\n\t\"data\" : {\n"
      << "\t\t\"planType\" : \"Lease Plan\",\n"
      << "\t\t\"propertyNumber\" : \"" << EscapeJsonText(OdStringToUtf8(m_state.MallName)) << "\",\n"
      << "\t\t\"projectNumber\" : \"" << EscapeJsonText(OdStringToUtf8(m_state.ProjectNumber)) << "\",\n"
      << "\t\t\"planName\" : \"" << EscapeJsonText(OdStringToUtf8(m_state.SheetNumber)) << "\",\n"
      << "\t\t\"spaces\" : [\n";
  // The number is already escaped in m_numbers and must not be escaped again. The distances come
  // first because their array ends with a comma and the adjacent array does not.
  for (size_t s = 0; s < m_state.TextItems.size(); ++s) {
    if (s) out << ",\n";
    out << "\t\t\t{\n\t\t\t\"spaceNumber\": \"" << m_numbers[s] << "\", \n";
    WriteSpaceDistances(out, s);
    WriteAdjacentSpaces(out, s);
    out << "\t\t\t}";
  }
  if (!m_state.TextItems.isEmpty()) out << "\n";
  out << "\t\t]\n\t}\n}\n";
}

}  // namespace

// Returns 1 when a reference to the named block is found in paper space, else 0. A tag that the
// block lacks leaves its argument unchanged, so callers can preset default texts.
int ReadTitleBlock(OdDbDatabase* database, const OdString& blockName, OdString& property, OdString& project,
                   OdString& sheet) {
  OdDbBlockTableRecordPtr paperSpace = OdDbBlockTableRecord::cast(database->getPaperSpaceId().openObject().get());
  if (paperSpace.isNull()) return 0;
  for (OdDbObjectIteratorPtr it = paperSpace->newIterator(); !it->done(); it->step()) {
    OdDbEntityPtr entity = OdDbEntity::cast(it->objectId().openObject().get());
    if (!IsExactClass<OdDbBlockReference>(entity.get())) continue;
    const OdDbBlockReference* reference = static_cast<OdDbBlockReference*>(entity.get());
    // The name belongs to the block definition and not to the reference, so the definition has to
    // be opened for the comparison.
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject().get());
    if (block.isNull() || block->getName().iCompare(blockName) != 0) continue;
    for (OdDbObjectIteratorPtr at = reference->attributeIterator(); !at->done(); at->step()) {
      OdDbAttributePtr attribute = OdDbAttribute::cast(at->objectId().openObject().get());
      if (attribute.isNull()) continue;
      const OdString tag = attribute->tag();
      if (tag.iCompare(L"MALLNAME") == 0) property = attribute->textString();
      else if (tag.iCompare(L"PROJECTNO") == 0) project = attribute->textString();
      else if (tag.iCompare(L"SHEETNO") == 0) sheet = attribute->textString();
    }
    // The first matching reference ends the search, even when it carried none of the three tags.
    return 1;
  }
  return 0;
}

int RunSpaceDistances(const ModeNames& names, const OdString& textPrefix, DataMiningState& state,
                      DataMiningOptions& options) {
  TraceScope trace("CreateDistanceJSON");
  PrintMessage("Input File", OdStringToUtf8(names.Input));
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  StateKitObjectsGuard release(state);

  try {
    // Preset texts for a drawing without a title block. ReadTitleBlock overwrites them when it
    // finds the tags, and its result is not needed for that reason.
    state.MallName = L"Sample Property";
    state.SheetNumber = L"Sample Floor";
    ReadTitleBlock(database.get(), state.TitleBlockName, state.MallName, state.ProjectNumber, state.SheetNumber);
    state.DrawingUnitsCode = GetDrawingUnits(database);

    // Without a parameter value the layer names come straight from the arguments. Otherwise the
    // value is passed on as the parameter document, with its "Areas" section requested.
    if (names.Value.isEmpty()) {
      ProcessDMParameters(database.get(), state, options, names.RoomLayers, names.TextLayers, OdString());
    } else {
      DataSectionChoice sections;
      sections.Areas = true;
      ProcessDMParameters(database.get(), state, options, names.Value, sections);
    }
    // Runs after the parameter step, so layer lists from the document take precedence and the
    // arguments fill only a list that is still empty. Collect needs both lists in place.
    SplitIntoEmptyList(state.RoomLayerList, names.RoomLayers);
    SplitIntoEmptyList(state.TextLayerList, names.TextLayers);

    SpaceDistanceRun run(database.get(), state, options, textPrefix);
    run.Collect();
    run.Prepare();

    const OdString reportName = DistanceFileName(names.Output);
    // Checked before the report file is opened, since writing to the same path would destroy the
    // drawing that was read.
    if (IsSameFile(reportName, names.Input)) {
      PrintMessage("Unable to write report", "the distance file would replace the input drawing");
      return kReportNotWritten;
    }
    // The report is produced by this callback, so the run and the open drawing must still exist
    // when it is called.
    if (!WriteReportFile(reportName, [&](std::ostream& out) { run.Report(out); })) return kReportNotWritten;
  } catch (const OdError& error) {
    PrintMessage("Problem in CreateDistanceJSON", OdStringToUtf8(error.description()));
    // A kit error at any step above gives the same result code as a failed write. The guard still
    // releases the state's kit objects.
    return kReportNotWritten;
  }
  return 1;
}

int CreateDistanceJSON(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                       OdString roomLayers, OdString textLayers, OdString textLayerPrefix) {
  // A private copy, because the parameter step may change option values and the caller's options
  // must stay as they were.
  DataMiningOptions options = runOptions;
  return RunSpaceDistances(ModeNames{input, output, value, roomLayers, textLayers, OdString(), OdString()},
                           textLayerPrefix, ProgramDataMiningState(), options);
}
