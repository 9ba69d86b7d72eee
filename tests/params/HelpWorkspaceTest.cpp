// The parameter table (text and JSON forms) and the workspace file.
#include <rapidjson/document.h>

#include <sstream>

#include "tests/params/ParamsTestSupport.h"
#include "common/FileRoutines.h"

namespace {

// A final newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class HelpTest : public ParamsTest {};

// The output is compared blank by blank, because the table's columns are made of padding alone.
TEST_F(HelpTest, TextTable) {
  std::string out = ParseOutput({"-?"});
  std::vector<std::string> lines = Lines(out);
  // Stops the test before the fixed indexes below could run past the end of a short output.
  ASSERT_GT(lines.size(), 280u);
  EXPECT_EQ(lines[0], std::string(24, ' ') + "Parameters");
  EXPECT_EQ(lines[1], std::string(75, '='));
  // The first section heading: an empty line, the title and its underline.
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], std::string(24, ' ') + "Input/Output Parameters");
  EXPECT_EQ(lines[4], std::string(24, ' ') + std::string(23, '-'));
  // The token is padded to 19 characters, here 1 + 18. The type follows at its own width, then the
  // limit and two blanks, so comments do not line up between types of different length.
  EXPECT_EQ(lines[5], "I" + std::string(18, ' ') + "String" + "   " + "  " + "Input File");

  // The underline is as long as its title: "Color Parameters" has 16 characters, so 16 dashes
  // follow.
  EXPECT_NE(out.find("\n\n" + std::string(24, ' ') + "Color Parameters\n" + std::string(24, ' ') +
                     std::string(16, '-') + "\n"),
            std::string::npos);
  // The leading newline in these searches makes the token start its line, so a match inside a
  // comment does not count.
  EXPECT_NE(out.find("\nVN=*LAYOUTSONLY*   None     Only convert all layouts"), std::string::npos);
  // Raster rows carry their limit right after the type.
  EXPECT_NE(out.find("\nJPG" + std::string(16, ' ') + "None*R  JPEG Output\n"), std::string::npos);
  EXPECT_NE(out.find("\nDENY=ED            String"), std::string::npos);  // tokens upper-cased
  // The run limits are listed with the other options.
  EXPECT_NE(out.find("\nMAXPRIMITIVES      Integer     Maximum Primitives Drawn per Run\n"), std::string::npos);
  EXPECT_NE(out.find("\nMAXOUTPUTSIZE      Integer     Maximum Output Size in Bytes\n"), std::string::npos);

  int headings = 0;
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i - 1].empty() && lines[i].rfind(std::string(24, ' '), 0) == 0 && lines[i][24] != ' ') ++headings;
  EXPECT_EQ(headings, 14);
  EXPECT_NE(out.find("\nZ" + std::string(18, ' ') + "   " + "   " + "  Reset All Parameters\n\n\n\n" +
                     std::string(28, ' ') + "License Notices\n" + std::string(75, '=') + "\n"),
            std::string::npos)
      << out.substr(out.size() - 800);
  // 75 equal signs and two newlines make the 77 characters compared.
  EXPECT_EQ(out.substr(out.size() - 77), std::string(75, '=') + "\n\n");
}

// The value of -JSON plays two parts: a file that exists is read as parameters, while a path with
// no file yet receives the table when "-?" follows.
TEST_F(HelpTest, JsonTableGoesToANewFileOnly) {
  std::string path = dir + "/table.json";
  // Starting from -1 shows that the 0 checked below was really set by the parse.
  int result = -1;
  std::string out = ParseOutput({"-JSON=" + path, "-?"}, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out, "");
  rapidjson::Document table;
  std::string text = ReadAll(path);
  table.Parse(text.c_str());
  ASSERT_FALSE(table.HasParseError()) << text.substr(0, 200);
  ASSERT_TRUE(table.IsArray());
  ASSERT_EQ(table.Size(), 252u);
  EXPECT_STREQ(table[0]["Token"].GetString(), "I");
  EXPECT_STREQ(table[0]["Type"].GetString(), "String");
  // The limit keeps its padding in JSON too, so a row without one holds three blanks.
  EXPECT_STREQ(table[0]["Limit"].GetString(), "   ");
  EXPECT_STREQ(table[0]["Comment"].GetString(), "Input File");
  EXPECT_STREQ(table[251]["Token"].GetString(), "Z");
  bool escaped = false;
  for (const rapidjson::Value& row : table.GetArray()) {
    ASSERT_TRUE(row.HasMember("Token") && row.HasMember("Type") && row.HasMember("Limit") && row.HasMember("Comment"));
    if (std::string(row["Comment"].GetString()).find('"') != std::string::npos) escaped = true;
  }
  EXPECT_TRUE(escaped);  // a comment with quotes came through intact

  // The user's parameter document is never replaced by the table.
  const std::string document = R"({"General":{"Width":"640"}})";
  std::string params = Write("params.json", document);
  // Both resets come before the next parse so that options of the previous one cannot affect its
  // result.
  ResetProcessSwitches();
  store.Reset();
  out = ParseOutput({"-JSON=" + params, "-?"}, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadAll(params), document);
  // The width shows that the existing file was also read, not merely spared.
  EXPECT_EQ(store.GetWidth(), 640);
  EXPECT_NE(out.find("Parameter table not written, the file exists"), std::string::npos);
  EXPECT_NE(out.find(std::string(24, ' ') + "Parameters\n"), std::string::npos);

  // An inline document names no file: the table is printed.
  ResetProcessSwitches();
  store.Reset();
  out = ParseOutput({R"(-JSON={"General":{}})", "-?"}, &result);
  EXPECT_EQ(result, 0);
  EXPECT_NE(out.find(std::string(24, ' ') + "Parameters\n"), std::string::npos);

  // With "?" first, the text table is printed and the JSON option is never reached.
  ResetProcessSwitches();
  store.Reset();
  // Options are handled from left to right, so the order of these two decides between printing and
  // writing.
  out = ParseOutput({"-?", "-JSON=" + dir + "/other.json"}, &result);
  EXPECT_NE(out.find(std::string(24, ' ') + "Parameters\n"), std::string::npos);
  EXPECT_FALSE(fileExists(dir + "/other.json"));
}

