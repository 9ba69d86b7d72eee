// A drawing built in code (layers, a text style, a block with attributes, texts, a hatch,
// extended data, dictionaries, hyperlinks, draw order, a viewport) and saved as DXF: ezdxf reads
// every value as it was set, in each release.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHyperlink.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "tests/kit_dxf/DxfFacts.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"

namespace fs = std::filesystem;

namespace {

// Builds one database in memory and, next to the calls that set it up, records the text the ezdxf
// script should print for it. The two sides meet in string maps: buildDrawing fills the expected
// one, ezdxfValues parses the script's output into the other, and the test compares them key by
// key for four releases. Keys for entities contain their handles, so an expected entry can be
// written only after the entity has been appended to its block. Numbers and points on the expected
// side go through dxffacts, so a change of its format must be matched by the script.
std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }
std::string hex(const OdDbObjectId& id) { return utf8(id.getHandle().ascii()); }
std::string num(double v) { return dxffacts::num(v); }
std::string pt(double x, double y, double z = 0) { return dxffacts::pt(OdGePoint3d(x, y, z)); }

// ezdxf's lines for a file: key -> value.
std::map<std::string, std::string> ezdxfValues(const fs::path& file) {
  std::map<std::string, std::string> values;
  // Errors of the script are merged into its output, so a Python traceback arrives as ordinary
  // lines and can be reported by the test.
  std::string cmd = "/usr/bin/python3 '" KV_EZDXF_VALUES "' '" + file.string() + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  // When the process cannot be started the map stays empty, and the test then reports every
  // expected key as missing.
  if (!p) return values;
  std::string all;
  char buf[65536];
  while (std::fgets(buf, sizeof(buf), p)) all += buf;
  pclose(p);
  size_t start = 0;
  while (start < all.size()) {
    size_t nl = all.find('\n', start);
    if (nl == std::string::npos) nl = all.size();
    std::string line = all.substr(start, nl - start);
    start = nl + 1;
    size_t tab = line.find('\t');
    // A line without a tab is no value but a message. Its key is made from the current map size,
    // which grows with each such insertion, so several messages stay apart: the first two lines of
    // a traceback become ?0 and ?1.
    if (tab == std::string::npos) values["?" + std::to_string(values.size())] = line;
    else values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return values;
}

// Links the nodes in the order given and returns the first; an empty list gives a null pointer.
// The nodes themselves are changed by setNext, so a node must not be put into two chains.
OdResBufPtr chain(std::initializer_list<OdResBufPtr> nodes) {
  OdResBufPtr head, tail;
  for (const OdResBufPtr& n : nodes) {
    if (head.isNull()) head = n;
    else tail->setNext(n);
    tail = n;
  }
  return head;
}

// Four corners, counter-clockwise from the lower left. The first is not repeated at the end, and
// the expected hatch text accordingly lists four points.
OdGePoint2dArray square(double x, double y, double size) {
  OdGePoint2dArray pts;
  pts.append(OdGePoint2d(x, y));
  pts.append(OdGePoint2d(x + size, y));
  pts.append(OdGePoint2d(x + size, y + size));
  pts.append(OdGePoint2d(x, y + size));
  return pts;
}

// The drawing, and the values ezdxf should read from it.
struct Built {
  OdDbDatabasePtr db;
  // Keys start with the kind of thing, followed by a name or a handle, such as layer:Walls or ent:
  // and the handle. They must match what the script prints.
  std::map<std::string, std::string> expected;
};

Built buildDrawing(OdDbHostAppServices& services) {
  Built b;
  OdDbDatabasePtr db = services.createDatabase(true, OdDb::kMetric);
  b.db = db;
  auto& want = b.expected;
  db->setINSUNITS(4);
  want["header:INSUNITS"] = "4";

  // Layers.
  OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  // The record is named before it joins the table, and is returned still open so that the caller
  // can set the remaining properties.
  auto layer = [&](const wchar_t* name) {
    OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::createObject();
    rec->setName(name);
    layers->add(rec);
    return rec;
  };
  OdDbLayerTableRecordPtr walls = layer(L"Walls");
  walls->setColorIndex(1);
  // Line weights are counted in hundredths of a millimetre, so this one reads back as lw=50, while
  // layers left alone give -3, the default weight.
  walls->setLineWeight(OdDb::kLnWt050);
  OdDbLayerTableRecordPtr glass = layer(L"Glass");
  OdCmColor glassColor;
  glassColor.setRGB(10, 20, 30);
  glass->setColor(glassColor);
  OdDbLayerTableRecordPtr hidden = layer(L"Hidden");
  // DXF marks a layer that is off by a negative colour number. The expected text wants the plain
  // colour 7 and off=1 separately.
  hidden->setIsOff(true);
  hidden->setIsFrozen(true);
  want["layer:Walls"] = "color=1 true=- lt=Continuous lw=50 off=0 frozen=0";
  // A true colour is saved together with an indexed one, so the index is taken from the same
  // lookup instead of being fixed here. The RGB values 10, 20, 30 are 0A, 14, 1E in hexadecimal.
  want["layer:Glass"] = "color=" + std::to_string(OdCmEntityColor::lookUpACI(10, 20, 30)) + " true=#0A141E lt=Continuous lw=-3 off=0 frozen=0";
  want["layer:Hidden"] = "color=7 true=- lt=Continuous lw=-3 off=1 frozen=1";

  // A text style with a TrueType font.
  OdDbTextStyleTablePtr styles = db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  OdDbTextStyleTableRecordPtr mono = OdDbTextStyleTableRecord::createObject();
  mono->setName(L"Mono");
  mono->setFileName(L"monos.ttf");
  mono->setXScale(0.9);
  // The last argument, 49, is 0x31; together with the italic flag it gives the hexadecimal 1000031
  // expected below.
  mono->setFont(L"Courier New", false, true, 0, 49);
  styles->add(mono);
  // (Italic is the flag 0x1000000, above the pitch and family 49.)
  want["style:Mono"] = "font=monos.ttf width=0.900000 face=Courier New 1000031";

  // A block with two attribute definitions.
  OdDbBlockTablePtr blocks = db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
  OdDbBlockTableRecordPtr door = OdDbBlockTableRecord::createObject();
  door->setName(L"DOOR");
  // The base point is not the origin, so a reference places the block's point (1,1), not (0,0), at
  // its own position.
  door->setOrigin(OdGePoint3d(1, 1, 0));
  blocks->add(door);
  OdDbLinePtr leaf = OdDbLine::createObject();
  leaf->setStartPoint(OdGePoint3d(1, 1, 0));
  leaf->setEndPoint(OdGePoint3d(2, 2, 0));
  door->appendOdDbEntity(leaf);
  // Appends the definition to the block and returns it, because the block reference further down
  // creates its attributes from these same objects.
  auto attdef = [&](const wchar_t* tag, const wchar_t* prompt, const wchar_t* text, double y, bool invisible) {
    OdDbAttributeDefinitionPtr def = OdDbAttributeDefinition::createObject();
    def->setDatabaseDefaults(db);
    def->setTag(tag);
    def->setPrompt(prompt);
    def->setTextString(text);
    def->setPosition(OdGePoint3d(1, y, 0));
    def->setHeight(0.5);
    def->setInvisible(invisible);
    door->appendOdDbEntity(def);
    return def;
  };
  OdDbAttributeDefinitionPtr number = attdef(L"NUMBER", L"Door number", L"D1", 1.5, false);
  OdDbAttributeDefinitionPtr type = attdef(L"TYPE", L"Door type", L"single", 2.5, true);
  // Three entities: the line and the two attribute definitions. Only TYPE was made invisible, so
  // only it has the suffix.
  want["block:DOOR"] = "base=" + pt(1, 1) + " attdefs=NUMBER:Door number:D1,TYPE:Door type:single(invisible) entities=3";

  // Model space.
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbLinePtr line = OdDbLine::createObject();
  line->setDatabaseDefaults(db);
  line->setLayer(L"Walls");
  line->setStartPoint(OdGePoint3d(0, 0, 0));
  line->setEndPoint(OdGePoint3d(10, 0, 0));
  OdDbObjectId lineId = ms->appendOdDbEntity(line);
  // Colour 256 means by layer: the line has no colour of its own, and the red of Walls must not
  // appear here.
  want["ent:" + hex(lineId)] = "LINE layer=Walls color=256 true=- " + pt(0, 0) + pt(10, 0);

  OdDbCirclePtr circle = OdDbCircle::createObject();
  circle->setDatabaseDefaults(db);
  circle->setLayer(L"Glass");
  circle->setColorIndex(3);
  circle->setCenter(OdGePoint3d(5, 5, 0));
  circle->setRadius(2);
  OdDbObjectId circleId = ms->appendOdDbEntity(circle);
  want["ent:" + hex(circleId)] = "CIRCLE layer=Glass color=3 true=- " + pt(5, 5) + " r=" + num(2);

  OdDbPointPtr point = OdDbPoint::createObject();
  point->setDatabaseDefaults(db);
  point->setPosition(OdGePoint3d(1, 2, 3));
  OdDbObjectId pointId = ms->appendOdDbEntity(point);
  want["ent:" + hex(pointId)] = "POINT layer=0 color=256 true=- " + pt(1, 2, 3);

  OdDbPolylinePtr pline = OdDbPolyline::createObject();
  pline->setDatabaseDefaults(db);
  pline->addVertexAt(0, OdGePoint2d(0, 0));
  // The bulge belongs to the segment that starts at this vertex, here from (4,0) to (4,3). It is
  // the tangent of a quarter of the arc's angle, so 0.5 gives an arc of about 106 degrees.
  pline->addVertexAt(1, OdGePoint2d(4, 0), 0.5);
  pline->addVertexAt(2, OdGePoint2d(4, 3));
  pline->setClosed(true);
  pline->setConstantWidth(0.1);
  OdDbObjectId plineId = ms->appendOdDbEntity(pline);
  want["ent:" + hex(plineId)] = "LWPOLYLINE layer=0 color=256 true=- closed w=" + num(0.1) + " (" + num(0) + "," + num(0) +
                                "," + num(0) + ") (" + num(4) + "," + num(0) + "," + num(0.5) + ") (" + num(4) + "," +
                                num(3) + "," + num(0) + ")";

  OdDbTextPtr text = OdDbText::createObject();
  text->setDatabaseDefaults(db);
  // The omega is spelled as its two UTF-8 bytes and converted, so the test does not depend on the
  // encoding the compiler assumes for the source. The expected text holds the same two bytes.
  text->setTextString(OdCharMapper::utf8ToWide("Hello \xCE\xA9"));
  text->setPosition(OdGePoint3d(2, 3, 0));
  text->setHeight(0.25);
  // Angles are set in radians but expected in degrees, which is how DXF stores this one.
  text->setRotation(OdaToRadian(30));
  text->setTextStyle(mono->objectId());
  text->setHorizontalMode(OdDb::kTextCenter);
  // Centred text is placed by its alignment point, while the position is kept as a second point;
  // the expected text checks both, (2,3) and (2.5,3).
  text->setAlignmentPoint(OdGePoint3d(2.5, 3, 0));
  OdDbObjectId textId = ms->appendOdDbEntity(text);
  want["ent:" + hex(textId)] = "TEXT layer=0 color=256 true=- 'Hello \xCE\xA9' " + pt(2, 3) + " h=" + num(0.25) +
                               " rot=" + num(30) + " style=Mono halign=1 valign=0 align=" + pt(2.5, 3);

  OdDbMTextPtr mtext = OdDbMText::createObject();
  mtext->setDatabaseDefaults(db);
  mtext->setLocation(OdGePoint3d(10, 10, 0));
  // The doubled backslash puts a single one into the contents, where \P is the paragraph break of
  // MText. The code must come back unexpanded.
  mtext->setContents(L"Line1\\PLine2");
  mtext->setTextHeight(0.5);
  mtext->setWidth(6);
  mtext->setAttachment(OdDbMText::kTopCenter);
  mtext->setRotation(OdaToRadian(45));
  mtext->setTextStyle(mono->objectId());
  mtext->setLineSpacingFactor(0.8);
  OdDbObjectId mtextId = ms->appendOdDbEntity(mtext);
  want["ent:" + hex(mtextId)] = "MTEXT layer=0 color=256 true=- 'Line1\\PLine2' " + pt(10, 10) + " h=" + num(0.5) +
                                " attach=2 width=" + num(6) + " rot=" + num(45) + " style=Mono spacing=" + num(0.8);

  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setDatabaseDefaults(db);
  ref->setBlockTableRecord(door->objectId());
  ref->setPosition(OdGePoint3d(20, 5, 0));
  ref->setRotation(OdaToRadian(90));
  // Position, rotation and scale have to be set before the loop below, since blockTransform() is
  // taken from them.
  ref->setScaleFactors(OdGeScale3d(2, 2, 2));
  OdDbObjectId refId = ms->appendOdDbEntity(ref);
  for (const auto& [def, value] : {std::make_pair(number, L"D42"), std::make_pair(type, L"double")}) {
    OdDbAttributePtr att = OdDbAttribute::createObject();
    // Carries the definition into the reference's place. NUMBER sits at (1,1.5), which is (0,0.5)
    // from the base point; scaled by 2 it is (0,1), turned by 90 degrees (-1,0), and moved to the
    // reference (19,5). The invisibility of TYPE also comes from its definition, as nothing here
    // sets it.
    att->setAttributeFromBlock(def, ref->blockTransform());
    att->setTextString(value);
    ref->appendAttribute(att);
  }
  want["ent:" + hex(refId)] = "INSERT layer=0 color=256 true=- DOOR " + pt(20, 5) + " rot=" + num(90) + " scale=" + num(2) +
                              " [NUMBER=D42,TYPE=double(invisible)]";

  OdDbHatchPtr solid = OdDbHatch::createObject();
  solid->setDatabaseDefaults(db);
  solid->setLayer(L"Walls");
  OdCmColor orange;
  orange.setRGB(200, 100, 50);
  solid->setColor(orange);
  solid->setAssociative(true);
  solid->setPattern(OdDbHatch::kPreDefined, L"SOLID");
  solid->setHatchStyle(OdDbHatch::kNormal);
  // External is 1 and polyline is 2, hence the 3 before the points in the expected text. The empty
  // array means that no edge has a bulge.
  solid->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, square(0, 0, 2), OdGeDoubleArray());
  OdDbObjectId solidId = ms->appendOdDbEntity(solid);
  std::string sq = "(" + num(0) + "," + num(0) + ")(" + num(2) + "," + num(0) + ")(" + num(2) + "," + num(2) + ")(" +
                   num(0) + "," + num(2) + ")";
  want["ent:" + hex(solidId)] = "HATCH layer=Walls color=" + std::to_string(OdCmEntityColor::lookUpACI(200, 100, 50)) +
                                " true=#C86432 SOLID solid=1 type=1 assoc=1 [3:" + sq + "]";

  OdDbHatchPtr lines = OdDbHatch::createObject();
  lines->setDatabaseDefaults(db);
  lines->setPattern(OdDbHatch::kUserDefined, L"U");
  lines->setPatternAngle(OdaToRadian(45));
  // For a user-defined pattern the distance between the lines is what ezdxf reports as the scale.
  lines->setPatternSpace(0.25);
  lines->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, square(0, 0, 2), OdGeDoubleArray());
  OdDbObjectId linesId = ms->appendOdDbEntity(lines);
  want["ent:" + hex(linesId)] = "HATCH layer=0 color=256 true=- U solid=0 type=0 assoc=0 angle=" + num(45) +
                                " scale=" + num(0.25) + " [3:" + sq + "]";

  // Extended data on the line.
  line->setXData(chain({OdResBuf::newRb(1001, L"KV_APP"), OdResBuf::newRb(1000, L"tag"), OdResBuf::newRb(1070, 7),
                        OdResBuf::newRb(1040, 2.5), OdResBuf::newRb(1010, OdGePoint3d(1, 2, 3))}));
  // The application name, group 1001, opens the chain and appears in the key; the values after it
  // are expected in the order they were linked.
  want["xdata:" + hex(lineId) + ":KV_APP"] = "1000=tag,1070=7,1040=" + num(2.5) + ",1010=" + pt(1, 2, 3);

  // An XRecord in the circle's extension dictionary.
  circle->createExtensionDictionary();
  OdDbDictionaryPtr xdict = circle->extensionDictionary().safeOpenObject(OdDb::kForWrite);
  OdDbXrecordPtr info = OdDbXrecord::createObject();
  // The record enters the dictionary first and gets its data afterwards, so it already belongs to
  // the database when it is filled.
  xdict->setAt(L"KV_INFO", info);
  info->setFromRbChain(chain({OdResBuf::newRb(1, L"hello"), OdResBuf::newRb(70, 5), OdResBuf::newRb(40, 1.5)}));
  want["xdict:" + hex(circleId) + ":KV_INFO"] = "1=hello,70=5,40=" + num(1.5);

  // A dictionary of the named-objects dictionary, with an XRecord pointing at the line.
  OdDbDictionaryPtr nod = db->getNamedObjectsDictionaryId().safeOpenObject(OdDb::kForWrite);
  OdDbDictionaryPtr data = OdDbDictionary::createObject();
  nod->setAt(L"KV_DATA", data);
  OdDbXrecordPtr record = OdDbXrecord::createObject();
  data->setAt(L"RECORD1", record);
  // Group 330 is a reference to another object. It is set as an object id, and the file is
  // expected to show the line's handle.
  OdResBufPtr target = OdResBuf::newRb(330);
  target->setObjectId(lineId);
  record->setFromRbChain(chain({OdResBuf::newRb(1, L"text"), OdResBuf::newRb(90, 123456),
                                OdResBuf::newRb(10, OdGePoint3d(4, 5, 6)), target}));
  want["nod:KV_DATA:RECORD1"] = "1=text,90=123456,10=" + pt(4, 5, 6) + ",330=" + hex(lineId);

  // A hyperlink on the polyline.
  OdDbEntityHyperlinkPEPtr links = OdDbEntityHyperlinkPE::cast(pline->queryX(OdDbEntityHyperlinkPE::desc()));
  OdDbHyperlinkCollectionPtr coll(new OdDbHyperlinkCollection);
  // The arguments are address, description and place within the target, and the expected text
  // joins them in that order.
  coll->addTail(L"https://example.com/x", L"Example", L"Part");
  links->setHyperlinkCollection(pline, coll);
  want["link:" + hex(plineId)] = "https://example.com/x|Example|Part";

  // The solid fill drawn first.
  OdDbObjectIdArray bottom;
  bottom.append(solidId);
  // The argument true creates the draw order table if the block has none yet.
  ms->getSortentsTable(true)->moveToBottom(bottom);
  std::string order = hex(solidId);
  // The fill was appended after the block reference but must now come first; the others keep the
  // order in which they were appended. An entity added to model space above has to be added to
  // this list too.
  for (OdDbObjectId id : {lineId, circleId, pointId, plineId, textId, mtextId, refId, linesId}) order += " " + hex(id);
  want["draworder:model"] = order;

  // A viewport in paper space.
  OdDbBlockTableRecordPtr ps = db->getPaperSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbViewportPtr vp = OdDbViewport::createObject();
  vp->setDatabaseDefaults(db);
  vp->setCenterPoint(OdGePoint3d(5, 4, 0));
  vp->setWidth(8);
  vp->setHeight(6);
  vp->setViewCenter(OdGePoint2d(5, 5));
  vp->setViewHeight(10);
  OdDbObjectId vpId = ps->appendOdDbEntity(vp);
  // The view centre is a 2D point and is expected with z as 0. Width and height are paper units,
  // vh is the height of the model shown: 10 units in a window 6 high.
  want["viewport:Layout1:" + hex(vpId)] = pt(5, 4) + " w=" + num(8) + " h=" + num(6) + " view=" + pt(5, 5) + " vh=" + num(10);
  return b;
}

}  // namespace

