// The demonstration lease-plan generator (CreateDummyEntities, CDE): fills the rooms of a floor
// plan with invented tenants and lease figures (or the texts of the parameter file's "Areas"),
// labels them on five room-text layers, hatches them on the plan-view layers, links each room
// outline to the viewer's demonstration page, saves the drawing and writes the three JSON side
// files.
#include <cmath>
#include <random>

#include "app/RunStatistics.h"
#include "common/DrawingDatabase.h"
#include "common/NameRoutines.h"
#include "common/PolygonGeometry.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/Collection.h"
#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/LeasePlan.h"
#include "datamining/MiningDrawing.h"
#include "datamining/ModeEntries.h"
#include "datamining/TenantTables.h"
#include "datamining/TextWrapping.h"
#include "engine/DatabaseEdits.h"
#include "kit/db/DbHyperlink.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

// The room-number texts carry this prefix; the room id is the text without its first seven
// characters.
const OdString kRoomNumberPrefix(L"B-L03-M");
// The viewer's demonstration page; the room link adds "/rltl?s=&id=" and the room id.
const char* const kDemoViewerAddress = "https://demo.planwright.example";
// The room texts' height when the plan has no green multi-line room number to take it from
// and no room-number text with a height.
constexpr double kFallbackTextHeight = 2.5;

// Indexed by RoomTextLayer, so the names must stay in the enum's order. Another layer would also
// need a larger m_layers and a longer loop in ProcessRooms, which both count to five.
const wchar_t* const kRoomTextLayers[] = {L"Lumisift_Name", L"Lumisift_Area", L"Lumisift_Sales", L"Lumisift_Costs",
                                          L"Lumisift_ID"};
enum RoomTextLayer { kNameLayer, kAreaLayer, kSalesLayer, kCostsLayer, kIdLayer };

// One run of the generator on one drawing.
class LeasePlanRun {
 public:
  // The run keeps plain pointers and references, so the database, model space, state and options
  // must outlive it. The draws are seeded once, here, and the whole run follows that one sequence.
  LeasePlanRun(OdDbDatabase* database, OdDbBlockTableRecord* modelSpace, DataMiningState& state,
               const DataMiningOptions& options, bool basic, std::mt19937::result_type seed)
      : m_database(database), m_modelSpace(modelSpace), m_state(state), m_options(options), m_basic(basic),
        m_draws(seed) {}

  // Call order matters: PrepareLayers fills the colour ranges and Collect fills the outlines, the
  // texts and the text heights, and ProcessRooms uses them all. MoveHatchesToBottom comes last
  // because it works on the hatch ids gathered during the room loop.
  void PrepareLayers();
  void Collect();
  void PrepareTextStyles();
  // The room loop; false when a room could not be completed (reported; the loop goes on).
  bool ProcessRooms(LeasePlanSideFiles& files);
  void MoveHatchesToBottom();
  bool Changed() const { return m_changed; }

 private:
  void ProcessRoom(RoomOutline& outline, TextItem& text, LeasePlanSideFiles& files);
  void AttachHyperlink(const RoomOutline& outline, const std::string& roomId);
  void AssignTenant(RoomLease& room);
  void PlaceTexts(const RoomLease& room, const TextItem& text);
  double TextHeight() const;

  OdDbDatabase* m_database;
  OdDbBlockTableRecord* m_modelSpace;
  DataMiningState& m_state;
  const DataMiningOptions& m_options;
  bool m_basic;
  // The property and plan names the side files carry.
  const OdString m_propertyName{L"Sample Property"};
  const OdString m_floorName{L"Sample Floor"};
  LeaseDraws m_draws;
  TenantTables m_tenants;
  // Names taken so far from tables 1 to 4. AssignTenant holds the first two against the remaining
  // counts in m_tenants and the last two against fixed table sizes.
  int m_drawn1 = 0, m_drawn2 = 0, m_drawn3 = 0, m_drawn4 = 0;
  std::vector<ColourRange> m_ranges;
  double m_maxMTextHeight = 0.0;   // of the green multi-line room numbers
  double m_maxTextHeight = 0.0;    // of the single-line room numbers
  OdDbObjectId m_layers[5];
  OdDbObjectId m_regularStyle, m_boldStyle;
  bool m_changed = false;
};

void LeasePlanRun::PrepareLayers() {
  m_ranges = ColourRanges(m_state.ColorTable);
  for (const ColourRange& range : m_ranges) getLayer(m_database, Utf8ToOdString(range.Layer));
}

