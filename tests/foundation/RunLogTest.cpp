#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "tests/foundation/TestSupport.h"
#include "common/TextConversions.h"

namespace {

using kvtest::CaptureOut;
using kvtest::ReadFile;

// The reset in TearDown closes the logs before dir_ is destroyed, so the folder is removed with no
// log open in it.
class RunLog : public kvtest::PrinterTest {
 protected:
  kvtest::ScratchDir dir_;
};

TEST_F(RunLog, OpenLogFileRemovesQuotesAndAppends) {
  // The apostrophe is dropped from the name, so it's.log opens its.log. The line written
  // beforehand shows that the log is appended to, not truncated.
  std::string quoted = dir_ / "it's.log";
  std::string clean = dir_ / "its.log";
  kvtest::WriteFile(clean, "earlier\n");
  EXPECT_EQ(CaptureOut([&] { OpenLogFile(quoted); }), "Making log file: " + clean + "\n");
  EXPECT_TRUE(LogFileOpen);
  CaptureOut([] { PrintMessage("later"); });
  CloseLogFile();
  EXPECT_FALSE(LogFileOpen);
  CloseLogFile();  // closing twice does nothing
  EXPECT_EQ(ReadFile(clean), "earlier\nlater\n");
}

TEST_F(RunLog, EscapedLogNameIsOpenedUnderItsRealName) {
  std::string real = dir_ / "pl\xC3\xA4n.log";
  OdString escaped(ToAsciiString(OdString(real), L"\\u", OdString()));
  EXPECT_EQ(CaptureOut([&] { OpenLogFile(escaped); }), "Making log file: " + real + "\n");
  CaptureOut([] { ConsoleMessage("into the log"); });
  CloseLogFile();
  EXPECT_EQ(ReadFile(real), "into the log\n");
}

TEST_F(RunLog, UnopenableLogIsReportedAndMessagesStayOnStdout) {
  // The parent folder does not exist, and opening a log does not create it.
  std::string bad = dir_ / "no-such-folder/run.log";
  std::string out = CaptureOut([&] { OpenLogFile(bad); });
  EXPECT_EQ(out, "Making log file: " + bad + "\nUnable to open log file: " + bad + "\n");
  EXPECT_FALSE(LogFileOpen);
  SetVerbose();
  FlowTrace = true;
  out = CaptureOut([] {
    VerboseMessage("still visible");
    TraceEnter("F");
    // TraceExit takes no name but prints the one given to TraceEnter, so the two calls must be
    // paired.
    TraceExit();
  });
  EXPECT_EQ(out, "still visible\n--> F\n<-- F()\n");
}

TEST_F(RunLog, LogValueForms) {
  EXPECT_EQ(CaptureOut([] { LogValue("Name", OdString(L"x")); }), "");  // no log, not verbose
  VerboseFlag = true;
  std::string out = CaptureOut([] {
    // With an empty label the two string types differ: an OdString still gets the leading colon
    // and blank, an OdAnsiString is printed bare.
    LogValue("", OdString(L"caf\u00E9"));
    LogValue("", OdAnsiString("bare"));
    LogValue("Key", OdAnsiString("v"));
  });
  EXPECT_EQ(out, ": caf\\u00E9\nbare\nKey: v\n");
  std::string log = dir_ / "v.log";
  CaptureOut([&] { OpenLogFile(log); });
  // With a log open, the values go to the file alone even though verbose is still on, and a
  // repeated value is written again.
  EXPECT_EQ(CaptureOut([] {
              LogValue("Key", OdString(L"v"));
              LogValue("Key", OdString(L"v"));
            }),
            "");
  CloseLogFile();
  EXPECT_EQ(ReadFile(log), "Key: v\nKey: v\n");
}

TEST_F(RunLog, KitStringMessagesNeverRepeat) {
  DebugFlag = true;
  SetDebugLevel(0);
  // Each text is sent twice and shown once, unlike with LogValue. The list of shown texts must be
  // cleared between tests, or a text from an earlier one would be held back here.
  std::string out = CaptureOut([] {
    PrintMessage("Layer", OdString(L"W\u00E4nde"));
    PrintMessage("Layer", OdString(L"W\u00E4nde"));
    PrintMessage("", OdAnsiString("ansi"));
    PrintMessage("", OdAnsiString("ansi"));
  });
  EXPECT_EQ(out, "Layer: W\\u00E4nde\nansi\n");
}

TEST_F(RunLog, CriticalErrorFolderFromTheOutputName) {
  // The folder is the part before the last separator, with backslashes turned into slashes. A name
  // without a folder, or with its only separator at the start, gives the working folder.
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"out.svg", "./critical_errors.log"},
      {L"C:\\data\\out.svg", "C:/data/critical_errors.log"},
      {L"/out.svg", "./critical_errors.log"},
      {L"/srv/maps/out.svg", "/srv/maps/critical_errors.log"},
      {L"rel/dir/out.svg", "rel/dir/critical_errors.log"},
  };
  for (const auto& [output, path] : cases) {
    SetCriticalErrorFolder(output);
    EXPECT_EQ(CriticalErrorLogPath(), path);
  }
}

