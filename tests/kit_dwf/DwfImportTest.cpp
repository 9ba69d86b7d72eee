// The DWF import: the ZIP layer of packages (bounded, encrypted, names that climb out), pages
// of generated packages as layouts with their entities, the importer module and its properties,
// and the sample DWF files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/dwf/DwfImport.h"
#include "kit/modules/DwfImportModule.h"
#include "kit/dwf/DwfPackage.h"
#include "tests/kit_dwf/DwfWriterSupport.h"
#include "kit/dwf/DwfZip.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/gi/GiRasterImagePixels.h"
#include "kit/modules/KitModules.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/RxModule.h"
#include "tests/support/TestEnvironment.h"

using dwftest::Bytes;
using dwftest::W2dWriter;
using dwftest::ZipItem;
namespace fs = std::filesystem;


namespace {

// The services object is static, so it is built once and outlives the databases the tests make
// from it. Each call returns a fresh drawing. The importer reuses its empty paper layout for the
// first page, and that is why the layout counts below equal the page counts.
OdDbDatabasePtr newDatabase() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services.createDatabase(true, OdDb::kEnglish);
}

// What one paper layout held after an import. `counts` is keyed by class name, and reading an
// absent name with `operator[]` inserts a zero, so the tests can ask for a type the page lacks but
// need a non-const copy to do it.
struct LayoutContent {
  OdString name;
  double width = 0, height = 0;
  std::map<std::string, int> counts;
  std::vector<OdDbEntityPtr> entities;
};

// Goes through the layout dictionary and opens the block behind each layout to list its entities.
// The layouts come in the order of the dictionary's iterator, as nothing here sorts them, and the
// tests that index `layouts[0]` depend on that order.
std::vector<LayoutContent> paperLayouts(OdDbDatabase* db) {
  std::vector<LayoutContent> out;
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr l = OdDbLayout::cast(it->objectId().safeOpenObject().get());
    // Model space has a layout of its own. Left in, it would add one to every layout count.
    if (l->getBlockTableRecordId() == db->getModelSpaceId()) continue;
    LayoutContent c;
    c.name = l->getLayoutName();
    l->getPlotPaperSize(c.width, c.height);
    OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(l->getBlockTableRecordId().safeOpenObject().get());
    for (OdDbObjectIteratorPtr e = b->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = OdDbEntity::cast(e->objectId().safeOpenObject().get());
      // Counted under the exact run-time class, while `ofType` below uses `dynamic_cast` and so
      // also accepts classes derived from the one asked for.
      c.counts[OdCharMapper::wideToUtf8(ent->isA()->name())]++;
      c.entities.push_back(ent);
    }
    out.push_back(c);
  }
  return out;
}

// Picks a layout's entities of one class and keeps their order in the block, so index 0 is the
// first one found there. The result is empty when there are none, so a caller that takes `[0]`
// relies on the page holding at least one.
template <class T>
std::vector<OdSmartPtr<T>> ofType(const LayoutContent& c) {
  std::vector<OdSmartPtr<T>> out;
  for (const OdDbEntityPtr& e : c.entities)
    if (auto* t = dynamic_cast<T*>(e.get())) out.push_back(OdSmartPtr<T>(t));
  return out;
}

DwfImportReport importBytes(OdDbDatabase* db, const Bytes& b, DwfImportOptions o = DwfImportOptions()) {
  return odDwfImportBytes(db, b.data(), b.size(), o);
}

// A page with one item for each kind of entity. EveryPageBecomesALayoutOnItsSheet checks the
// counts and the millimetre values worked out from these numbers, so a change here means changing
// the expectations there.
Bytes samplePage() {
  // A millimetre is 1000 / 25.4 logical units at the package's scale of 0.001 inch per unit.
  W2dWriter w;
  // At 0.0254 mm per unit the line is 10000 units = 254 mm long and its weight of 20 units is
  // 0.508 mm.
  w.raw("(Layer 1 'Walls')(Color 255,0,0,255)").lineWeight(20).line32(0, 0, 10000, 0);
  // A text height of 250 units gives 6.35 mm, and the position 1000 gives 25.4 mm.
  w.raw("(Layer 2 'Text')").font(u"Arial", 250, 0).textBasic(1000, 1000, u"Plan");
  // `F` turns filling on and `f` turns it off again. The filled square arrives as a hatch; the
  // circle that follows must come after the `f` to arrive as a plain circle.
  w.raw("F(Color 0,0,255,255)").poly32({{2000, 2000}, {3000, 2000}, {3000, 3000}, {2000, 3000}}).raw("f");
  w.circle32(5000, 5000, 500);
  // Two pixels in one row, four bytes each in the order red, green, blue, alpha: an opaque red
  // one, then a blue one with alpha 128. The corners span 1000 by 500 units, which is 25.4 by 12.7
  // mm.
  w.image(0x0007, 2, 1, 6000, 6000, 7000, 6500, Bytes{255, 0, 0, 255, 0, 0, 255, 128});
  return w.out;
}

}  // namespace