// Gathers room outlines and room-number texts in one walk over model space and records the largest
// text height of either kind on the way. Invisible entities are skipped, which also keeps out room
// numbers that PlaceTexts hid in an earlier run.
void LeasePlanRun::Collect() {
  ForEachModelSpaceEntity(m_database, OdDb::kForRead, [&](OdDbEntity* entity) {
    if (entity->visibility() == OdDb::kInvisible) return;
    OdString layer = entity->layer();
    // RunLeasePlan upper-cases both layer lists, so the entity's layer must be upper-cased as well
    // for the names to match.
    layer.makeUpper();
    const OdString handle = entity->getDbHandle().ascii();
    auto roomNumber = [&](const OdString& text, const OdGePoint3d& position) {
      // The state may already hold this handle; a second entry would put the same text into
      // TextItems twice.
      if (m_state.TextHandles.contains(handle)) return;
      m_state.TextHandles.push_back(handle);
      // The prefix is cut off by its length, so "B-L03-M101" is stored as room id "101".
      m_state.TextItems.push_back(
          MakeTextItem(EntityHandle(entity), text.mid(kRoomNumberPrefix.getLength()), OdString(), position));
    };
    if (IsExactClass<OdDbPolyline>(entity)) {
      if (IsInList(m_state.RoomLayerList, layer)) ProcessDUPolylines(static_cast<OdDbPolyline*>(entity), m_state);
    } else if (IsExactClass<OdDbText>(entity)) {
      const OdDbText* text = static_cast<OdDbText*>(entity);
      if (!IsInList(m_state.TextLayerList, layer) || text->textString().find(kRoomNumberPrefix) < 0) return;
      m_maxTextHeight = std::max(m_maxTextHeight, text->height());
      roomNumber(text->textString(), text->position());
    } else if (IsExactClass<OdDbMText>(entity)) {
      const OdDbMText* text = static_cast<OdDbMText*>(entity);
      // Multi-line texts count as room numbers only in green (colour index 3); single-line texts
      // are taken in whatever colour they have.
      if (text->colorIndex() != 3 || !IsInList(m_state.TextLayerList, layer)) return;
      const OdString plain = text->text();
      if (plain.find(kRoomNumberPrefix) < 0) return;
      m_maxMTextHeight = std::max(m_maxMTextHeight, text->textHeight());
      roomNumber(plain, text->location());
    }
  });
}

// A green multi-line height wins even when a single-line text is taller. The result is positive in
// every case, so the line spacing in PlaceTexts cannot collapse to zero.
double LeasePlanRun::TextHeight() const {
  if (m_maxMTextHeight > 0) return m_maxMTextHeight;
  return m_maxTextHeight > 0 ? m_maxTextHeight : kFallbackTextHeight;
}

void LeasePlanRun::PrepareTextStyles() {
  OdDbSymbolTablePtr styles = m_database->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  auto prepare = [&](const wchar_t* name, const wchar_t* typeface) {
    const OdDbObjectId existing = styles->getAt(OdString(name));
    if (!existing.isNull()) {
      OdDbTextStyleTableRecordPtr style = existing.safeOpenObject(OdDb::kForWrite);
      // An existing style is changed in place, so texts already in the drawing that use "Standard"
      // or "Bold" take on the new typeface too.
      style->setFont(OdString(typeface), false, false, 0, 54);
      return existing;
    }
    return addStyle(OdDbDatabasePtr(m_database), OdString(name), OdString(typeface), 10.0, 1.0, 10.0, 0.0);
  };
  m_regularStyle = prepare(L"Standard", L"Arial");
  m_boldStyle = prepare(L"Bold", L"Arial Bold");
}

// Adds the viewer link to the room's polyline. Each missing piece (handle, polyline, hyperlink
// support) ends the method quietly, and ProcessRoom goes on with a room that has no link.
void LeasePlanRun::AttachHyperlink(const RoomOutline& outline, const std::string& roomId) {
  const OdDbObjectId id = m_database->getOdDbObjectId(OdDbHandle(outline.Handle.c_str()), false);
  if (!id.isValid()) return;
  OdDbPolylinePtr polyline = OdDbPolyline::cast(id.openObject(OdDb::kForWrite).get());
  if (polyline.isNull()) return;
  OdDbEntityHyperlinkPEPtr links = OdDbEntityHyperlinkPE::cast(polyline->queryX(OdDbEntityHyperlinkPE::desc()));
  if (links.isNull()) return;
  OdDbHyperlinkCollectionPtr collection;
  links->getHyperlinkCollection(polyline.get(), collection);
  // A polyline without links may yield no collection, so one is made here. Links already present
  // are kept and the new one goes behind them.
  if (collection.isNull()) collection = OdDbHyperlinkCollection::createObject();
  const std::string address = std::string(kDemoViewerAddress) + "/rltl?s=&id=" + PercentEncoded(roomId);
  collection->addTail(Utf8ToOdString(address), Utf8ToOdString("Room ID: " + roomId), OdString());
  links->setHyperlinkCollection(polyline.get(), collection.get());
  if (!links->hasHyperlink(polyline.get())) ReportAssertion("hpe->hasHyperlink(pPoly)", "DataMining", __LINE__);
}

