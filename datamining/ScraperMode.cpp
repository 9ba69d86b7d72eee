// The scraper mode: the rooms of a drawing with their room ids, areas, the alternative texts
// inside them and, per hatch layer, the colour-table positions of the hatches under the room-id
// text, written as a JSON area report (optionally led by the colour table).
#include <cmath>
#include <sstream>

#include "common/DrawingDatabase.h"
#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/AreaPolylines.h"
#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/HatchOutline.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "datamining/RoomGeometry.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"

namespace {

// Areas are divided by this to give square feet in imperial drawings.
double AreaDivisor(int unitsCode) {
  // An inch drawing with an outline of 14400 square units gives 14400 / 144 = 100 square feet; one
  // square yard divided by 1/9 gives 9. Millimetre and centimetre areas pass through undivided,
  // because ReportedArea turns them into square metres later.
  switch (unitsCode) {
    case 2: return 1.0;                     // feet
    case 3: return 3.587006427915519e-8;    // miles
    case 4: return 1.0;                     // millimetres
    case 5: return 1.0;                     // centimetres
    case 10: return 1.0 / 9.0;              // yards
    default: return 144.0;                  // inches and everything else
  }
}

OdString Blanked(OdString text, std::initializer_list<const wchar_t*> pieces) {
  // The text is a copy, so the entity's own string stays as it is. A piece of several characters
  // becomes one blank: a "\r\n" pair leaves one, not two.
  for (const wchar_t* piece : pieces) text.replace(piece, L" ");
  return text;
}

TextItem AltText(const OdDbEntity* entity, const OdString& text, const OdGePoint3d& position) {
  TextItem item = MakeTextItem(EntityHandle(entity), text, entity->layer(), position);
  OdGeExtents3d extents;
  // When the extents cannot be computed, the item keeps the empty ones it was made with.
  if (entity->getGeomExtents(extents) == eOk) item.Extents = extents;
  return item;
}

void Collect(OdDbDatabase* database, DataMiningState& state, double divisor) {
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    // Invisible entities are passed over before their type is looked at, so a hidden text gives no
    // room id and a hidden polyline no room.
    if (entity->visibility() == OdDb::kInvisible) return;
    const OdString layer = entity->layer();
    const OdString handle = entity->getDbHandle().ascii();
    auto roomText = [&](const OdString& text, const OdGePoint3d& position) {
      // The handle list lives in the state, so a text collected before is not entered a second
      // time.
      if (state.TextHandles.contains(handle)) return;
      state.TextHandles.push_back(handle);
      state.TextItems.push_back(MakeTextItem(EntityHandle(entity), text, OdString(), position));
    };
    if (IsExactClass<OdDbText>(entity)) {
      const OdDbText* text = static_cast<OdDbText*>(entity);
      // The room-text list is asked first: a text on a layer named in both lists becomes a room id
      // and not an alternative text.
      if (IsInList(state.TextLayerList, layer))
        roomText(text->textString(), text->position());
      else if (IsInList(state.AltTextLayerList, layer))
        state.AltTextItems.push_back(AltText(entity, Blanked(text->textString(), {L"\r\n", L"\\P"}), text->position()));
    } else if (IsExactClass<OdDbMText>(entity)) {
      const OdDbMText* text = static_cast<OdDbMText*>(entity);
      // A room id takes text(), an alternative text contents(), where "\P" paragraph marks can
      // still occur; these and the line breaks become blanks.
      if (IsInList(state.TextLayerList, layer))
        roomText(text->text(), text->location());
      else if (IsInList(state.AltTextLayerList, layer))
        state.AltTextItems.push_back(
            AltText(entity, Blanked(text->contents(), {L"\n", L"\r", L"\t", L"\\P"}), text->location()));
    } else if (IsExactClass<OdDbPolyline>(entity)) {
      const OdDbPolyline* polyline = static_cast<OdDbPolyline*>(entity);
      // Room layers go before extra-area layers, so a layer in both lists gives rooms. A polyline
      // on neither kind of layer is examined as a leader contour.
      if (IsInList(state.RoomLayerList, layer))
        ExaminePolylineOutline(polyline, layer, state.RoomOutlines, divisor, state);
      else if (IsInList(state.ExtraAreaLayerList, layer))
        ExaminePolylineOutline(polyline, layer, state.ExtraAreaOutlines, divisor, state);
      else
        ExaminePolylineContour(polyline, layer, state.LeaderContours, state);
    } else if (IsExactClass<OdDbHatch>(entity)) {
      if (!IsInList(state.HatchLayerList, layer) || state.HatchHandles.contains(handle)) return;
      state.HatchHandles.push_back(handle);
      const RoomOutline outline = HatchRoomOutline(static_cast<OdDbHatch*>(entity), layer);
      // A hatch that yields no points is left out, as no room-id position could be tested against
      // it.
      if (!outline.Points.isEmpty()) state.HatchOutlines.push_back(outline);
    }
  });
}

