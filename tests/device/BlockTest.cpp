// Block references through the device: groups, attributes, hyperlinks, nested blocks, layers and
// colours of block content, block images.
#include "kit/db/DbHyperlink.h"
#include "kit/db/DbSolid.h"
#include "device/ExSimpleView.h"
#include "tests/device/DrawingSupport.h"

namespace {

// Builds small drawings in memory, converts them through the device into a DeviceWriter and checks
// the records the writer's model then holds. The usual path is: add layers and blocks to D, place
// references with Reference, convert into Writer, then flatten the result with Filed for the whole
// model or FileLayers for one group. Content drawn through a reference is filed in that
// reference's group, while loose entities are filed in the view's own layers, and the tests lean
// on this split. Entities must be finished before D.convert, because the checks read what that
// call left in Writer.
class Blocks : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Comes after the base SetUp, which hands the options to the writer and begins its view. The
    // group checks in this fixture run with blocks switched on.
    Writer.SetBlocksOn(true);
  }
  // Creates a reference and appends it to the owner, or to model space when the owner id is null.
  // A null layer leaves the new reference on the layer it was created with. Colour 256 is BYLAYER
  // in the AutoCAD colour index, so a test that wants a colour of the reference's own must pass
  // one.
  OdDbObjectId Reference(OdDbObjectId block, const OdGePoint3d& at, OdDbObjectId layer, OdDbObjectId owner = OdDbObjectId(),
                         int color = 256) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    ref->setPosition(at);
    if (!layer.isNull()) ref->setLayer(layer);
    ref->setColorIndex(static_cast<OdUInt16>(color));
    return D.append(owner.isNull() ? D.model() : owner, ref);
  }
  // Hangs an attribute on a reference that is already in the database, which is why it takes an id
  // and opens it for write. The text sits at the reference's position, so moving the reference
  // afterwards would not be reflected in the value copied here.
  void Attribute(OdDbObjectId refId, const wchar_t* tag, const wchar_t* value, bool invisible = false) {
    OdDbBlockReferencePtr ref = refId.safeOpenObject(OdDb::kForWrite);
    OdDbAttributePtr a = OdDbAttribute::createObject();
    a->setTag(OdString(tag));
    a->setTextString(OdString(value));
    a->setHeight(1);
    a->setPosition(ref->position());
    a->setInvisible(invisible);
    ref->appendAttribute(a);
  }
  // Attaches a one-entry hyperlink collection through the entity's hyperlink protocol extension.
  // The ASSERT leaves this helper alone when the extension is absent; the calling test goes on and
  // fails later at its own link checks.
  void Link(OdDbObjectId id, const wchar_t* address, const wchar_t* description) {
    OdDbObjectPtr o = id.safeOpenObject(OdDb::kForWrite);
    auto* pe = static_cast<OdDbEntityHyperlinkPE*>(o->queryX(OdDbEntityHyperlinkPE::desc()));
    ASSERT_NE(pe, nullptr);
    OdDbHyperlinkCollectionPtr links = OdDbHyperlinkCollection::createObject();
    links->addTail(OdString(address), OdString(description));
    pe->setHyperlinkCollection(o.get(), links.get());
  }
  TestDrawing D;
};

}  // namespace

