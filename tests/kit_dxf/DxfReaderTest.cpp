// Reading DXF: structure, releases, text encodings, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

// A DXF text from group/value pairs.
std::string dxf(std::initializer_list<std::pair<int, std::string>> groups) {
  // Values are added by their full length, so a value may hold trailing blanks, a carriage return
  // or a zero byte and still reach the reader.
  std::string out;
  for (const auto& g : groups) out += std::to_string(g.first) + "\n" + g.second + "\n";
  return out;
}

OdDbDatabasePtr readText(const std::string& text) {
  OdStaticRxObject<ExHostAppServices> services;
  std::vector<char> bytes(text.begin(), text.end());
  OdSmartPtr<OdMemoryStream> stream = OdMemoryStream::createObject(bytes);
  return services.readFile(stream.get());
}

// Lists the model space in iteration order. The tests index the result, so they count on that
// order being the one of the ENTITIES section.
std::vector<OdDbEntityPtr> modelEntities(OdDbDatabase* db) {
  std::vector<OdDbEntityPtr> out;
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) out.push_back(it->entity());
  return out;
}

// The description of the error reading the text raises.
std::string readError(const std::string& text) {
  try {
    readText(text);
  } catch (const OdError& e) {
    return utf8(e.description());
  }
  return "(no error)";
}

// There is no HEADER, no handle and no table here, and the circle lacks its group 30: the first
// test checks what the reader fills in. The bad-input test cuts this text at its first "11" line,
// so changing the line's groups changes that case too.
const std::string kMinimalR12 = dxf({{0, "SECTION"},
                                     {2, "ENTITIES"},
                                     {0, "LINE"},
                                     {8, "WALLS"},
                                     {62, "1"},
                                     {10, "1.5"},
                                     {20, "2"},
                                     {30, "0"},
                                     {11, "4"},
                                     {21, "6.25"},
                                     {31, "0"},
                                     {0, "CIRCLE"},
                                     {8, "0"},
                                     {10, "0"},
                                     {20, "0"},
                                     {40, "2.5"},
                                     {0, "ENDSEC"},
                                     {0, "EOF"}});

}  // namespace

TEST(DxfReader, FileWithOnlyEntitiesGetsWhatADrawingMustHave) {
  OdDbDatabasePtr db = readText(kMinimalR12);
  auto ents = modelEntities(db);
  ASSERT_EQ(ents.size(), 2u);
  OdDbLinePtr line = ents[0];
  EXPECT_TRUE(line->startPoint().isEqualTo(OdGePoint3d(1.5, 2, 0)));
  EXPECT_TRUE(line->endPoint().isEqualTo(OdGePoint3d(4, 6.25, 0)));
  EXPECT_EQ(utf8(line->layer()), "WALLS");
  EXPECT_EQ(line->colorIndex(), 1);
  EXPECT_FALSE(line->handle().isNull());  // handles are given to objects read without them
  OdDbCirclePtr circle = ents[1];
  EXPECT_DOUBLE_EQ(circle->radius(), 2.5);
  // The layer an entity names is made; so are "0", the standard line types and text style,
  // and the model and paper space with their layouts.
  OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject();
  // The lookup in lower case finds the layer read as "WALLS": names compare without regard to
  // case.
  EXPECT_TRUE(layers->has(L"walls"));
  EXPECT_TRUE(layers->has(L"0"));
  OdDbLinetypeTablePtr lts = db->getLinetypeTableId().safeOpenObject();
  EXPECT_TRUE(lts->has(L"ByLayer") && lts->has(L"ByBlock") && lts->has(L"Continuous"));
  OdDbTextStyleTablePtr styles = db->getTextStyleTableId().safeOpenObject();
  EXPECT_TRUE(styles->has(L"Standard"));
  EXPECT_FALSE(db->findLayoutNamed(L"Model").isNull());
  EXPECT_FALSE(db->findLayoutNamed(L"Layout1").isNull());
  OdDbLayoutPtr model = db->findLayoutNamed(L"Model").safeOpenObject();
  EXPECT_EQ(model->getBlockTableRecordId(), db->getModelSpaceId());
  EXPECT_EQ(db->getActiveLayoutBTRId(), db->getModelSpaceId());
  // With no $ACADVER to read, the release is taken to be R12.
  EXPECT_EQ(db->originalFileVersion(), OdDb::vAC12);
  // The line has no group 6, so its line type is ByLayer.
  EXPECT_EQ(db->getLinetypeByLayerId(), line->linetypeId());
}