// ---- the ZIP layer ---------------------------------------------------------------------------

TEST(DwfZip, EntriesAreFoundByNameWhateverTheSeparatorAndCase) {
  // The text in front of the archive means that its first record does not start at byte 0, so the
  // reader has to cope with leading bytes.
  Bytes z = dwftest::zip({{"manifest.xml", Bytes{'a'}}, {"Sec\\Page.w2d", Bytes{'b', 'c'}, false}}, "(DWF V06.00)");
  DwfZip zip(z.data(), z.size());
  ASSERT_EQ(zip.entries().size(), 2u);
  // Differs from the stored name in both the separator and the case of the letters.
  const DwfZipEntry* e = zip.find("sec/page.W2D");
  ASSERT_NE(e, nullptr);
  DwfZip::Failure f;
  EXPECT_EQ(zip.extract(*e, "", f), (Bytes{'b', 'c'}));
  // The plain name exists in the archive, so a lookup that merely dropped the leading `../` or `/`
  // would find it. Such names must match nothing.
  EXPECT_EQ(zip.find("../manifest.xml"), nullptr);
  EXPECT_EQ(zip.find("/manifest.xml"), nullptr);
}

// Damage and excess size are reported by throwing OdError. The `Failure` argument is for password
// trouble, which the next test covers.
TEST(DwfZip, DamagedOrOversizedEntriesAreRefused) {
  // An entry whose data inflates beyond the size its record gives.
  Bytes big(100000, 'x');
  Bytes z = dwftest::zip({{"bomb", big}});
  // Record a size of 10 in both headers: find the 100000 (0x000186A0) and replace it.
  for (size_t i = 0; i + 4 <= z.size(); ++i)
    if (z[i] == 0xA0 && z[i + 1] == 0x86 && z[i + 2] == 0x01 && z[i + 3] == 0) z[i] = 10, z[i + 1] = 0, z[i + 2] = 0;
  // The constructor stands outside the EXPECT_THROW: the archive with the false size still opens,
  // and the refusal comes when the entry is extracted.
  DwfZip zip(z.data(), z.size());
  DwfZip::Failure f;
  EXPECT_THROW(zip.extract(zip.entries()[0], "", f), OdError);

  // An entry larger than the limit allows is refused before it is inflated.
  Bytes z2 = dwftest::zip({{"big", big}});
  DwfZipLimits limits;
  // The entry gives its true size, 100000, which is over this limit of 1000. Opening the archive
  // is still allowed; only extraction is refused.
  limits.maxEntryBytes = 1000;
  DwfZip small(z2.data(), z2.size(), limits);
  EXPECT_THROW(small.extract(small.entries()[0], "", f), OdError);

  // A changed byte fails the checksum.
  Bytes z3 = dwftest::zip({{"data", Bytes{'a', 'b', 'c', 'd'}, false}});
  // A local ZIP header is 30 bytes and the name "data" adds 4, so offset 34 is the first byte of
  // the content. The entry is stored uncompressed, so the change turns 'a' into another character
  // and only the checksum can reveal it.
  z3[30 + 4] ^= 1;
  DwfZip damaged(z3.data(), z3.size());
  EXPECT_THROW(damaged.extract(damaged.entries()[0], "", f), OdError);

  // Not an archive at all, and an archive cut short.
  Bytes junk(100, 'j');
  // Here the constructor itself throws, as there is no directory to read entries from.
  EXPECT_THROW(DwfZip(junk.data(), junk.size()), OdError);
  Bytes z4 = dwftest::zip({{"data", Bytes(50, 'q')}});
  // Taking 40 bytes off the front removes the entry's whole local header (30 bytes plus the 4 of
  // its name) but leaves the directory at the end, whose recorded offsets no longer fit the data.
  Bytes cut(z4.begin() + 40, z4.end());
  EXPECT_THROW(DwfZip(cut.data(), cut.size()), OdError);
}