// One reference at (100,100) and one loose line are enough to tell group content from view
// content. The block's line runs from (0,0) to (10,0) in block coordinates, so it must arrive as
// (100,100) to (110,100), and being on layer 0 it takes the reference's layer DOORS.
TEST_F(Blocks, ReferenceBecomesAGroupWithItsContentOnItsLayer) {
  OdDbObjectId doors = D.addLayer(L"DOORS", 3);
  OdDbObjectId block = D.addBlock(L"DOOR");
  D.line(0, 0, 10, 0, OdDbObjectId(), block);  // layer 0 inside the block
  OdDbObjectId ref = Reference(block, P(100, 100), doors);
  Attribute(ref, L"NUMBER", L"D-12");
  // A tag with markup characters, to show that tags are escaped before they are stored with the
  // set.
  Attribute(ref, L"a<b>&c", L"x");
  Attribute(ref, L"HIDDEN", L"secret", true);
  D.line(0, 0, 0, 50);  // after the block: back outside any group
  D.convert(Writer);

  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.groups.size(), 1u);
  EXPECT_EQ(m.groups[0], "DOOR");
  const GroupRecord& group = Writer.Model().Views().back().Groups.front();
  // Only the group's layers are flattened here. Filed would mix in the loose line and hide whether
  // the split between group and view worked.
  FiledModel inGroup;
  FileLayers(group.Layers, inGroup);
  ASSERT_EQ(inGroup.lines.size(), 1u);
  EXPECT_EQ(inGroup.lines[0].layer, "DOORS");
  EXPECT_EQ(inGroup.lines[0].record.Start, OdGePoint2d(100, 100));
  EXPECT_EQ(inGroup.lines[0].record.End, OdGePoint2d(110, 100));
  EXPECT_FALSE(inGroup.lines[0].record.BlockHandle.empty());
  // The attribute texts are content of the group too.
  EXPECT_GE(inGroup.texts.size(), 2u);

  // The line after the reference is outside the group.
  FiledModel outside;
  // The view's own layer list does not contain the groups' layers, so this holds just the line
  // drawn after the reference. An empty BlockHandle shows that the reference's handle was dropped
  // when its block ended.
  FileLayers(Writer.Model().Views().back().Layers, outside);
  ASSERT_EQ(outside.lines.size(), 1u);
  EXPECT_TRUE(outside.lines[0].record.BlockHandle.empty());

  // Attribute values for the writer's block group, with escaped tags; invisible ones are left out.
  ASSERT_EQ(Writer.Findings.FoundBlockAttributes.Sets().size(), 1u);
  const BlockAttributeSet& set = Writer.Findings.FoundBlockAttributes.Sets()[0];
  // Three attributes were added and HIDDEN is invisible, so two remain, in the order they were
  // appended.
  ASSERT_EQ(set.Attributes.size(), 2u);
  EXPECT_EQ(Narrow(set.Attributes[0].Tag), "NUMBER");
  EXPECT_EQ(Narrow(set.Attributes[0].Value), "D-12");
  EXPECT_EQ(Narrow(set.Attributes[1].Tag), "a&lt;b&gt;&amp;c");
  // rfind with start position 0 can match only at the beginning, so this checks the prefix and
  // leaves the rest of the id free.
  EXPECT_EQ(set.SetId.rfind("pw_Attrib_", 0), 0u);
  // Element ids are the set id plus a running number that starts at 1, so the second attribute
  // ends in _2.
  EXPECT_EQ(set.Attributes[1].ElementId, set.SetId + "_2");
}

// A point on the marker layer inside a block sets the insertion point of the group as well as
// being drawn. The point is created without a position and so lies at the block's origin, which
// the reference at (100,100) moves to (100,100).
TEST_F(Blocks, InsertionPointMarkersMarkTheGroupAndAreDrawn) {
  OdDbObjectId marker = D.addLayer(L"fdsInsertionPoint", 1);
  OdDbObjectId block = D.addBlock(L"DOOR");
  D.line(0, 0, 10, 0, OdDbObjectId(), block);
  OdDbPointPtr base = OdDbPoint::createObject();
  base->setLayer(marker);
  D.append(block, base);
  Reference(block, P(100, 100), D.addLayer(L"DOORS", 3));
  // Appended after the reference, with no group open, so it must be drawn without touching the
  // group's insertion point.
  OdDbPointPtr loose = OdDbPoint::createObject();  // a marker outside any block
  loose->setPosition(P(3, 4));
  loose->setLayer(marker);
  D.append(D.model(), loose);
  D.convert(Writer);

  const GroupRecord& group = Writer.Model().Views().back().Groups.front();
  OdGePoint3d at;
  ASSERT_TRUE(group.GetInsertionPoint(at));
  EXPECT_EQ(OdGePoint2d(at.x, at.y), OdGePoint2d(100, 100));
  // The markers are drawn as points, on their own layer.
  FiledModel inGroup;
  FileLayers(group.Layers, inGroup);
  EXPECT_EQ(inGroup.points, std::vector<OdGePoint2d>{OdGePoint2d(100, 100)});
  const FiledModel all = Filed(Writer);
  ASSERT_EQ(all.points.size(), 2u);
  // Filed takes a view's own layers before its groups, so the loose marker comes first although it
  // was drawn after the reference.
  EXPECT_EQ(all.points[0], OdGePoint2d(3, 4));
  // Checks the view's own layers, where the loose marker was filed: whichever colour group holds
  // points must belong to the marker layer.
  for (const LayerRecord& layer : Writer.Model().Views().back().Layers)
    for (const ColorGroupRecord& g : layer.ColorGroups)
      if (!g.Points.empty()) EXPECT_EQ(Narrow(layer.Name), "fdsInsertionPoint");
}

