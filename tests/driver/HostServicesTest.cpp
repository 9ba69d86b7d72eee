// The host services' file look-up, folder lists and path join.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/foundation/TestSupport.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "services/HostServices.h"

namespace {

// Compares what the services return with files that really exist in a scratch folder. A test
// creates files with Touch, hands folder lists to its own services object, then asks Find for
// names. Touch and Folder build on the same root, so a hit can be compared as plain text, and an
// empty string means that nothing was found. VerboseFlag and ProgramFolderWide are globals that
// outlive a test's objects.
std::string U8(const OdString& s) { return OdStringToUtf8(s); }

TEST(CombinePath, JoinsAndResolves) {
  struct Case {
    const wchar_t *folder, *relative, *joined;
  } cases[] = {
      {L"/d/e/", L"../x.dwg", L"/d/x.dwg"}, {L"/d/e", L"./x.dwg", L"/d/e/x.dwg"},
      {L"/d/e/", L"\\x.dwg", L"/d/e/x.dwg"}, {L"a//b", L"c", L"a/b/c"},
      {L"", L"x.dwg", L"x.dwg"},             {L"/d", L"", L"/d"},
      {L"/d/e/", L"../../x.dwg", L"/d/../x.dwg"},  // only one "../" is resolved
      {L"c:\\\\dwg\\\\", L"x.dwg", L"c:\\dwg\\x.dwg"}, {L"/a///b", L"y", L"/a//b/y"},
      {L"/d/", L".", L"/d/"},                {L"/d/", L"..", L"/"},
      {L"/d/", L"\\u5E73.dwg", L"/d/\\u5E73.dwg"}, {L"/d/", L"\\U+5E73.dwg", L"/d/\\U+5E73.dwg"},
      {L"/d/", L"\\uZZ.dwg", L"/d/uZZ.dwg"},
  };
  for (const Case& c : cases) {
    OdString folder(c.folder), relative(c.relative);
    CombinePath(folder, relative);
    EXPECT_EQ(U8(folder), U8(OdString(c.joined))) << U8(OdString(c.folder)) << " + " << U8(OdString(c.relative));
  }
}

class HostServices : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    root_ = dir_.path();
  }
  void TearDown() override {
    // Here empty() clears the string. The folder is global, so a value set by one test would
    // otherwise reach the next.
    ProgramFolderWide.empty();
    kvtest::PrinterTest::TearDown();
  }
  // Creates an empty file (and its folders) below the scratch folder; returns its full name.
  std::string Touch(const std::string& relative) {
    std::filesystem::path p = root_ + "/" + relative;
    std::filesystem::create_directories(p.parent_path());
    kvtest::WriteFile(p.string(), "x");
    return p.string();
  }
  OdString Folder(const std::string& relative) { return OdString((root_ + "/" + relative).c_str()); }
  std::string Find(const OdString& name, OdDbBaseHostAppServices::FindFileHint hint = OdDbBaseHostAppServices::kDefault) {
    // The name of the file as the operating system sees it.
    return odFileNameBytes(services_.findFile(name, nullptr, hint));
  }

  kvtest::ScratchDir dir_;
  std::string root_;
  OdStaticRxObject<MyServices> services_;
};

TEST_F(HostServices, EmptyAndBareExtensionsFindNothingSilently) {
  // With verbose output on, a message from the look-up would land in the captured text, so the
  // empty capture proves the silence.
  VerboseFlag = true;
  std::string out = kvtest::CaptureOut([&] {
    EXPECT_EQ(Find(OdString()), "");
    EXPECT_EQ(Find(L".TTF"), "");
    EXPECT_EQ(Find(L".shx"), "");
  });
  EXPECT_EQ(out, "");
}

TEST_F(HostServices, ExternalReferencesInListOrderAndCaseBlind) {
  // Both plan files match "plan.dwg" when case is ignored, so only the list order decides. The hit
  // carries the spelling on disk, "PLAN.dwg", not the one asked for.
  std::string first = Touch("xa/PLAN.dwg");
  Touch("xb/plan.dwg");
  std::string image = Touch("xb/Logo.PNG");
  std::string site = Touch("xb/site.dxf");
  services_.SetXrefPaths(Folder("xa") + L";" + Folder("xb"));
  EXPECT_EQ(services_.XrefPathCount(), 2);
  // The folder part of the name is dropped; the first folder that has the file wins.
  EXPECT_EQ(Find(L"C:\\drawings\\plan.dwg"), first);
  EXPECT_EQ(Find(L"logo.png"), image);
  // No extension: drawings are tried with ".dwg", ".dxf" and ".dgn".
  EXPECT_EQ(Find(L"site"), site);
  EXPECT_EQ(Find(L"nothere.dwg"), "");
}

