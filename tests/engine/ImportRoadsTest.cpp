// The import roads of opening the input: DGN design files through the kit's DGN import module,
// DWF and PDF inputs through stand-in import modules that record what they are given and answer
// as they are told; the PDF page rules, the saves of an imported drawing, the copy of a PDF; and
// the imports of the PDF printer path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/TestEnvironment.h"
#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "app/PdfImports.h"
#include "common/NameRoutines.h"
#include "common/ParseCommandLine.h"
#include "common/ProgramState.h"
#include "engine/Kv2017.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/RxModule.h"
#include "kit/modules/OdDgnImport.h"
#include "kit/modules/OdImportModule.h"
#include "services/HostServices.h"
#include "svg/SvgShared.h"

namespace fs = std::filesystem;

namespace {

// ---- A stand-in import module --------------------------------------------------------------------

// What the stand-in importers are told to do, and what they were given.
struct Script {
  // Read through pageCount(). The count alone decides which page numbers exist, since the files
  // the tests write hold no real pages.
  int pages = 1;
  // The answer of loadDocument(). It is separate from results, so a test can make an input fail
  // although every page import would succeed.
  OdImporter::ImportResult load = OdImporter::success;
  // Kept as int so that a test can ask for codes such as 7, which import() casts to ImportResult
  // only when it returns.
  std::vector<int> results;  // by import, the last repeated; none: success
  bool throws = false;
  std::string message;
  // Recorded: the property names of each import, in order, and each import's page.
  std::vector<std::vector<std::string>> names;
  // Filled only when the properties hold PageNumber, so it stays empty for a DWF import, which is
  // given LayoutNumber instead.
  std::vector<int> pagesImported;
  std::vector<int> layersUseType;
  // Counts over all importers made since the last reset, not per importer, because a run may
  // create more than one.
  int imports = 0;
};
// One global object, because the importers are created deep inside the code under test and a test
// has no other way to reach them. SetUp and the row loops assign a fresh Script, otherwise the
// recordings and the import count of an earlier run would mix with the next.
Script script;

// Takes the part of the DWF and the PDF importer alike. It never reads the input file: import()
// records its properties, then throws, fails or draws one line, as the script says. The number of
// lines in model space therefore tells how many imports succeeded.
class StandInImporter : public OdImporter {
 public:
  ODRX_DECLARE_MEMBERS(StandInImporter)
  ImportResult loadDocument() override { return script.load; }
  int pageCount() const override { return script.pages; }
  ImportResult import() override {
    // Read by index rather than by name, so that the recorded list keeps the order of the entries
    // and shows any that are unexpected.
    std::vector<std::string> names;
    for (OdUInt32 i = 0; i < m_properties->numEntries(); ++i) names.push_back(OdStringToUtf8(m_properties->keyAt(i)));
    script.names.push_back(names);
    // Gives null when the property is absent or is no variant value, so every use below checks for
    // null first. This lets one importer serve both the DWF and the PDF property sets.
    auto value = [&](const wchar_t* name) {
      return OdRxVariantValue::cast(m_properties->getAt(name).get());
    };
    if (OdRxVariantValuePtr page = value(L"PageNumber"); !page.isNull()) script.pagesImported.push_back(page->getInt32());
    if (OdRxVariantValuePtr use = value(L"LayersUseType"); !use.isNull()) script.layersUseType.push_back(use->getInt32());
    // The zero-based number of this import. It is counted before the throw below, so an import
    // that throws counts as well.
    const int n = script.imports++;
    if (script.throws) throw OdError(eInvalidInput, L"the stand-in throws");
    // The index is held at the last entry: with {3, 0} import 0 answers 3, import 1 answers 0, and
    // import 5 would answer 0 too. With {4} every import answers 4.
    const int result = script.results.empty() ? 0 : script.results[std::min<size_t>(n, script.results.size() - 1)];
    // The message is put in whatever the result is, but only after the throw above, so an import
    // that throws leaves no ImportMessage behind.
    if (!script.message.empty())
      m_properties->putAt(L"ImportMessage", OdRxVariantValue::create(OdString(script.message.c_str())));
    OdRxVariantValuePtr db = value(L"Database");
    // Results 1 to 5 leave the drawing empty. Success and codes above 5 draw, so 7 acts as a
    // problem after which the drawing can still be used.
    if ((result == 0 || result > 5) && !db.isNull()) {
      OdDbDatabasePtr database = OdDbDatabase::cast(db->getRxObjectPtr().get());
      OdDbBlockTableRecordPtr ms = database->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
      OdDbLinePtr line = OdDbLine::createObject();
      line->setStartPoint(OdGePoint3d(0, 0, 0));
      // The end point carries the import number: import 0 draws to (10, 0) and import 1 to (10,
      // 1), so the lines of several pages do not coincide.
      line->setEndPoint(OdGePoint3d(10, n, 0));
      ms->appendOdDbEntity(line);
    }
    return static_cast<ImportResult>(result);
  }
};
ODRX_DEFINE_MEMBERS(StandInImporter, OdImporter, L"")

class StandInModule : public OdImportModule {
 public:
  OdImporterPtr create() override { return OdImporterPtr(StandInImporter::createObject().get()); }
};

// A module of the name that creates no importer.
class EmptyModule : public OdRxModule {};

std::string DgnSample(const char* name) { return kvtest::SamplePath(std::string("dgn/") + name); }

class ImportRoads : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    script = Script();
    StartKit();
    // The stand-ins take the place of the kit's own modules, which StartKit registers.
    odrxDynamicLinker()->registerModule(L"TD_Dwf7Import", []() -> OdRxModule* { return new StandInModule; });
    odrxDynamicLinker()->registerModule(L"TD_PdfImport", []() -> OdRxModule* { return new StandInModule; });
    // Remembered before the change below, so that TearDown can leave the scratch folder before
    // dir_ is destroyed.
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override {
    fs::current_path(previous_);
    engine_.reset();  // the engine's drawing goes before the kit does
    // A member would otherwise hold the drawing until the fixture is destroyed, which is after
    // StopKit.
    printed_.release();
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
  // Opens the input; the caller's function sets the run's options before.
  int Open(const std::string& input, const std::string& output, FileFormat format, std::string& out,
           const std::function<void(RunOptions&)>& setUp = nullptr) {
    // A test may call Open() several times. The former engine and its drawing go first, before the
    // options it was built from are overwritten.
    engine_.reset();
    options_ = RunOptions();
    options_.OutputName = OdString(output.c_str());
    options_.OutputFormat = format;
    // Called after the output name and format are set and before the engine is built, so the
    // caller can override them and the engine sees every option.
    if (setUp) setUp(options_);
    engine_ = std::make_unique<CKv2017>(options_);
    engine_->Ready = true;
    int result = 0;
    // The result leaves the lambda by reference, because CaptureOut itself returns the printed
    // text.
    out = kvtest::CaptureOut([&] { result = engine_->OpenInputFile(OdString(input.c_str())); });
    return result;
  }
  // The drawing the last Open left with its engine, if any.
  OdDbDatabasePtr Drawing() const { return engine_ ? engine_->Kit().Database : OdDbDatabasePtr(); }
  static int ModelSpaceCount(const OdDbDatabasePtr& drawing) {
    // No drawing gives -1, so that it cannot be mistaken for a drawing with an empty model space,
    // which gives 0.
    if (drawing.isNull()) return -1;
    OdDbBlockTableRecordPtr ms = drawing->getModelSpaceId().safeOpenObject();
    int n = 0;
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) ++n;
    return n;
  }
  static bool Has(const std::string& out, const char* text) { return out.find(text) != std::string::npos; }

