// The program's vectorization view. The kit calls its draw once per drawable of a view or layout;
// the dispatch names the entity to the writer, decides what it becomes and hands it to the kit's
// own drawing, whose primitives reach the device's geometry sink.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GeMatrix.h"
#include "kit/gi/GiClipBoundary.h"
#include "kit/gs/GsBaseVectorize.h"
#include "kit/kernel/OdString.h"
#include "device/DeviceState.h"
#include "device/PointListMeaning.h"
#include "device/PrimitiveTraits.h"

class ExGsSimpleDevice;
class TRANS_BASE2;
struct RunOptions;
class OdGiConveyorGeometryDumper;
class OdDbEntity;
class OdDbBlockReference;
class OdDbAttribute;
class OdDbLayerTableRecord;
class OdDbRasterImageDef;

class ExSimpleView : public OdGsBaseVectorizeViewDef {
 public:
  ExSimpleView();
  ~ExSimpleView() override;

  // ---- The kit's operations this view overrides -------------------------------------------------
  void beginViewVectorization() override { OnBeginVectorization(); }
  void draw(const OdGiDrawable* drawable) override;
  void updateViewport() override { SetUpClipping(); }
  double deviation(const OdGiDeviationType type, const OdGePoint3d& point) const override {
    return GetDeviation(type, point);
  }
  void onTraitsModified() override { OnTraitsChanged(); }

  void OnBeginVectorization();
  double GetDeviation(OdGiDeviationType type, const OdGePoint3d& point) const;
  void SetUpClipping();
  void OnTraitsChanged();

  // Empties the members that every new view starts without (createView).
  void ResetViewMembers();
  ExGsSimpleDevice* simpleDevice() const;
  // What the next point lists stand for: the device's (SetPointListMeaning), or the view's own
  // while it has none.
  void SetPointListMeaning(PointListMeaning* pending) { m_pending = pending ? pending : &m_ownMeaning; }
  PointListMeaning& Meaning() { return *m_pending; }
  // The traits the primitives are drawn with: the device's (SetTraits), or the view's own while it
  // has none.
  void SetTraits(PrimitiveTraits* traits) { m_traits = traits ? traits : &m_ownTraits; }
  PrimitiveTraits& Traits() { return *m_traits; }
  OdGiConveyorGeometryDumper* geometrySink() const;
  // The drawing state and the settings the view draws with: the device's (SetDeviceState), or the
  // view's own while it has none.
  void SetDeviceState(DeviceState* state, const DeviceSettings* settings) {
    m_state = state ? state : &m_ownState;
    m_settings = settings ? settings : &m_ownSettings;
  }
  // The writer the view's dispatch feeds: the device's (null: none).
  void SetWriter(TRANS_BASE2* writer) { m_writer = writer; }
  TRANS_BASE2* Writer() const { return m_writer; }
  // The run's options: the writer's, the defaults without a writer.
  const RunOptions& RunSettings() const;
  DeviceState& State() { return *m_state; }
  const DeviceState& State() const { return *m_state; }

  // ---- State of the dispatch -----------------------------------------------------------------------
  OdGiClipBoundary EyeClipBoundary;
  bool BlocksOn = false;           // the writer groups block references
  OdString BlockLineType;          // line type of the block reference being drawn (for BYBLOCK)
  OdString BlockLayer;             // layer of the block reference being drawn
  OdString CurrentHyperlink;       // the hyperlink last handed to the writer
  OdString CurrentHyperlinkText;   // and its description
  // The names of the block references being drawn and their layers, outermost first. The names
  // are those the view keeps for the run (see BlockFactsOf, SymbolName): no copy per reference.
  std::vector<const OdString*> BlockNameStack;
  std::vector<const OdString*> BlockLayerStack;
  std::vector<std::string> BlockHandleStack;
  std::vector<OdGeMatrix3d> TransformStack;
  OdGeMatrix3d CurrentTransform;
  std::vector<OdString> GroupTexts;
  bool ViewFlags[3] = {false, false, false};