TEST_F(HostServices, DottedNamesKeepTheirFolderAndTryTheBareName) {
  std::string nested = Touch("x/refs/a.dwg");
  std::string bare = Touch("y/b.dwg");
  services_.SetXrefPaths(Folder("x") + L";" + Folder("y"));
  EXPECT_EQ(Find(L"./refs/a.dwg"), nested);
  // No listed folder has "other/b.dwg", so the look-up falls back to "b.dwg" and finds it in the
  // second folder.
  EXPECT_EQ(Find(L"./other/b.dwg"), bare);
}

TEST_F(HostServices, FontsByHintAndTheFoundFontRecord) {
  Touch("f1/other.shx");
  std::string romans = Touch("f2/romans.shx");
  std::string arial = Touch("f2/MyArial.TTF");
  std::string later = Touch("f3/ROMANS.shx");
  services_.SetFontPaths(Folder("f1") + L";" + Folder("f2") + L";" + Folder("f3"));
  EXPECT_EQ(Find(L"romans", OdDbBaseHostAppServices::kCompiledShapeFile), romans);
  EXPECT_EQ(Find(L"myarial", OdDbBaseHostAppServices::kTrueTypeFontFile), arial);
  EXPECT_EQ(Find(L"arial.shx.shx"), "");
  std::string name = "ROMANS";
  // The hinted look-ups above leave no record; the one without a hint below adds it. The name is
  // passed by reference and comes back in the recorded spelling, "ROMANS" becoming "romans".
  EXPECT_FALSE(services_.HasFoundFont(name));
  // Without a hint and without an extension the font folders are tried with ".shx", then ".ttf".
  EXPECT_EQ(Find(L"romans"), romans);
  EXPECT_TRUE(services_.HasFoundFont(name));
  EXPECT_EQ(name, "romans");
  EXPECT_EQ(services_.GetFoundFont("romans"), romans);
  // None of the three folders has a "myarial.shx", so the second extension finds "MyArial.TTF".
  EXPECT_EQ(Find(L"myarial"), arial);
  // A later record of the same name keeps the first file.
  services_.AddFoundFont("ROMANS", later);
  EXPECT_EQ(services_.GetFoundFont("romans"), romans);
  EXPECT_TRUE(services_.HasFoundFont(OdString(L"Romans")));
}

TEST_F(HostServices, Utf8AndEscapedNames) {
  std::string cafe = Touch("x/caf\xC3\xA9.dwg");
  // The bytes are UTF-8: E5 B9 B3 is U+5E73 and E9 9D A2 is U+9762, the two characters that the
  // last look-up writes as escapes.
  std::string plan = Touch("x/\xE5\xB9\xB3\xE9\x9D\xA2.dxf");
  services_.SetXrefPaths(Folder("x"));
  EXPECT_EQ(Find(L"caf\\u00E9.dwg"), cafe);
  EXPECT_EQ(Find(L"caf\\U+00E9.dwg"), cafe);
  EXPECT_EQ(Find(L"caf\u00E9.dwg"), cafe);
  // A name that begins with an escaped character keeps the escape's backslash when joined.
  EXPECT_EQ(Find(L"\\u5E73\\u9762.dxf"), plan);
}

TEST_F(HostServices, RepoModeLooksUpTheFileNameOnly) {
  std::string direct = Touch("direct/plan.dwg");
  std::string listed = Touch("listed/plan.dwg");
  services_.SetXrefPaths(Folder("listed"));
  // A full name that exists is returned without using the list. Repo mode drops its folder, so the
  // same name then leads to the listed copy.
  EXPECT_EQ(Find(OdString(direct.c_str())), direct);
  VerboseFlag = true;
  std::string out = kvtest::CaptureOut([&] { services_.SetRepoMode(true); });
  EXPECT_EQ(out, "REPO Mode: 1\n");
  EXPECT_EQ(Find(OdString(direct.c_str())), listed);
  services_.SetRepoMode(false);
}