TEST(DxfReader, BadInputGivesAClearError) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // a part of the description
  };
  // The cut falls just before group code 11, after a complete group, so what is missing is the end
  // of the section and not a value.
  std::string truncated = kMinimalR12.substr(0, kMinimalR12.find("11\n"));
  std::string noValue = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10";
  const Case cases[] = {
      {"empty", "", "empty"},
      {"blanks only", "  \n\n", "not a DXF"},
      {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a DXF"},
      {"truncated in a section", truncated, "ends inside the ENTITIES section"},
      {"group code without value", noValue, "ends after group code 10"},
      {"group code not a number", "0\nSECTION\n2\nENTITIES\n0\nLINE\nxx\n1\n", "group code 'xx' is not a number (line 7)"},
      {"group code out of range", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5000\n1\n", "invalid group code 5000 (line 7)"},
      {"coordinate not a number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1,5\n0\nENDSEC\n0\nEOF\n",
       "'1,5' of group 10 is not a number (line 8)"},
      {"integer not a number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\nred\n0\nENDSEC\n0\nEOF\n", "not an integer (line 8)"},
      {"section without name", "0\nSECTION\n0\nEOF\n", "without its name"},
      {"no section", "0\nLINE\n0\nEOF\n", "not a DXF"},
      {"entity outside a block", "0\nSECTION\n2\nBLOCKS\n0\nLINE\n8\n0\n0\nENDSEC\n0\nEOF\n", "outside a block"},
      {"block end among the entities", "0\nSECTION\n2\nENTITIES\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nEOF\n",
       "'ENDBLK' in the ENTITIES section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = readError(c.text);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(DxfReader, NamesOfObjectsAndSectionsAreReadWithoutTrailingBlanks) {
  // A block ends at "ENDBLK  " and the section at "ENDSEC ": neither becomes an entity.
  OdDbDatabasePtr db = readText(dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "B1"}, {70, "0"},
                                     {10, "0"}, {20, "0"}, {30, "0"}, {3, "B1"}, {0, "LINE"}, {8, "0"}, {10, "0"},
                                     {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}, {0, "ENDBLK  "}, {8, "0"},
                                     {0, "ENDSEC "}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"},
                                     {2, "B1"}, {10, "0"}, {20, "0"}, {30, "0"}, {0, "ENDSEC"}, {0, "EOF"}}));
  OdDbBlockTablePtr blocks = db->getBlockTableId().safeOpenObject();
  OdDbBlockTableRecordPtr b1 = blocks->getAt(L"B1").safeOpenObject();
  int n = 0;
  for (OdDbObjectIteratorPtr it = b1->newIterator(); !it->done(); it->step()) {
    EXPECT_EQ(it->entity()->isA(), OdDbLine::desc());
    ++n;
  }
  // A second entity here would mean that "ENDBLK  " was not seen as the block's end.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(modelEntities(db).size(), 1u);
  // A section's name ends at a zero byte, as texts of binary files do: the section is what
  // a binary copy of the drawing would call it.
  for (const std::string& name : {std::string("ENTITIES \r"), std::string("ENTITIES\0junk", 13)}) {
    // The second name is built with its length, 13, because the literal would otherwise stop at
    // the zero byte and the case would test plain "ENTITIES".
    OdDbDatabasePtr db2 = readText(dxf({{0, "SECTION"}, {2, name}, {0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"},
                                        {30, "0"}, {0, "ENDSEC"}, {0, "EOF"}}));
    EXPECT_EQ(modelEntities(db2).size(), 1u);
    EXPECT_TRUE(db2->otherSections().empty());
  }
}

TEST(DxfReader, TruncatedBinaryFileGivesAnErrorWithTheOffset) {
  std::string bin("AutoCAD Binary DXF\r\n\x1a\0", 22);
  // Thirty bytes: group codes are two bytes, low byte first, and texts end with a zero. The last
  // two, 0A 00, are group code 10, whose value takes eight bytes.
  bin += std::string("\0\0SECTION\0\x02\0ENTITIES\0\0\0LINE\0\x0a\0", 30);
  bin += std::string("\0\0\0", 3);  // a coordinate cut short
  std::string error = readError(bin);
  // A binary file has no lines to count, so the error has to give its place as a byte offset.
  EXPECT_NE(error.find("byte offset"), std::string::npos) << error;
  EXPECT_NE(error.find("ends inside"), std::string::npos) << error;
}

TEST(DxfReader, BinaryFileReadsLikeTheAsciiOne) {
  // Group codes and 16-bit values are written low byte first: 62 becomes 3E 00.
  auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
  // Copies the double as the machine holds it, which is the file's order on a little-endian
  // machine.
  auto dbl = [](double d) { std::string s(8, '\0'); std::memcpy(&s[0], &d, 8); return s; };
  auto str = [](const std::string& s) { return s + std::string(1, '\0'); };
  std::string bin("AutoCAD Binary DXF\r\n\x1a\0", 22);
  bin += le16(0) + str("SECTION") + le16(2) + str("ENTITIES");
  // The form of a value follows from its code: 8 takes a text ended by a zero, 62 a 16-bit
  // integer, 10 a double. A helper of the wrong width would shift what follows.
  bin += le16(0) + str("LINE") + le16(8) + str("A") + le16(62) + le16(3);
  // Groups 30 and 31 are left out, so the z of both ends has to come out as 0.
  bin += le16(10) + dbl(1.25) + le16(20) + dbl(-2) + le16(11) + dbl(3) + le16(21) + dbl(4.5);
  bin += le16(0) + str("ENDSEC") + le16(0) + str("EOF");
  OdDbDatabasePtr db = readText(bin);
  auto ents = modelEntities(db);
  ASSERT_EQ(ents.size(), 1u);
  OdDbLinePtr line = ents[0];
  EXPECT_TRUE(line->startPoint().isEqualTo(OdGePoint3d(1.25, -2, 0)));
  EXPECT_TRUE(line->endPoint().isEqualTo(OdGePoint3d(3, 4.5, 0)));
  EXPECT_EQ(line->colorIndex(), 3);
  EXPECT_EQ(utf8(line->layer()), "A");
}

TEST(DxfReader, TextsFollowTheCodePageAndEscapes) {
  // Before AC1021 texts are in $DWGCODEPAGE; "\U+XXXX" and "\M+nXXXX" are characters.
  std::string cp1251 = dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"},
                            {3, "ANSI_1251"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"},
                            {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "\xcf\xf0\xe8\xe2\xe5\xf2 \\U+00E9"},
                            {0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "\\M+182A0"},
                            {0, "ENDSEC"}, {0, "EOF"}});
  // The bytes CF F0 E8 E2 E5 F2 are "Привет" in code page 1251. That page has no é, so the text
  // carries it as the escape \U+00E9.
  OdDbDatabasePtr db = readText(cp1251);
  auto ents = modelEntities(db);
  ASSERT_EQ(ents.size(), 2u);
  EXPECT_EQ(OdDbTextPtr(ents[0])->textString(), OdString(L"Привет é"));
  // In "\M+182A0" the digit 1 selects Shift-JIS and 82A0 is the character, so the file's own code
  // page does not count.
  EXPECT_EQ(OdDbTextPtr(ents[1])->textString(), OdString(L"\u3042"));  // Shift-JIS 82A0
  EXPECT_EQ(db->getDWGCODEPAGE(), CP_ANSI_1251);
  // From AC1021 on, texts are UTF-8 whatever $DWGCODEPAGE says.
  std::string utf = dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1021"}, {9, "$DWGCODEPAGE"},
                         {3, "ANSI_1252"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"},
                         {8, "Ebene \xc3\xa4"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "Gr\xc3\xb6\xc3\x9f" "e"},
                         {0, "ENDSEC"}, {0, "EOF"}});
  // The literal of the TEXT value is split before its last "e", since a hex escape takes in every
  // hex digit after it and "\x9fe" would be one escape.
  db = readText(utf);
  ents = modelEntities(db);
  ASSERT_EQ(ents.size(), 1u);
  EXPECT_EQ(OdDbTextPtr(ents[0])->textString(), OdString(L"Größe"));
  EXPECT_EQ(ents[0]->layer(), OdString(L"Ebene ä"));
}