// Tries the tenant tables from the most specific to the most general. A room of 820.5 with sales
// of 1500 first asks table 3 (area above 700), then table 2 (sales above 1200), then table 1; if
// none gives a name it becomes vacant.
void LeasePlanRun::AssignTenant(RoomLease& room) {
  auto take = [&](std::vector<std::string>& table, int size) {
    // An empty name means the draw gave no tenant, and the caller's condition then falls through
    // to the next table. Each attempt uses up a random draw, so reordering the branches changes
    // the results for a given seed.
    const std::string name = TakeTenantName(table, m_draws.Draw(1, size));
    room.Tenant = Utf8ToOdString(name);
    return !name.empty();
  };
  // The take call stands last in each condition because it removes a name from the table; the
  // cheaper tests must have passed before that happens.
  if (IsFoodCourtRoom(room.RoomId) && m_drawn4 < TenantTable4Size && take(m_tenants.Table4, TenantTable4Size)) {
    ++m_drawn4;
    room.Category = "350 - Food Court";
  } else if (room.AreaValue > 700.0 && m_drawn3 < TenantTable3Size && take(m_tenants.Table3, TenantTable3Size)) {
    ++m_drawn3;
  } else if (room.Sales > 1200 && m_drawn2 < m_tenants.Remaining2 && take(m_tenants.Table2, TenantTable2Size)) {
    ++m_drawn2;
    --m_tenants.Remaining2;
  } else if (m_drawn1 < m_tenants.Remaining1 && take(m_tenants.Table1, TenantTable1Size)) {
    ++m_drawn1;
    --m_tenants.Remaining1;
  } else {
    room.Tenant = L"Vacant";
    // OdString::empty clears the text; the query is isEmpty. The amounts drawn in ProcessRoom must
    // not show on a vacant room.
    room.SalesText.empty();
    room.CostsText.empty();
    room.Case = LeaseCase::Vacant;
    return;
  }
  room.Case = LeaseCase::Tenant;
}

// Stacks the labels downwards around the room number's position. With h = 2.5 and the number at y
// = 100, the name goes to 106.25, the id to 102.5, the area to 98.75, the sales to 95 and the
// costs to 91.25.
void LeasePlanRun::PlaceTexts(const RoomLease& room, const TextItem& text) {
  const double h = TextHeight();
  const OdDbDatabasePtr database(m_database);
  OdGePoint3d at = text.Position;
  // The lambda captures the insertion point by reference, so each call uses the value that the
  // steps before it left in "at".
  auto place = [&](const OdString& contents, double height, RoomTextLayer layer, const OdDbObjectId& style) {
    addMTextEnt(database, m_modelSpace, at, contents, height, m_layers[layer], 7, 0.0, style, 0, 1);
  };
  at.y += 2.5 * h;
  place(room.WrappedTenant, 1.25 * h, kNameLayer, m_boldStyle);
  const OdDbObjectId numberId = m_database->getOdDbObjectId(OdDbHandle(text.Handle.c_str()), false);
  OdDbEntityPtr number = numberId.isValid() ? OdDbEntity::cast(numberId.openObject(OdDb::kForWrite).get())
                                            : OdDbEntityPtr();
  if (!number.isNull()) {
    // The original number is hidden, not erased, and the id text takes its place; without hiding
    // it the two would overlap.
    number->setVisibility(OdDb::kInvisible);
    at.y -= 1.5 * h;
    place(Utf8ToOdString(room.RoomId), h, kIdLayer, m_regularStyle);
  } else {
    // Without the original number there is no id line, so the stack restarts at the text position:
    // for h = 2.5 and y = 100 the area lands at 96.25.
    at = text.Position;
  }
  at.y -= 1.5 * h;
  place(room.AreaText, h, kAreaLayer, m_regularStyle);
  at.y -= 1.5 * h;
  place(room.SalesText, h, kSalesLayer, m_regularStyle);
  at.y -= 1.5 * h;
  place(room.CostsText, h, kCostsLayer, m_regularStyle);
}

