// The in-memory document: its text, size and position through writes that cross blocks, cuts and
// the replacement of a placeholder, kept as plain text and as a gzip stream compressed on worker
// threads; both forms must give back exactly the text written.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>

#include <string>
#include <vector>

#include "services/DocumentBuffer.h"
#include "tests/foundation/CompressedText.h"

namespace {

constexpr std::size_t kBlock = DocumentBuffer::kBlockSize;

using kvtest::Elements;

// The text of a gzip file; "<broken>" when it is not one whole gzip stream.
std::string Gunzip(const std::string& packed) { return kvtest::Inflate(packed, 15 + 16); }

std::string Join(const std::vector<std::string_view>& pieces) {
  std::string all;
  for (std::string_view piece : pieces) all += piece;
  return all;
}

// One step on the document, done the same way on a plain string as the expected text.
struct Step {
  enum Kind { Write, WriteBytewise, Cut } kind;
  std::size_t size = 0;  // Write: how much; Cut: to where
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"nothing written", {}},
      {"one short block", {{Step::Write, 1000}}},
      {"many blocks", {{Step::Write, 10 * kBlock + 123}}},
      {"exactly three blocks", {{Step::Write, 3 * kBlock}}},
      {"byte by byte across a block end", {{Step::WriteBytewise, kBlock + 300}}},
      {"cut inside an earlier block, then written on",
       {{Step::Write, 5 * kBlock + 10}, {Step::Cut, 2 * kBlock + 77}, {Step::Write, 3 * kBlock}}},
      {"cut at a block end", {{Step::Write, 4 * kBlock + 10}, {Step::Cut, 2 * kBlock}, {Step::Write, 100}}},
      {"cut to nothing", {{Step::Write, 3 * kBlock}, {Step::Cut, 0}, {Step::Write, 2 * kBlock + 5}}},
      {"cut beyond the end changes nothing", {{Step::Write, 500}, {Step::Cut, 900}}},
  };
  return cases;
}

// Applies a case to the document and to the expected text.
void Apply(const Case& c, DocumentStream& doc, std::string& expected) {
  unsigned seed = 1;
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::Write: {
        const std::string text = Elements(step.size, seed++);
        doc << text;
        expected += text;
        break;
      }
      case Step::WriteBytewise: {
        const std::string text = Elements(step.size, seed++);
        for (char ch : text) doc.put(ch);
        expected += text;
        break;
      }
      case Step::Cut:
        doc.Truncate(step.size);
        if (step.size < expected.size()) expected.resize(step.size);
        break;
    }
    EXPECT_EQ(static_cast<std::size_t>(doc.tellp()), expected.size()) << c.name;
  }
}

class Document : public testing::TestWithParam<DocumentBuffer::Form> {};