TEST(DxfReader, SequencesBelongToTheirOwners) {
  // The insert and the polyline each carry group 66, and what follows them up to SEQEND is theirs.
  // The block TAG has its origin at (1,1), and the insert places it at (10,20), scaled by 2 and
  // turned by 90 degrees.
  std::string text = dxf({{0, "SECTION"},  {2, "BLOCKS"},   {0, "BLOCK"},    {8, "0"},       {2, "TAG"},
                          {70, "2"},       {10, "1"},       {20, "1"},       {30, "0"},      {0, "ATTDEF"},
                          {8, "0"},        {10, "0"},       {20, "0"},       {40, "1"},      {1, "default"},
                          {3, "Prompt"},   {2, "ROOM"},     {70, "0"},       {0, "ENDBLK"},  {8, "0"},
                          {0, "ENDSEC"},   {0, "SECTION"},  {2, "ENTITIES"}, {0, "INSERT"},  {8, "0"},
                          {66, "1"},       {2, "TAG"},      {10, "10"},      {20, "20"},     {30, "0"},
                          {41, "2"},       {42, "2"},       {50, "90"},      {0, "ATTRIB"},  {8, "0"},
                          {10, "10"},      {20, "20"},      {40, "2"},       {1, "101"},     {2, "ROOM"},
                          {70, "1"},       {0, "SEQEND"},   {8, "0"},        {0, "POLYLINE"}, {8, "0"},
                          {66, "1"},       {70, "1"},       {0, "VERTEX"},   {8, "0"},       {10, "0"},
                          {20, "0"},       {42, "1"},       {0, "VERTEX"},   {8, "0"},       {10, "2"},
                          {20, "0"},       {0, "VERTEX"},   {8, "0"},        {10, "2"},      {20, "2"},
                          {0, "SEQEND"},   {8, "0"},        {0, "ENDSEC"},   {0, "EOF"}});
  OdDbDatabasePtr db = readText(text);
  auto ents = modelEntities(db);
  // Attribute, vertices and SEQEND must not show up as entities of their own.
  ASSERT_EQ(ents.size(), 2u);
  OdDbBlockReferencePtr ref = ents[0];
  ASSERT_TRUE(ref->isA() == OdDbBlockReference::desc());
  OdDbBlockTableRecordPtr btr = ref->blockTableRecord().safeOpenObject();
  EXPECT_EQ(utf8(btr->getName()), "TAG");
  EXPECT_TRUE(btr->hasAttributeDefinitions());
  EXPECT_TRUE(btr->origin().isEqualTo(OdGePoint3d(1, 1, 0)));
  // The block's origin goes to the position, scaled and turned.
  OdGePoint3d p = OdGePoint3d(2, 1, 0).transformBy(ref->blockTransform());
  // Point (2,1) lies (1,0) from the origin; scaling gives (2,0), the quarter turn (0,2), and the
  // position (10,20) brings it to (10,22). The tolerance takes up the rounding of sine and cosine.
  EXPECT_TRUE(p.isEqualTo(OdGePoint3d(10, 22, 0), OdGeTol(1e-9))) << p.x << " " << p.y;
  OdDbObjectIteratorPtr attrs = ref->attributeIterator();
  ASSERT_FALSE(attrs->done());
  OdDbAttributePtr att = attrs->entity();
  EXPECT_EQ(utf8(att->tag()), "ROOM");
  EXPECT_EQ(utf8(att->textString()), "101");
  EXPECT_TRUE(att->isInvisible());
  // The owner is the insert, not the model space the insert is in.
  EXPECT_EQ(att->ownerId(), ref->objectId());
  OdDb2dPolylinePtr pl = ents[1];
  ASSERT_FALSE(pl.isNull());
  EXPECT_TRUE(pl->isClosed());
  EXPECT_EQ(pl->vertexIds().size(), 3u);
  // The first vertex has bulge 1, the tangent of a quarter of the arc's angle: atan(1) is 45
  // degrees, so the side from (0,0) to (2,0) is a half circle. Running counterclockwise it swells
  // outwards, which adds to the area.
  double area = 0;
  ASSERT_EQ(pl->getArea(area), eOk);
  // A half disc of radius 1 below the first side, plus the triangle (0,0)-(2,0)-(2,2).
  EXPECT_NEAR(area, 2 + OdaPI / 2, 1e-9);
}