// Nesting must not leak state in either direction: the inner reference adds its transform while it
// is drawn, and what follows it in the outer block must find the outer layer, handle and transform
// again.
TEST_F(Blocks, NestedReferenceKeepsTheOuterLayerHandleAndTransform) {
  OdDbObjectId outerLayer = D.addLayer(L"OUTER", 2);
  OdDbObjectId innerLayer = D.addLayer(L"INNER", 4);
  OdDbObjectId inner = D.addBlock(L"INNER_B");
  D.line(0, 0, 1, 0, OdDbObjectId(), inner);
  OdDbObjectId outer = D.addBlock(L"OUTER_B");
  Reference(inner, P(5, 0), innerLayer, outer);
  // Placed after the nested reference on purpose. It would land on the wrong layer or at the wrong
  // place if the inner reference's entries were still on top of the view's stacks.
  D.line(0, 10, 10, 10, OdDbObjectId(), outer);  // after the nested reference
  Reference(outer, P(100, 0), outerLayer);
  D.convert(Writer);

  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.groups.size(), 1u);  // the nested reference begins no group of its own
  const GroupRecord& group = Writer.Model().Views().back().Groups.front();
  FiledModel content;
  FileLayers(group.Layers, content);
  ASSERT_EQ(content.lines.size(), 2u);
  // The line after the nested block still lies on the outer reference's layer, with its handle.
  const FiledLine& after = content.lines[1];
  EXPECT_EQ(after.layer, "OUTER");
  EXPECT_EQ(after.record.Start, OdGePoint2d(100, 10));
  EXPECT_EQ(after.record.BlockHandle, content.lines[0].record.BlockHandle);
  EXPECT_FALSE(after.record.BlockHandle.empty());
  // The nested block's own line: on the outer reference's layer too, placed by both transforms.
  EXPECT_EQ(content.lines[0].layer, "OUTER");
  // The inner reference adds 5 and the outer one 100, so the start x is 105. The line after it
  // gets the outer shift alone, giving (100,10).
  EXPECT_EQ(content.lines[0].record.Start, OdGePoint2d(105, 0));
}

// The view reads each block record's name once: references to different blocks, one after the
// other and back again, each begin the group of their own block.
TEST_F(Blocks, AlternatingReferencesEachGroupUnderTheirOwnBlock) {
  // Both blocks hold the same line, so a mix-up shows in the group name or the layer, not in the
  // geometry.
  const OdDbObjectId door = D.addBlock(L"DOOR"), window = D.addBlock(L"WINDOW");
  const OdDbObjectId doors = D.addLayer(L"DOORS", 3), windows = D.addLayer(L"WINDOWS", 5);
  for (const OdDbObjectId& block : {door, window}) D.line(0, 0, 1, 0, OdDbObjectId(), block);
  // The four cases alternate the blocks and also pair each block with both layers. A name or layer
  // carried over from the preceding reference would therefore show up as a mismatch.
  const struct {
    OdDbObjectId block, layer;
    const char* name;
    const char* layerName;
  } cases[] = {{door, doors, "DOOR", "DOORS"},
               {window, windows, "WINDOW", "WINDOWS"},
               {door, windows, "DOOR", "WINDOWS"},
               {window, doors, "WINDOW", "DOORS"}};
  double x = 0;
  // x grows before it is used, so the references stand at 10, 20, 30 and 40.
  for (const auto& c : cases) Reference(c.block, P(x += 10, 0), c.layer);
  D.convert(Writer);

  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.groups.size(), std::size(cases));
  const auto& groups = Writer.Model().Views().back().Groups;
  auto group = groups.begin();
  // Names are compared by index and contents through the iterator. Both advance together because
  // Filed collects the group names in the order of the Groups list.
  for (size_t i = 0; i < std::size(cases); ++i, ++group) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.groups[i], cases[i].name);
    FiledModel content;
    FileLayers(group->Layers, content);
    ASSERT_EQ(content.lines.size(), 1u);
    EXPECT_EQ(content.lines[0].layer, cases[i].layerName);
  }
}

