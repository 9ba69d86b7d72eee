// The DGN import's host services: their folder lists and the look-up of the files a design
// file names.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/foundation/TestSupport.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "log/Messages.h"
#include "services/DgnServices.h"

namespace {

std::string U8(const OdString& s) { return OdStringToUtf8(s); }

std::vector<std::string> List(const OdStringArray& paths) {
  std::vector<std::string> list;
  for (const OdString& p : paths) list.push_back(U8(p));
  return list;
}

class DgnServices : public kvtest::PrinterTest {
 protected:
  void TearDown() override {
    ProgramFolderWide.empty();
    kvtest::PrinterTest::TearDown();
  }
  std::string Touch(const std::string& relative) {
    std::filesystem::path p = dir_.path() + "/" + relative;
    std::filesystem::create_directories(p.parent_path());
    kvtest::WriteFile(p.string(), "x");
    return p.string();
  }
  OdString Folder(const std::string& relative) { return OdString((dir_.path() + "/" + relative).c_str()); }

  kvtest::ScratchDir dir_;
  OdStaticRxObject<MyDgnServices> services_;
};

TEST_F(DgnServices, ExternalReferenceItems) {
  services_.addXrefItem(L"x");
  services_.addXrefItem(L"ab");
  services_.addXrefItem(L"a\\");
  services_.addXrefItem(L"ab/");
  EXPECT_EQ(List(services_.XrefPaths()), (std::vector<std::string>{"x", "ab/", "a\\"}));
  // An empty list leaves one empty entry, the same after a second call.
  services_.setMyXrefPath(L"");
  services_.setMyXrefPath(L"");
  EXPECT_EQ(List(services_.XrefPaths()), (std::vector<std::string>{""}));
  services_.setMyXrefPath(L"/a;/b/;");
  EXPECT_EQ(List(services_.XrefPaths()), (std::vector<std::string>{"/a/", "/b/", ""}));
}

TEST_F(DgnServices, DefaultFoldersOfTheEngineAndOfThePrinterPath) {
  ProgramFolderWide = L"/opt/tool/";
  // The engine: an empty reference path, the input's whole name.
  services_.setMyXrefPath(L"");
  services_.initXrefPath(L"/srv/work", L"/data/in/plan.dgn", L"/opt/tool/");
  EXPECT_EQ(List(services_.XrefPaths()), (std::vector<std::string>{"", "/data/in/", "/srv/", "/opt/tool/", "/srv/work/"}));
  // The printer path: the input's folder, a reference path "symbols", no font path; the font
  // folders are resolved against the first reference folder.
  OdStaticRxObject<MyDgnServices> printer;
  printer.setMyXrefPath(L"symbols");
  printer.setInputPath(L"/data/in/");
  printer.setMyXrefPath(L"symbols");
  printer.initXrefPath(L"/srv/work", L"/data/in/", L"/opt/tool/");
  printer.InitFontPaths(L"/srv/work", L"/data/in/", L"/opt/tool/", L"");
  EXPECT_EQ(List(printer.FontPaths()), (std::vector<std::string>{"/data/in/", "/srv/", "/opt/tool/", "/data/in/symbols/",
                                                                 "/srv/work/symbols/", "/opt/tool/symbols/"}));
  EXPECT_EQ(printer.XrefPaths()[0], OdString(L"symbols/"));
}

TEST_F(DgnServices, LookUpInTheFolderLists) {
  const std::string site = Touch("refs/site.dgn");
  const std::string font = Touch("fonts/font.rsc");
  const std::string plain = Touch("refs/plain");
  services_.setMyXrefPath(Folder("refs"));
  services_.SetFontPaths(Folder("fonts"));
  auto find = [&](const wchar_t* name) { return U8(services_.findFile(name)); };
  // A folder of another system: the file name alone, in the reference folders.
  EXPECT_EQ(find(L"C:\\ref\\site.dgn"), site);
  // Without extension: the name, then with ".dgn".
  EXPECT_EQ(find(L"site"), site);
  EXPECT_EQ(find(L"plain"), plain);
  // Resource files only in the font folders.
  EXPECT_EQ(find(L"font.rsc"), font);
  std::string out = kvtest::CaptureOut([&] { EXPECT_EQ(find(L"other.rsc"), ""); });
  EXPECT_EQ(out.find("File Not Found"), std::string::npos) << out;
  // Material files are the kit's alone.
  Touch("refs/Oak.MAT");
  EXPECT_EQ(find(L"textures/Oak.MAT"), "");
  EXPECT_EQ(find(L""), "");
}

TEST_F(DgnServices, DebugLinesAtLevelZero) {
  std::string out = kvtest::CaptureOut([&] { services_.findFile(L"plan.dgn"); });
  EXPECT_EQ(out.find("DGN Services:"), std::string::npos);
  DebugFlag = true;
  SetDebugLevel(0);
  out = kvtest::CaptureOut([&] { services_.findFile(L"plan.dgn"); });
  const size_t find = out.find("DGN Services: findFile - plan.dgn");
  const size_t locate = out.find("DGN Services: locateFile - plan.dgn");
  ASSERT_NE(find, std::string::npos) << out;
  ASSERT_NE(locate, std::string::npos) << out;
  EXPECT_LT(find, locate);
}

}  // namespace