TEST(DxfReader, UnknownObjectsAreKeptWithEveryGroup) {
  // WIDGET is known through its CLASS entry, which ties the DXF name to the class name AcDbWidget.
  std::string text = dxf({{0, "SECTION"}, {2, "CLASSES"}, {0, "CLASS"}, {1, "WIDGET"}, {2, "AcDbWidget"},
                          {3, "WidgetApp"}, {90, "0"}, {280, "0"}, {281, "1"}, {0, "ENDSEC"},
                          {0, "SECTION"}, {2, "ENTITIES"}, {0, "WIDGET"}, {5, "4A"}, {8, "PARTS"},
                          {100, "AcDbEntity"}, {100, "AcDbWidget"}, {10, "3"}, {20, "4"}, {1, "cog"},
                          {1001, "APP"}, {1000, "note"}, {1040, "2.5"}, {0, "ENDSEC"}, {0, "EOF"}});
  OdDbDatabasePtr db = readText(text);
  auto ents = modelEntities(db);
  ASSERT_EQ(ents.size(), 1u);
  OdDbEntityPtr e = ents[0];
  EXPECT_EQ(utf8(e->isA()->dxfName()), "WIDGET");
  EXPECT_EQ(utf8(e->isA()->name()), "AcDbWidget");
  EXPECT_EQ(utf8(e->layer()), "PARTS");
  EXPECT_EQ(e->handle().value(), 0x4Au);
  const OdDbDxfGroupArray* kept = e->dxfResidual();
  ASSERT_NE(kept, nullptr);
  std::vector<int> codes;
  for (const auto& g : *kept) codes.push_back(g.code);
  // Handle, layer, the AcDbEntity marker and the extended data are taken out, being read as
  // properties of the entity; the remaining 100 is the AcDbWidget marker. Order matters, since the
  // groups are kept as they stood.
  EXPECT_EQ(codes, (std::vector<int>{100, 10, 20, 1}));
  OdResBufPtr xd = e->xData(L"APP");
  ASSERT_FALSE(xd.isNull());
  EXPECT_EQ(xd->next()->getString(), OdString(L"note"));
  EXPECT_DOUBLE_EQ(xd->next()->next()->getDouble(), 2.5);
}