  kvtest::ScratchDir dir_;
  fs::path previous_;
  RunOptions options_;
  std::unique_ptr<CKv2017> engine_;
  OdDbDatabasePtr printed_;  // the drawing of the printer path's imports
};

// ---- DGN ------------------------------------------------------------------------------------------------

TEST_F(ImportRoads, DgnDesignFileIsImported) {
  const std::string sample = DgnSample("gdal_smalltest.dgn");
  KV_REQUIRE_FILE(sample);
  std::string out;
  // The import must not leave the process in another working folder, since relative names used
  // later would then resolve elsewhere.
  const std::string before = fs::current_path().string();
  EXPECT_EQ(Open(sample, dir_ / "out.svg", FileFormat::Svg, out, [](RunOptions& o) {
              o.OffLayers = L"2;7";
              o.OffLayerNames = {"2", "7"};
            }), 0) << out;
  EXPECT_EQ(fs::current_path().string(), before);
  EXPECT_TRUE(engine_->IsDgnImported());
  EXPECT_TRUE(engine_->Facts().DgnInput);
  EXPECT_TRUE(Has(out, "DgnPath: ")) << out;
  EXPECT_TRUE(Has(out, "DGN FileName: ")) << out;
  // The shape counts twice, once for its outline and once for its fill: 1 + 1 + 2 + 1 = 5.
  EXPECT_EQ(ModelSpaceCount(Drawing()), 5);  // a text, an ellipse, a shape with its fill, a line
  // The level numbers of the layer lists became the layers the import made of them.
  EXPECT_EQ(OdStringToUtf8(engine_->GetOffLayers()), "Level 2");
  // Two names went in and one comes out: "2" became "Level 2", while "7" leaves no entry. The
  // ASSERT guards the index in the next line.
  ASSERT_EQ(engine_->GetOffLayerNames().size(), 1u);
  EXPECT_EQ(engine_->GetOffLayerNames()[0], "Level 2");
}