// Each reference must take off the stacks exactly what it put on. Two inner references inside a
// block that is itself referenced twice exercise repeated pushes at both depths, and an unbalanced
// one would leave an entry behind.
TEST_F(Blocks, ViewStacksAreEmptyAfterTheDrawing) {
  OdDbObjectId inner = D.addBlock(L"I");
  D.line(0, 0, 1, 0, OdDbObjectId(), inner);
  OdDbObjectId outer = D.addBlock(L"O");
  Reference(inner, P(1, 1), OdDbObjectId(), outer);
  Reference(inner, P(2, 2), OdDbObjectId(), outer);
  Reference(outer, P(0, 0), OdDbObjectId());
  Reference(outer, P(50, 0), OdDbObjectId());
  OdGsDevicePtr device = D.convert(Writer);
  const ExSimpleView* view = LastView(device);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->BlockNameStack.empty());
  EXPECT_TRUE(view->BlockLayerStack.empty());
  EXPECT_TRUE(view->BlockHandleStack.empty());
  EXPECT_TRUE(view->TransformStack.empty());
  // Six references are drawn, but only the two in model space begin a group.
  EXPECT_EQ(Filed(Writer).groups.size(), 2u);
}

TEST_F(Blocks, BlockContentTakesTheReferenceColourOffLayerZero) {
  OdDbObjectId layer = D.addLayer(L"RED_BLOCKS", 1);
  OdDbObjectId block = D.addBlock(L"B");
  OdDbLinePtr byBlock = OdDbLine::createObject();
  byBlock->setStartPoint(P(0, 0));
  byBlock->setEndPoint(P(5, 0));
  // Index 0 is BYBLOCK, so the line has no colour of its own. The reference passes 6 while its
  // layer has colour 1, which lets the check tell the reference's colour from the layer's.
  byBlock->setColorIndex(0);
  D.append(block, byBlock);
  Reference(block, P(0, 0), layer, OdDbObjectId(), 6);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 1u);
  EXPECT_EQ(m.lines[0].color, 6);
  EXPECT_EQ(m.lines[0].layer, "RED_BLOCKS");
}

// The same BYBLOCK solid is drawn once through a reference of colour 3 and once directly in model
// space, where there is no reference to take a colour from.
TEST_F(Blocks, ByBlockSolidsTakeTheReferenceColourAndOnlyLooseOnesMask) {
  OdDbObjectId block = D.addBlock(L"ARROW");
  auto solid = [&](OdDbObjectId owner, double x) {
    OdDbSolidPtr s = OdDbSolid::createObject();
    s->setPointAt(0, P(x, 0));
    s->setPointAt(1, P(x + 4, 1));
    s->setPointAt(2, P(x, 2));
    // The third and fourth corners coincide, which makes the four-point solid a triangle like an
    // arrowhead.
    s->setPointAt(3, P(x, 2));
    s->setColorIndex(0);
    D.append(owner, s);
  };
  solid(block, 0);
  Reference(block, P(0, 0), OdDbObjectId(), OdDbObjectId(), 3);
  solid(D.model(), 50);
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.polylines.size(), 2u);
  for (const auto& p : m.polylines) EXPECT_TRUE(p.fill);
  // The arrowhead in the reference is green like the reference; the loose one is the mask fill.
  const auto& inBlock = m.polylines[0].record.Points[0].x < 25 ? m.polylines[0] : m.polylines[1];
  const auto& loose = &inBlock == &m.polylines[0] ? m.polylines[1] : m.polylines[0];
  EXPECT_EQ(inBlock.color, 3);
  EXPECT_NE(loose.color, 3);
}