TEST(DxfReader, ObjectSectionBuildsDictionariesAndLayouts) {
  // A drawing of R2000 form: the named-objects dictionary first, a layout, an XRecord.
  std::string text = dxf({{0, "SECTION"},       {2, "TABLES"},        {0, "TABLE"},        {2, "BLOCK_RECORD"},
                          {5, "1"},             {0, "BLOCK_RECORD"},  {5, "1F"},           {330, "1"},
                          {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"}, {2, "*Model_Space"},
                          {340, "22"},          {0, "ENDTAB"},        {0, "ENDSEC"},       {0, "SECTION"},
                          {2, "OBJECTS"},       {0, "DICTIONARY"},    {5, "C"},            {330, "0"},
                          {100, "AcDbDictionary"}, {3, "ACAD_LAYOUT"}, {350, "1A"},        {3, "MY_DATA"},
                          {350, "30"},          {0, "DICTIONARY"},    {5, "1A"},           {330, "C"},
                          {100, "AcDbDictionary"}, {3, "Model"},      {350, "22"},         {0, "LAYOUT"},
                          {5, "22"},            {330, "1A"},          {100, "AcDbPlotSettings"}, {1, "setup"},
                          {100, "AcDbLayout"},  {1, "Model"},         {70, "1"},           {71, "0"},
                          {330, "1F"},          {0, "XRECORD"},       {5, "30"},           {330, "C"},
                          {100, "AcDbXrecord"}, {280, "1"},           {1, "value"},        {70, "12"},
                          {10, "1"},            {20, "2"},            {30, "3"},           {0, "ENDSEC"},
                          {0, "EOF"}});
  OdDbDatabasePtr db = readText(text);
  OdDbDictionaryPtr nod = db->getNamedObjectsDictionaryId().safeOpenObject();
  // The first dictionary, with owner 0, must become the database's named-objects dictionary,
  // handle included.
  EXPECT_EQ(nod->handle().value(), 0xCu);
  OdDbObjectId layoutId = db->findLayoutNamed(L"model");
  ASSERT_FALSE(layoutId.isNull());
  OdDbLayoutPtr layout = layoutId.safeOpenObject();
  EXPECT_EQ(utf8(layout->getPlotSettingsName()), "setup");  // the two sections' "1" groups apart
  EXPECT_EQ(utf8(layout->getLayoutName()), "Model");
  // LAYOUT has two 330 groups: the one before the subclass markers is the owner, 1A, and the one
  // after AcDbLayout is the block record, 1F.
  EXPECT_EQ(layout->getBlockTableRecordId(), db->getModelSpaceId());
  OdDbXrecordPtr xrec = nod->getAt(L"my_data", OdDb::kForRead);
  ASSERT_FALSE(xrec.isNull());
  // The chain starts at group 1, so the 280 before it is not part of the data.
  OdResBufPtr rb = xrec->rbChain();
  ASSERT_FALSE(rb.isNull());
  EXPECT_EQ(rb->restype(), 1);
  EXPECT_EQ(rb->getString(), OdString(L"value"));
  EXPECT_EQ(rb->next()->getInt16(), 12);
  // Groups 10, 20 and 30 come as one point, so this is the third item and not the first of three
  // numbers.
  EXPECT_TRUE(rb->next()->next()->getPoint3d().isEqualTo(OdGePoint3d(1, 2, 3)));
  // The paper space the file lacks is made, with a layout.
  EXPECT_FALSE(db->getPaperSpaceId().isNull());
  EXPECT_FALSE(db->findLayoutNamed(L"Layout1").isNull());
}

TEST(DxfReader, EntitiesInThePlaneOfTheirNormalGetWorldPoints) {
  // A circle and a text with normal -Z: their points are given in the plane's coordinates.
  std::string text = dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "CIRCLE"}, {8, "0"}, {10, "2"}, {20, "3"},
                          {30, "1"}, {40, "1"}, {210, "0"}, {220, "0"}, {230, "-1"}, {0, "LWPOLYLINE"},
                          {8, "0"}, {90, "2"}, {70, "0"}, {38, "5"}, {10, "1"}, {20, "1"}, {10, "2"},
                          {20, "1"}, {210, "0"}, {220, "0"}, {230, "-1"}, {0, "ENDSEC"}, {0, "EOF"}});
  OdDbDatabasePtr db = readText(text);
  auto ents = modelEntities(db);
  ASSERT_EQ(ents.size(), 2u);
  OdDbCirclePtr circle = ents[0];
  // For the normal (0,0,-1) the plane's x axis is world (-1,0,0) and its y axis is (0,1,0). The
  // point (2,3,1) therefore goes to (-2,3,-1).
  EXPECT_TRUE(circle->center().isEqualTo(OdGePoint3d(-2, 3, -1))) << circle->center().x;
  OdDbPolylinePtr pl = ents[1];
  OdGePoint3d p;
  pl->getPointAt(0, p);
  // The elevation 5 is measured along the normal, so vertex (1,1) ends at z -5.
  EXPECT_TRUE(p.isEqualTo(OdGePoint3d(-1, 1, -5)));
  OdGePoint2d q;
  pl->getPointAt(1, q);
  // The 2d overload gives the vertex in the plane's coordinates, as the file has it, with no
  // change of sign.
  EXPECT_TRUE(q.isEqualTo(OdGePoint2d(2, 1)));
}