// Password trouble does not throw: `extract` reports it through `f`. One archive object serves all
// three attempts, so a failed attempt must not spoil the next one, and a success must set `f` back
// to kNone.
TEST(DwfZip, EncryptedEntriesNeedTheirPassword) {
  Bytes z = dwftest::zip({{"secret", Bytes{'s', 'e', 'c', 'r', 'e', 't'}, true, "pass"}});
  DwfZip zip(z.data(), z.size());
  EXPECT_TRUE(zip.hasEncryptedEntries());
  DwfZip::Failure f;
  EXPECT_TRUE(zip.extract(zip.entries()[0], "", f).empty());
  EXPECT_EQ(f, DwfZip::Failure::kPasswordNeeded);
  zip.extract(zip.entries()[0], "wrong", f);
  EXPECT_EQ(f, DwfZip::Failure::kBadPassword);
  EXPECT_EQ(zip.extract(zip.entries()[0], "pass", f), (Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
  EXPECT_EQ(f, DwfZip::Failure::kNone);
}

// ---- importing generated packages --------------------------------------------------------------

TEST(DwfImport, EveryPageBecomesALayoutOnItsSheet) {
  // The sheet is given in inches, then the scale and the plot order. 11 by 8.5 inches is 279.4 by
  // 215.9 mm, the layout size expected below.
  dwftest::PageSpec a{"Ground Floor", samplePage(), 11, 8.5, 0.001, 1};
  dwftest::PageSpec b{"Roof", W2dWriter().line32(0, 0, 1000, 1000).out, 8.5, 11, 0.001, 2};
  OdDbDatabasePtr db = newDatabase();
  DwfImportReport r = importBytes(db, dwftest::dwfPackage({a, b}));
  // ASSERT rather than EXPECT, because the lines below index the layouts and entities and would
  // read past the end of empty vectors.
  ASSERT_EQ(r.result, 0) << r.message;
  EXPECT_EQ(r.pagesImported, 2);
  std::vector<LayoutContent> layouts = paperLayouts(db);
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts[0].name, OdString(L"Ground Floor"));  // the drawing's empty Layout1 became page 1
  EXPECT_EQ(layouts[1].name, OdString(L"Roof"));
  EXPECT_NEAR(layouts[0].width, 279.4, 1e-6);
  EXPECT_NEAR(layouts[0].height, 215.9, 1e-6);
  EXPECT_NEAR(layouts[1].width, 215.9, 1e-6);
  // The page draws no viewport, so this one belongs to the layout itself.
  EXPECT_EQ(layouts[0].counts["AcDbViewport"], 1);
  EXPECT_EQ(layouts[0].counts["AcDbLine"], 1);
  EXPECT_EQ(layouts[0].counts["AcDbText"], 1);
  EXPECT_EQ(layouts[0].counts["AcDbHatch"], 1);
  EXPECT_EQ(layouts[0].counts["AcDbCircle"], 1);
  EXPECT_EQ(layouts[0].counts["AcDbRasterImage"], 1);
  // The import leaves the drawing in paper space with the first page current.
  EXPECT_FALSE(db->getTILEMODE());
  EXPECT_EQ(db->currentLayoutId(), db->findLayoutNamed(L"Ground Floor"));

  const LayoutContent& page = layouts[0];
  OdDbLinePtr line = ofType<OdDbLine>(page)[0];
  EXPECT_NEAR(line->endPoint().x, 254.0, 1e-6);  // 10000 units of a thousandth inch
  EXPECT_EQ(line->layer(), OdString(L"Walls"));
  EXPECT_EQ(line->color().red(), 255);
  // Line weights come from a fixed list, so 0.508 mm lands on the nearest one, 0.50 mm.
  EXPECT_EQ(line->lineWeight(), OdDb::kLnWt050);  // 20 units = 0.508 mm
  OdDbTextPtr text = ofType<OdDbText>(page)[0];
  EXPECT_EQ(text->textString(), OdString(L"Plan"));
  EXPECT_NEAR(text->height(), 6.35, 1e-6);
  EXPECT_NEAR(text->position().x, 25.4, 1e-6);
  OdDbTextStyleTableRecordPtr style = text->textStyle().safeOpenObject();
  OdString face;
  bool bold, italic;
  int charset, family;
  style->font(face, bold, italic, charset, family);
  EXPECT_EQ(face, OdString(L"Arial"));
  OdDbCirclePtr circle = ofType<OdDbCircle>(page)[0];
  EXPECT_NEAR(circle->radius(), 12.7, 1e-6);
  EXPECT_EQ(ofType<OdDbHatch>(page)[0]->color().blue(), 255);
  // The picture is kept in memory on its definition.
  OdDbRasterImagePtr image = ofType<OdDbRasterImage>(page)[0];
  OdDbRasterImageDefPtr def = image->imageDefId().safeOpenObject();
  ASSERT_FALSE(def->image().isNull());
  EXPECT_EQ(def->image()->pixelWidth(), 2u);
  auto* pixels = dynamic_cast<const OdGiRasterImagePixels*>(def->image().get());
  ASSERT_NE(pixels, nullptr);
  // The writer was given red first, yet channel 0 holds the blue value: the pixels are kept in
  // blue, green, red, alpha order.
  EXPECT_EQ(pixels->pixel(1, 0)[0], 255);  // blue, right pixel
  EXPECT_EQ(pixels->pixel(1, 0)[3], 128);
  OdGePoint3d origin;
  OdGeVector3d u, v;
  image->getOrientation(origin, u, v);
  // `u` and `v` span the whole picture, not one pixel: the width of two pixels gives 25.4 mm,
  // where a single pixel would give 12.7.
  EXPECT_NEAR(u.x, 25.4, 1e-6);
  EXPECT_NEAR(v.y, 12.7, 1e-6);
}

// Pages are numbered from 1. Both 0 and a number past the last page import everything instead of
// failing.
TEST(DwfImport, LayoutNumberChoosesOnePage) {
  dwftest::PageSpec a{"A", W2dWriter().line32(0, 0, 10, 10).out};
  dwftest::PageSpec b{"B", W2dWriter().line32(0, 0, 20, 20).out};
  b.plotOrder = 2;
  Bytes dwf = dwftest::dwfPackage({a, b});
  for (int n : {0, 1, 2, 9}) {
    // A new drawing for each number, so that layouts from an earlier pass are not counted.
    OdDbDatabasePtr db = newDatabase();
    DwfImportOptions o;
    o.layoutNumber = n;
    DwfImportReport r = importBytes(db, dwf, o);
    ASSERT_EQ(r.result, 0);
    std::vector<LayoutContent> layouts = paperLayouts(db);
    if (n == 1 || n == 2) {
      ASSERT_EQ(layouts.size(), 1u) << n;
      EXPECT_EQ(layouts[0].name, OdString(n == 1 ? L"A" : L"B"));
    } else {
      EXPECT_EQ(layouts.size(), 2u) << n;  // no page chosen, or one the file does not have: all
    }
  }
}

// The result codes as these cases show them: 0 success, 1 nothing 2D to import, 2 wrong password,
// 3 file that cannot be opened, 4 not a usable DWF, 5 password needed, 6 damaged after some
// content was read.
TEST(DwfImport, FailuresEndWithTheirResultCodes) {
  struct Case {
    const char* name;
    Bytes bytes;
    DwfImportOptions options;
    int result;
    // Null leaves the wording unchecked, though a failure must still give some message.
    const wchar_t* message;
  };
  DwfImportOptions withPassword;
  withPassword.password = L"secret";
  DwfImportOptions wrongPassword;
  wrongPassword.password = L"guess";
  dwftest::PageSpec page{"P", W2dWriter().line32(0, 0, 10, 10).out};
  // The stray byte stops the reader after the line has been drawn, which gives 6. The same byte
  // with nothing before it leaves an empty page and gives 1.
  Bytes damaged = W2dWriter().line32(0, 0, 10, 10).byte(0x01).out;
  // The last case loses its final 10 bytes. A ZIP end record takes at least 22, so what remains of
  // it is incomplete and the archive cannot be opened.
  std::vector<Case> cases = {
      {"not a DWF", Bytes{'%', 'P', 'D', 'F'}, {}, 4, L"not a DWF file"},
      {"3D only", dwftest::dwfPackage({}, "", true), {}, 1, L"no 2D content"},
      {"encrypted, no password", dwftest::dwfPackage({page}, "secret"), {}, 5, nullptr},
      {"encrypted, wrong password", dwftest::dwfPackage({page}, "secret"), wrongPassword, 2, nullptr},
      {"encrypted, right password", dwftest::dwfPackage({page}, "secret"), withPassword, 0, nullptr},
      {"damaged after a line", dwftest::dwfPackage({{"D", damaged}}), {}, 6, nullptr},
      {"damaged before anything", dwftest::dwfPackage({{"D", W2dWriter().byte(0x01).out}}), {}, 1, nullptr},
      {"bad archive", [] { Bytes b = dwftest::dwfPackage({}); b.resize(b.size() - 10); return b; }(), {}, 4, nullptr},
  };
  for (const Case& c : cases) {
    OdDbDatabasePtr db = newDatabase();
    DwfImportReport r = importBytes(db, c.bytes, c.options);
    EXPECT_EQ(r.result, c.result) << c.name << ": " << OdCharMapper::wideToUtf8(r.message.c_str());
    if (c.message) EXPECT_EQ(r.message, c.message) << c.name;
    if (c.result != 0) EXPECT_FALSE(r.message.empty()) << c.name;
  }
  OdDbDatabasePtr db = newDatabase();
  // This goes through the path version of the import, as code 3 concerns opening the file and
  // cannot arise from bytes in memory.
  EXPECT_EQ(odDwfImport(db, L"/nonexistent/plan.dwf", DwfImportOptions()).result, 3);
}

// A classic DWF is a bare drawing stream without a package, so the sheet size comes from the
// options. The scale is the smaller of 400 / 2000 = 0.2 and 100 / 1000 = 0.1. The drawing is then
// 200 mm wide, which leaves (400 - 200) / 2 = 100 mm on each side, so x runs from 100 to 300.
TEST(DwfImport, AClassicDwfIsFittedToItsSheet) {
  Bytes classic = W2dWriter("(DWF V00.55)").line32(1000, 1000, 3000, 2000).raw("(EndOfDWF)").out;
  OdDbDatabasePtr db = newDatabase();
  DwfImportOptions o;
  o.paperWidth = 400;
  o.paperHeight = 100;
  DwfImportReport r = importBytes(db, classic, o);
  ASSERT_EQ(r.result, 0) << OdCharMapper::wideToUtf8(r.message.c_str());
  std::vector<LayoutContent> layouts = paperLayouts(db);
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_DOUBLE_EQ(layouts[0].width, 400);
  OdDbLinePtr line = ofType<OdDbLine>(layouts[0])[0];
  // 2000 by 1000 units fill the height of a 400 by 100 sheet, centred.
  EXPECT_NEAR(line->startPoint().y, 0, 1e-9);
  EXPECT_NEAR(line->endPoint().y, 100, 1e-9);
  EXPECT_NEAR(line->startPoint().x, 100, 1e-9);
  EXPECT_NEAR(line->endPoint().x, 300, 1e-9);
}

TEST(DwfImport, ColoursOfThePaperAndColourNumbers) {
  W2dWriter w;
  // The map's entries are numbered from 0, so number 1 is white and number 2 is 10,20,30.
  w.raw("(ColorMap 3 0,0,0,255 255,255,255,255 10,20,30,255)").colorIndex(1).line32(0, 0, 10, 10);
  w.colorIndex(2).line32(0, 0, 10, 10).raw("F").poly32({{0, 0}, {10, 0}, {10, 10}}).raw("f");
  w.rgba(1, 2, 3, 0).line32(0, 0, 5, 5);  // a clear colour draws nothing
  Bytes dwf = dwftest::dwfPackage({{"C", w.out}});
  OdDbDatabasePtr db = newDatabase();
  ASSERT_EQ(importBytes(db, dwf).result, 0);
  std::vector<OdDbLinePtr> lines = ofType<OdDbLine>(paperLayouts(db)[0]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->color().red(), 0);  // white on white paper is drawn black
  EXPECT_EQ(lines[1]->color().red(), 10);
  EXPECT_EQ(ofType<OdDbHatch>(paperLayouts(db)[0])[0]->color().blue(), 30);
  DwfImportOptions keep;
  // With this option entities carry the colour number itself instead of its red, green and blue,
  // so white stays number 1 and is not replaced by black.
  keep.preserveColorIndices = true;
  OdDbDatabasePtr db2 = newDatabase();
  ASSERT_EQ(importBytes(db2, dwf, keep).result, 0);
  std::vector<OdDbLinePtr> indexed = ofType<OdDbLine>(paperLayouts(db2)[0]);
  EXPECT_EQ(indexed[0]->colorIndex(), 1);
  EXPECT_EQ(indexed[1]->colorIndex(), 2);
}

// The contour is a square of 1000 units, 25.4 mm a side, with a corner at the origin. What is
// drawn after it is clipped until the next Viewport.
TEST(DwfImport, RectangularViewportsClipWhatTheyHold) {
  W2dWriter w;
  w.raw("(Viewport 'v' (Contour 1 4 0,0 1000,0 1000,1000 0,1000))");
  // x is cut from -500..1500 to 0..1000, which is 0 to 25.4 mm.
  w.line32(-500, 500, 1500, 500);                   // crosses the viewport: cut at both edges
  // The path leaves at (500, 1000) and does not come back. Two points remain, so it arrives as a
  // line and is the second of the three lines counted below.
  w.poly32({{500, 500}, {500, 2000}, {600, 2000}});  // leaves the viewport: the part inside stays
  w.circle32(5000, 5000, 10);                        // wholly outside: left out
  w.circle32(500, 500, 10);
  // Wholly outside too, though its right edge lies beyond the coordinates' range (summed in 32
  // bits it wrapped round to the left of the viewport, and the circle was kept).
  w.circle32(2000000000, 500, 1000000000);
  w.raw("(Viewport '')").line32(-500, -500, 5000, -500);  // no viewport: drawn whole
  OdDbDatabasePtr db = newDatabase();
  ASSERT_EQ(importBytes(db, dwftest::dwfPackage({{"V", w.out, 11, 8.5, 0.001, 1}})).result, 0);
  LayoutContent page = paperLayouts(db)[0];
  std::vector<OdDbLinePtr> lines = ofType<OdDbLine>(page);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[0]->startPoint().x, 0, 1e-9);
  EXPECT_NEAR(lines[0]->endPoint().x, 25.4, 1e-9);
  EXPECT_NEAR(lines[1]->endPoint().y, 25.4, 1e-9);  // the polyline's part inside, as a line
  // 5000 units is 127 mm, far beyond the square, which shows that clipping has ended.
  EXPECT_NEAR(lines[2]->endPoint().x, 127, 1e-9);
  // Only the circle centred at (500, 500) is left of the three.
  EXPECT_EQ(ofType<OdDbCircle>(page).size(), 1u);
}