std::vector<AreaRecord> MatchRooms(DataMiningState& state) {
  // The items belong to the shared state and may carry marks from earlier use; the two unmatched
  // lists printed below depend on clean marks.
  for (TextItem& text : state.TextItems) text.Used = false;
  for (TextItem& text : state.AltTextItems) text.Used = false;
  for (RoomOutline& room : state.RoomOutlines) room.HasRoomId = false;
  std::vector<AreaRecord> areas;
  for (RoomOutline& room : state.RoomOutlines) {
    for (TextItem& text : state.TextItems) {
      if (!PointInOrNearPolygon(room.Points, text.Position)) continue;
      AreaRecord area;
      // One empty list per hatch layer, so that FindColorCodes can index by the layer's position
      // in HatchLayerList. That list must not change between here and the report.
      area.ColorCodes.resize(state.HatchLayerList.size());
      area.RoomId = OdStringToUtf8(text.Text);
      area.Handle = text.Handle;
      area.Position = text.Position;
      area.Area = room.Area;
      text.Used = true;
      room.HasRoomId = true;
      // An alternative text is not used up by a room: where two outlines overlap, it is added to
      // the areas of both.
      for (TextItem& alternative : state.AltTextItems)
        if (PointInOrNearPolygon(room.Points, alternative.Position)) setAreaInfo(alternative, area);
      areas.push_back(std::move(area));
      // The first non-empty text ends the search for this room; empty ones before it give areas of
      // their own. Texts "", "101", "102" inside one outline give two areas, with ids "" and
      // "101".
      if (!text.Text.isEmpty()) break;
    }
  }
  // Rooms without an id are printed here and have no entry in the report.
  for (const RoomOutline& room : state.RoomOutlines)
    if (!room.HasRoomId) WriteStdoutLine("Room Outline without Matching IDs: " + room.Handle);
  // This also lists a further id inside a room that had its name already, unless another outline
  // took it.
  for (const TextItem& text : state.TextItems)
    if (!text.Used) WriteStdoutLine("Room ID without Matching Outlines: " + OdStringToUtf8(text.Text));
  return areas;
}

// The colour-table positions of the area hatches under the area's room-id text; how many were
// found.
int FindColorCodes(OdDbDatabase* database, DataMiningState& state, AreaRecord& area) {
  int count = 0;
  for (RoomOutline& hatchOutline : state.HatchOutlines) {
    // The test below works on the plain points, so arcs must be broken up first. The hatch
    // outlines are shared by the areas; after the first area the bulges are gone and the call
    // leaves the points alone.
    EvaluateOutline(hatchOutline);
    // The position tested is that of the room-id text. A hatch elsewhere in the room, not under
    // the text, does not count.
    if (!PointInOrNearPolygon(hatchOutline.Points, area.Position)) continue;
    int layerPosition = -1;
    if (!FindInList(state.HatchLayerList, hatchOutline.Layer, layerPosition)) continue;
    const OdDbObjectId id = database->getOdDbObjectId(OdDbHandle(hatchOutline.Handle.c_str()), false);
    // The hatch is opened again through its handle because the outline holds no pattern or colour.
    // An invalid id or another kind of object gives null and is skipped.
    OdDbHatchPtr hatch = id.isValid() ? OdDbHatch::cast(id.openObject().get()) : OdDbHatchPtr();
    if (hatch.isNull()) continue;
    const int position =
        FindColorPosition(state.ColorTable, OdStringToUtf8(hatchOutline.Layer), HatchLookupItem(hatch.get()));
    if (position == -1) continue;
    SetOdArray(area.ColorCodes[static_cast<size_t>(layerPosition)], position);
    // Counts matched hatches; the caller just asks whether there were any.
    ++count;
  }
  return count;
}

