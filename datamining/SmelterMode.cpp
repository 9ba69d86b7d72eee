// The area update mode: the "Areas" entries of a parameter file applied to a drawing's rooms
// (label texts rewritten and wrapped, duplicate labels erased, area hatches recoloured), and
// the drawing saved under the output name.
#include <algorithm>
#include <string>

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/AreaHatches.h"
#include "datamining/AreaPolylines.h"
#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/HatchOutline.h"
#include "datamining/MiningDrawing.h"
#include "datamining/RoomGeometry.h"
#include "datamining/TextWrapping.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

// The layer of the tenant labels, whose height sets the reach of leader-line placement.
const OdString kTenantLayer(L"FM-TEXT-TENANT");
// A single-line text longer than this cannot be wrapped well.
constexpr int kSingleLineLimit = 20;

// One run's shared context, handed by reference through each step. Database and ModelSpace are
// borrowed from smart pointers in RunSmelter, and State and Options refer to its arguments, so a
// SmelterRun must not outlive that call.
struct SmelterRun {
  OdDbDatabase* Database;
  OdDbBlockTableRecord* ModelSpace;
  DataMiningState& State;
  const DataMiningOptions& Options;
  // Starts at 0, meaning no tenant label measured yet. Collect and RewriteLabel only ever raise
  // it; PlaceByLeaderLines turns it into a search reach.
  double MaxLabelHeight = 0.0;
  // Handles of duplicate labels. LabelRoom only notes them here, and FinishDrawing erases them
  // once all entries have been applied.
  OdStringArray EraseList;
};

// An empty handle gives a null id, so callers test isValid() before opening anything; RewriteLabel
// leaves that test to LabelRoom.
OdDbObjectId IdOfHandle(OdDbDatabase* database, const std::string& handle) {
  if (handle.empty()) return OdDbObjectId();
  return database->getOdDbObjectId(OdDbHandle(handle.c_str()), false);
}

// Whether a label's contents hold a paragraph break after their first character.
bool HasParagraphBreak(const OdString& text) { return text.find(L"\\P") > 0; }

void Say(const std::string& line) { WriteStdoutLine(line); }

// ---- Collection --------------------------------------------------------------------------------

void CollectRoomPolyline(const OdDbPolyline* polyline, DataMiningState& state) {
  RoomOutline outline = PolylineOutline(polyline);
  // An outline without points cannot take part in the point-in-polygon tests, so it is dropped
  // before its handle, layer and extents are filled in.
  if (outline.Points.isEmpty()) return;
  outline.Handle = EntityHandle(polyline);
  outline.Layer = polyline->layer();
  outline.ComputeExtents();
  state.RoomOutlines.push_back(outline);
}

void CollectAreaHatch(const OdDbHatch* hatch, DataMiningState& state) {
  RoomOutline outline = HatchRoomOutline(hatch, hatch->layer());
  if (IsDebugLevel(0)) Say("     3D Outline: " + std::to_string(outline.Points.size()));
  if (outline.Points.isEmpty()) return;
  EvaluateOutline(outline);
  state.HatchOutlines.push_back(outline);
}