// Builds the lease of one room, from its parameter record if there is one and from random draws
// otherwise, then links, hatches and labels it. The side-file entry comes last, so a room that
// throws earlier is not written there.
void LeasePlanRun::ProcessRoom(RoomOutline& outline, TextItem& text, LeasePlanSideFiles& files) {
  RoomLease room;
  room.RoomId = OdStringToUtf8(text.Text);
  AttachHyperlink(outline, room.RoomId);
  // Both amounts are drawn before the record lookup, so a room with a record uses up the same two
  // draws as one without.
  room.Sales = m_draws.Draw(800, 2500);
  room.Cost = m_draws.Draw(100, 450);
  room.Tenant = L"Tenant";
  room.SalesText = Utf8ToOdString("$" + std::to_string(room.Sales));
  room.CostsText = Utf8ToOdString("$" + std::to_string(room.Cost));
  // Cuts the area to one decimal without rounding up: 812.37 becomes 8123.7, then 8123, then
  // 812.3.
  room.AreaValue = std::trunc(10.0 * outline.Area) / 10.0;
  room.AreaText = AreaText(room.AreaValue);

  AreaRecord* entry = nullptr;
  for (AreaRecord& record : m_state.AreaRecords)
    if (EqualsNoCase(record.RoomId, room.RoomId)) {
      entry = &record;
      break;
    }
  if (entry) {
    room.Case = LeaseCase::Found;
    // The defaults are cleared first because FindTextByLayer leaves its output alone when the
    // layer is absent; the label then stays blank instead of showing an invented figure.
    room.Tenant.empty();
    room.SalesText.empty();
    room.CostsText.empty();
    entry->FindTextByLayer(OdString(L"Lumisift_Name"), room.Tenant);
    entry->FindTextByLayer(OdString(L"Lumisift_Sales"), room.SalesText);
    entry->FindTextByLayer(OdString(L"Lumisift_Costs"), room.CostsText);
    OdString area;
    // The area differs from the other texts: without a record text, the measured area stays.
    // AreaValue keeps the measured figure either way.
    if (entry->FindTextByLayer(OdString(L"Lumisift_Area"), area)) room.AreaText = area;
  } else {
    // A zero means vacant. In basic mode it is fixed at zero, so every room without a record is
    // vacant and no tenant name is drawn.
    const int vacancy = m_basic ? 0 : m_draws.Draw(0, 30);
    if (vacancy == 0) {
      room.Case = LeaseCase::Vacant;
      room.Tenant = L"Vacant";
      room.SalesText.empty();
      room.CostsText.empty();
    } else {
      AssignTenant(room);
    }
  }
  room.WrappedTenant = room.Tenant;
  LimitStringLength(room.WrappedTenant, m_options.MaxStringLength);

  text.Used = true;
  outline.HasRoomId = true;
  // The flag is set before the labels are placed, so a hatch reported here still leads to a save
  // if PlaceTexts throws.
  if (HatchRoom(m_database, m_modelSpace, m_state, room, outline, text.Position, entry, m_ranges, m_draws))
    m_changed = true;
  PlaceTexts(room, text);
  m_changed = true;
  files.AddRoom(room, m_propertyName, m_floorName, m_draws);
}

bool LeasePlanRun::ProcessRooms(LeasePlanSideFiles& files) {
  for (int i = 0; i < 5; ++i) m_layers[i] = getLayer(m_database, OdString(kRoomTextLayers[i]));
  // Basic mode never draws from the tenant tables, so they need no preparation there.
  if (!m_basic) m_tenants.RemoveRepeats();
  PrepareTextStyles();
  // The heads are written before the check for empty lists, so a plan without rooms still gets
  // them.
  files.WriteHeads(m_propertyName, m_floorName);
  bool complete = true;
  if (m_state.TextItems.isEmpty() || m_state.RoomOutlines.isEmpty()) return complete;
  for (RoomOutline& outline : m_state.RoomOutlines) {
    std::string roomId;
    bool named = false;
    for (TextItem& text : m_state.TextItems) {
      // The first text with a non-empty id settles the outline. A text that holds just the prefix
      // gives an empty id; it is processed, but the search goes on for a better one.
      if (named && !roomId.empty()) break;
      if (!PointInOrNearPolygon(outline.Points, text.Position)) continue;
      named = true;
      roomId = OdStringToUtf8(text.Text);
      // The catch sits inside the loop so that one failing room does not stop the others. Its id
      // is already set, so the outline is not tried again with another text.
      try {
        ProcessRoom(outline, text, files);
      } catch (const OdError& error) {
        PrintMessage("Error in CreateDummyEntities",
                     "room " + roomId + " (" + outline.Handle + "): " + OdStringToUtf8(error.description()));
        complete = false;
      }
    }
  }
  return complete;
}