TEST(DxfReader, NumbersReadExactly) {
  // Coordinates in every common form come out as the C library reads them.
  std::vector<std::string> values = {"0", "-0.0", "1", "1.", ".5", "-.25", "+3.5", "  12.75  ", "1e3", "1.5E-7",
                                     "123456789012345678", "0.1", "9007199254740993", "1.7976931348623157e308",
                                     "4.9406564584124654e-324", "0.30000000000000004"};
  // A fixed seed makes the run repeatable, and unsigned arithmetic wraps by definition, so the
  // same numbers come up each time.
  unsigned seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245 + 12345;
    double v = (static_cast<double>(seed % 2000000) - 1e6) / ((seed >> 8) % 997 + 1) * std::pow(10.0, static_cast<int>(seed % 13) - 6);
    char buf[64];
    // Prints 6 to 17 significant digits; %g may turn to an exponent for very small or large
    // numbers, so that form can come up too.
    std::snprintf(buf, sizeof(buf), "%.*g", 6 + static_cast<int>(seed % 12), v);
    values.push_back(buf);
  }
  // Runs of digits of every length with the point at every place (digits are read eight at a
  // time), zeros leading the whole part or the fraction, and the ends of the exact range.
  const std::string digits = "98765432101234567890123";
  for (size_t length = 1; length <= 22; ++length)
    for (size_t point = 0; point <= length; ++point) {
      // The run is taken from the end of the digits, so its first digit changes with the length.
      // For length 3 and point 1 it is "123" and gives "1.23", "-01.23" and "0.0123".
      const std::string run = digits.substr(digits.size() - length);
      values.push_back(run.substr(0, point) + "." + run.substr(point));
      values.push_back("-" + std::string(point % 9, '0') + run.substr(0, point) + "." + run.substr(point));
      values.push_back("0." + std::string(point, '0') + run);
    }
  // The first two are 2^53 - 1 and 2^53, up to which a double holds every whole number. The others
  // place runs of about eight digits and long zeros around the point.
  for (const char* edge : {"9007199254740991", "9007199254740992", "900719925474099.3", "0000000000000000000000012.5",
                           "12345678", "1234567.8", "00000000", ".00000000", "-00000000.000000001", "99999999.99999999"})
    values.push_back(edge);
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  // One POINT per value keeps the entities in step with the list, so ents[i] belongs to values[i].
  for (const std::string& v : values) text += "0\nPOINT\n8\n0\n10\n" + v + "\n20\n0\n";
  text += "0\nENDSEC\n0\nEOF\n";
  auto ents = modelEntities(readText(text));
  ASSERT_EQ(ents.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // The comparison is exact, with no tolerance: a last bit rounded the other way is a failure.
    double want = std::strtod(values[i].c_str(), nullptr);
    EXPECT_EQ(OdDbPointPtr(ents[i])->position().x, want) << values[i];
  }
}