void WriteColorTable(std::ostream& out, const LayerColorTable& table) {
  // Opens the report's outer object and leaves it open: the closing "],\n" expects the "Areas"
  // member to follow. Without the colour table, Report writes the opening brace itself.
  out << "{\n\"ColorCodes\" : [\n";
  for (size_t r = 0; r < table.size(); ++r) {
    if (r) out << ",\n";
    out << "\t{\n\t\"Layer\": " << JsonString(table[r].Layer) << ",\n\t\"Colors\": [\n";
    const std::vector<ColorItem>& colors = table[r].Colors;
    for (size_t k = 0; k < colors.size(); ++k) {
      const ColorItem& item = colors[k];
      if (k) out << ",\n";
      // The index written is one-based: the first colour of a layer, at k = 0, gets 1.
      out << "\t\t{\n\t\t\"Index\": " << k + 1 << ",\n\t\t\"Color\": {\n"
          << "\t\t\t\"Red\": " << item.Red << ",\n\t\t\t\"Green\": " << item.Green << ",\n\t\t\t\"Blue\": "
          << item.Blue << "\n\t\t\t},\n\t\t\"Legend\": " << JsonString(item.Legend) << ",\n";
      if (item.Solid)
        out << "\t\t\"Pattern\": \"SOLID\"";
      else
        out << "\t\t\"Angle\": \"" << item.Angle << "\",\n\t\t\"Spacing\": \"" << JsonNumber(item.Spacing) << "\"";
      out << "\n\t\t}";
    }
    out << "\n\t\t]\n\t}";
  }
  out << "\n],\n";
}

// The area written: square feet (imperial) or square metres (millimetre and centimetre
// drawings), cut to two decimals.
double ReportedArea(double area, int unitsCode) {
  // Cutting, not rounding: 123.456 becomes 12345 hundredths and is reported as 123.45.
  double hundredths = std::trunc(area * 100.0);
  // A square metre has 1000000 square millimetres, so dividing by 10000 gives hundredths directly:
  // 2345678 becomes 234, reported as 2.34. For centimetres 23456 / 100 gives the same 234.
  if (unitsCode == 4) hundredths = std::trunc(area / 10000.0);
  if (unitsCode == 5) hundredths = std::trunc(area / 100.0);
  return hundredths / 100.0;
}

std::string Contents(const OdString& text) {
  // The escapes are resolved on the kit string, before the conversion to UTF-8; the paragraph
  // marks and escaped apostrophes still present are replaced afterwards.
  std::string contents = OdStringToUtf8(DecodeTextEscapes(text));
  ReplaceAll(contents, "\\P", " ");
  ReplaceAll(contents, "\\'", "'");
  return contents;
}

std::string Report(OdDbDatabase* database, DataMiningState& state, std::vector<AreaRecord>& areas,
                   const DataMiningOptions& options) {
  std::ostringstream out;
  if (options.OutputColorCodes)
    WriteColorTable(out, state.ColorTable);
  else
    out << "{\n";
  out << "\"Areas\" : [\n";
  for (size_t a = 0; a < areas.size(); ++a) {
    AreaRecord& area = areas[a];
    if (a) out << ",\n";
    out << "\t{\n\t\"RoomId\": " << JsonString(area.RoomId) << ",\n";
    // The member is left out for an area of 0 or less. The test looks at the uncut area, so 0.004
    // is still written, cut to 0.
    if (area.Area > 0) out << "\t\"Area\": " << JsonNumber(ReportedArea(area.Area, state.DrawingUnitsCode)) << ",\n";
    // No comma follows the handle: the optional "Text" and "Areas" parts each bring their own in
    // front, so the entry stays valid JSON when either is missing.
    out << "\t\"Handle\": " << JsonString(area.Handle);
    if (!area.Texts.empty()) {
      out << ",\n\t\"Text\": [\n";
      for (size_t t = 0; t < area.Texts.size(); ++t) {
        const TextItem& text = area.Texts[t];
        if (t) out << ",\n";
        out << "\t\t\t\t{\n\t\t\t\t\"Contents\": " << JsonString(Contents(text.Text)) << ",\n\t\t\t\t\"Layer\": "
            << JsonString(text.Layer) << ",\n\t\t\t\t\"Handle\": " << JsonString(text.Handle) << "\n\t\t\t\t}";
      }
      out << "\n\t\t\t]";
    }
    // The call also fills area.ColorCodes, so it must run before the loop that writes them. With
    // no match the inner "Areas" member is omitted.
    if (FindColorCodes(database, state, area) > 0) {
      std::ostringstream codes;
      bool first = true;
      for (size_t i = 0; i < state.HatchLayerList.size(); ++i)
        OutputScraperArea(codes, OdStringToUtf8(state.HatchLayerList[i]), area.ColorCodes[i], first);
      out << ",\n\t\"Areas\": [\n" << codes.str() << "\n\t\t]";
    }
    out << "\n\t}";
  }
  out << "\n\t]\n}\n\n";
  return out.str();
}

}  // namespace