// Two separate reasons to skip a reference, each with a line that would leave a record if its
// block were drawn after all.
TEST_F(Blocks, ExcludedAndInvisibleReferencesAreNotDrawn) {
  OdDbObjectId block = D.addBlock(L"SKIPME");
  D.line(0, 0, 5, 0, OdDbObjectId(), block);
  Reference(block, P(0, 0), OdDbObjectId());
  OdDbObjectId other = D.addBlock(L"GHOST");
  D.line(0, 0, 5, 0, OdDbObjectId(), other);
  OdDbObjectId ghost = Reference(other, P(0, 20), OdDbObjectId());
  {
    // The inner scope releases the write-open pointer before the drawing is converted.
    OdDbEntityPtr g = ghost.safeOpenObject(OdDb::kForWrite);
    g->setVisibility(OdDb::kInvisible);
  }
  // Written in lower case while the block is SKIPME, so the match has to ignore case.
  D.Settings.BlocksOff.append(OdString("skipme"));
  D.convert(Writer);
  EXPECT_EQ(Filed(Writer).lines.size(), 0u);
}

// An ordinary address is kept as the record's hyperlink with the surrounding blanks trimmed. One
// that begins with the viewer's own host is taken apart instead: its id, 42, goes into LinkId and
// Hyperlink stays empty.
TEST_F(Blocks, HyperlinksReachTheWriterAndViewerLinksTheOutlines) {
  OdDbObjectId linked = D.line(0, 0, 10, 0);
  Link(linked, L" http://example.com/a ", L"A");
  OdDbPolylinePtr room = OdDbPolyline::createObject();
  room->addVertexAt(0, OdGePoint2d(0, 10));
  room->addVertexAt(1, OdGePoint2d(10, 10));
  room->addVertexAt(2, OdGePoint2d(10, 20));
  room->setClosed(true);
  OdDbObjectId roomId = D.append(D.model(), room);
  Link(roomId, (OdString(DeviceSettings().ViewerLinkHost.c_str()) + L"/rltl?s=&id=42").c_str(), L"room");
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 1u);
  EXPECT_EQ(m.lines[0].record.Hyperlink, "http://example.com/a");
  ASSERT_EQ(m.polylines.size(), 1u);
  EXPECT_EQ(m.polylines[0].record.LinkId, "42");
  EXPECT_TRUE(m.polylines[0].record.Hyperlink.empty());
}

TEST_F(Blocks, NoHyperOptionKeepsLinksAway) {
  OdDbObjectId linked = D.line(0, 0, 10, 0);
  Link(linked, L"http://example.com/a", L"A");
  // Set after SetUp has already given Options to the writer, so the test relies on the change
  // being seen when the drawing is converted.
  Options.HyperlinksOn = false;
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 1u);
  EXPECT_TRUE(m.lines[0].record.Hyperlink.empty());
}

// The label is put together from the attribute values, joined by underscores: 2, B and 114 become
// 2_B_114. The reference has to lie on the layer named by SetTLayer, and the block carries the
// room label name.
TEST_F(Blocks, RoomLabelBlockOnATextLayerLabelsItsTexts) {
  OdDbObjectId textLayer = D.addLayer(L"ROOMTEXT", 7);
  Writer.SetTLayer(OdString("ROOMTEXT"));
  OdDbObjectId block = D.addBlock(L"QELM_Mark_RoomLabel");
  OdDbObjectId ref = Reference(block, P(0, 0), textLayer);
  Attribute(ref, L"1FL", L"2");
  Attribute(ref, L"2SR", L"B");
  Attribute(ref, L"3NO", L"114");
  D.convert(Writer);
  ASSERT_FALSE(Writer.TextNodeList.empty());
  EXPECT_EQ(Narrow(Writer.TextNodeList.front().Text), "2_B_114");
}