// ---- the module --------------------------------------------------------------------------------

TEST(DwfImportModule, TheLinkerCreatesImportersThatReadTheirProperties) {
  // The modules have to be registered before the linker can find one by name.
  odrxRegisterKitModules();
  OdImportModulePtr module = OdImportModule::cast(odrxDynamicLinker()->loadModule(L"TD_Dwf7Import.tx").get());
  ASSERT_FALSE(module.isNull());
  OdImporterPtr importer = module->create();
  ASSERT_FALSE(importer.isNull());
  fs::path file = fs::temp_directory_path() / "kv_dwf_module_test.dwf";
  Bytes dwf = dwftest::dwfPackage({{"One", W2dWriter().line32(0, 0, 10, 10).out}, {"Two", W2dWriter().line32(0, 0, 5, 5).out, 11, 8.5, 0.001, 2}});
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the importer opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(dwf.data()), static_cast<long>(dwf.size()));
  OdDbDatabasePtr db = newDatabase();
  // The dictionary works both ways: the importer reads its settings from it and puts ImportMessage
  // back into it.
  OdRxDictionaryPtr p = importer->properties();
  p->putAt(L"Database", OdRxVariantValue::create(static_cast<const OdRxObject*>(db.get())));
  p->putAt(L"DwfPath", OdRxVariantValue::create(OdString(file.string().c_str())));
  p->putAt(L"Password", OdRxVariantValue::create(OdString()));
  p->putAt(L"PaperWidth", OdRxVariantValue::create(297.0));
  p->putAt(L"PaperHeight", OdRxVariantValue::create(210.0));
  p->putAt(L"Background", OdRxVariantValue::create(OdInt32(0xFFFFFF)));
  p->putAt(L"PreserveColorIndices", OdRxVariantValue::create(false));
  // The package has two pages, so a single layout named "Two" proves that this property reached
  // the import.
  p->putAt(L"LayoutNumber", OdRxVariantValue::create(OdInt32(2)));
  p->putAt(L"ImportW3d", OdRxVariantValue::create(true));
  EXPECT_EQ(importer->import(), OdImporter::success);
  std::vector<LayoutContent> layouts = paperLayouts(db);
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].name, OdString(L"Two"));
  OdRxVariantValuePtr message = OdRxVariantValue::cast(p->getAt(L"ImportMessage").get());
  ASSERT_FALSE(message.isNull());
  // The message is present but empty after a success.
  EXPECT_TRUE(message->getString().isEmpty());

  // Without a database the importer fails and says why.
  OdImporterPtr second = module->create();
  // The second importer has been given no properties, and the database set on the first does not
  // carry over to it.
  EXPECT_EQ(second->import(), OdImporter::fail);
  fs::remove(file);
  odrxDynamicLinker()->unloadModule(L"TD_Dwf7Import");
}