 private:
  // What the dispatch asks of an entity's class, worked out once per class instead of by class
  // name for every entity.
  struct EntityClass {
    std::string DxfName;  // the DXF name in ASCII ("LINE"); empty for a class without one
    std::string Name;     // the class name in ASCII ("AcDbLine")
    bool Sun = false, Wipeout = false, Table = false, MLeader = false, OleFrame = false, Hatch = false,
         Region = false, RasterImage = false, Proxy = false, Dimension = false;
    bool Generic = false;         // drawn by the generic colour and line-type path
    bool EmbeddedRaster = false;  // the embedded raster image of an AEC drawing
    // The class among those the dispatch branches on by identity (Other for any other class).
    enum class Id : unsigned char {
      Other, Point, Solid, Attribute, Viewport, BlockReference, MInsert, Line, Arc, Ellipse, Polyline,
      Polyline2d, Polyline3d, Circle, MText, Text
    };
    Id Is = Id::Other;
    // The hyperlink service of the class (its protocol extension, looked up on the first entity of
    // the class: extensions are registered when the kit starts), and whether it was looked up.
    OdRxObject* HyperlinkService = nullptr;
    bool HyperlinkServiceKnown = false;
    bool Weighted = false;  // a curve whose line weight the dispatch sets (lines, arcs, circles, polylines)
  };
  EntityClass& ClassOf(const OdRxClass* cls);
  // The name of the symbol table record of an id (a layer, a line type) as the entity's own
  // layer() and linetype() give it, read once per vectorization: records are not renamed while a
  // view is drawn. The missing text for an id without a record.
  const OdString& SymbolName(const OdDbObjectId& id, const OdString& missing);
  // The layer record of an entity, as EntityLayer opens it; the record opened last is given again
  // while the entity's layer id still holds the same object (an entity asks several times).
  OdSmartPtr<OdDbLayerTableRecord> LayerOf(const OdDbEntity* entity);
  // What a line type's name says, compared once per name instead of for every entity.
  enum class LineTypeWord : unsigned char { Other, Continuous, ByBlock, ByLayer };
  struct SymbolRecordName;
  // SymbolName's record of an id: null for an id without a symbol table record.
  const SymbolRecordName* SymbolEntry(const OdDbObjectId& id);
  static LineTypeWord WordOf(const OdString& name);
  struct NamedLineType {
    const OdString* Name;
    LineTypeWord Word;
  };
  // The line type name of an id as SymbolName gives it, with its word; the missing one for an id
  // without a record.
  NamedLineType LineTypeName(const OdDbObjectId& id, const NamedLineType& missing);

  // What the dispatch asks of a block table record, worked out once per record instead of for
  // every reference: records are not renamed while a view is drawn.
  struct BlockFacts {
    const OdDbObject* Object = nullptr;  // the record the facts were read from, and its class
    const OdRxClass* Class = nullptr;
    const void* Names = nullptr;  // the anonymous block names the name was looked up in
    // The block's name in one of the forms the dispatch uses, with what that form holds.
    struct Named {
      OdString Name;
      bool Viewport = false;       // the name holds "Viewport"
      bool AnonymousCell = false;  // the name holds "AnonymusCell" (no group of its own)
      bool RoomLabel = false;      // the name is the room label block's
    };
    Named Plain;  // as getBlockName gives it
    Named Upper;  // in upper case, the form used while blocks are mapped to images
    bool Anonymous = false, External = false;
  };
  // The facts of the block record of an id; they stay in place for the whole view.
  const BlockFacts& BlockFactsOf(const OdDbObjectId& id);

  // What one call of draw pushed on the block stacks, so that it pops exactly that.
  struct Pushed {
    bool name = false, layer = false, handle = false, transform = false;
    const BlockFacts::Named* group = nullptr;  // the block name whose group was begun
  };
  // The texts of the enclosing block reference that a block reference or dimension may change,
  // kept while it is drawn; the entries are reused, so that keeping them copies into room held.
  struct KeptTexts {
    OdString BlockLineType, BlockLayer, RoomLabel;
  };
  std::vector<KeptTexts> m_keptTexts;
  std::size_t m_keptDepth = 0;