// The image replaces the block's content, so no line may remain. The content spans (0,0) to
// (10,5), and the reference at (20,30) moves that box to (20,30) to (30,35); one coordinate of
// each corner is checked.
TEST_F(Blocks, BlockMappedToAnImageBecomesAnImageOverItsExtents) {
  OdDbObjectId block = D.addBlock(L"LOGO");
  D.line(0, 0, 10, 5, OdDbObjectId(), block);
  Reference(block, P(20, 30), OdDbObjectId());
  Options.BlockNameMap[OdString("LOGO")] = OdString("logo.png");
  D.convert(Writer);
  const FiledModel m = Filed(Writer);
  EXPECT_TRUE(m.lines.empty());
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.images[0].record.FileName, "logo.png");
  EXPECT_NEAR(m.images[0].record.LowerLeft.x, 20, 1e-9);
  EXPECT_NEAR(m.images[0].record.UpperRight.y, 35, 1e-9);
}

// ---- Dimensions ----------------------------------------------------------------------------------

#include "kit/db/DbDimension.h"
#include "kit/db/DbGiHooks.h"
#include "kit/gs/GsDbDraw.h"

namespace {

// Dimensions draw their graphics block; the kit's own drawing of them is used when it has one.
class DimensionBlockPE : public OdGsDbEntityDrawPE {
  // Draws the entities of the dimension's block in the block's own order. A dimension without a
  // readable block draws nothing and still returns true, which tells the kit that no per-viewport
  // drawing is needed.
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* dim = static_cast<const OdDbDimension*>(o);
    OdDbObjectPtr b = dim->dimBlockId().openObject();
    const auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(b.get());
    if (!btr) return true;
    // Needs the matching pop after the loop. Without it the dimension's transform would also apply
    // to everything drawn later.
    wd->geometry().pushModelTransform(dim->dimBlockTransform());
    for (OdDbObjectIteratorPtr it = btr->newIterator(); !it->done(); it->step()) {
      OdDbObjectPtr e = it->objectId().openObject();
      // An entry that cannot be opened gives a null pointer and is skipped.
      if (e.get()) wd->geometry().draw(e.get());
    }
    wd->geometry().popModelTransform();
    return true;
  }
};

// Registers the extension for rotated dimensions. The object is static because the class
// descriptor keeps using it after this function returns. A second call finds the extension already
// registered and adds nothing.
void EnsureDimensionsDraw() {
  static OdStaticRxObject<DimensionBlockPE> pe;
  odgsInitialize();
  // Only where the kit draws no dimension graphics of its own.
  if (!OdDbRotatedDimension::desc()->queryX(OdDbGiDrawPE::desc()))
    OdDbRotatedDimension::desc()->addX(OdDbGiDrawPE::desc(), &pe);
}

}  // namespace

// A dimension draws its graphics on its own layer even when it sits inside a block, and must give
// the reference's layer and handle back afterwards. The line appended after it shows whether that
// happened: WALLS if so, DIMS if the dimension's layer stayed current.
TEST_F(Blocks, DimensionInsideABlockKeepsTheBlocksLayerForTheRest) {
  EnsureDimensionsDraw();
  OdDbObjectId dims = D.addLayer(L"DIMS", 2);
  OdDbObjectId walls = D.addLayer(L"WALLS", 5);
  OdDbObjectId graphics = D.addBlock(L"*D1");
  D.line(0, 0, 10, 0, OdDbObjectId(), graphics);
  OdDbObjectId block = D.addBlock(L"ROOM");
  OdDbRotatedDimensionPtr dim = OdDbRotatedDimension::createObject();
  dim->setDimBlockId(graphics);
  dim->setLayer(dims);
  D.append(block, dim);
  D.line(0, 20, 10, 20, OdDbObjectId(), block);  // after the dimension
  Reference(block, P(100, 0), walls);
  OdGsDevicePtr device = D.convert(Writer);
  const GroupRecord& group = Writer.Model().Views().back().Groups.front();
  FiledModel content;
  FileLayers(group.Layers, content);
  ASSERT_EQ(content.lines.size(), 2u);
  EXPECT_EQ(content.lines[1].record.Start, OdGePoint2d(100, 20));
  EXPECT_EQ(content.lines[1].layer, "WALLS");
  EXPECT_EQ(content.lines[0].layer, "DIMS");  // the dimension's graphics on the dimension's layer
  EXPECT_EQ(content.lines[0].record.Start, OdGePoint2d(100, 0));
  EXPECT_EQ(content.lines[1].record.BlockHandle, group.Handle);  // the reference's handle again
  const ExSimpleView* view = LastView(device);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->BlockLayerStack.empty());
  EXPECT_TRUE(view->TransformStack.empty());
}