TEST_P(Document, GivesBackTheTextWritten) {
  for (const Case& c : Cases()) {
    DocumentStream doc;
    doc.Buffer().Reset(GetParam());
    std::string expected;
    Apply(c, doc, expected);
    EXPECT_TRUE(doc.good()) << c.name;
    EXPECT_EQ(doc.Size(), expected.size()) << c.name;
    EXPECT_EQ(Join(doc.Buffer().PlainPieces()), expected) << c.name;
    if (GetParam() == DocumentBuffer::Form::Gzip) {
      std::vector<std::string_view> pieces;
      ASSERT_TRUE(doc.Buffer().GzipPieces(pieces)) << c.name;
      const std::string packed = Join(pieces);
      ASSERT_GE(packed.size(), 18u) << c.name;
      EXPECT_EQ(packed.substr(0, 3), "\x1f\x8b\x08") << c.name;
      EXPECT_EQ(Gunzip(packed), expected) << c.name;
    }
    EXPECT_EQ(doc.str(), expected) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, Document, testing::Values(DocumentBuffer::Form::Plain, DocumentBuffer::Form::Gzip));

// The placeholder the SVG head writes and the trailer replaces: wherever it lies (the head's
// first block, across the end of a block, in the open last block), only its first occurrence is
// replaced, by a text longer or shorter than itself, and a document written on afterwards (or
// cut back) stays whole in both forms.
TEST(DocumentPlaceholder, FirstOccurrenceIsReplacedWherever) {
  const std::string mark = ".sLW_DUMMY{}";
  const struct {
    const char* name;
    std::size_t at;        // where the placeholder starts
    std::size_t after;     // bytes written after it before the replacement
    std::string with;
    std::size_t then;      // bytes written after the replacement
    std::size_t cutTo;     // then cut back to (when below the size)
  } cases[] = {
      {"in the head, many blocks later", 200, 6 * kBlock, std::string(3000, 'r'), 0, SIZE_MAX},
      {"across a block end", kBlock - 5, 2 * kBlock, "x", 100, SIZE_MAX},
      {"ending a block exactly", kBlock - 12, kBlock, "", 0, SIZE_MAX},
      {"in the open last block", 3 * kBlock + 40, 100, std::string(kBlock, 'w'), kBlock, SIZE_MAX},
      {"then cut back before it", 1000, 3 * kBlock, "rules", 10, 500},
      {"then cut back into the replacement's block", 100, 4 * kBlock, std::string(70000, 'q'), 0, 50000},
  };
  for (const auto& c : cases) {
    for (DocumentBuffer::Form form : {DocumentBuffer::Form::Plain, DocumentBuffer::Form::Gzip}) {
      DocumentStream doc;
      doc.Buffer().Reset(form);
      std::string expected = Elements(c.at, 3) + mark + Elements(c.after, 4) + mark;
      doc << expected;
      EXPECT_TRUE(doc.ReplaceFirst(mark, c.with)) << c.name;
      expected.replace(c.at, mark.size(), c.with);
      const std::string more = Elements(c.then, 5);
      doc << more;
      expected += more;
      if (c.cutTo < expected.size()) {
        doc.Truncate(c.cutTo);
        expected.resize(c.cutTo);
        doc << "</svg>";
        expected += "</svg>";
      }
      EXPECT_EQ(static_cast<std::size_t>(doc.tellp()), expected.size()) << c.name;
      EXPECT_EQ(doc.str(), expected) << c.name;
      if (form == DocumentBuffer::Form::Gzip) {
        std::vector<std::string_view> pieces;
        ASSERT_TRUE(doc.Buffer().GzipPieces(pieces)) << c.name;
        EXPECT_EQ(Gunzip(Join(pieces)), expected) << c.name;
      }
    }
  }
  DocumentStream doc;
  doc << "no placeholder here";
  EXPECT_FALSE(doc.ReplaceFirst(mark, "x"));
  EXPECT_FALSE(doc.ReplaceFirst("", "x"));
  EXPECT_EQ(doc.str(), "no placeholder here");
}

// A document finished once and then reopened for the next one, as the writer does per view: the
// second is compressed from nothing of the first; every compression level gives a whole stream.
TEST(DocumentGzip, ReusedForTheNextDocumentAndEveryLevel) {
  DocumentStream doc;
  for (int level : {1, 5, 6, 9}) {
    doc.Buffer().Reset(DocumentBuffer::Form::Gzip);
    doc.Buffer().SetLevel(level);
    const std::string text = Elements(3 * kBlock + static_cast<std::size_t>(level), static_cast<unsigned>(level));
    doc << text;
    std::vector<std::string_view> pieces;
    ASSERT_TRUE(doc.Buffer().GzipPieces(pieces)) << level;
    EXPECT_EQ(Gunzip(Join(pieces)), text) << level;
  }
}

// At the default level, a document of many blocks (each deflated on its own) stays within 3 % of
// one zlib stream of its text at level 6.
TEST(DocumentGzip, DefaultLevelStaysCloseToOneStream) {
  DocumentStream doc;
  doc.Buffer().Reset(DocumentBuffer::Form::Gzip);
  const std::string text = Elements(24 * kBlock + 17, 3);
  doc << text;
  std::vector<std::string_view> pieces;
  ASSERT_TRUE(doc.Buffer().GzipPieces(pieces));
  const std::string packed = Join(pieces);
  EXPECT_EQ(Gunzip(packed), text);
  uLongf oneStream = compressBound(static_cast<uLong>(text.size()));
  std::vector<Bytef> out(oneStream);
  ASSERT_EQ(compress2(out.data(), &oneStream, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 6),
            Z_OK);
  EXPECT_LE(static_cast<double>(packed.size()), 1.03 * static_cast<double>(oneStream))
      << packed.size() << " bytes against " << oneStream;
}

// A plain document streamed to a file from a point on: the text before it stays in memory, the
// blocks after it go to the file. Whatever is cut and written, the document gives back (by its
// text, the file it writes out, and its pieces read back) exactly the text written; the
// placeholder in the kept head is still replaced.
std::string FileText(int fd) {
  std::string text;
  char buffer[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

int NamelessFile() {
  std::FILE* file = std::tmpfile();
  const int fd = file ? ::dup(::fileno(file)) : -1;
  if (file) std::fclose(file);
  return fd;
}

TEST(DocumentStreamed, GivesBackTheTextWrittenWhereverItIsCut) {
  for (const Case& c : Cases()) {
    // Streamed from the start, and after a head of half a block (with the placeholder in it).
    for (std::size_t head : {std::size_t{0}, kBlock / 2}) {
      DocumentStream doc;
      doc.Buffer().Reset(DocumentBuffer::Form::Plain);
      const std::string mark = ".sLW_DUMMY{}";
      std::string expected = head ? Elements(head, 9) + mark : std::string();
      doc << expected;
      const int fd = NamelessFile();
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(doc.Buffer().StreamTo(fd)) << c.name;
      EXPECT_FALSE(doc.Buffer().StreamTo(NamelessFile())) << "streamed twice: " << c.name;
      Case shifted = c;
      for (Step& step : shifted.steps)
        if (step.kind == Step::Cut) step.size += expected.size();
      Apply(shifted, doc, expected);
      if (head) {
        EXPECT_TRUE(doc.ReplaceFirst(mark, "rules")) << c.name;
        expected.replace(head, mark.size(), "rules");
      }
      doc << "</svg>";
      expected += "</svg>";
      EXPECT_TRUE(doc.good()) << c.name;
      EXPECT_FALSE(doc.Buffer().StreamFailed()) << c.name;
      EXPECT_EQ(doc.Size(), expected.size()) << c.name;
      EXPECT_EQ(doc.str(), expected) << c.name << " head " << head;
      const int out = NamelessFile();
      ASSERT_GE(out, 0);
      EXPECT_TRUE(doc.Buffer().WriteTo(out)) << c.name;
      EXPECT_EQ(FileText(out), expected) << c.name << " head " << head;
      ::close(out);
      EXPECT_EQ(Join(doc.Buffer().PlainPieces()), expected) << c.name << " head " << head;
      EXPECT_FALSE(doc.Buffer().Streamed()) << "read back whole: " << c.name;
    }
  }
}

// Only a plain document is streamed; a gzip one stays as it is (and the file is closed).
TEST(DocumentStreamed, GzipDocumentIsNotStreamed) {
  DocumentStream doc;
  doc.Buffer().Reset(DocumentBuffer::Form::Gzip);
  EXPECT_FALSE(doc.Buffer().StreamTo(NamelessFile()));
  EXPECT_FALSE(doc.Buffer().Streamed());
}

// Streamed blocks leave memory: a document of many blocks keeps only its head and its open block.
TEST(DocumentStreamed, BlocksLeaveMemory) {
  DocumentStream doc;
  doc.Buffer().Reset(DocumentBuffer::Form::Plain);
  doc << "head";
  ASSERT_TRUE(doc.Buffer().StreamTo(NamelessFile()));
  const std::string body = Elements(20 * kBlock + 7, 2);
  doc << body;
  EXPECT_LE(doc.Buffer().BytesInMemory(), kBlock + 4);
  EXPECT_EQ(doc.str(), "head" + body);
}

}  // namespace