// Sorts the visible model space entities by exact class first and by layer second. The lists
// filled here are all that ApplyEntry later searches for room numbers, room outlines, labels and
// leader lines.
void Collect(SmelterRun& run) {
  DataMiningState& state = run.State;
  ForEachModelSpaceEntity(run.Database, OdDb::kForRead, [&](OdDbEntity* entity) {
    if (entity->visibility() == OdDb::kInvisible) return;
    const OdString layer = entity->layer();
    const OdString handle = entity->getDbHandle().ascii();
    // Records the handle and tells whether it was new. It has to be tested after the layer,
    // because calling it marks the entity as taken even if nothing is then stored.
    auto takeOnce = [&](OdStringArray& handles) {
      if (handles.contains(handle)) return false;
      handles.push_back(handle);
      return true;
    };
    if (IsExactClass<OdDbText>(entity)) {
      const OdDbText* text = static_cast<OdDbText*>(entity);
      if (IsInList(state.TextLayerList, layer) && takeOnce(state.TextHandles))
        state.TextItems.push_back(MakeTextItem(EntityHandle(text), text->textString(), layer, text->position()));
    } else if (IsExactClass<OdDbMText>(entity)) {
      const OdDbMText* text = static_cast<OdDbMText*>(entity);
      if (IsInList(state.TextLayerList, layer)) {
        // Nested rather than joined to the layer test with &&: a text already taken would
        // otherwise fall through to the label branch when its layer stands in both lists.
        if (takeOnce(state.TextHandles))
          state.TextItems.push_back(MakeTextItem(EntityHandle(text), text->text(), layer, text->location()));
      } else if (IsInList(state.AltTextLayerList, layer)) {
        // Labels keep their raw contents, while room numbers above use the plain text, since
        // ApplyEntry compares those with the entry's room id.
        state.AltTextItems.push_back(MakeTextItem(EntityHandle(text), text->contents(), layer, text->location()));
        if (layer.iCompare(kTenantLayer) == 0) run.MaxLabelHeight = std::max(run.MaxLabelHeight, text->textHeight());
      }
    } else if (IsExactClass<OdDbPolyline>(entity)) {
      const OdDbPolyline* polyline = static_cast<OdDbPolyline*>(entity);
      if (IsInList(state.RoomLayerList, layer)) {
        if (takeOnce(state.RoomHandles)) CollectRoomPolyline(polyline, state);
      } else if (IsInList(state.AltTextLayerList, layer)) {
        // Polylines on the label layers are examined as leader lines; PlaceByLeaderLines later
        // reads the resulting contours by their two end points.
        ExaminePolylineContour(polyline, layer, state.LeaderContours, state);
      }
    } else if (IsExactClass<OdDbHatch>(entity)) {
      if (IsInList(state.HatchLayerList, layer) && takeOnce(state.HatchHandles))
        CollectAreaHatch(static_cast<OdDbHatch*>(entity), state);
    }
  });
}

// ---- Labels ------------------------------------------------------------------------------------

// Rewrites one label inside a room with the entry's text of its layer.
void RewriteLabel(SmelterRun& run, const TextItem& label, const OdString& content, const std::string& roomId) {
  const OdDbObjectId id = IdOfHandle(run.Database, label.Handle);
  OdString newText = DecodeTextEscapes(content);
  if (IsDebugLevel(0)) Say("Contents: " + OdStringToUtf8(newText));
  OdDbObjectPtr object = id.safeOpenObject(OdDb::kForWrite);
  const std::string tail = roomId + " On Layer " + OdStringToUtf8(label.Layer);
  // Reports only a change of state: a label that had a break and still has one, or had none and
  // gets none, prints nothing.
  auto reportWrap = [&](bool wrapped, bool hadBreak) {
    if (wrapped && !hadBreak)
      Say("CRLF Added to Text for Space " + tail);
    else if (!wrapped && hadBreak)
      Say("CRLF Removed from Text for Space " + tail);
  };
  if (OdDbMTextPtr mtext = OdDbMText::cast(object.get()); !mtext.isNull()) {
    if (label.Layer.iCompare(kTenantLayer) == 0) run.MaxLabelHeight = std::max(run.MaxLabelHeight, mtext->textHeight());
    // Read before setContents, which overwrites the old text the report compares against.
    const bool hadBreak = HasParagraphBreak(mtext->contents());
    // Attached at the top, a text that gains a second line grows downward from its insertion point
    // instead of spreading both up and down.
    if (mtext->attachment() == OdDbMText::kMiddleCenter) mtext->setAttachment(OdDbMText::kTopCenter);
    reportWrap(LimitStringLength(newText, run.Options.MaxStringLength), hadBreak);
    mtext->setContents(newText);
  } else if (OdDbTextPtr text = OdDbText::cast(object.get()); !text.isNull()) {
    const bool hadBreak = HasParagraphBreak(text->textString());
    // Only a notice: the text is still limited and written below.
    if (newText.getLength() > kSingleLineLimit) Say("Cannot Wrap Normal Text String, Use MText " + tail);
    reportWrap(LimitStringLength(newText, run.Options.MaxStringLength), hadBreak);
    text->setTextString(newText);
  } else {
    Say("Error: Handle is not for MText Element: " + label.Handle);
  }
}