TEST(DxfReader, HatchEdgesBecomeCurvesRunningTheirWay) {
  // One edge loop: a line, arcs both ways, half an ellipse and a spline. A clockwise arc's angles
  // are measured clockwise (the file's convention).
  std::string text = dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"},
                          {0, "SECTION"}, {2, "ENTITIES"}, {0, "HATCH"}, {5, "40"}, {100, "AcDbEntity"},
                          {8, "0"}, {100, "AcDbHatch"}, {10, "0"}, {20, "0"}, {30, "0"}, {210, "0"}, {220, "0"},
                          {230, "1"}, {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"}, {92, "1"}, {93, "5"},
                          {72, "1"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
                          {72, "2"}, {10, "10"}, {20, "5"}, {40, "5"}, {50, "270"}, {51, "90"}, {73, "1"},
                          {72, "2"}, {10, "10"}, {20, "10"}, {40, "0"}, {50, "0"}, {51, "0"}, {73, "1"},
                          {72, "3"}, {10, "5"}, {20, "10"}, {11, "5"}, {21, "0"}, {40, "0.5"}, {50, "0"},
                          {51, "180"}, {73, "1"},
                          {72, "4"}, {94, "3"}, {73, "0"}, {74, "0"}, {95, "8"}, {96, "4"}, {40, "0"}, {40, "0"},
                          {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "10"},
                          {10, "-1"}, {20, "7"}, {10, "1"}, {20, "3"}, {10, "0"}, {20, "0"},
                          {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"},
                          {0, "HATCH"}, {5, "41"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbHatch"}, {10, "0"},
                          {20, "0"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "1"}, {2, "SOLID"}, {70, "1"},
                          {71, "0"}, {91, "1"}, {92, "1"}, {93, "1"},
                          {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}, {73, "0"},
                          {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}, {0, "ENDSEC"}, {0, "EOF"}});
  auto ents = modelEntities(readText(text));
  ASSERT_EQ(ents.size(), 2u);
  OdDbHatchPtr hatch = ents[0];
  ASSERT_EQ(hatch->numLoops(), 1);
  OdDbHatch::EdgeArray edges;
  hatch->getLoopAt(0, edges);
  // The third edge, an arc of radius 0 at (10,10), is counted as well, so the ellipse and the
  // spline stay at indices 3 and 4.
  ASSERT_EQ(edges.size(), 5u);
  // Evaluates a curve at the two ends of its parameter range. Taking the lower bound first shows
  // the direction as well as the end points.
  auto ends = [](const OdGeCurve2d* c, OdGePoint2d& a, OdGePoint2d& b) {
    OdGeInterval i;
    c->getInterval(i);
    a = c->evalPoint(i.lowerBound());
    b = c->evalPoint(i.upperBound());
  };
  OdGePoint2d a, b;
  const OdGeTol tol(1e-9);
  ends(edges[0], a, b);
  EXPECT_TRUE(a.isEqualTo(OdGePoint2d(0, 0), tol) && b.isEqualTo(OdGePoint2d(10, 0), tol));
  ends(edges[1], a, b);  // the right half of a circle, upwards
  EXPECT_TRUE(a.isEqualTo(OdGePoint2d(10, 0), tol) && b.isEqualTo(OdGePoint2d(10, 10), tol)) << a.x << "," << a.y;
  // The left half of the circle has the same ends, so the middle is checked too. Angles from 270
  // to 450 degrees average to 360, at x 15; an end left at 90 would average to 180, at x 5.
  EXPECT_NEAR(edges[1]->evalPoint(0.5 * (static_cast<const OdGeCircArc2d*>(edges[1])->startAng() +
                                         static_cast<const OdGeCircArc2d*>(edges[1])->endAng())).x, 15, 1e-9);
  ends(edges[3], a, b);  // the upper half of an ellipse, from right to left
  EXPECT_TRUE(a.isEqualTo(OdGePoint2d(10, 10), tol) && b.isEqualTo(OdGePoint2d(0, 10), tol)) << a.x << "," << a.y;
  ends(edges[4], a, b);
  // Four equal knots at each end of a cubic make it start and end on its outer control points.
  EXPECT_TRUE(a.isEqualTo(OdGePoint2d(0, 10), tol) && b.isEqualTo(OdGePoint2d(0, 0), tol)) << a.x << "," << a.y;

  OdDbHatchPtr cw = ents[1];
  // The array still holds the five edges of the first hatch, so getLoopAt has to replace them for
  // the size to be 1.
  cw->getLoopAt(0, edges);
  ASSERT_EQ(edges.size(), 1u);
  ends(edges[0], a, b);  // from angle 0 clockwise to angle -90
  EXPECT_TRUE(a.isEqualTo(OdGePoint2d(1, 0), tol) && b.isEqualTo(OdGePoint2d(0, -1), tol)) << b.x << "," << b.y;
  // The same loop as a polyline: its start and a bulge that turns clockwise.
  OdGePoint2dArray vertices;
  OdGeDoubleArray bulges;
  cw->getLoopAt(0, vertices, bulges);
  ASSERT_EQ(vertices.size(), 1u);
  EXPECT_TRUE(vertices[0].isEqualTo(OdGePoint2d(1, 0), tol));
  // The arc covers 90 degrees, a quarter of which is 22.5, or pi/8; the bulge is its tangent,
  // about 0.414, negative for clockwise.
  EXPECT_NEAR(bulges[0], -std::tan(OdaPI / 8), 1e-12);
}

TEST(DxfReader, DimensionBlocksShowingThemselvesEndTheirExtents) {
  // *D0 shows itself; *D1 .. *D40 each hold two dimensions showing the next block, whose lines
  // are one unit longer. Measuring ends, and quickly (each block measured once).
  std::string text = "0\nSECTION\n2\nBLOCKS\n";
  // Group 2 names the block that holds the dimension's picture, which is how a block comes to show
  // itself or the next one.
  auto dim = [](int block) {
    return "0\nDIMENSION\n8\n0\n2\n*D" + std::to_string(block) + "\n10\n0\n20\n0\n30\n0\n70\n0\n";
  };
  for (int b = 0; b <= 41; ++b) {
    text += "0\nBLOCK\n8\n0\n2\n*D" + std::to_string(b) + "\n70\n1\n10\n0\n20\n0\n30\n0\n";
    text += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n" + std::to_string(b) + "\n21\n1\n31\n0\n";
    if (b == 0) text += dim(0);
    // Two dimensions a level double the work at each step if blocks are measured anew: *D41 would
    // be reached 2^40 times from *D1, about a million million. *D41 has no dimension, which ends
    // the chain.
    if (b >= 1 && b <= 40) text += dim(b + 1) + dim(b + 1);
    text += "0\nENDBLK\n8\n0\n";
  }
  text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + dim(0) + dim(1) + "0\nENDSEC\n0\nEOF\n";
  OdDbDatabasePtr db = readText(text);
  auto ents = modelEntities(db);
  ASSERT_EQ(ents.size(), 2u);
  OdGeExtents3d e0, e1;
  ASSERT_EQ(ents[0]->getGeomExtents(e0), eOk);
  EXPECT_TRUE(e0.maxPoint().isEqualTo(OdGePoint3d(0, 1, 0))) << e0.maxPoint().x;
  ASSERT_EQ(ents[1]->getGeomExtents(e1), eOk);
  // The x of 41 comes from the line of *D41, so the extents reached down the whole chain.
  EXPECT_TRUE(e1.maxPoint().isEqualTo(OdGePoint3d(41, 1, 0))) << e1.maxPoint().x;
}
