/*
 * Checks the statistics line of a run, the crash handler, the small driver services and the repair
 * of empty layer names in DWF files. Statistics are appended to memorydata.csv in ProgramFolder, a
 * global that the fixture clears after each test. The crash tests run in a child process started
 * by EXPECT_EXIT, so the fault ends only the child, and the parent judges its exit code and
 * standard error. The DWF tests write an input, call FixDwfLayerNames and compare both the output
 * file and the printed text.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "tests/foundation/TestSupport.h"
#include "app/DwfLayerFix.h"
#include "app/RunStatistics.h"
#include "common/FileRoutines.h"
#include "common/ProgramState.h"
#include "common/TextConversions.h"
#include "kit/kernel/OdStreamBuf.h"

namespace {

using kvtest::CaptureOut;
using kvtest::ReadFile;

class RunStatistics : public kvtest::PrinterTest {
 protected:
  void TearDown() override {
    // Without this, later code in the same process would still point at a scratch folder that has
    // been removed.
    ProgramFolder.clear();
    kvtest::PrinterTest::TearDown();
  }
  kvtest::ScratchDir dir_;
};

TEST_F(RunStatistics, LinesAreAppendedWithEscapedAndQuotedNames) {
  ProgramFolder = dir_.path() + "/";
  RunFiles files;
  // The name goes in already escaped and stays so in the CSV. Quotes inside a name are doubled, so
  // say "hi" becomes say ""hi"".
  files.Input = OdString(ToAsciiString(OdString(L"/in/caf\u00E9.dwg"), L"\\u", OdString()));
  files.Output = OdString(L"/out/say \"hi\".svg");
  // The last argument silences the elapsed time on standard output. The line is added to the file
  // either way.
  EXPECT_EQ(CaptureOut([&] { WriteRunStatistics("Conversion to SVG", files, true); }), "");
  std::string out = CaptureOut([&] { WriteRunStatistics("Output To DXF", files, false); });
  EXPECT_TRUE(std::regex_match(out, std::regex("\nElapsed Time: [0-9.e+-]+ seconds\n"))) << out;
  std::string csv = ReadFile(dir_ / "memorydata.csv");
  std::regex lines(
      "\"/in/caf\\\\u00E9\\.dwg\",\"/out/say \"\"hi\"\"\\.svg\",Conversion to SVG,[0-9.e+-]+,[0-9]+ Kb\n"
      "\"/in/caf\\\\u00E9\\.dwg\",\"/out/say \"\"hi\"\"\\.svg\",Output To DXF,[0-9.e+-]+,[0-9]+ Kb\n");
  EXPECT_TRUE(std::regex_match(csv, lines)) << csv;
  EXPECT_EQ(RunStatisticsLine("a", "b", "Run", 0.84, 123456), "\"a\",\"b\",Run,0.84,123456 Kb");
}

TEST_F(RunStatistics, EmptyProgramFolderMeansTheWorkingFolder) {
  // The working folder belongs to the whole process. It is saved here and put back at the end, or
  // the following tests would start in a folder that no longer exists.
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  WriteRunStatistics("Output To PDF", RunFiles(), true);
  EXPECT_TRUE(fileExists(dir_ / "memorydata.csv"));
  ASSERT_EQ(::chdir(previous), 0);
}

TEST_F(RunStatistics, UnwritableStatisticsFileDoesNotStopTheRun) {
  ProgramFolder = dir_.path() + "/no/such/folder/";
  // The message goes to standard error, so CaptureOut would miss it. It appears although the run
  // is quiet.
  testing::internal::CaptureStderr();
  WriteRunStatistics("Conversion to SVG", RunFiles(), true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening Memory Data file: No such file or directory\n");
}

TEST(CrashReport, ForcedSegmentationFault) {
  auto crash = [] {
    InstallCrashHandler();
    // A page without access rights makes the write below fault reliably, and volatile keeps the
    // compiler from dropping that write.
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  };
  // ExitedWithCode fails for a process killed by a signal, so the handler itself must end the run
  // with code 1.
  EXPECT_EXIT(crash(), testing::ExitedWithCode(1), "^Error: signal 11:\n");
  // Here the signal is sent by the process itself, with no bad memory access behind it, and must
  // end the same way.
  EXPECT_EXIT(
      {
        InstallCrashHandler();
        ::raise(SIGSEGV);
      },
      testing::ExitedWithCode(1), "Error: signal 11:");
}

// The drawing's file is read mapped into memory: when another program shortens it during the
// read, the fault is reported like any other crash (and the run's pending outputs removed).
TEST(CrashReport, FileShortenedWhileMappedIsReportedToo) {
  // The process id keeps test programs running at the same time from sharing the file.
  const std::string path = std::string(KV_BINARY_DIR) + "/crash_mapped_" + std::to_string(::getpid()) + ".bin";
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(3 * 4096, 'x');
  }
  // After the cut to length 0, no file data stands behind the mapped pages, so reading byte 8192,
  // in the third page, raises SIGBUS, signal 7 here. Exit code 3 means the truncation failed and 2
  // that the read did not fault, which keeps both apart from the expected 1.
  EXPECT_EXIT(
      {
        InstallCrashHandler();
        OdSmartPtr<OdRdFileBuf> file = OdRdFileBuf::createObject(OdString(path.c_str()));
        if (::truncate(path.c_str(), 0) != 0) ::_exit(3);
        volatile char c = file->data()[2 * 4096];
        (void)c;
        ::_exit(2);
      },
      testing::ExitedWithCode(1), "^Error: signal 7:\n");
  std::remove(path.c_str());
}

TEST(CrashReport, StackOverflowIsReportedToo) {
  // The handler can report this only if it runs on a stack of its own, since the normal one is
  // used up.
  EXPECT_EXIT(
      {
        InstallCrashHandler();
        struct Recurse {
          // Each call takes at least 4 KB, so a stack of 8 MB is gone after about 2000 calls. The
          // volatile array and the addition after the call keep the recursion from being turned
          // into a loop.
          static int Down(int depth) {
            volatile char pad[4096];
            pad[0] = static_cast<char>(depth);
            if (depth >= 0) return Down(depth + 1) + pad[0];
            return 0;
          }
        };
        Recurse::Down(0);
      },
      testing::ExitedWithCode(1), "Error: signal 11:");
}

TEST(DriverServices, AssertionReportOnlyAtDebugLevelZero) {
  // This test has no fixture, so it resets the printers itself at both ends. The reset also sets
  // the debug level to 0, which is why DebugFlag alone is enough below.
  kvtest::ResetPrinters();
  EXPECT_EQ(CaptureOut([] { ReportAssertion("x > 0", "geom.cpp", 42); }), "");
  DebugFlag = true;
  EXPECT_EQ(CaptureOut([] { ReportAssertion("x > 0", "geom.cpp", 42); }),
            "\nAssertion Failed: x > 0\nfile: geom.cpp\nline: 42\n");
  kvtest::ResetPrinters();
}

TEST(DriverServices, ClockAndUser) {
  uint64_t ms = GetMilliseconds();
  // The bound rules out a value in seconds or one counted from the start of the machine.
  EXPECT_GT(ms, 1600000000000ull);
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  // The name is returned with a newline at its end.
  EXPECT_EQ(GetCurrentUser(), std::string(pw->pw_name) + "\n");
}

class DwfFix : public kvtest::PrinterTest {
 protected:
  kvtest::ScratchDir dir_;
};

TEST_F(DwfFix, EmptyLayerNamesGetTheLayerNumber) {
  kvtest::WriteFile(dir_ / "in.dwf",
                    "(DWF V00.55)(Layer 5 '')(Line 0 0 1 1)(Layer 5 '')(Layer 6 'Walls')(Layer 7 '' x)(Layer 8 '')");
  std::string out = CaptureOut([&] {
    // The third argument allows overwriting, the fourth silences the messages about replacements.
    EXPECT_TRUE(FixDwfLayerNames((dir_ / "in.dwf").c_str(), (dir_ / "out.dwf").c_str(), false, false));
  });
  // A layer is changed only if the closing bracket follows the empty quotes directly, so layer 7
  // stays as it is. Layer 5 is replaced in both places but reported once.
  EXPECT_EQ(ReadFile(dir_ / "out.dwf"),
            "(DWF V00.55)(Layer 5 '5')(Line 0 0 1 1)(Layer 5 '5')(Layer 6 'Walls')(Layer 7 '' x)(Layer 8 '8')");
  EXPECT_EQ(out,
            "Replacing \"(Layer 5 '')\" with \"(Layer 5 '5')\"\n"
            "Replacing \"(Layer 8 '')\" with \"(Layer 8 '8')\"\n");
  // The output exists now: without overwrite nothing happens.
  out = CaptureOut([&] {
    EXPECT_FALSE(FixDwfLayerNames((dir_ / "in.dwf").c_str(), (dir_ / "out.dwf").c_str(), false, true));
  });
  EXPECT_EQ(out, "Output File Exists but -over[write] parameter was not defined\nProgram terminating\n");
  // Quiet, in place.
  EXPECT_EQ(CaptureOut([&] {
              // Input and output are the same file, so the input has to be read in full before the
              // output is opened for writing.
              EXPECT_TRUE(FixDwfLayerNames((dir_ / "in.dwf").c_str(), (dir_ / "in.dwf").c_str(), true, true));
            }),
            "");
  EXPECT_EQ(ReadFile(dir_ / "in.dwf"), ReadFile(dir_ / "out.dwf"));
}

TEST_F(DwfFix, NothingToChangeWritesNothing) {
  kvtest::WriteFile(dir_ / "clean.dwf", "(DWF V00.55)(Layer 5 'Walls')");
  kvtest::WriteFile(dir_ / "existing.dwf", "keep me");
  EXPECT_FALSE(FixDwfLayerNames((dir_ / "clean.dwf").c_str(), (dir_ / "new.dwf").c_str(), false, false));
  EXPECT_FALSE(fileExists(dir_ / "new.dwf"));
  // Even with overwriting allowed, an input without empty names leaves the existing file alone.
  EXPECT_FALSE(FixDwfLayerNames((dir_ / "clean.dwf").c_str(), (dir_ / "existing.dwf").c_str(), true, false));
  EXPECT_EQ(ReadFile(dir_ / "existing.dwf"), "keep me");
  // One blank before the DWF header is enough for the file to be left alone, although it has an
  // empty layer name.
  kvtest::WriteFile(dir_ / "late.dwf", " (DWF V00.55)(Layer 5 '')");
  EXPECT_FALSE(FixDwfLayerNames((dir_ / "late.dwf").c_str(), (dir_ / "late-out.dwf").c_str(), false, false));
  EXPECT_FALSE(fileExists(dir_ / "late-out.dwf"));
  std::string out = CaptureOut([&] {
    EXPECT_FALSE(FixDwfLayerNames((dir_ / "none.dwf").c_str(), (dir_ / "x.dwf").c_str(), false, false));
  });
  EXPECT_EQ(out, "Could not open input DWF file: " + dir_.path() + "/none.dwf\n");
  kvtest::WriteFile(dir_ / "fix.dwf", "(DWF V00.55)(Layer 1 '')");
  out = CaptureOut([&] {
    // Quiet mode does not hold back errors: the failure to open the output is still printed.
    EXPECT_FALSE(FixDwfLayerNames((dir_ / "fix.dwf").c_str(), (dir_ / "no/dir/x.dwf").c_str(), false, true));
  });
  EXPECT_EQ(out, "Could not open output DWF file: " + dir_.path() + "/no/dir/x.dwf\n");
}

}  // namespace