// Labels placed outside the room, joined to it by a leader line: the nearest unused label of
// each alternative layer to a leader line's outer end.
void PlaceByLeaderLines(SmelterRun& run, RoomOutline& room, AreaRecord& entry) {
  DataMiningState& state = run.State;
  // With no tenant label measured, the height becomes 100 and the reach 200. The value stays in
  // the run, so for later rooms only a label taller than 100 changes it.
  if (run.MaxLabelHeight <= 0.0) run.MaxLabelHeight = 100.0;
  struct Slot {
    double Best;
    std::string Handle;
    OdString Text;
    bool HasText = false;
  };
  // One slot per label layer, at the same index as in AltTextLayerList. Best starts as the reach,
  // so a label must be strictly nearer than twice the tallest tenant text: with a height of 12, a
  // label 23.9 away is accepted and one 24 away is not.
  std::vector<Slot> slots(state.AltTextLayerList.size(), Slot{2.0 * run.MaxLabelHeight, std::string(), OdString()});
  for (TextItem& label : state.AltTextItems) {
    // Labels already claimed, inside a room or by an earlier leader line, are not offered again.
    if (label.Used) continue;
    for (const PolylineContour& contour : state.LeaderContours) {
      OdGePoint3d first, last, outer;
      if (!contour.GetFirstPoint(first) || !contour.GetLastPoint(last)) continue;
      // The end inside the room marks the line as this room's, and the opposite end points to the
      // label. If both ends lie inside, the last point counts as the outer one; if neither does,
      // the line is passed over.
      if (PointIsInPolygon(room, first))
        outer = last;
      else if (PointIsInPolygon(room, last))
        outer = first;
      else
        continue;
      int position = -1;
      if (!FindInList(state.AltTextLayerList, label.Layer, position)) continue;
      Slot& slot = slots[static_cast<size_t>(position)];
      const double distance = label.Position.distanceTo(outer);
      if (distance >= slot.Best) continue;
      label.Used = true;
      slot.Best = distance;
      slot.Handle = label.Handle;
      OdString content;
      if (entry.FindTextByLayer(label.Layer, content)) {
        LimitStringLength(content, run.Options.MaxStringLength);
        slot.Text = content;
        slot.HasText = true;
      }
    }
  }
  // Writing waits until every label has been measured, so each layer's text goes only to the label
  // that ended up nearest.
  for (const Slot& slot : slots) {
    // A label the entry has no text for keeps its own.
    if (slot.Handle.empty() || !slot.HasText) continue;
    const OdDbObjectId id = IdOfHandle(run.Database, slot.Handle);
    if (!id.isValid()) {
      Say("Error: Handle is not not valid: " + slot.Handle);
      continue;
    }
    // The slot's text was already limited to the maximum length when it was chosen, so its breaks
    // are the ones that will be written.
    const bool newBreak = HasParagraphBreak(slot.Text);
    const std::string tail = entry.RoomId;
    auto report = [&](const OdString& old) {
      const bool oldBreak = HasParagraphBreak(old);
      if (newBreak && !oldBreak)
        Say("CRLF Added to Text for Space " + tail);
      else if (oldBreak && !newBreak)
        Say("CRLF Removed from Text for Space " + tail);
    };
    OdDbObjectPtr object = id.safeOpenObject(OdDb::kForWrite);
    if (OdDbMTextPtr mtext = OdDbMText::cast(object.get()); !mtext.isNull()) {
      report(mtext->contents());
      mtext->setContents(slot.Text);
    } else if (OdDbTextPtr text = OdDbText::cast(object.get()); !text.isNull()) {
      report(text->textString());
      text->setTextString(slot.Text);
    } else {
      Say("Error: Handle is not for MText Element: " + slot.Handle);
    }
  }
}