TEST_F(ImportRoads, DgnFailuresEndOpeningWithTheirMessages) {
  kvtest::WriteFile(dir_ / "text.dgn", "not a design file");
  // The bytes are followed by 600 zeros, 608 bytes in all. The file is refused with a message of
  // its own, unlike text.dgn, which is merely invalid.
  kvtest::WriteFile(dir_ / "v8.dgn", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
  struct Row {
    std::string input;
    int result;
    const char* message;
  } rows[] = {
      {dir_ / "missing.dgn", -1, "Input DGN File Does Not Exist"},
      {dir_ / "text.dgn", -1, "Invalid file"},
      {dir_ / "v8.dgn", -1, "DGN V8 files are not supported"},
  };
  for (const Row& row : rows) {
    std::string out;
    const std::string before = fs::current_path().string();
    EXPECT_EQ(Open(row.input, dir_ / "out.svg", FileFormat::Svg, out), row.result) << row.input;
    EXPECT_TRUE(Has(out, row.message)) << row.input << ": " << out;
    EXPECT_TRUE(Drawing().isNull());
    EXPECT_EQ(fs::current_path().string(), before);
    kvtest::ResetPrinters();
  }
  // A build without the module: the message of a missing importer.
  odrxDynamicLinker()->unloadAll();
  // The loaded modules are dropped first, so that the name is resolved again through this factory.
  // EmptyModule is no OdImportModule, so no importer can come from it.
  odrxDynamicLinker()->registerModule(L"TD_DgnImport", []() -> OdRxModule* { return new EmptyModule; });
  // The file has to exist, or the message would be the one for a missing input. Its content does
  // not matter, because there is no importer to read it.
  kvtest::WriteFile(dir_ / "plan.dgn", "x");
  std::string out;
  EXPECT_EQ(Open(dir_ / "plan.dgn", dir_ / "out.svg", FileFormat::Svg, out), -1);
  EXPECT_TRUE(Has(out, "Could not create DGN Importer")) << out;
  odrxDynamicLinker()->unloadAll();
  // Puts the kit's own module back under the name. The checks above are EXPECTs, which do not
  // leave the test early, so this line is reached even when one of them fails.
  odrxDynamicLinker()->registerModule(L"TD_DgnImport", []() -> OdRxModule* { return new OdDgnImportModule; });
}


TEST_F(ImportRoads, DgnToDrawingOutputAndEscapedNames) {
  const std::string sample = DgnSample("gdal_smalltest.dgn");
  KV_REQUIRE_FILE(sample);
  // A name given with a character escape is the file of the decoded name.
  fs::copy_file(sample, dir_ / "pl\xC3\xA4n.dgn");
  std::string out;
  EXPECT_EQ(Open(dir_ / "pl\\u00E4n.dgn", dir_ / "plan.dxf", FileFormat::Dxf, out), 0) << out;
  // A DXF output is the imported drawing, written.
  EXPECT_TRUE(fs::exists(dir_ / "plan.dxf"));
  // The result is 0, yet no drawing is left: writing the DXF file completes the job, and nothing
  // remains to be plotted.
  EXPECT_TRUE(Drawing().isNull());
  const std::string dxf = kvtest::ReadFile(dir_ / "plan.dxf");
  EXPECT_NE(dxf.find("Demo Text"), std::string::npos);
  EXPECT_NE(dxf.find("Level 2"), std::string::npos);
}

// ---- DWF ------------------------------------------------------------------------------------------------

TEST_F(ImportRoads, DwfImportIsGivenItsPropertiesInOrder) {
  kvtest::WriteFile(dir_ / "plan.dwf", "DWF");
  std::string out;
  EXPECT_EQ(Open(dir_ / "plan.dwf", dir_ / "out.svg", FileFormat::Svg, out, [](RunOptions& o) { o.PageNumber = 3; }), 0) << out;
  ASSERT_EQ(script.names.size(), 1u);
  // Comparing whole vectors checks names, order and number at once. PageNumber is not among them,
  // although the run's option of that name is set.
  EXPECT_EQ(script.names[0], (std::vector<std::string>{"Database", "DwfPath", "Password", "PaperWidth", "PaperHeight",
                                                       "Background", "PreserveColorIndices", "LayoutNumber", "ImportW3d"}));
  EXPECT_TRUE(engine_->IsDwfImported());
  EXPECT_TRUE(engine_->Facts().DwfInput);
  EXPECT_EQ(engine_->GetInputType(), FileFormat::Dwf);
  EXPECT_EQ(ModelSpaceCount(Drawing()), 1);
}

TEST_F(ImportRoads, FailedDwfImportIsAnError) {
  kvtest::WriteFile(dir_ / "model.dwf", "DWF");
  struct Row {
    std::vector<int> results;
    bool throws;
    const char* message;
  } rows[] = {{{1}, false, "no 2D content"}, {{4}, false, "no 2D content"}, {{}, true, "the stand-in throws"}};
  for (const Row& row : rows) {
    script = Script();
    script.results = row.results;
    script.throws = row.throws;
    // Set for all rows, but the throwing row never gets to store it, so the text printed there has
    // to come from the exception.
    script.message = "no 2D content";
    std::string out;
    EXPECT_EQ(Open(dir_ / "model.dwf", dir_ / "out.svg", FileFormat::Svg, out), -1) << out;
    EXPECT_TRUE(Has(out, row.message)) << out;
    EXPECT_TRUE(Has(out, "File Not Successfully Imported")) << out;
    EXPECT_TRUE(Drawing().isNull());
    kvtest::ResetPrinters();
  }
  // A problem after which the drawing is usable is reported, and opening goes on.
  script = Script();
  script.results = {7};
  std::string out;
  EXPECT_EQ(Open(dir_ / "model.dwf", dir_ / "out.svg", FileFormat::Svg, out), 0);
  EXPECT_TRUE(Has(out, "Non-Fatal Import problem: 7")) << out;
}

TEST_F(ImportRoads, SavesOfAnImportedDrawing) {
  kvtest::WriteFile(dir_ / "plan.dwf", "DWF");
  struct Row {
    FileFormat format;
    bool saveDwg, saveDxf, efr;
    // A name relative to the scratch folder. The copy keeps the input's full name and adds its own
    // extension, hence plan.dwf.dxf.
    std::string written;  // empty: nothing written, opening goes on
    // A -1 does not always mean a failed save: in the second row the copy is written and opening
    // still stops with -1.
    int result;
  } rows[] = {
      {FileFormat::Dxf, false, false, false, "out.dxf", 0},            // the output
      {FileFormat::Svg, false, true, false, "plan.dwf.dxf", -1},       // a copy beside the input ends the road
      {FileFormat::Svg, false, false, false, "", 0},                   // nothing asked for
      {FileFormat::Svg, true, false, false, "", -1},                   // DWG: the kit cannot write DWG yet
  };
  for (const Row& row : rows) {
    script = Script();
    std::string out;
    const std::string output = dir_ / (row.format == FileFormat::Dxf ? "out.dxf" : "out.svg");
    const int result = Open(dir_ / "plan.dwf", output, row.format, out, [&](RunOptions& o) {
      o.SaveDwg = row.saveDwg;
      o.SaveDxf = row.saveDxf;
    });
    EXPECT_EQ(result, row.result) << FormatNumber(row.format) << " " << out;
    if (!row.written.empty()) {
      EXPECT_TRUE(fs::exists(dir_ / row.written)) << row.written;
    }
    // The drawing is gone in both cases that end the road: a nonzero result, and a DXF output that
    // is already written with result 0.
    if (row.result != 0 || row.format == FileFormat::Dxf) {
      EXPECT_TRUE(Drawing().isNull());
    }
    // Keeps the copy of one row from being taken for that of a later one. fs::remove only returns
    // false when the file is not there, so the rows that write none pass as well.
    fs::remove(dir_ / "plan.dwf.dxf");
    kvtest::ResetPrinters();
  }
}

// ---- PDF ------------------------------------------------------------------------------------------------

TEST_F(ImportRoads, PdfPageRules) {
  kvtest::WriteFile(dir_ / "doc.pdf", "%PDF-1.4");
  struct Row {
    int spaceMode, page;
    std::vector<int> imported;
    // The value given with the first import of the row: 1 when all pages go into one drawing,
    // otherwise 0.
    int layersUseType;
    // What GetPageNumber() answers after opening: the page really imported, which may differ from
    // the one asked for, or 0 when all pages were taken.
    int pageAfter;
  } rows[] = {
      {0, 0, {1}, 0, 1},              // the last saved view: page 1 only
      {3, 0, {1, 2, 3, 4, 5}, 1, 0},  // all pages into one drawing, layers by kind
      {3, 9, {1}, 0, 1},              // a page the document lacks: page 1
      {3, 4, {4}, 0, 4},
  };
  for (const Row& row : rows) {
    script = Script();
    // Five pages make page 9 fall outside the document and page 4 inside it.
    script.pages = 5;
    std::string out;
    EXPECT_EQ(Open(dir_ / "doc.pdf", dir_ / "out.svg", FileFormat::Svg, out, [&](RunOptions& o) {
      o.SpaceMode = row.spaceMode;
      o.PageNumber = row.page;
    }), 0) << out;
    EXPECT_EQ(script.pagesImported, row.imported);
    ASSERT_FALSE(script.layersUseType.empty());
    EXPECT_EQ(script.layersUseType[0], row.layersUseType);
    EXPECT_EQ(engine_->GetPageNumber(), row.pageAfter);
    EXPECT_EQ(engine_->Facts().PdfPageCount, 5);
    EXPECT_EQ(engine_->Facts().ImportedPageCount, static_cast<int>(row.imported.size()));
    for (int page : row.imported)
      EXPECT_TRUE(Has(out, ("PDF Importing Page #" + std::to_string(page) + " of 5\n").c_str())) << out;
    EXPECT_TRUE(engine_->Facts().PdfImported);
    EXPECT_EQ(engine_->GetInputType(), FileFormat::Pdf);
    // Each import adds one line, so five lines in the second row show that all five pages went
    // into the same drawing.
    EXPECT_EQ(ModelSpaceCount(Drawing()), static_cast<int>(row.imported.size()));
    kvtest::ResetPrinters();
  }
  // The page importers are given their properties in order.
  ASSERT_GE(script.names.size(), 1u);
  // The script is reset for each row, so this is the import of the last row, page 4 alone.
  EXPECT_EQ(script.names.back(),
            (std::vector<std::string>{"Database", "PageNumber", "PdfPath", "Rotation", "Scaling", "LayersUseType",
                                      "ImportVectorGeometry", "ImportSolidFills", "ImportTrueTypeText",
                                      "ImportRasterImages", "ImportGradientFills", "ImportAsBlock",
                                      "JoinLineAndArcSegments", "ConvertSolidsToHatches", "ApplyLineweight",
                                      "ImportTrueTypeTextAsGeometry", "UseGeometryOptimization", "CombineTextObjects"}));
}

TEST_F(ImportRoads, FailedPdfImportIsAnError) {
  kvtest::WriteFile(dir_ / "doc.pdf", "%PDF-1.4");
  struct Row {
    OdImporter::ImportResult load;
    std::vector<int> results;
    const char* message;
  } rows[] = {
      {OdImporter::bad_password, {}, "*** PDF Import Fail - Bad Password"},
      {OdImporter::success, {1}, "*** PDF Import Fail - Unspecified"},
      {OdImporter::success, {5}, "*** PDF Import Fail - Decryption Error"},
  };
  for (const Row& row : rows) {
    // With two pages, a single entry in results is repeated for the second page, so no page gives
    // a drawing. In the first row results is empty and any import would succeed, so that failure
    // can only come from loadDocument().
    script = Script();
    script.pages = 2;
    script.load = row.load;
    script.results = row.results;
    std::string out;
    EXPECT_EQ(Open(dir_ / "doc.pdf", dir_ / "out.svg", FileFormat::Svg, out, [](RunOptions& o) { o.SpaceMode = 3; }), -2) << out;
    EXPECT_TRUE(Has(out, row.message)) << out;
    EXPECT_TRUE(Has(out, "*** PDF Import Threw an Error")) << out;
    EXPECT_TRUE(Drawing().isNull());
    kvtest::ResetPrinters();
  }
  // One page of two that fails: the line of its result, and the other page is the drawing.
  script = Script();
  script.pages = 2;
  // Import 0 answers 3 and draws nothing, import 1 answers 0 and draws its line. One good page is
  // enough for opening to return 0.
  script.results = {3, 0};
  std::string out;
  EXPECT_EQ(Open(dir_ / "doc.pdf", dir_ / "out.svg", FileFormat::Svg, out, [](RunOptions& o) { o.SpaceMode = 3; }), 0) << out;
  EXPECT_TRUE(Has(out, "PdfImportResult = 3\n")) << out;
  EXPECT_EQ(ModelSpaceCount(Drawing()), 1);
}

TEST_F(ImportRoads, PdfErrorTable) {
  const char* const messages[] = {"Unspecified", "Bad Password", "File Not Found", "Wrong Database",
                                  "Decryption Error", "Ivalid Page Number", "Image File Error"};
  // Code 1 belongs to messages[0] and code 7 to messages[6]. Code 5, for example, gives
  // "Decryption Error", as in the failed import test.
  for (int code = 1; code <= 7; ++code) {
    // EXPECT_THROW sits inside the captured function, so the exception is caught there and the
    // text printed before it can still be checked.
    std::string out = kvtest::CaptureOut([&] { EXPECT_THROW(CKv2017::pdf_error_func(code), OdError); });
    EXPECT_TRUE(Has(out, (std::string("*** PDF Import Fail - ") + messages[code - 1]).c_str())) << out;
    kvtest::ResetPrinters();
  }
  // Success and codes outside the table do not throw, so a caller goes on after them.
  for (int code : {0, 8, -1}) EXPECT_NO_THROW(CKv2017::pdf_error_func(code));
}

TEST_F(ImportRoads, PdfInputToPdfOutputIsCopied) {
  static const char kBytes[] = "%PDF-1.4\n\x00\xFF binary";
  // The length is passed because the bytes contain a zero, at which a plain C string would end.
  // sizeof gives 19, and minus the closing zero 18 bytes remain.
  const std::string bytes(kBytes, sizeof(kBytes) - 1);
  kvtest::WriteFile(dir_ / "in.pdf", bytes);
  std::string out;
  // 1 tells a finished copy apart from 0, after which opening goes on with a drawing.
  EXPECT_EQ(Open(dir_ / "in.pdf", dir_ / "out.pdf", FileFormat::Pdf, out), 1);
  EXPECT_EQ(kvtest::ReadFile(dir_ / "out.pdf"), bytes);
  // Nothing creates the folder, so the copy cannot be written.
  EXPECT_EQ(Open(dir_ / "in.pdf", dir_ / "no-such-folder/out.pdf", FileFormat::Pdf, out), 155);
  EXPECT_TRUE(Has(out, "Error copying Input PDF file to Output PDF File")) << out;
}

// ---- The PDF printer path ----------------------------------------------------------------------------

TEST_F(ImportRoads, PrinterPathImportsDgnFromItsFolder) {
  const std::string sample = DgnSample("gdal_smalltest.dgn");
  KV_REQUIRE_FILE(sample);
  fs::create_directories(dir_ / "plans");
  fs::copy_file(sample, dir_ / "plans/a.dgn");
  CParseCommandLine store;
  store.Reset();
  RunFiles files;
  const std::string before = fs::current_path().string();
  files.Input = OdString((dir_ / "plans/a.dgn").c_str());
  std::string out;
  int result = 0;
  out = kvtest::CaptureOut([&] { result = ImportDgnForPdfPrinting(store, files, printed_); });
  EXPECT_EQ(result, 0) << out;
  // The folder part is cut off in the caller's own RunFiles, so Input has to be set anew before
  // each further call.
  EXPECT_EQ(OdStringToUtf8(files.Input), "a.dgn");
  EXPECT_EQ(fs::current_path().string(), before) << "the working folder is back";
  EXPECT_EQ(ModelSpaceCount(printed_), 5);
  // A design file that is not there, and one that is not a design file.
  printed_.release();
  // The drawing of the first import was released above, so a failing call does not start with it.
  files.Input = OdString((dir_ / "plans/none.dgn").c_str());
  out = kvtest::CaptureOut([&] { result = ImportDgnForPdfPrinting(store, files, printed_); });
  // On this path a missing design file has its own code, -19, while one that cannot be read gives
  // -1. The engine's opening answers -1 to both.
  EXPECT_EQ(result, -19);
  EXPECT_TRUE(Has(out, "Input DGN File Does Not Exist")) << out;
  kvtest::WriteFile(dir_ / "plans/bad.dgn", "bad");
  files.Input = OdString((dir_ / "plans/bad.dgn").c_str());
  out = kvtest::CaptureOut([&] { result = ImportDgnForPdfPrinting(store, files, printed_); });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(Has(out, "Invalid file")) << out;
  EXPECT_EQ(fs::current_path().string(), before) << "the working folder is back";
}

TEST_F(ImportRoads, PrinterPathImportsDwfAndScalesItsTexts) {
  kvtest::WriteFile(dir_ / "plan.dwf", "DWF");
  CParseCommandLine store;
  store.Reset();
  RunFiles files;
  files.Input = OdString((dir_ / "plan.dwf").c_str());
  int result = 0;
  std::string out = kvtest::CaptureOut([&] { result = ImportDwfForPdfPrinting(store, files, printed_); });
  EXPECT_EQ(result, 0) << out;
  EXPECT_TRUE(files.DwfPdfInput);
  EXPECT_EQ(ModelSpaceCount(printed_), 1);
  EXPECT_FALSE(Has(out, "Scaling DWF Text")) << "a factor of 1 changes nothing";
  // A failed import stops the path.
  script = Script();
  // Code 4 draws nothing, so the import counts as failed.
  script.results = {4};
  printed_.release();
  out = kvtest::CaptureOut([&] { result = ImportDwfForPdfPrinting(store, files, printed_); });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(Has(out, "File Not Successfully Imported")) << out;
  files.Input = OdString((dir_ / "none.dwf").c_str());
  out = kvtest::CaptureOut([&] { result = ImportDwfForPdfPrinting(store, files, printed_); });
  // A missing DWF gives -1, not the -19 of the DGN import, so only the message tells it from a
  // failed import.
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(Has(out, "Input DWF File Does Not Exist")) << out;
}

TEST_F(ImportRoads, ScaleDwfTextScalesWidthsOfStylesAndSingleLineTexts) {
  // Made with its default content, because the test needs the Standard text style.
  OdDbDatabasePtr db = AppServices.createDatabase(true, OdDb::kEnglish);
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbTextPtr text = OdDbText::createObject();
  text->setTextString(L"T");
  text->setHeight(2.0);
  text->setWidthFactor(0.5);
  ms->appendOdDbEntity(text);
  OdDbMTextPtr mtext = OdDbMText::createObject();
  mtext->setContents(L"M");
  mtext->setTextHeight(2.0);
  ms->appendOdDbEntity(mtext);
  // An attribute definition is a kind of OdDbText, so a plain cast to text would catch it too. It
  // gets a width factor of its own to show that it is left alone.
  OdDbAttributeDefinitionPtr attdef = OdDbAttributeDefinition::createObject();
  attdef->setTag(L"A");
  attdef->setHeight(1.0);
  attdef->setWidthFactor(0.7);
  ms->appendOdDbEntity(attdef);
  OdDbTextStyleTableRecordPtr standard = db->getTextStyleStandardId().safeOpenObject();
  // Read before the call, since the style itself is scaled and the expected value is derived from
  // the old one.
  const double styleWidth = standard->xScale();
  std::string out = kvtest::CaptureOut([&] { ScaleDwfText(db, 0.8); });
  EXPECT_TRUE(Has(out, "Scaling DWF Text: 0.8")) << out;
  // 0.5 * 0.8 = 0.4. Only the width changes; the height below stays 2.0.
  EXPECT_DOUBLE_EQ(text->widthFactor(), 0.4);
  EXPECT_DOUBLE_EQ(text->height(), 2.0);
  // Scaling would have given 0.7 * 0.8 = 0.56.
  EXPECT_DOUBLE_EQ(attdef->widthFactor(), 0.7);
  EXPECT_DOUBLE_EQ(mtext->textHeight(), 2.0);
  EXPECT_DOUBLE_EQ(standard->xScale(), styleWidth * 0.8);
  // A second call with factor 1 must leave the width factor at 0.4.
  kvtest::CaptureOut([&] { ScaleDwfText(db, 1.0); });
  EXPECT_DOUBLE_EQ(text->widthFactor(), 0.4);
}

}  // namespace