TEST_F(HostServices, EveryAttemptIsLogged) {
  std::string found = Touch("b/site.dwg");
  // Folder "a" is never created, yet its candidate must still be logged before the one in "b".
  services_.SetXrefPaths(Folder("a") + L";" + Folder("b"));
  OpenLogFile(root_ + "/run.log");
  Find(L"sub/site.dwg");
  CloseLogFile();
  std::string log = kvtest::ReadFile(root_ + "/run.log");
  std::string a = root_ + "/a/site.dwg", b = root_ + "/b/site.dwg";
  std::string expected = "Checking File: site.dwg\nFile Not Found: site.dwg\nChecking newPath: " + a +
                         "\nChecking newPath: " + b + "\nFound XRef: " + found + "\n";
  EXPECT_EQ(log, expected);
}

TEST_F(HostServices, FolderLists) {
  // The missing slash is added to "/a", and the empty part after the last semicolon makes no
  // entry.
  services_.SetXrefPaths(L"/a;/b/;");
  ASSERT_EQ(services_.XrefPaths().size(), 2u);
  EXPECT_EQ(U8(services_.XrefPaths()[0]), "/a/");
  EXPECT_EQ(U8(services_.XrefPaths()[1]), "/b/");
  VerboseFlag = true;
  EXPECT_EQ(kvtest::CaptureOut([&] { services_.AddXrefPath(L"/a/"); }), "");
  EXPECT_EQ(services_.XrefPathCount(), 2);
  EXPECT_EQ(kvtest::CaptureOut([&] { services_.AddXrefPath(L"/c"); }), "Add to XPath: /c/\n");
  services_.SetFontPaths(L"fonts\\");
  ASSERT_EQ(services_.FontPaths().size(), 1u);
  EXPECT_EQ(U8(services_.FontPaths()[0]), "fonts\\/");
  services_.SetFontPaths(L"");
  EXPECT_EQ(services_.FontPathCount(), 0);
}

TEST_F(HostServices, DefaultExternalReferenceFolders) {
  ProgramFolderWide = L"/opt/tool/";
  // Entries already set stay first, followed by the input's folder, "/srv/" (what "/srv/work" has
  // up to its last slash) and the program folder. A relative first entry is then also joined to
  // base folders: "../xrefs/" on "/data/in/" gives "/data/xrefs/". An absolute one is not joined.
  struct Case {
    const wchar_t* first;
    std::vector<std::string> list;
  } cases[] = {
      {nullptr, {"/data/in/", "/srv/", "/opt/tool/"}},
      {L"xrefs/", {"xrefs/", "/data/in/", "/srv/", "/opt/tool/", "/data/in/xrefs/", "/srv/work/xrefs/", "/opt/tool/xrefs/"}},
      {L"./xrefs/", {"./xrefs/", "/data/in/", "/srv/", "/opt/tool/", "/data/in/xrefs/", "/srv/xrefs/", "/opt/tool/xrefs/"}},
      {L"../xrefs/", {"../xrefs/", "/data/in/", "/srv/", "/opt/tool/", "/data/xrefs/", "/opt/xrefs/"}},
      {L"/abs/", {"/abs/", "/data/in/", "/srv/", "/opt/tool/"}},
  };
  for (const Case& c : cases) {
    // The rows share one services object, so entries from the row before must go first.
    services_.ClearSearchState();
    if (c.first) services_.SetXrefPaths(c.first);
    services_.AddDefaultXrefPaths(L"/srv/work", L"/data/in/", L"/opt/tool/");
    std::vector<std::string> list;
    for (const OdString& p : services_.XrefPaths()) list.push_back(U8(p));
    EXPECT_EQ(list, c.list) << (c.first ? U8(OdString(c.first)) : "none");
  }
  // An input name without a folder contributes nothing.
  services_.ClearSearchState();
  // "plan.dwg" has no slash and so no folder part, which leaves "/srv/" and "/opt/tool/".
  services_.AddDefaultXrefPaths(L"/srv/work", L"plan.dwg", L"/opt/tool/");
  EXPECT_EQ(services_.XrefPathCount(), 2);
}

TEST(AuditInfo, PrintsNothing) {
  CAppAuditInfo audit;
  audit.setHostAppServices(&AppServices);
  std::string out = kvtest::CaptureOut([&] {
    audit.printError(L"a", L"b", L"c", L"d");
    audit.printInfo(L"note");
  });
  EXPECT_EQ(out, "");
}

}  // namespace