// Within one room the first label found on each layer is kept and rewritten, and further ones on
// that layer are marked for erasing. Leader lines are tried only when no label at all lies inside
// the room.
void LabelRoom(SmelterRun& run, RoomOutline& room, AreaRecord& entry) {
  DataMiningState& state = run.State;
  OdStringArray served;
  bool labelInside = false;
  for (TextItem& label : state.AltTextItems) {
    if (!PointIsInPolygon(room, label.Position.x, label.Position.y)) continue;
    labelInside = true;
    // The layer counts as served even if the entry has no text for it, so a second label there is
    // erased in that case too.
    if (IsInList(served, label.Layer)) {
      label.Used = true;
      Say("Second Text Entity in Space: " + entry.RoomId + "     On Layer: " + OdStringToUtf8(label.Layer) + "   " +
          OdStringToUtf8(label.Text) + "     Handle: " + label.Handle);
      run.EraseList.push_back(OdString(label.Handle.c_str()));
      continue;
    }
    served.push_back(label.Layer);
    label.Used = true;
    OdString content;
    if (IdOfHandle(run.Database, label.Handle).isValid() && entry.FindTextByLayer(label.Layer, content))
      RewriteLabel(run, label, content, entry.RoomId);
  }
  if (!labelInside) PlaceByLeaderLines(run, room, entry);
}

// ---- Entries -----------------------------------------------------------------------------------

void ApplyEntry(SmelterRun& run, AreaRecord entry) {
  DataMiningState& state = run.State;
  const OdString roomId = Utf8ToOdString(entry.RoomId);
  bool roomFound = false;
  // The search ends at the first number text that lies in an outline. An entry without texts never
  // sets roomFound, so its colours are applied at every matching number text.
  for (unsigned t = 0; t < state.TextItems.size() && !roomFound; ++t) {
    const TextItem roomText = state.TextItems[t];
    if (roomText.Text.iCompare(roomId) != 0) continue;
    if (!entry.Texts.empty()) {
      for (RoomOutline& room : state.RoomOutlines) {
        if (!PointIsInPolygon(room, roomText.Position.x, roomText.Position.y)) continue;
        roomFound = true;
        if (IsDebugLevel(0)) {
          Say(OdStringToUtf8(roomText.Text));
          Say(std::string(32, '='));
          Say("Room Outline: " + OdStringToUtf8(room.RoomId));
          Say(std::string(32, '-'));
          Say(std::string(32, '='));
        }
        LabelRoom(run, room, entry);
        break;
      }
      for (const TextItem& text : entry.Texts)
        if (!text.Used)
          Say("No PlaceHolder for Text in Room: " + entry.RoomId + " On Layer: " + OdStringToUtf8(text.Layer));
    }
    const OdGePoint3d point(roomText.Position.x, roomText.Position.y, 0.0);
    bool firstLayer = true;
    // Hatch layers and colour code lists are paired by index, and the shorter of the two sets the
    // end. With three layers and two code lists, the third layer is left alone; an empty code list
    // skips its layer.
    for (unsigned i = 0; i < state.HatchLayerList.size() && i < entry.ColorCodes.size(); ++i) {
      const std::vector<int>& codes = entry.ColorCodes[i];
      if (codes.empty()) continue;
      const OdString& layer = state.HatchLayerList[i];
      if (IsDebugLevel(0)) Say("Processing Hatch for Space: " + entry.RoomId + " On Layer: " + OdStringToUtf8(layer));
      // Existing hatches are removed once per number text, before its first recolouring, and not
      // again for the layers that follow.
      if (firstLayer) {
        if (IsDebugLevel(0)) Say("RemoveExistingHatches");
        RemoveExistingHatches(run.Database, layer, point, state);
        firstLayer = false;
      }
      // A negative result ends the whole run: ApplyEntries catches the error and returns false,
      // and RunSmelter leaves without saving.
      if (SetAreaColor(run.Database, run.ModelSpace, codes, layer, point, state) < 0)
        throw OdError(eInvalidInput, L"the area hatches could not be made");
    }
  }
}