TEST(DxfBuild, DrawingBuiltInCodeReadsInEzdxfWithEveryValueAsSet) {
  KV_REQUIRE_TOOL(dxffacts::haveEzdxf(), "python3-ezdxf");
  OdStaticRxObject<ExHostAppServices> services;
  // The services are declared before the drawing and so are destroyed after it, since locals go in
  // reverse order.
  Built b = buildDrawing(services);
  fs::path dir = fs::path(KV_BINARY_DIR) / "kit_dxf_build";
  fs::create_directories(dir);
  // The same database is saved four times, newest release first, so a save that altered it would
  // show up in the releases that follow.
  for (OdDb::DwgVersion version : {OdDb::vAC32, OdDb::vAC24, OdDb::vAC18, OdDb::vAC15}) {
    SCOPED_TRACE(utf8(OdDbDatabase::versionText(version)));
    fs::path file = dir / ("built_" + utf8(OdDbDatabase::versionText(version)) + ".dxf");
    b.db->writeFile(OdString(file.string().c_str()), OdDb::kDxf, version, false, 16);
    auto got = ezdxfValues(file);
    // Taken by value on purpose: the replacement below changes a copy, and the expected map stays
    // whole for the next release.
    for (auto kv : b.expected) {
      // Files before 2004 have no true colours (the colour index stands for them).
      size_t tc = kv.second.find(" true=#");
      // Thirteen characters are the seven of " true=#" and six hexadecimal digits, so "
      // true=#C86432" becomes " true=-" and the index before it is still compared.
      if (version < OdDb::vAC18 && tc != std::string::npos) kv.second.replace(tc, 13, " true=-");
      auto it = got.find(kv.first);
      if (it == got.end()) {
        ADD_FAILURE() << "ezdxf gave no " << kv.first;
        continue;
      }
      EXPECT_EQ(it->second, kv.second) << kv.first;
    }
    // Keys that nothing was expected for are ignored, as a new drawing has contents of its own;
    // only the messages gathered under a question mark fail the test.
    for (const auto& kv : got)
      if (kv.first[0] == '?') ADD_FAILURE() << "ezdxf: " << kv.second;
  }
}