TEST_F(RunLog, CriticalErrorLineFormat) {
  SetCriticalErrorFolder(OdString((dir_ / "out.svg").c_str()));
  std::string out = CaptureOut([] {
    // CriticalError returns 0 when its log could be opened and 1 when it could not.
    EXPECT_EQ(CriticalError("Input File Does Not Exist", OdString(L"/x/caf\u00E9.dwg")), 0);
    // Standard output keeps the line break and the separator. The log drops both, so the entry
    // stays on one line as Twolines.
    EXPECT_EQ(CriticalError("Two\nlines", OdString()), 0);
  });
  EXPECT_EQ(out, "Input File Does Not Exist: /x/caf\\u00E9.dwg\nTwo\nlines: \n");
  CloseCriticalErrorLog();
  std::string log = ReadFile(dir_ / "critical_errors.log");
  std::regex line(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}  Input File Does Not Exist - "
      "/x/caf\\\\u00E9\\.dwg\n"
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}  Twolines\n");
  EXPECT_TRUE(std::regex_match(log, line)) << log;
  // A second run appends to the same file.
  CaptureOut([] { CriticalError("Third", "detail"); });
  CloseCriticalErrorLog();
  std::string again = ReadFile(dir_ / "critical_errors.log");
  // The first entries must still stand unchanged at the start of the file.
  EXPECT_EQ(again.substr(0, log.size()), log);
  EXPECT_NE(again.find("  Third - detail\n"), std::string::npos);
}

TEST_F(RunLog, CriticalErrorReachesStdoutWhenTheLogCannotBeOpened) {
  SetCriticalErrorFolder(OdString((dir_ / "missing/out.svg").c_str()));
  std::string out = CaptureOut([] {
    EXPECT_EQ(CriticalError("Raster File Not Found", OdString(L"a.png")), 1);
    EXPECT_EQ(CriticalError("Raster File Not Found", OdString(L"b.png")), 1);
  });
  // The failure to open is announced once for the two calls, while each error is still printed.
  std::string expected = "Unable to open Critical Errors Log: " + dir_.path() +
                         "/missing/critical_errors.log\nRaster File Not Found: a.png\n"
                         "Raster File Not Found: b.png\n";
  EXPECT_EQ(out, expected);
}

TEST_F(RunLog, CriticalErrorLogInAFolderWithAnEscapedName) {
  // The output name arrives in escaped form; the log goes into the real folder.
  std::string real = dir_ / "pl\xC3\xA4ne";
  // The folder has to be made first, because logging does not create a missing one.
  ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
  OdString escaped(ToAsciiString(OdString(real + "/out.svg"), L"\\u", OdString()));
  SetCriticalErrorFolder(escaped);
  CaptureOut([] { EXPECT_EQ(CriticalError("Failed", "x"), 0); });
  CloseCriticalErrorLog();
  EXPECT_NE(ReadFile(real + "/critical_errors.log").find("Failed - x"), std::string::npos);
}

TEST_F(RunLog, AscTimeLayout) {
  // The stamp keeps a newline at its end, and a day below 10 is padded with a blank. The critical
  // errors log uses the same layout without that newline.
  std::string stamp = GetAscTime();
  EXPECT_TRUE(std::regex_match(stamp, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
      << stamp;
}

}  // namespace