  // Branches of the dispatch; each returns false when the drawable is not to be handed over.
  void ScaleForViewport();
  void ProcessHyperlinks(const OdDbEntity* entity, EntityClass& kind);
  bool ProcessBlockReference(const OdDbEntity* entity, Pushed& pushed, bool& insideBlockReference);
  void ProcessDimension(const OdDbEntity* entity, Pushed& pushed, bool& insideBlockReference);
  // layerEntry: SymbolEntry of the entity's layer id.
  void ProcessEntityLayer(const OdDbEntity* entity, const SymbolRecordName* layerEntry);
  bool ProcessAttribute(const OdDbEntity* entity);
  bool ProcessMText(const OdDbEntity* entity);
  bool ProcessText(const OdDbEntity* entity);
  bool ProcessOleFrame(const OdDbEntity* entity);
  bool ProcessCircle(const OdDbEntity* entity);
  bool ProcessEllipse(const OdDbEntity* entity);
  bool ProcessSolid(const OdDbEntity* entity);
  bool Process2dPolyline(const OdDbEntity* entity);
  bool ProcessPolyline(const OdDbEntity* entity);
  bool ProcessHatch(const OdDbEntity* entity);
  bool ProcessRasterImage(const OdDbEntity* entity);
  // An image definition's file converted to a PNG beside the output (at most pixelBound pixels),
  // which the definition names from then on. The PNG's name.
  std::string ConvertDefinition(OdDbRasterImageDef* def, const std::string& imageFile, const OdString& found,
                                int brightness, double pixelBound, bool loaded);
  void ProcessLineWeight(const OdDbEntity* entity);
  // The generic path: colour, line type and extents; false when the entity is not drawn.
  bool ProcessGeneric(const OdDbEntity* entity, const EntityClass& kind, bool& switchedToContinuous,
                      OdDbObjectId& ownLinetype);
  void AddEntityExtents(const OdDbEntity* entity);
  bool CollectingExtents() const;
  // Draws a temporary entity through the kit's own drawing.
  void DrawThroughKit(const OdGiDrawable* drawable);
  // Converts a width in drawing units to an output stroke width.
  double WidthInOutput(double width, bool divideByScaling) const;

  TRANS_BASE2* m_writer = nullptr;
  DeviceState m_ownState;
  DeviceState* m_state = &m_ownState;
  DeviceSettings m_ownSettings;
  const DeviceSettings* m_settings = &m_ownSettings;
  PointListMeaning m_ownMeaning;
  PointListMeaning* m_pending = &m_ownMeaning;
  PrimitiveTraits m_ownTraits;
  PrimitiveTraits* m_traits = &m_ownTraits;
  std::unordered_map<const OdRxClass*, EntityClass> m_classes;  // filled by ClassOf
  struct SymbolRecordName {
    OdString Name;
    bool Named = false;  // the id's object is a symbol table record
    LineTypeWord Word = LineTypeWord::Other;  // what Name says as a line type name
  };
  std::unordered_map<const OdDbStub*, SymbolRecordName> m_symbolNames;  // filled by SymbolName
  // SymbolEntry's answers for the stubs met last, by a few bits of the stub's address (an entity
  // asks for its layer and line type, a by-layer one for its layer's line type too): the same
  // answer as m_symbolNames gives, without a hash look-up. Emptied with m_symbolNames.
  struct SymbolSlot {
    const OdDbStub* stub = nullptr;
    const SymbolRecordName* entry = nullptr;
  };
  static constexpr std::size_t kSymbolSlots = 16;
  std::array<SymbolSlot, kSymbolSlots> m_symbolSlots{};
  // BlockFactsOf's answers by the record's stub; the facts stay where they are while the view
  // lives (the block stacks point at their names), a record read again gets a new entry.
  std::unordered_map<const OdDbStub*, const BlockFacts*> m_blockFacts;
  std::deque<BlockFacts> m_blockFactStore;
  // LayerOf's answers for the layers met last (the oldest one gives way): the id's stub, the
  // object it held and that object's class, and the record. (Neighbouring entities mostly lie on
  // a few layers, not always on the same one.)
  struct LayerAnswer {
    const OdDbStub* stub = nullptr;
    const OdDbObject* object = nullptr;
    const OdRxClass* cls = nullptr;
    OdDbLayerTableRecord* layer = nullptr;
  };
  static constexpr std::size_t kLayerAnswers = 16;
  std::array<LayerAnswer, kLayerAnswers> m_layerAnswers{};
  std::size_t m_nextLayerAnswer = 0;
  std::size_t m_lastLayerAnswer = 0;
};

// Creates a view in the kit's reference-counted form.
OdGsViewPtr CreateExSimpleView();