void LeasePlanRun::MoveHatchesToBottom() {
  VerboseMessage("Move new items to bottom");
  if (m_state.NewHatchIds.isEmpty()) return;
  // New hatches would otherwise be drawn over older entities and cover them. The argument true
  // creates the draw-order table if the block has none.
  m_modelSpace->getSortentsTable(true)->moveToBottom(m_state.NewHatchIds);
  m_state.NewHatchIds.clear();
}

}  // namespace

// Runs the generator with a given seed, which starts the same sequence of draws each time. A
// failed save outranks kReportNotWritten in the returned code.
int RunLeasePlan(const ModeNames& names, DataMiningState& state, DataMiningOptions& options, bool basic,
                 std::uint32_t seed) {
  TraceScope trace("CreateDummyEntities");
  PrintMessage("Input File", OdStringToUtf8(names.Input));
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after the database, so its destructor runs before the database pointer is released,
  // on every return path below.
  StateKitObjectsGuard release(state);

  OdString value = names.Value;
  // "*basic*" is a switch, not a parameter file name. It is cleared so that the layer names are
  // used as if no value had been given.
  if (value.iCompare(L"*basic*") == 0) {
    basic = true;
    value.empty();
  }
  if (value.isEmpty()) {
    ProcessDMParameters(database.get(), state, options, names.RoomLayers, names.TextLayers, OdString());
  } else {
    DataSectionChoice sections;
    sections.Areas = true;
    ProcessDMParameters(database.get(), state, options, value, sections);
  }
  if (state.ColorTable.empty()) {
    PrintMessage("No Layer Color Table found", "LayerColor.csv");
    return kUnsavedDrawing;
  }

  int result = 0;
  bool changed = false;
  try {
    // The pointer lives inside the try block, so model space is closed again before the drawing is
    // saved.
    OdDbBlockTableRecordPtr modelSpace = OpenModelSpaceBlock(database.get(), OdDb::kForWrite);
    SplitIntoEmptyList(state.RoomLayerList, names.RoomLayers);
    SplitIntoEmptyList(state.TextLayerList, names.TextLayers);
    for (OdString& layer : state.RoomLayerList) layer.makeUpper();
    for (OdString& layer : state.TextLayerList) layer.makeUpper();

    LeasePlanRun run(database.get(), modelSpace.get(), state, options, basic, seed);
    run.PrepareLayers();
    run.Collect();
    // The state is shared by the whole program and can carry marks from earlier work, so they are
    // reset before the rooms are matched.
    for (TextItem& text : state.TextItems) text.Used = false;
    for (RoomOutline& outline : state.RoomOutlines) outline.HasRoomId = false;
    modelSpace->getSortentsTable(true);
    state.NewHatchIds.clear();

    LeasePlanSideFiles files(names.Output);
    run.ProcessRooms(files);
    // Failing side files change the result but do not stop the drawing from being saved.
    if (!files.Finish()) result = kReportNotWritten;
    run.MoveHatchesToBottom();
    changed = run.Changed();
  } catch (const OdError& error) {
    PrintMessage("Error in CreateDummyEntities", OdStringToUtf8(error.description()));
    return kUnsavedDrawing;
  }

  VerboseMessage("Save file");
  // Without a changed room no drawing is written, and the result stays that of the side files.
  if (changed) {
    LogValue("Writing to", names.Output);
    PrintMessage("Creating new DWG file", DecodeToUtf8(names.Output));
    if (!SaveMiningDrawing(database.get(), names.Output)) return kUnsavedDrawing;
    LogValue("Done writing to", names.Output);
  }
  return result;
}

int CreateDummyEntities(const DataMiningOptions& runOptions, OdString input, OdString output, OdString value,
                        OdString roomLayers, OdString textLayers) {
  // RunLeasePlan takes the options by non-const reference; the copy keeps the caller's options as
  // they were.
  DataMiningOptions options = runOptions;
  std::random_device source("default");
  return RunLeasePlan(ModeNames{input, output, value, roomLayers, textLayers, OdString(), OdString()},
                      ProgramDataMiningState(), options, options.CreateDummyEntitiesBasic, source());
}