// ---- the sample files ----------------------------------------------------------------------------

// The DWF Toolkit samples may not be copied into the project: they are read where they lie beside
// it, which CI has.
std::string toolkitSample(const char* name) { return std::string(KV_SHARED_SAMPLES_DIR) + "/dwf/" + name; }

// Real files are checked loosely: a minimum number of entities, at least one of the expected type,
// and one layout of the right size.
TEST(DwfSamples, EveryTwoDimensionalSampleImports) {
  struct Sample {
    std::string path;
    int minEntities;
    const char* entityType;
  };
  const Sample samples[] = {{kvtest::SamplePath("dwf/ezdxf_underlay.dwf"), 2, "AcDbRasterImage"},
#if KV_HAVE_DWF_TOOLKIT_SAMPLES
                            {toolkitSample("dwftoolkit_content.dwf"), 5000, "AcDbLine"},
#endif
  };
  for (const Sample& s : samples) {
    KV_REQUIRE_FILE(s.path);
    OdDbDatabasePtr db = newDatabase();
    DwfImportReport r = odDwfImport(db, OdString(s.path.c_str()), DwfImportOptions());
    EXPECT_EQ(r.result, 0) << s.path << ": " << OdCharMapper::wideToUtf8(r.message.c_str());
    EXPECT_GE(r.entities, static_cast<size_t>(s.minEntities)) << s.path;
    std::vector<LayoutContent> layouts = paperLayouts(db);
    ASSERT_EQ(layouts.size(), 1u) << s.path;
    EXPECT_GT(layouts[0].counts[s.entityType], 0) << s.path;
    // The tolerance is wider than the 1e-6 used for generated pages, whose sizes are exact.
    EXPECT_NEAR(layouts[0].width, 279.4, 0.01) << s.path;  // an 11 by 8.5 inch sheet
  }
}

#if KV_HAVE_DWF_TOOLKIT_SAMPLES
// The same outcome as the generated "3D only" case, from a real model: result 1, the same message
// and no page imported.
TEST(DwfSamples, AThreeDimensionalModelHasNoTwoDimensionalContent) {
  std::string path = toolkitSample("dwftoolkit_3DPublishOut.dwf");
  KV_REQUIRE_FILE(path);
  OdDbDatabasePtr db = newDatabase();
  DwfImportReport r = odDwfImport(db, OdString(path.c_str()), DwfImportOptions());
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.message, L"no 2D content");
  EXPECT_EQ(r.pagesImported, 0);
}
#endif
