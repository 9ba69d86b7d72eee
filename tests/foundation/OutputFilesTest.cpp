/*
 * Tests SFILE, which reads and writes a file on disk, and SMEMORYFILE, which collects a document
 * through its stream and puts it in place when Close is called. Documents may be plain, gzip or
 * streamed past their head, and for each the tests check the bytes on disk, the result (0 for
 * success, 1 for failure) and the error text on standard output. Full devices, missing folders,
 * missing names and documents never closed are covered as well. A scratch folder for each test
 * makes it possible to look for leftovers.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "tests/support/TestEnvironment.h"
#include "tests/foundation/TestSupport.h"
#include "common/FileRoutines.h"
#include "services/OutputFiles.h"

namespace {

using kvtest::CaptureOut;
using kvtest::ReadFile;

class OutputFiles : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    // Takes the path of an output file; the log critical_errors.log then appears in the folder of
    // that file, where a test can read it.
    SetCriticalErrorFolder(OdString((dir_ / "out.svg").c_str()));
  }
  kvtest::ScratchDir dir_;
};

TEST_F(OutputFiles, ReadLineSkipsEmptyLinesAndSplitsLongOnes) {
  // The empty second line is skipped without a result of its own, and the last line counts
  // although no line end follows it.
  kvtest::WriteFile(dir_ / "in.txt", "ab\r\n\r\ncd");
  SFILE file;
  ASSERT_EQ(file.Open(dir_ / "in.txt", 0, 0), 0);
  char buffer[256];
  // The limit leaves out the terminating zero, so 255 is the most that fits into this buffer of
  // 256.
  EXPECT_EQ(file.ReadLine(buffer, 255), 2);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(file.ReadLine(buffer, 255), 2);
  EXPECT_STREQ(buffer, "cd");
  EXPECT_EQ(file.ReadLine(buffer, 255), 0);
  EXPECT_TRUE(file.IsEof());
  EXPECT_EQ(file.Close(), 0);

  kvtest::WriteFile(dir_ / "long.txt", std::string(300, 'x') + "\nend\n");
  ASSERT_EQ(file.Open(dir_ / "long.txt", 0, 0), 0);
  std::vector<int> lengths;
  while (!file.IsEof()) {
    int n = file.ReadLine(buffer, 255);
    // The end of the file may show only after a read that finds nothing, and such a read gives no
    // line to count.
    if (n > 0) lengths.push_back(n);
  }
  EXPECT_EQ(lengths, (std::vector<int>{255, 45, 3}));
}

TEST_F(OutputFiles, OpenAndCloseResults) {
  SFILE file;
  EXPECT_EQ(file.Open(dir_ / "missing.txt", 0, 0), 1);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Open(dir_ / "no/such/folder/out.txt", 0, 1), 1);
  EXPECT_EQ(file.Close(), 0);  // not open: nothing to do
  kvtest::WriteFile(dir_ / "old.txt", "old contents");
  ASSERT_EQ(file.Open(dir_ / "old.txt", 0, 1), 0);
  // Text sent through the stream is not counted; only Write adds to the byte count.
  file.GetStream() << "new";
  EXPECT_EQ(file.GetBytesWritten(), 0);
  EXPECT_TRUE(file.Write("!", 0));
  EXPECT_EQ(file.GetBytesWritten(), 1);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadFile(dir_ / "old.txt"), "new!");  // truncated on open
}

TEST_F(OutputFiles, FailedWriteIsACriticalError) {
  // /dev/full is a Linux device that can be opened for writing but refuses the data with "No space
  // left on device".
  KV_REQUIRE_TOOL(fileExists(std::string("/dev/full")), "/dev/full");
  SFILE file;
  ASSERT_EQ(file.Open("/dev/full", 0, 1), 0);
  // Part of the text may wait in a buffer, so the failure is checked at Close, the last point
  // where it can show.
  file.GetStream() << std::string(100000, 'x');
  std::string out = CaptureOut([&] { EXPECT_EQ(file.Close(), 1); });
  EXPECT_EQ(out, "Error writing /dev/full: No space left on device\n");
  // The log must be closed before it is read. Its entry has a dash where the console message has a
  // colon.
  CloseCriticalErrorLog();
  EXPECT_NE(ReadFile(dir_ / "critical_errors.log").find("  Error writing /dev/full - No space left on device\n"),
            std::string::npos);

  SMEMORYFILE memory;
  memory.Open(std::string("/dev/full"));
  memory.GetStream() << std::string(100000, 'y');
  out = CaptureOut([&] { EXPECT_EQ(memory.Close(), 1); });
  EXPECT_EQ(out, "Error writing /dev/full: No space left on device\n");
}

TEST_F(OutputFiles, MemoryFileWritesOnClose) {
  SMEMORYFILE memory;
  // A character outside ASCII is written as an escape in the file name: U+00E4 becomes _u00E4.
  ASSERT_EQ(memory.Open(OdString(dir_.path().c_str()) + OdString(L"/\u00E4.svg")), 0);
  EXPECT_EQ(memory.FileName(), dir_ / "_u00E4.svg");
  memory.GetStream() << "<svg/>";
  EXPECT_FALSE(fileExists(dir_ / "_u00E4.svg"));
  EXPECT_EQ(memory.Close(), 0);
  EXPECT_EQ(ReadFile(dir_ / "_u00E4.svg"), "<svg/>");
  EXPECT_EQ(memory.Close(), 0);  // a second close does nothing

  memory.Open(dir_ / "kept.svg");
  memory.GetStream() << "first";
  memory.Open(dir_ / "kept.svg");  // opening again discards the first document
  memory.GetStream() << "second";
  // While this is set, Close succeeds but neither writes nor ends the document. Once it is
  // cleared, the next Close writes the text.
  memory.SetKeepInMemory();
  EXPECT_EQ(memory.Close(), 0);
  EXPECT_TRUE(memory.IsOpen());
  EXPECT_FALSE(fileExists(dir_ / "kept.svg"));
  memory.ClearKeepInMemory();
  EXPECT_EQ(memory.Close(), 0);
  EXPECT_EQ(ReadFile(dir_ / "kept.svg"), "second");

  EXPECT_EQ(CaptureOut([&] {
              // The missing name is reported by Close, not while the document is being filled.
              memory.Open(std::string());
              EXPECT_EQ(memory.Close(), 1);
            }),
            "No file name specified for memory file\n");
  std::string out = CaptureOut([&] {
    memory.Open(dir_ / "no/such/folder/x.svg");
    EXPECT_EQ(memory.Close(), 1);
  });
  EXPECT_EQ(out, "Error writing " + dir_.path() + "/no/such/folder/x.svg: No such file or directory\n");
}

// Only Close writes the document; the destructor drops the text.
TEST_F(OutputFiles, UnclosedMemoryFileLeavesNothing) {
  {
    SMEMORYFILE memory;
    memory.Open(dir_ / "lost.svg");
    memory.GetStream() << "text";
  }
  EXPECT_FALSE(fileExists(dir_ / "lost.svg"));
}

TEST_F(OutputFiles, RawGzipDocument) {
  SMEMORYFILE memory;
  memory.Open(dir_ / "doc.gz");
  memory.Write("abc");
  memory.WriteLine("d");
  EXPECT_TRUE(memory.WriteRaw());
  gzFile gz = gzopen((dir_ / "doc.gz").c_str(), "rb");
  ASSERT_NE(gz, nullptr);
  // The compressed data starts with the text length as eight bytes in the machine's own byte
  // order, followed by the text. "abc" and "d" with its line end make 5.
  uint64_t length = 0;
  char text[16] = {};
  EXPECT_EQ(gzread(gz, &length, sizeof(length)), 8);
  EXPECT_EQ(length, 5u);
  // Asks for more than is left, so the result 5 also shows that nothing follows the text. The
  // array starts zeroed, which ends the string.
  EXPECT_EQ(gzread(gz, text, sizeof(text)), 5);
  gzclose(gz);
  EXPECT_STREQ(text, "abcd\n");
}

// A gzip document is written as a whole gzip file (compressed while it was written, here over
// several blocks) with its sizes on standard output; one that cannot be written is an error and
// leaves no file, not even a temporary one.
TEST_F(OutputFiles, GzipDocumentIsWholeOrAbsent) {
  std::string text;
  for (int i = 0; text.size() < 3 * DocumentBuffer::kBlockSize; ++i) text += "<line x1=\"" + std::to_string(i) + "\" />\n";
  SMEMORYFILE memory;
  ASSERT_EQ(memory.OpenGzip(dir_ / "plan.svgz"), 0);
  memory.GetStream() << text;
  EXPECT_FALSE(fileExists(dir_ / "plan.svgz"));
  std::string out = CaptureOut([&] { EXPECT_EQ(memory.Close(), 0); });
  const std::string packed = ReadFile(dir_ / "plan.svgz");
  // The factor is copied from the output itself, so the two sizes and the wording are checked but
  // the factor is not.
  EXPECT_EQ(out, "Read " + std::to_string(text.size()) + " bytes, Wrote " + std::to_string(packed.size()) +
                     " bytes, Compression factor " + out.substr(out.rfind(' ') + 1));
  // One byte more than needed, so that output that is too long shows up in the comparison instead
  // of being cut off.
  std::string unpacked(text.size() + 1, '\0');
  uLongf length = unpacked.size();
  z_stream stream{};
  // In zlib 15 is the largest window, and adding 16 accepts only a gzip header.
  ASSERT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
  stream.avail_out = static_cast<uInt>(length);
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  // No input is left over, so the file ends with its gzip trailer.
  EXPECT_EQ(stream.avail_in, 0u);
  unpacked.resize(stream.total_out);
  inflateEnd(&stream);
  EXPECT_EQ(unpacked, text);

  const struct {
    std::string name;
    std::string message;
  } failures[] = {
      {"/dev/full", "Error writing /dev/full: No space left on device\n"},
      {dir_ / "no/such/folder/x.svgz", "Error writing " + dir_.path() + "/no/such/folder/x.svgz: No such file or directory\n"},
  };
  KV_REQUIRE_TOOL(fileExists(std::string("/dev/full")), "/dev/full");
  for (const auto& failure : failures) {
    // The same object is used again after a successful and after a failed Close; each opening
    // starts a new document.
    memory.OpenGzip(failure.name);
    memory.GetStream() << text;
    out = CaptureOut([&] { EXPECT_EQ(memory.Close(), 1) << failure.name; });
    EXPECT_EQ(out, failure.message);
  }
  // This also covers the successful document above. Temporary files are known by ".kvpart" in
  // their name.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".kvpart"), std::string::npos) << entry.path();
}

// A plain document streamed past its head: the body leaves memory for a nameless file beside the
// output, the head keeps its placeholder for the end, and the output appears whole only when the
// document is closed, with nothing else left in the folder. A document whose head lacks the text
// to keep, a kept or gzip one, and one whose output is not a regular file or has no folder stay in
// memory (and fail as before).
TEST_F(OutputFiles, StreamedDocumentIsWholeOrAbsent) {
  const std::string mark = ".sLW_DUMMY{}";
  std::string body;
  for (int i = 0; body.size() < 5 * DocumentBuffer::kBlockSize; ++i) body += "<line x1=\"" + std::to_string(i) + "\" />\n";
  SMEMORYFILE memory;
  ASSERT_EQ(memory.Open(dir_ / "plan.svg"), 0);
  memory.GetStream() << "<style>" << mark << "</style>";
  // The placeholder must already be in the head at this point, since the head is the part that
  // stays in memory and can still be changed.
  ASSERT_TRUE(memory.StreamFromHere(mark));
  EXPECT_FALSE(memory.StreamFromHere(mark));  // once per document
  memory.GetStream() << body;
  // The head is 27 bytes long (7 + 12 + 8), so the bound allows it and one block of the body.
  // Without streaming, more than five blocks would be held here.
  EXPECT_LE(memory.GetStream().Buffer().BytesInMemory(), DocumentBuffer::kBlockSize + 40);
  // The new text is 8 bytes and the old one 12. The head may change its length because it is
  // joined to the body only later; the replacement has to come before Close.
  EXPECT_TRUE(memory.GetStream().ReplaceFirst(mark, ".sLW_1{}"));
  EXPECT_FALSE(fileExists(dir_ / "plan.svg"));
  EXPECT_EQ(memory.Close(), 0);
  EXPECT_EQ(ReadFile(dir_ / "plan.svg"), "<style>.sLW_1{}</style>" + body);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    ++files;
    EXPECT_EQ(entry.path().filename().string(), "plan.svg");
  }
  EXPECT_EQ(files, 1u);

  memory.Open(dir_ / "other.svg");
  // Each refusal has one cause: here the placeholder is missing, while the kept and the gzip
  // document below do contain it.
  memory.GetStream() << "<style></style>";
  EXPECT_FALSE(memory.StreamFromHere(mark));
  memory.SetKeepInMemory();
  memory.GetStream() << mark;
  EXPECT_FALSE(memory.StreamFromHere(mark));
  memory.ClearKeepInMemory();
  memory.OpenGzip(dir_ / "plan.svgz");
  memory.GetStream() << mark;
  EXPECT_FALSE(memory.StreamFromHere(mark));

  KV_REQUIRE_TOOL(fileExists(std::string("/dev/full")), "/dev/full");
  const struct {
    std::string name;
    std::string message;
  } failures[] = {
      {"/dev/full", "Error writing /dev/full: No space left on device\n"},
      {dir_ / "no/such/folder/x.svg", "Error writing " + dir_.path() + "/no/such/folder/x.svg: No such file or directory\n"},
  };
  for (const auto& failure : failures) {
    memory.Open(failure.name);
    memory.GetStream() << mark;
    // Refusing to stream is not an error: the document goes on in memory, and Close reports the
    // same message as for a document that never asked.
    EXPECT_FALSE(memory.StreamFromHere(mark)) << failure.name;
    memory.GetStream() << body;
    const std::string out = CaptureOut([&] { EXPECT_EQ(memory.Close(), 1) << failure.name; });
    EXPECT_EQ(out, failure.message);
  }
}

TEST_F(OutputFiles, MarksAndRawReads) {
  SFILE file;
  ASSERT_EQ(file.Open(dir_ / "m.txt", 1, 1), 0);
  file.GetStream() << "head:";
  file.SetMark();
  file.GetStream() << "1234567890";
  file.SeekMark();
  file.GetStream() << "xy";
  // Overwrites the remaining eight digits with blanks. The file keeps its length of 15 bytes and
  // is not cut after "xy".
  file.BlankToEnd();
  file.Close();
  EXPECT_EQ(ReadFile(dir_ / "m.txt"), "head:xy        ");

  kvtest::WriteFile(dir_ / "raw.txt", "\r\nabcdef");
  ASSERT_EQ(file.Open(dir_ / "raw.txt", 1, 0), 0);
  char buffer[8];
  // The line end at the start is skipped, and reading stops at the limit of 4, leaving "ef" for
  // the next read.
  EXPECT_EQ(file.ReadRawLine(buffer, 4), 4);
  EXPECT_STREQ(buffer, "abcd");
  // Only two bytes are left, yet the call succeeds; GetReadCount tells how many really came.
  EXPECT_TRUE(file.ReadBlock(buffer, 4));
  EXPECT_EQ(file.GetReadCount(), 2);
  file.Close();
}

}  // namespace