class WorkspaceTest : public ParamsTest {
 protected:
  // The store is not reset here. Since folders are appended to the XREF path, a caller that wants
  // to see one file's folders alone must reset first.
  int Read(const std::string& content, const char* server = "") {
    store.WorkspaceFileName = OdString(Write("ws.txt", content).c_str());
    store.ServerPath = server;
    return store.ReadWorkspaceFile();
  }
};

TEST_F(WorkspaceTest, FoldersOfTheWorkspaceFile) {
  struct Case {
    std::string content;
    const char* server;
    // 1 when the end of the file was reached, 0 when an empty line stopped the reading before it.
    int result;
    const OdChar* xrefs;
  };
  // The marker "MS_RFDIR > " is cut out and the rest of the line kept, so "x MS_RFDIR > /a" gives
  // "x /a". A "#" makes a comment only in the first column. The server path replaces its
  // placeholder without doubling a slash, backslashes become slashes, and each folder is put
  // behind a semicolon.
  const Case cases[] = {
      {"MS_RFDIR > (your server path)\\plans\n", "/srv/cad", 1, L";/srv/cad/plans"},
      {"MS_RFDIR > (your server path)\\plans\n", "/srv/cad/", 1, L";/srv/cad/plans"},
      {"MS_RFDIR > /data/xref\n", "", 1, L";/data/xref"},
      {"x MS_RFDIR > /a", "", 1, L";x /a"},
      {"# comment\nMS_RFDIR > /a\n\nMS_RFDIR > /b\n", "", 0, L";/a"},
      {"# only\n# comments\n", "", 1, L""},
      {" #MS_RFDIR > /c\nother line\n", "", 1, L"; #/c"},
      // Lines ended by CR LF.
      {"# comment\r\nMS_RFDIR > /a\r\nMS_RFDIR > (your server path)\\b\r\n\r\nMS_RFDIR > /z\r\n", "/s", 0,
       L";/a;/s/b"},
      {"MS_RFDIR > /p\xC3\xA9re\n", "", 1, L";/p\u00E9re"},
  };
  for (const Case& c : cases) {
    store.Reset();
    EXPECT_EQ(Read(c.content, c.server), c.result) << c.content;
    EXPECT_EQ(store.GetXrefPath(), OdString(c.xrefs)) << c.content;
  }
}

TEST_F(WorkspaceTest, MessagesAndMissingFiles) {
  EXPECT_EQ(store.ReadWorkspaceFile(), 0);  // none named

  testing::internal::CaptureStdout();
  // Without a server path the first line is reported and dropped, but reading goes on to /a and
  // the result is still 1.
  EXPECT_EQ(Read("MS_RFDIR > (your server path)\\plans\nMS_RFDIR > /a\n"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Server Path Not Defined"), std::string::npos);
  EXPECT_EQ(store.GetXrefPath(), OdString(L";/a"));

  store.Reset();
  store.WorkspaceFileName = OdString((dir + "/missing.txt").c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(store.ReadWorkspaceFile(), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error Opening Workspace File: " + dir + "/missing.txt"), std::string::npos) << out;

  // A folder is no workspace file.
  store.Reset();
  // On Linux a folder can often be opened like a file and fails just when read, so it needs a case
  // of its own.
  store.WorkspaceFileName = OdString(dir.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(store.ReadWorkspaceFile(), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error Opening Workspace File"), std::string::npos) << out;

  // The folders are appended to those given before.
  store.Reset();
  // Parsing stores the file name and the first folder, which gains a closing slash; the workspace
  // file is read by the explicit call below.
  Parse({"-XPATH=/x", "-WKSP=" + Write("ws2.txt", "MS_RFDIR > /y\n")});
  // The progress messages checked below are wanted for this one call, so the global flag is
  // cleared again right after it.
  VerboseFlag = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(store.ReadWorkspaceFile(), 1);
  out = testing::internal::GetCapturedStdout();
  VerboseFlag = false;
  EXPECT_EQ(store.GetXrefPath(), OdString(L"/x/;/y"));
  EXPECT_NE(out.find("Add to XREF Path: /y"), std::string::npos) << out;
  EXPECT_NE(out.find("WorkspaceFile: "), std::string::npos) << out;
}

}  // namespace
