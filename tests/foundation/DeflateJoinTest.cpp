// Deflate streams compressed apart and joined into one: every kind of block (stored, fixed and
// dynamic codes, several blocks in a stream) from libdeflate and from zlib, left open and
// followed by the next stream, must inflate with zlib to the texts one after the other; what is
// not one whole stream is refused and left as it was.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "services/DeflateJoin.h"
#include "tests/foundation/CompressedText.h"

namespace {

using kvtest::Elements;

std::string RandomBytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(length, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

// One whole raw deflate stream of the text from libdeflate.
std::string Libdeflate(const std::string& text, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  std::string out(libdeflate_deflate_compress_bound(compressor, text.size()), '\0');
  out.resize(libdeflate_deflate_compress(compressor, text.data(), text.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

// One whole raw deflate stream of the text from zlib.
std::string Zlib(const std::string& text, int level, int strategy) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy);
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The text of a raw deflate stream; "<broken>" unless it is one whole stream ending at its end.
std::string Inflate(const std::string& packed) { return kvtest::Inflate(packed, -15); }

struct Compressor {
  const char* name;
  std::string (*compress)(const std::string&);
};

const Compressor kCompressors[] = {
    {"libdeflate 0 (stored)", [](const std::string& t) { return Libdeflate(t, 0); }},
    {"libdeflate 1", [](const std::string& t) { return Libdeflate(t, 1); }},
    {"libdeflate 6", [](const std::string& t) { return Libdeflate(t, 6); }},
    {"libdeflate 12", [](const std::string& t) { return Libdeflate(t, 12); }},
    {"zlib stored", [](const std::string& t) { return Zlib(t, 0, Z_DEFAULT_STRATEGY); }},
    {"zlib fixed codes", [](const std::string& t) { return Zlib(t, 6, Z_FIXED); }},
    {"zlib codes only", [](const std::string& t) { return Zlib(t, 6, Z_HUFFMAN_ONLY); }},
    {"zlib 9", [](const std::string& t) { return Zlib(t, 9, Z_DEFAULT_STRATEGY); }},
};

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      "",
      "a",
      Elements(1000, 1),
      Elements(300000, 2),       // several blocks with dynamic codes
      RandomBytes(70000, 3),     // incompressible: stored blocks (more than one at 64 KiB each)
      Elements(20000, 4) + RandomBytes(20000, 5) + std::string(50000, 'x'),
  };
  return texts;
}

TEST(DeflateJoin, OpenedStreamsFollowedByOthersInflateToTheTextsInTurn) {
  for (const Compressor& compressor : kCompressors) {
    std::string joined, expected;
    for (std::size_t t = 0; t < Texts().size(); ++t) {
      const std::string& text = Texts()[t];
      std::string piece = compressor.compress(text);
      ASSERT_EQ(Inflate(piece), text) << compressor.name << ", text " << t;
      ASSERT_TRUE(LeaveDeflateStreamOpen(piece)) << compressor.name << ", text " << t;
      ASSERT_GE(piece.size(), 5u);
      EXPECT_EQ(piece.substr(piece.size() - 4), std::string("\x00\x00\xff\xff", 4))
          << compressor.name << ", text " << t;
      // Open, the piece alone no longer ends the stream.
      EXPECT_EQ(Inflate(piece), "<broken>") << compressor.name << ", text " << t;
      joined += piece;
      expected += text;
    }
    // Every text once more, now in the other order, the last stream left whole.
    for (std::size_t t = Texts().size(); t-- > 0;) {
      std::string piece = compressor.compress(Texts()[t]);
      if (t != 0) {
        ASSERT_TRUE(LeaveDeflateStreamOpen(piece));
      }
      joined += piece;
      expected += Texts()[t];
    }
    EXPECT_TRUE(Inflate(joined) == expected) << compressor.name;
  }
}

// Whatever is not one whole stream: cut anywhere short of its end, followed by more bytes, a block
// of the reserved type, a stored block whose length check fails, or no final block at all.
TEST(DeflateJoin, RefusesWhatIsNotOneWholeStream) {
  const std::string whole = Libdeflate(Elements(5000, 7), 6);
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    std::string stream = whole.substr(0, cut);
    const std::string before = stream;
    EXPECT_FALSE(LeaveDeflateStreamOpen(stream)) << "cut to " << cut;
    EXPECT_EQ(stream, before);
  }
  const std::string fixed = Zlib("abcabcabc", 6, Z_FIXED);
  for (std::size_t cut = 0; cut < fixed.size(); ++cut) {
    std::string stream = fixed.substr(0, cut);
    EXPECT_FALSE(LeaveDeflateStreamOpen(stream)) << "fixed codes cut to " << cut;
  }
  std::string followed = whole + "x";
  EXPECT_FALSE(LeaveDeflateStreamOpen(followed));
  const std::vector<std::string> broken = {
      std::string("\x07", 1),                              // final block of the reserved type
      std::string("\x01\x05\x00\xfa\xfe" "abcde", 10),     // stored, length 5 with a wrong check
      std::string("\x00\x00\x00\xff\xff", 5),              // one open stored block, never a final one
      std::string("\x01\x00\x00\xff\xff", 5) + "tail",    // an empty final stored block, then bytes
  };
  for (const std::string& bytes : broken) {
    std::string stream = bytes;
    EXPECT_FALSE(LeaveDeflateStreamOpen(stream));
    EXPECT_EQ(stream, bytes);
  }
  std::string emptyFinal("\x01\x00\x00\xff\xff", 5);
  EXPECT_TRUE(LeaveDeflateStreamOpen(emptyFinal));
  EXPECT_EQ(emptyFinal, std::string("\x00\x00\x00\xff\xff\x00\x00\x00\xff\xff", 10));
}

// Damaged streams (random bits flipped, random bytes) never read outside the stream, and one that
// is refused stays as it was; one that is taken ends with the empty stored block.
TEST(DeflateJoin, DamagedStreamsAreWalkedSafely) {
  std::mt19937 random(11);
  const std::vector<std::string> streams = {Libdeflate(Elements(40000, 8), 6), Libdeflate(Elements(3000, 9), 1),
                                            Zlib(Elements(3000, 10), 6, Z_FIXED)};
  for (int round = 0; round < 3000; ++round) {
    std::string stream = streams[static_cast<std::size_t>(round) % streams.size()];
    if (round % 10 == 9) {
      stream = RandomBytes(1 + random() % 200, static_cast<unsigned>(round));
    } else {
      for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
        stream[random() % stream.size()] ^= static_cast<char>(1u << (random() % 8));
    }
    const std::string before = stream;
    if (LeaveDeflateStreamOpen(stream)) {
      EXPECT_EQ(stream.substr(stream.size() - 4), std::string("\x00\x00\xff\xff", 4));
    } else {
      EXPECT_EQ(stream, before);
    }
  }
}

}  // namespace