// The line type a line is drawn with: its own, its layer's (BYLAYER, also when the layer's line
// type is dashed and another layer's is not), or its block reference's (BYBLOCK); BYBLOCK outside
// any reference is drawn solid.
TEST_F(Blocks, LineTypesComeFromTheLineItsLayerOrItsReference) {
  OdDbObjectId dashed = D.addLinetype(L"DASHED", {5, -2});
  OdDbObjectId dotted = D.addLinetype(L"DOTTED2", {0, -1});
  // The conversion facts need the definitions as well as the drawing, because the device looks a
  // line type's name up there to decide whether it is dashed.
  Writer.EditFacts().LineTypeDefinitions.push_back({OdString("DASHED"), {5, -2}, false, false});
  Writer.EditFacts().LineTypeDefinitions.push_back({OdString("DOTTED2"), {0, -1}, false, false});
  auto layerWith = [&](const wchar_t* name, OdDbObjectId linetype) {
    OdDbObjectId layer = D.addLayer(name, 1);
    OdDbLayerTableRecordPtr record = layer.safeOpenObject(OdDb::kForWrite);
    record->setLinetypeObjectId(linetype);
    return layer;
  };
  const OdDbObjectId dashedLayer = layerWith(L"DASHED_LAYER", dashed);
  const OdDbObjectId solidLayer = layerWith(L"SOLID_LAYER", D.db->getLinetypeContinuousId());
  auto lineOn = [&](double y, OdDbObjectId layer, OdDbObjectId linetype, OdDbObjectId block = OdDbObjectId()) {
    OdDbObjectId id = D.line(0, y, 50, y, layer, block);
    OdDbEntityPtr line = id.safeOpenObject(OdDb::kForWrite);
    line->setLinetype(linetype);
    return id;
  };
  const OdDbObjectId byLayer = D.db->getLinetypeByLayerId(), byBlock = D.db->getLinetypeByBlockId();
  OdDbObjectId block = D.addBlock(L"FRAME");
  struct Case {
    OdDbObjectId line;
    const char* linetype;  // "" when drawn solid
  };
  // Braced initialisers run from left to right, so the lines are created in the order listed. The
  // dashed layer is used again after the solid one, which would expose a line type remembered from
  // the previous layer.
  const Case cases[] = {
      {lineOn(0, solidLayer, dotted), "DOTTED2"},            // its own line type
      {lineOn(10, dashedLayer, byLayer), "DASHED"},          // its layer's
      {lineOn(20, solidLayer, byLayer), ""},                 // its layer's, solid
      {lineOn(30, dashedLayer, byLayer), "DASHED"},          // the same layer again
      {lineOn(40, OdDbObjectId(), byBlock), ""},             // BYBLOCK in model space
      {lineOn(0, OdDbObjectId(), byBlock, block), "DASHED"}  // BYBLOCK in a dashed reference
  };
  OdDbObjectId ref = Reference(block, P(0, 50), OdDbObjectId());
  {
    // The reference gets the dashed line type itself, so a BYBLOCK line inside it has something to
    // inherit.
    OdDbEntityPtr reference = ref.safeOpenObject(OdDb::kForWrite);
    reference->setLinetype(dashed);
  }
  D.convert(Writer);

  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), std::size(cases));
  for (const Case& c : cases) {
    // Lines are matched by handle because the model files them by layer and group, not in the
    // order of the cases.
    const std::string handle = Narrow(c.line.getHandle().ascii());
    const FiledLine* found = nullptr;
    for (const FiledLine& line : m.lines)
      if (line.record.Handle == handle) found = &line;
    ASSERT_NE(found, nullptr) << handle;
    if (*c.linetype) {
      EXPECT_EQ(Narrow(found->record.LinetypeName), c.linetype) << handle;
      EXPECT_FALSE(found->record.IsContinuous) << handle;
    } else {
      EXPECT_TRUE(found->record.IsContinuous) << handle;
    }
  }
}