// Applies every entry in order; false (after "Problem processing Space Changes") when one
// failed.
bool ApplyEntries(SmelterRun& run) {
  DataMiningState& state = run.State;
  run.ModelSpace->getSortentsTable(true);
  // The used marks and new hatch ids live in State, so they are reset before the first entry; a
  // mark left set would hide a label from PlaceByLeaderLines.
  state.NewHatchIds.clear();
  for (TextItem& text : state.TextItems) text.Used = false;
  for (TextItem& text : state.AltTextItems) text.Used = false;
  for (RoomOutline& room : state.RoomOutlines) room.HasRoomId = false;
  for (const AreaRecord& entry : state.AreaRecords) {
    try {
      ApplyEntry(run, entry);
    } catch (const OdError& error) {
      PrintMessage("Problem processing Space Changes", OdStringToUtf8(error.description()));
      return false;
    } catch (const std::exception&) {
      PrintMessage("Problem processing Space Changes");
      return false;
    }
  }
  return true;
}

void FinishDrawing(SmelterRun& run) {
  DataMiningState& state = run.State;
  VerboseMessage("Move new items to bottom");
  if (!state.NewHatchIds.isEmpty()) {
    // The new hatches go to the bottom of the draw order so that they do not cover the labels and
    // lines of their rooms.
    run.ModelSpace->getSortentsTable(true)->moveToBottom(state.NewHatchIds);
    state.NewHatchIds.clear();
  }
  for (const OdString& handle : run.EraseList) {
    const OdDbObjectId id = IdOfHandle(run.Database, OdStringToUtf8(handle));
    // A handle can be listed twice, for example when two entries name the same room; the second
    // time the object is already erased and is skipped.
    if (!id.isValid() || id.isErased()) continue;
    OdDbObjectPtr object = id.openObject(OdDb::kForWrite);
    if (!object.isNull()) object->erase();
  }
}

}  // namespace

int RunSmelter(const ModeNames& names, DataMiningState& state, DataMiningOptions& options) {
  TraceScope trace("ProcessSmelter");
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after the database, so it is destroyed first on every return path, while the database
  // still exists.
  StateKitObjectsGuard release(state);

  try {
    // Without a value the layer names go straight into the parameter call. With one, only the
    // Areas section is requested and the three layer lists are split here afterwards.
    if (names.Value.isEmpty()) {
      ProcessDMParameters(database.get(), state, options, names.RoomLayers, names.TextLayers, names.HatchLayers);
    } else {
      DataSectionChoice sections;
      sections.Areas = true;
      ProcessDMParameters(database.get(), state, options, names.Value, sections);
      SplitIntoEmptyList(state.RoomLayerList, names.RoomLayers);
      SplitIntoEmptyList(state.TextLayerList, names.TextLayers);
      SplitIntoEmptyList(state.HatchLayerList, names.HatchLayers);
    }
    // Both parameter calls above receive the options, so the label layers are split only after
    // them, yet before Collect, which sorts entities by this list.
    SplitIntoEmptyList(state.AltTextLayerList, options.AltTextLayers);
    CheckSpecialLayerExistance(database.get(), state);

    // The model space pointer lives only inside this block, so the write-opened record is released
    // before the drawing is saved.
    OdDbBlockTableRecordPtr modelSpace = OpenModelSpaceBlock(database.get(), OdDb::kForWrite);
    SmelterRun run{database.get(), modelSpace.get(), state, options, 0.0, OdStringArray()};
    Collect(run);
    // An entry that failed leaves the drawing half changed: it is not saved.
    if (!ApplyEntries(run)) return kUpdateFailed;
    FinishDrawing(run);
  } catch (const OdError& error) {
    PrintMessage("Problem processing Space Changes", OdStringToUtf8(error.description()));
    return kUpdateFailed;
  }

  VerboseMessage("Save file");
  LogValue("Writing to", names.Output);
  PrintMessage("Creating new DWG file", DecodeToUtf8(names.Output));
  if (!SaveMiningDrawing(database.get(), names.Output)) return kUnsavedDrawing;
  LogValue("Done writing to", names.Output);
  return 0;
}
