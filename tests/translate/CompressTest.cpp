// The gzip copy of a finished SVG.
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "log/RunLog.h"
#include "tests/support/TestEnvironment.h"
#include "tests/translate/TestWriter.h"

namespace {

// Checks CompressOutputFile by writing files to the test folder, compressing them and unpacking
// the copies with zlib. The call returns 1 on success and 0 when the input is missing or the
// output cannot be written, and the SVG stays in place. This helper's "<unreadable>" keeps a
// missing file apart from an empty one.
std::string Gunzip(const std::string& path) {
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) return "<unreadable>";
  std::string out;
  char buffer[4096];
  int n;
  while ((n = gzread(gz, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  gzclose(gz);
  return out;
}

}  // namespace

TEST_F(ModelTest, SvgzBytesGunzipToTheSvg) {
  std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">";
  // The repeated paths make the text far longer than the 4096-byte read buffer, so unpacking takes
  // several rounds.
  for (int i = 0; i < 2000; ++i) svg += "<path d=\"M" + std::to_string(i) + " 0L10 10\"/>";
  svg += "</svg>\n";
  // A folder and file name outside ASCII: the files are opened by their real names.
  const std::string folder = Folder + "/pl\xC3\xA4ne";
  std::filesystem::create_directory(folder);
  const std::string svgPath = folder + "/plan.svg";
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // it is compressed.
  std::ofstream(svgPath, std::ios::binary) << svg;

  TestWriter w;
  testing::internal::CaptureStdout();
  const int result = w.CompressOutputFile(OdCharMapper::utf8ToWide(svgPath), OdCharMapper::utf8ToWide(svgPath + "z"));
  // The capture ends before the first ASSERT, which would leave the test with stdout still
  // redirected.
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result, 1);
  const std::string gz = ReadFile(svgPath + "z");
  ASSERT_GE(gz.size(), 2u);
  // A gzip file begins with the bytes 1F 8B.
  EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1F);
  EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8B);
  EXPECT_EQ(Gunzip(svgPath + "z"), svg);
  EXPECT_TRUE(std::filesystem::exists(svgPath));  // the SVG stays
  EXPECT_NE(printed.find("Read " + std::to_string(svg.size()) + " bytes, Wrote " + std::to_string(gz.size()) +
                         " bytes, Compression factor "),
            std::string::npos);
}

TEST_F(ModelTest, CompressionEdges) {
  TestWriter w;
  // A missing input: nothing written, nothing printed.
  testing::internal::CaptureStdout();
  EXPECT_EQ(w.CompressOutputFile(OdString((Folder + "/none.svg").c_str()), OdString((Folder + "/none.svgz").c_str())),
            0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(Folder + "/none.svgz"));

  // An empty input gives the factor 0.
  std::ofstream(Folder + "/empty.svg").close();
  testing::internal::CaptureStdout();
  EXPECT_EQ(w.CompressOutputFile(OdString((Folder + "/empty.svg").c_str()), OdString((Folder + "/empty.svgz").c_str())),
            1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Compression factor 0.00%"), std::string::npos);
  // Only a gzip file that exists gives an empty text here, so this also proves that the copy was
  // written.
  EXPECT_EQ(Gunzip(Folder + "/empty.svgz"), "");

  // An output that cannot be written is a failure, and the SVG is kept.
  KV_REQUIRE_TOOL(std::filesystem::exists("/dev/full"), "/dev/full");
  SetCriticalErrorFolder(OdString((Folder + "/out.svg").c_str()));
  std::ofstream(Folder + "/big.svg") << std::string(200000, 'x');
  testing::internal::CaptureStdout();
  // /dev/full can be opened, but writing to it fails with no space left, so the error arises while
  // writing or closing and not on opening.
  EXPECT_EQ(w.CompressOutputFile(OdString((Folder + "/big.svg").c_str()), OdString("/dev/full")), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error writing compressed file"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Folder + "/big.svg"));
}
