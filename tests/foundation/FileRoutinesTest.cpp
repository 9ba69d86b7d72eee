/*
 * Checks the file helpers on real files: splitting paths, testing existence and kind, finding
 * names regardless of case, copying and reading, permission text and running programs. A test
 * builds what it needs in the fixture's scratch folder, calls the helper, then compares the
 * result, the output arguments and, through CaptureOut, the printed message. What a failed call
 * leaves in its output arguments is part of what is checked, and it differs between helpers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/foundation/TestSupport.h"
#include "common/FileRoutines.h"
#include "common/TextConversions.h"

namespace {

using kvtest::CaptureOut;

class FileRoutines : public kvtest::PrinterTest {
 protected:
  // GoogleTest builds a new fixture object for each test, so files made in one test are not looked
  // for in another.
  kvtest::ScratchDir dir_;
};

TEST_F(FileRoutines, SplitPathWide) {
  struct Case {
    const wchar_t* path;
    const wchar_t *folder, *name, *ext;
    bool hasExt;
  } cases[] = {
      {L"/data/plans/plan.dwg", L"/data/plans/", L"plan", L"dwg", true},
      {L"plan", L"", L"plan", L"", false},
      {L"C:\\data\\plan.v2.dxf", L"C:\\data\\", L"plan.v2", L"dxf", true},
      {L"/d/caf\\U+00E9.dwg", L"/d/", L"caf\\U+00E9", L"dwg", true},
      {L"/d/caf\\u00E9.dwg", L"/d/", L"caf\\u00E9", L"dwg", true},
      {L"/d/\\M+81a2x.dwg", L"/d/", L"\\M+81a2x", L"dwg", true},
      {L"/d.x/plan", L"/d.x/", L"plan", L"", false},
  };
  for (const auto& c : cases) {
    OdString folder(L"stale"), name, ext(L"stale");
    EXPECT_EQ(SplitPath(OdString(c.path), folder, name, ext), c.hasExt);
    EXPECT_EQ(folder, OdString(c.folder));
    EXPECT_EQ(name, OdString(c.name));
    EXPECT_EQ(ext, OdString(c.ext));
  }
  std::string folder, name, ext;
  EXPECT_TRUE(SplitPath(std::string("a\\b/c.d.e"), folder, name, ext));
  EXPECT_EQ(folder, "a\\b/");
  EXPECT_EQ(name, "c.d");
  EXPECT_EQ(ext, "e");
  EXPECT_FALSE(SplitPath(std::string("noext"), folder, name, ext));
  EXPECT_EQ(folder, "");
  EXPECT_EQ(ext, "");
}

// Unlike SplitPath, the result keeps the dot and the search ignores separators: in "dir.v2/plan"
// the last dot is the folder's, so the rest of the path comes back with it.
TEST_F(FileRoutines, GetLowerExtension) {
  EXPECT_EQ(GetLowerExtension("PLAN.DWG"), ".dwg");
  EXPECT_EQ(GetLowerExtension("plan"), "");
  EXPECT_EQ(GetLowerExtension("dir.v2/plan"), ".v2/plan");
}

TEST_F(FileRoutines, ExistenceAndKind) {
  std::string file = dir_ / "a.txt";
  kvtest::WriteFile(file, "abc");
  std::string out = CaptureOut([&] {
    EXPECT_TRUE(fileExists(dir_.path(), true));
    EXPECT_TRUE(fileExists(file, true));
    EXPECT_FALSE(fileExists(dir_ / "none", true));
  });
  EXPECT_EQ(out, "FileName \"" + dir_.path() + "\" is a directory\nFileName \"" + file + "\" is a file\nFileName \"" +
                     dir_.path() + "/none\" does not exist\n");
  EXPECT_TRUE(IsDirectory(dir_.path()));
  EXPECT_FALSE(IsDirectory(file));
  EXPECT_TRUE(IsFile(file));
  EXPECT_EQ(GetFileSize(file), 3);
  EXPECT_EQ(GetFileSize(dir_ / "none"), -1);
  int error = 0;
  EXPECT_FALSE(StatFile(dir_ / "none", error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(IsDirectoryErr(dir_.path(), error));
  // Trailing slashes don't matter to the test, and the message below names the folder without
  // them.
  EXPECT_TRUE(DirectoryExists(dir_.path() + "//"));
  EXPECT_EQ(CaptureOut([&] { EXPECT_FALSE(DirectoryExists(dir_ / "none/")); }),
            "Directory " + dir_.path() + "/none not found.\n");
  EXPECT_FALSE(DirectoryExists(""));
}

TEST_F(FileRoutines, EscapedNamesAreTestedUnderTheirRealName) {
  std::string real = dir_ / "Gr\xC3\xBCndriss \xE5\xB9\xB3.dwg";
  kvtest::WriteFile(real, "x");
  OdString escaped(ToAsciiString(OdString(real), L"\\u", OdString()));
  EXPECT_TRUE(fileExists(escaped));
  EXPECT_TRUE(fileExists(OdString(real)));
  std::string text;
  EXPECT_EQ(ReadWholeFile(escaped, text), 1);
  EXPECT_EQ(text, std::string("x\0", 2));
}

// An exact name or a single match regardless of case gives the name as it is on disk; no match
// empties the result.
TEST_F(FileRoutines, FindFileNoCase) {
  kvtest::WriteFile(dir_ / "Plan.DWG", "x");
  kvtest::WriteFile(dir_ / "README", "x");
  std::string found = "stale";
  EXPECT_TRUE(FindFileNoCase(dir_ / "Plan.DWG", found));
  EXPECT_EQ(found, dir_ / "Plan.DWG");
  EXPECT_TRUE(FindFileNoCase(dir_ / "plan.dwg", found));
  EXPECT_EQ(found, dir_ / "Plan.DWG");
  EXPECT_TRUE(FindFileNoCase(dir_ / "readme", found));
  EXPECT_EQ(found, dir_ / "README");
  EXPECT_FALSE(FindFileNoCase(dir_ / "other.dwg", found));
  EXPECT_EQ(found, "");

  // Needs a file system that tells case apart, so that these are two files. "Twin.PNG" equals
  // neither exactly but matches both, and the search refuses to choose.
  kvtest::WriteFile(dir_ / "twin.png", "x");
  kvtest::WriteFile(dir_ / "TWIN.png", "x");
  std::string out = CaptureOut([&] { EXPECT_FALSE(FindFileNoCase(dir_ / "Twin.PNG", found)); });
  EXPECT_EQ(out, "Multiple matching files found: " + dir_.path() + "/Twin.PNG\n");
  out = CaptureOut([&] { EXPECT_FALSE(FindFileNoCase(dir_ / "nowhere/x.png", found)); });
  EXPECT_EQ(out, "Unable to open directory: " + dir_.path() + "/nowhere/\n");
}

// Each folder level below the scratch folder is corrected in turn, IMAGES to Images and then
// floor1 to Floor1. When a later level is missing, the path keeps its first spelling, even though
// "images" alone would have matched.
TEST_F(FileRoutines, ResolveDirectoryCase) {
  ASSERT_EQ(::mkdir((dir_ / "Images").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir_ / "Images/Floor1").c_str(), 0755), 0);
  std::string path = dir_ / "IMAGES/floor1";
  EXPECT_TRUE(ResolveDirectoryCase(path));
  EXPECT_EQ(path, dir_ / "Images/Floor1");
  std::string missing = dir_ / "images/none";
  EXPECT_FALSE(ResolveDirectoryCase(missing));
  EXPECT_EQ(missing, dir_ / "images/none");  // unchanged on failure
  std::string found;
  EXPECT_TRUE(FindDirectoryNoCase(dir_.path(), "IMAGES", found));
  EXPECT_EQ(found, dir_ / "Images");
}

TEST_F(FileRoutines, CopyMoveAndRead) {
  std::string source = dir_ / "src.bin";
  // The explicit length keeps the zero byte inside the data; with the line-end bytes it shows that
  // copying and reading change nothing.
  std::string bytes("a\0\r\nb", 5);
  kvtest::WriteFile(source, bytes);
  EXPECT_TRUE(copyFile(source, dir_ / "copy.bin", true));
  EXPECT_EQ(kvtest::ReadFile(dir_ / "copy.bin"), bytes);
  EXPECT_FALSE(copyFile(dir_ / "missing", dir_ / "never", true));
  EXPECT_FALSE(fileExists(dir_ / "never"));
  EXPECT_FALSE(copyFile(source, dir_ / "no/such/folder/x", true));
  kvtest::WriteFile(dir_ / "empty", "");
  EXPECT_TRUE(copyFile(dir_ / "empty", dir_ / "empty2", true));
  EXPECT_TRUE(MoveFile(dir_ / "copy.bin", dir_ / "moved.bin"));
  EXPECT_FALSE(fileExists(dir_ / "copy.bin"));
  EXPECT_TRUE(fileExists(dir_ / "moved.bin"));

  // A return of 0 means either a failed read or an empty file; the text tells them apart. Failure
  // leaves it untouched, while an empty file sets it to a single zero byte. The count leaves out
  // that added zero: 5 bytes read give a text of length 6.
  std::string text = "untouched";
  EXPECT_EQ(ReadWholeFile(dir_ / "missing", text), 0);
  EXPECT_EQ(ReadWholeFile(dir_.path(), text), 0);  // a folder is not a file to read
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(ReadWholeFile(dir_ / "empty", text), 0);
  EXPECT_EQ(text, std::string(1, '\0'));
  EXPECT_EQ(ReadWholeFile(source, text), 5);
  EXPECT_EQ(text, bytes + std::string(1, '\0'));
}

// Each octal digit becomes three letters: in 0751, 7 is rwx, 5 is r-x and 1 is --x. For a missing
// file the system's error text takes the place of the permissions.
TEST_F(FileRoutines, PermissionText) {
  std::string file = dir_ / "p.txt";
  kvtest::WriteFile(file, "x");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  EXPECT_EQ(GetPermissionText(file), "rw-r--r--");
  ASSERT_EQ(::chmod(file.c_str(), 0751), 0);
  EXPECT_EQ(GetPermissionText(file), "rwxr-x--x");
  EXPECT_EQ(GetPermissionText(dir_ / "none"), "No such file or directory");
}

TEST_F(FileRoutines, CommandsRunWithoutAShell) {
  // Shell syntax in an argument stays text.
  EXPECT_EQ(RunCommand({"printf", "%s", "a;b $(echo x) `id` | c"}), "a;b $(echo x) `id` | c");
  // RunProgram gives the exit status, RunCommand the program's output. A shell runs here only
  // because it is named as the program.
  EXPECT_EQ(RunProgram({"sh", "-c", "exit 3"}), 3);
  std::string out = CaptureOut([] {
    EXPECT_EQ(RunCommand({"kv-no-such-program"}), "");
    // -1 marks a program that could not be started, which no exit status (0 to 255) can equal.
    // Both calls fail, yet the message is expected only once.
    EXPECT_EQ(RunProgram({"kv-no-such-program"}), -1);
  });
  EXPECT_EQ(out, "Unable to run command: kv-no-such-program: No such file or directory\n");
  // Standard input is empty, so a program that reads it does not wait.
  EXPECT_EQ(RunCommand({"cat"}), "");
}

}  // namespace
