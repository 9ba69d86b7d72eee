/*
 * Checks the Base64 encoder against known text, its line length, its file and vector forms, and
 * its error codes. The encoder writes to one shared output stream chosen with SetBase64Output, so
 * a test sets the stream first, encodes, then reads the stream's text. EncodeBuffer wraps that
 * order, and leaves the output set to its own stream.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/foundation/TestSupport.h"
#include "common/Base64.h"

namespace {

std::string EncodeBuffer(const std::string& bytes) {
  std::ostringstream out;
  SetBase64Output(&out);
  EXPECT_EQ(Base64EncodeBuffer(bytes), kBase64Ok);
  return out.str();
}

// Deterministic test data: 37 is odd, so 256 bytes in a row are all different, starting 11, 48,
// 85.
std::string Bytes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 37 + 11) & 0xFF);
  return s;
}

TEST(Base64, GroupsAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"M", "TQ==\n"},
      {"Ma", "TWE=\n"},
      {"Man", "TWFu\n"},
      {std::string("\xFF\xFE\x00", 3), "//4A\n"},
      {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4=\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EncodeBuffer(in), out);
}

// 54 bytes make 18 groups of 4 characters, exactly one line of 72. Byte 55 starts a second line
// holding one padded group.
TEST(Base64, LinesOfSeventyTwo) {
  std::string one = EncodeBuffer(Bytes(54));
  ASSERT_EQ(one.size(), 73u);
  EXPECT_EQ(one.find('\n'), 72u);
  std::string two = EncodeBuffer(Bytes(55));
  EXPECT_EQ(two.find('\n'), 72u);
  EXPECT_EQ(two.size(), 72u + 1 + 4 + 1);
  EXPECT_EQ(two.substr(73, 4).substr(2), "==");
  std::string many = EncodeBuffer(Bytes(1000));
  std::istringstream lines(many);
  std::string line;
  size_t total = 0, count = 0;
  while (std::getline(lines, line)) {
    total += line.size();
    // After the last newline peek gives EOF, so the last line may be shorter: 1000 bytes give 1336
    // characters, 18 full lines and one of 40.
    if (!lines.eof() && lines.peek() != EOF) {
      EXPECT_EQ(line.size(), 72u);
    }
    ++count;
  }
  EXPECT_EQ(total, (1000 + 2) / 3 * 4);
  EXPECT_EQ(count, (total + 71) / 72);
}

TEST(Base64, FileFormMatchesTheBufferForms) {
  kvtest::ScratchDir dir;
  for (size_t n : {0u, 1u, 2u, 54u, 55u, 256u, 257u, 1000u}) {
    std::string bytes = Bytes(n);
    kvtest::WriteFile(dir / "img.bin", bytes);
    std::ostringstream out;
    SetBase64Output(&out);
    EXPECT_EQ(Base64EncodeFile((dir / "img.bin").c_str()), kBase64Ok);
    EXPECT_EQ(out.str(), EncodeBuffer(bytes)) << n;
    std::ostringstream vec;
    SetBase64Output(&vec);
    Base64EncodeBuffer(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    EXPECT_EQ(vec.str(), out.str());
  }
}

TEST(Base64, FailuresAreReportedToTheCaller) {
  kvtest::ScratchDir dir;
  std::ostringstream out;
  SetBase64Output(&out);
  EXPECT_EQ(Base64EncodeFile((dir / "missing.png").c_str()), kBase64CannotOpen);
  // A folder opens but cannot be read: the error comes back instead of ending the process.
  EXPECT_EQ(Base64EncodeFile(dir.path().c_str()), kBase64ReadError);
  EXPECT_EQ(out.str(), "");
  SetBase64Output(static_cast<std::ostream*>(nullptr));
  EXPECT_EQ(Base64EncodeBuffer(std::string("abc")), kBase64NoOutput);
}

// The lone 'x' is an unfinished group; setting the next stream drops it, so it reaches neither
// output.
TEST(Base64, SettingTheStreamEmptiesTheLine) {
  std::ostringstream first, second;
  SetBase64Output(&first);
  Base64PutChar('x');
  SetBase64Output(&second);
  EXPECT_EQ(GetBase64Output(), &second);
  Base64EncodeBuffer(std::string("Man"));
  EXPECT_EQ(first.str(), "");
  EXPECT_EQ(second.str(), "TWFu\n");
}

}  // namespace
