/*
 * Checks how the release of a drawing file is found from its leading marker or its DXF header, and
 * what is printed on success and on failure. The tests write small files into a scratch folder and
 * pass them to Probe, which hands back the result code and the captured standard output as one
 * pair. Two builder functions make text and binary DXF content in memory, so a test can vary the
 * version alone. A positive result is a release number or year; the failures here give -999, -10
 * or -2. The last tests read files that were not built here: a DXF written by ezdxf and a sample
 * drawing.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TestEnvironment.h"
#include "tests/foundation/TestSupport.h"
#include "common/ReleaseProbe.h"
#include "common/TextConversions.h"

namespace {

using kvtest::CaptureOut;

class ReleaseProbe : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    // The base class resets the printer switches, verbose among them, so this call has to come
    // second. The release name that the tests expect on standard output depends on it.
    SetVerbose();
  }
  // Probes the file and returns the result with what was printed.
  std::pair<int, std::string> Probe(const std::string& path) {
    int result = 0;
    std::string marker;
    // The lambda holds result by reference, so it is set once CaptureOut returns. The marker is
    // not handed on; the tests see it only through the printed text.
    std::string out = CaptureOut([&] { result = DetectDwgVersion(path, marker); });
    return {result, out};
  }
  kvtest::ScratchDir dir_;
};

// The value stands under group code 1, right after the variable named under code 9. A second
// variable, $INSBASE, follows it.
std::string TextDxf(const std::string& variable, const std::string& value) {
  return "  0\nSECTION\n  2\nHEADER\n  9\n" + variable + "\n  1\n" + value + "\n  9\n$INSBASE\n 10\n0.0\n 20\n0.0\n"
         "  0\nENDSEC\n  0\nEOF\n";
}

// A binary DXF: the sentinel, then groups with 2-byte codes (R13 on) or 1-byte codes (R12).
std::string BinaryDxf(const std::string& version, bool wideCodes) {
  // The length is given because the sentinel ends in a zero byte, which a constructor from a plain
  // C string would drop: 18 letters and blanks, CR, LF, 0x1A and the zero make 22.
  std::string out("AutoCAD Binary DXF\r\n\x1a\0", 22);
  // Writes the low byte first. Code 70 becomes 46 00 with wide codes and 46 alone without them.
  auto code = [&](int c) {
    out += static_cast<char>(c & 0xFF);
    if (wideCodes) out += static_cast<char>((c >> 8) & 0xFF);
  };
  auto text = [&](int c, const std::string& s) {
    code(c);
    out += s;
    out += '\0';
  };
  text(0, "SECTION");
  text(2, "HEADER");
  text(9, "$INSBASE");
  // Binary values carry no terminator. Each coordinate is 8 bytes, here 0.0, and the flag under
  // code 70 below takes 2, so a reader going group by group must know the size from the code to
  // arrive at $ACADVER.
  for (int c : {10, 20, 30}) {
    code(c);
    out += std::string(8, '\0');
  }
  text(9, "$LIMCHECK");
  code(70);
  out += std::string(2, '\0');
  // An empty version leaves the variable out altogether, which gives a binary file with a header
  // but no release in it.
  if (!version.empty()) {
    text(9, "$ACADVER");
    text(1, version);
  }
  text(0, "ENDSEC");
  text(0, "EOF");
  return out;
}

TEST_F(ReleaseProbe, EveryReleaseInDwgAndDxf) {
  const std::tuple<const char*, const char*, int> releases[] = {
      {"AC1003", "AutoCAD Release 2.22", 8},
      {"AC1004", "AutoCAD Release 9", 9},
      {"AC1006", "AutoCAD Release 10", 10},
      {"AC1009", "AutoCAD Release 11/12", 11},
      {"AC1012", "AutoCAD Release 13", 13},
      {"AC1014", "AutoCAD Release 14", 14},
      {"AC1015", "AutoCAD 2000/2000i/2002", 2000},
      {"AC1018", "AutoCAD 2004/2005/2006", 2004},
      {"AC1021", "AutoCAD 2007/2008/2009", 2007},
      {"AC1024", "AutoCAD 2010/2011/2012", 2010},
      {"AC1027", "AutoCAD 2013/2014/2015/2016/2017", 2013},
      {"AC1032", "AutoCAD 2018/2019/2020/2021/2022/2023", 2018},
  };
  // Each pass writes the same three files again. WriteFile truncates, so nothing of the previous
  // row is left behind.
  for (const auto& [marker, name, code] : releases) {
    const std::string line = std::string(name) + "\n";
    kvtest::WriteFile(dir_ / "plan.dwg", std::string(marker) + std::string("\x00\x01\x02\x03", 4));
    // DWG files are read from R13 on.
    if (code >= 13)
      EXPECT_EQ(Probe(dir_ / "plan.dwg"), std::make_pair(code, line)) << marker;
    else
      EXPECT_EQ(Probe(dir_ / "plan.dwg"),
                std::make_pair(-999, "DWG files of releases before R13 are not supported: " + std::string(marker) + "\n"));
    // The release limit holds for DWG only: AC1003 gives -999 as a DWG but 8 as a DXF.
    kvtest::WriteFile(dir_ / "plan.dxf", TextDxf("$ACADVER", marker));
    EXPECT_EQ(Probe(dir_ / "plan.dxf"), std::make_pair(code, line)) << marker;
    // The codes are 2 bytes wide for the old markers too, so their width must not be derived from
    // the version text. The 1-byte form has its own case in DxfForms.
    kvtest::WriteFile(dir_ / "binary.dxf", BinaryDxf(marker, true));
    EXPECT_EQ(Probe(dir_ / "binary.dxf"), std::make_pair(code, line)) << marker;
  }
}

TEST_F(ReleaseProbe, DxfForms) {
  struct Case {
    const char* name;
    std::string content;
    int result;
  } cases[] = {
      {"lower.dxf", TextDxf("$acadver", "ac1015"), 2000},
      {"crlf.dxf", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1018\r\n  0\r\nENDSEC\r\n", 2004},
      {"r12binary.dxf", BinaryDxf("AC1009", false), 11},
      // No $ACADVER, but made of sections: the oldest release.
      {"noheader.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  0\nENDSEC\n  0\nEOF\n", 8},
      {"comment.dxf", "999\nwritten by a script\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", 8},
      {"bom.dxf", "\xEF\xBB\xBF  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n", 8},
      {"binarynoversion.dxf", BinaryDxf("", true), 8},
      {"UPPER.DXF", TextDxf("$ACADVER", "AC1027"), 2013},
  };
  for (const auto& c : cases) {
    kvtest::WriteFile(dir_ / c.name, c.content);
    // Only the result is compared here; the printed text is covered by the test above.
    EXPECT_EQ(Probe(dir_ / c.name).first, c.result) << c.name;
  }
}

TEST_F(ReleaseProbe, FailuresAndTheirMessages) {
  kvtest::WriteFile(dir_ / "old.dwg", "AC1001xxxx");
  EXPECT_EQ(Probe(dir_ / "old.dwg"),
            std::make_pair(-999, std::string("DWG files of releases before R13 are not supported: AC1001\n")));
  // The reported marker is the first six characters as they stand, so AC1.50xxxx is shown as
  // AC1.50 although it is not all digits after AC.
  kvtest::WriteFile(dir_ / "older.dwg", "AC1.50xxxx");
  EXPECT_EQ(Probe(dir_ / "older.dwg"),
            std::make_pair(-999, std::string("DWG files of releases before R13 are not supported: AC1.50\n")));
  kvtest::WriteFile(dir_ / "text.dwg", "hello world");
  EXPECT_EQ(Probe(dir_ / "text.dwg"),
            std::make_pair(-999, "Input File is not a DWG File: " + dir_.path() + "/text.dwg\n"));
  kvtest::WriteFile(dir_ / "notdxf.dxf", "just some text\nwithout groups\n");
  EXPECT_EQ(Probe(dir_ / "notdxf.dxf"),
            std::make_pair(-999, "Input File is not a DWG File: " + dir_.path() + "/notdxf.dxf\n"));
  // The file is a well-formed DXF, so it gets past the format check and fails on the unknown
  // marker.
  kvtest::WriteFile(dir_ / "future.dxf", TextDxf("$ACADVER", "AC1040"));
  EXPECT_EQ(Probe(dir_ / "future.dxf"), std::make_pair(-999, std::string("Unsupported AutoCAD Version: : AC1040\n")));
  // A file that cannot be opened ends the run, so the reason is shown, not only in verbose mode.
  EXPECT_EQ(Probe(dir_ / "missing.dwg"),
            std::make_pair(-10, "Unable to open file: " + dir_.path() + "/missing.dwg (No such file or directory)\n"));
  // The extension alone changes the outcome: a missing .dwf gives -2 without a message, a missing
  // .dwg gives -10 with one.
  EXPECT_EQ(Probe(dir_ / "missing.dwf"), std::make_pair(-2, std::string()));
  // Six bytes are enough for a DWG to be recognised, and the extension may be in capitals.
  kvtest::WriteFile(dir_ / "PLAN.DWG", "AC1024");
  EXPECT_EQ(Probe(dir_ / "PLAN.DWG").first, 2010);
}

TEST_F(ReleaseProbe, EscapedNameIsOpenedUnderItsRealName) {
  std::string real = dir_ / "\xE5\xB9\xB3\xE9\x9D\xA2 caf\xC3\xA9.dwg";
  kvtest::WriteFile(real, "AC1032");
  OdString escaped(ToAsciiString(OdString(real), L"\\u", OdString()));
  CaptureOut([&] { EXPECT_EQ(CheckDwgVersion(escaped), 2018); });
}

TEST_F(ReleaseProbe, DxfWrittenByAnotherProgram) {
  KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
  std::string script = "import ezdxf\n"
                       "d = ezdxf.new('R2010'); d.modelspace().add_line((0, 0), (1, 1))\n"
                       "d.saveas('" + dir_.path() + "/text.dxf')\n"
                       "d.saveas('" + dir_.path() + "/bin.dxf', fmt='bin')\n";
  kvtest::WriteFile(dir_ / "make.py", script);
  // Stops the test here if the script fails, since the probes below would then only report missing
  // files.
  ASSERT_EQ(std::system(("/usr/bin/python3 " + dir_.path() + "/make.py").c_str()), 0);
  EXPECT_EQ(Probe(dir_ / "text.dxf").first, 2010);
  EXPECT_EQ(Probe(dir_ / "bin.dxf").first, 2010);
}

TEST_F(ReleaseProbe, TheProjectSampleDrawing) {
  EXPECT_EQ(Probe(std::string(KV_TEST_DATA_DIR) + "/drawings/sample.dxf").first, 2000);
}

}  // namespace