bool setAreaInfo(TextItem& text, AreaRecord& area) {
  // The area gets its own copy, so joining texts of one layer in AddText leaves the collected item
  // unchanged. MakeTextItem does not take the extents, which are copied separately.
  TextItem copy = MakeTextItem(text.Handle, text.Text, text.Layer, text.Position);
  copy.Extents = text.Extents;
  area.AddText(copy);
  text.Used = true;
  // The result tells whether the text lies on the tenant layer, in any case of letters; MatchRooms
  // does not use it.
  return text.Layer.iCompare(L"FM-TEXT-TENANT") == 0;
}

// Reads the drawing, settles the parameters, collects the entities, matches texts to rooms and
// writes the report, in that order. Each step leaves its result in the state or the area list for
// the next, and the output file is written last, so an earlier failure writes no report.
int RunScraper(const ModeNames& names, DataMiningState& state, DataMiningOptions& options) {
  TraceScope trace("ProcessScraper");
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after the database pointer and therefore destroyed before it, on every return below,
  // while this function still holds the drawing.
  StateKitObjectsGuard release(state);
  state.DrawingUnitsCode = GetDrawingUnits(database);

  try {
    // This has to come before the lists are split: the parameters may change the options, and
    // AltTextLayers and ExtraAreaLayers are read from them just below.
    if (names.Value.isEmpty())
      ProcessDMParameters(database.get(), state, options, names.RoomLayers, names.TextLayers, names.HatchLayers);
    else
      ProcessDMParameters(database.get(), state, options, names.Value, DataSectionChoice());
    SplitIntoEmptyList(state.RoomLayerList, names.RoomLayers);
    SplitIntoEmptyList(state.TextLayerList, names.TextLayers);
    SplitIntoEmptyList(state.HatchLayerList, names.HatchLayers);
    SplitIntoEmptyList(state.AltTextLayerList, options.AltTextLayers);
    SplitIntoEmptyList(state.ExtraAreaLayerList, options.ExtraAreaLayers);
    CheckSpecialLayerExistance(database.get(), state);

    VerboseMessage("Set Units");
    const double divisor = AreaDivisor(state.DrawingUnitsCode);
    VerboseMessage("Units Sq.", divisor);
    Collect(database.get(), state, divisor);
    // Without a room id there can be no area, so the run ends before matching and leaves the
    // output file alone.
    if (state.TextItems.isEmpty()) {
      PrintMessage("No Room IDs Found");
      return kNoRoomIds;
    }
    std::vector<AreaRecord> areas = MatchRooms(state);
    const std::string report = Report(database.get(), state, areas, options);
    // Checked before writing, because the report would otherwise overwrite the drawing it was made
    // from.
    if (IsSameFile(names.Output, names.Input)) {
      PrintMessage("The area report would replace the input drawing", DecodeToUtf8(names.Output));
      return kReportNotWritten;
    }
    if (!WriteReportFile(names.Output, report)) return kReportNotWritten;
  } catch (const OdError& error) {
    // A kit error from any step in the block, building the report included, ends with the same
    // code as an unreadable drawing.
    PrintMessage("Unable to read the rooms of the drawing", OdStringToUtf8(error.description()));
    return kUnreadableDrawing;
  }
  return 0;
}
