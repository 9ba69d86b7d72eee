// Damaged DWG files: a plain reading refuses them with the place of the damage; a recovering
// reading keeps every object that still decodes and reports each one it leaves out; cut or
// scrambled bytes, and files under another release's marker, never crash either reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/dwg/DwgHeader.h"
#include "kit/dwg/DwgReader.h"
#include "kit/dwg/DwgSections.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdStreamBuf.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t modelSpaceCount(OdDbDatabase* db) {
  OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
  return ms.isNull() ? 0 : ms->entityIds().size();
}

// Reads strictly and with recovery; only OdError may come out of either. Returns whether the
// recovering reading gave a database.
bool readBothWays(const std::vector<uint8_t>& bytes, std::string* firstMessage = nullptr) {
  ExHostAppServices services;
  {
    OdDbDatabasePtr db = services.createDatabase(false);
    try {
      OdDwgReader::read(db.get(), bytes.data(), bytes.size());
    } catch (const OdError&) {
    }
  }
  OdDbDatabasePtr db = services.createDatabase(false);
  OdDbAuditInfo audit;
  try {
    OdDwgReader::read(db.get(), bytes.data(), bytes.size(), &audit);
  } catch (const OdError& e) {
    if (firstMessage) *firstMessage = e.what();
    return false;
  }
  if (firstMessage && !audit.messages().empty()) *firstMessage = OdCharMapper::wideToUtf8(audit.messages()[0]);
  return true;
}

TEST(DwgRecover, DamagedObjectsAreLeftOutAndReported) {
  const std::string path = kvtest::SamplePath("dwg/acadsharp_sample_AC1015.dwg");
  KV_REQUIRE_FILE(path);
  std::vector<uint8_t> bytes = bytesOf(path);
  ExHostAppServices services;
  OdDbDatabasePtr whole = services.createDatabase(false);
  OdDwgReader::read(whole.get(), bytes.data(), bytes.size());
  const size_t entities = modelSpaceCount(whole.get());

  // Scramble a few bytes in the middle of the objects.
  for (double at : {0.35, 0.5, 0.65})
    for (size_t k = 0; k < 4; ++k) bytes[static_cast<size_t>(bytes.size() * at) + k] ^= 0x5A;

  OdDbDatabasePtr strict = services.createDatabase(false);
  try {
    OdDwgReader::read(strict.get(), bytes.data(), bytes.size());
    ADD_FAILURE() << "a damaged file read without complaint";
  } catch (const OdError& e) {
    // The message names the object and where it is.
    EXPECT_NE(std::string(e.what()).find("object"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("offset 0x"), std::string::npos) << e.what();
  }

  OdDbDatabasePtr db = services.createDatabase(false);
  OdDbAuditInfo audit;
  OdDwgReadStats stats;
  OdDwgReader::read(db.get(), bytes.data(), bytes.size(), &audit, &stats);
  EXPECT_GT(audit.numErrors(), 0);
  EXPECT_GE(audit.messages().size(), 1u);
  for (unsigned i = 0; i < audit.messages().size(); ++i) {
    const std::string m = OdCharMapper::wideToUtf8(audit.messages()[i]);
    EXPECT_NE(m.find("->"), std::string::npos) << "each report says what became of the part: " << m;
  }
  // Most of the drawing is still there.
  EXPECT_GE(modelSpaceCount(db.get()) * 10, entities * 9) << modelSpaceCount(db.get()) << " of " << entities;
  EXPECT_GT(stats.decoded, 0u);
}

// The frames of the objects are read on several threads when the objects are decoded ahead on
// them (asked for here, where the reader's own choice for a drawing this small is one thread):
// with objects damaged in several places, the plain reading names the first of them in the
// object map's order, and a recovery reports each in that order.
TEST(DwgRecover, DamagedFramesAreNamedInTheObjectMapsOrder) {
  const std::string path = kvtest::SamplePath("dwg/acadsharp_sample_AC1015.dwg");
  KV_REQUIRE_FILE(path);
  std::vector<uint8_t> bytes = bytesOf(path);
  // R2000: the object map gives file offsets.
  const std::vector<DwgMapEntry> map = decodeDwgObjectMap(readDwgSections(bytes.data(), bytes.size()), nullptr);
  ASSERT_GT(map.size(), 900u);
  auto hex = [](uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "object %llX ", static_cast<unsigned long long>(v));
    return std::string(buf);
  };
  // Two objects whose size runs past the end of the file, and one whose CRC does not match
  // (a byte of its data changed), far apart in the map.
  const DwgMapEntry first = map[100], crc = map[500], last = map[800];
  for (const DwgMapEntry& e : {first, last}) {
    bytes[e.offset] = 0xFF;
    bytes[e.offset + 1] = 0xFF;
    bytes[e.offset + 2] = 0xFF;
    bytes[e.offset + 3] = 0x7F;
  }
  bytes[crc.offset + 4] ^= 0x01;
  OdDwgReadOptions threads;
  threads.threads = 4;
  threads.parallelFrom = 0;
  ExHostAppServices services;
  OdDbDatabasePtr strict = services.createDatabase(false);
  try {
    OdDwgReader::read(strict.get(), bytes.data(), bytes.size(), nullptr, nullptr, threads);
    ADD_FAILURE() << "a damaged file read without complaint";
  } catch (const OdError& e) {
    EXPECT_NE(std::string(e.what()).find(hex(first.handle)), std::string::npos) << e.what();
  }
  OdDbDatabasePtr db = services.createDatabase(false);
  OdDbAuditInfo audit;
  OdDwgReadStats stats;
  OdDwgReader::read(db.get(), bytes.data(), bytes.size(), &audit, &stats, threads);
  EXPECT_EQ(stats.crcMismatches, 1u);
  std::vector<size_t> at;
  for (const DwgMapEntry* e : {&first, &crc, &last}) {
    size_t found = SIZE_MAX;
    for (unsigned i = 0; i < audit.messages().size() && found == SIZE_MAX; ++i)
      if (OdCharMapper::wideToUtf8(audit.messages()[i]).find(hex(e->handle)) != std::string::npos) found = i;
    EXPECT_NE(found, SIZE_MAX) << hex(e->handle) << "not reported";
    at.push_back(found);
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
}

TEST(DwgRecover, TheHostServicesRecoverDwgFiles) {
  const std::string path = kvtest::SamplePath("dwg/libopencad_triple_circles.dwg");
  KV_REQUIRE_FILE(path);
  std::vector<uint8_t> bytes = bytesOf(path);
  for (size_t k = 0; k < 8; ++k) bytes[bytes.size() / 2 + k] ^= 0xFF;
  const std::string damaged = ::testing::TempDir() + "/damaged_circles.dwg";
  std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  ExHostAppServices services;
  OdStreamBufPtr stream = OdRdFileBuf::createObject(OdString(damaged.c_str()));
  OdDbAuditInfo audit;
  OdDbDatabasePtr db = services.recoverFile(stream.get(), &audit, OdPassword());
  ASSERT_FALSE(db.isNull());
  EXPECT_EQ(db->originalFileVersion(), OdDb::vAC15);
  std::filesystem::remove(damaged);
}

// Every sample cut short at twenty places: no crash, and what is refused is refused with OdError.
class DwgCut : public ::testing::TestWithParam<std::string> {};

TEST_P(DwgCut, CutFilesNeverCrash) {
  KV_REQUIRE_FILE(GetParam());
  const std::vector<uint8_t> bytes = bytesOf(GetParam());
  for (int i = 1; i < 20; ++i) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * i / 20));
    readBothWays(cut);
  }
}

// Bytes scrambled at random places (fixed seeds): no crash, no hang.
TEST_P(DwgCut, ScrambledFilesNeverCrash) {
  KV_REQUIRE_FILE(GetParam());
  const std::vector<uint8_t> bytes = bytesOf(GetParam());
  std::mt19937 random(20240611);
  for (int round = 0; round < 12; ++round) {
    std::vector<uint8_t> copy = bytes;
    std::uniform_int_distribution<size_t> place(0, copy.size() - 1);
    for (int k = 0; k < 16; ++k) copy[place(random)] = static_cast<uint8_t>(random());
    readBothWays(copy);
  }
}

// The same bytes under every other release's marker (an R2018 file marked AC1027 is read by the
// R2013 rules): no crash, and what is refused is refused with OdError.
TEST_P(DwgCut, FilesUnderAnotherReleasesMarkerNeverCrash) {
  KV_REQUIRE_FILE(GetParam());
  const std::vector<uint8_t> bytes = bytesOf(GetParam());
  ASSERT_GE(bytes.size(), 6u);
  for (const char* marker : {"AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
    if (std::equal(marker, marker + 6, bytes.begin())) continue;
    std::vector<uint8_t> copy = bytes;
    std::copy(marker, marker + 6, copy.begin());
    SCOPED_TRACE(marker);
    readBothWays(copy);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgCut, ::testing::ValuesIn(kvtest::SampleFiles("dwg", ".dwg")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = std::filesystem::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The object map as files give it lists handles ascending; a map in another order, or one that
// lists a handle twice (the later place wins, and recovery reports it), gives the same drawing.
TEST(DwgRecover, ObjectMapsOutOfOrderOrWithAHandleTwiceGiveTheSameDrawing) {
  const std::string path = kvtest::SamplePath("dwg/acadsharp_sample_AC1032.dwg");
  KV_REQUIRE_FILE(path);
  const std::vector<uint8_t> original = bytesOf(path);
  DwgSections sections = readDwgSections(original.data(), original.size());
  const std::vector<DwgMapEntry> map = decodeDwgObjectMap(sections, nullptr);
  ASSERT_GT(map.size(), 100u);
  auto handlesOf = [](OdDbDatabase* db) {
    std::vector<std::pair<uint64_t, std::string>> out;
    for (const OdDbStub& stub : db->records())
      if (stub.object && !stub.handle.isNull())
        out.emplace_back(stub.handle.value(), OdCharMapper::wideToUtf8(stub.object->isA()->name()));
    std::sort(out.begin(), out.end());
    return out;
  };
  ExHostAppServices services;
  OdDbDatabasePtr expected = services.createDatabase(false);
  OdDwgReader::read(expected.get(), original.data(), original.size());

  struct Case {
    const char* name;
    std::vector<DwgMapEntry> map;
    bool twice;
  };
  std::vector<DwgMapEntry> reversed(map.rbegin(), map.rend());
  std::vector<DwgMapEntry> withTwice = reversed;
  withTwice.insert(withTwice.begin() + 10, map[map.size() / 2]);  // listed twice, same object
  std::vector<DwgMapEntry> ascendingTwice = map;
  ascendingTwice.push_back(map[5]);
  const Case cases[] = {
      {"reversed", reversed, false},
      {"reversed, a handle twice", withTwice, true},
      {"ascending, the last entry repeating an earlier handle", ascendingTwice, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DwgSections changed = sections;
    changed.handles = encodeDwgObjectMap(c.map);
    const std::vector<uint8_t> bytes = writeDwgSections(changed, DwgRelease::R2018);
    OdDbDatabasePtr db = services.createDatabase(false);
    OdDwgReader::read(db.get(), bytes.data(), bytes.size());
    EXPECT_EQ(handlesOf(db.get()), handlesOf(expected.get()));
    EXPECT_EQ(modelSpaceCount(db.get()), modelSpaceCount(expected.get()));
    OdDbDatabasePtr recovered = services.createDatabase(false);
    OdDbAuditInfo audit;
    OdDwgReader::read(recovered.get(), bytes.data(), bytes.size(), &audit);
    EXPECT_EQ(handlesOf(recovered.get()), handlesOf(expected.get()));
    bool reported = false;
    for (unsigned i = 0; i < audit.messages().size(); ++i)
      reported = reported || OdCharMapper::wideToUtf8(audit.messages()[i]).find("in the object map twice") != std::string::npos;
    EXPECT_EQ(reported, c.twice);
  }
}

TEST(DwgRecover, OlderReleasesAreRefusedByName) {
  for (const char* marker : {"AC1009", "AC1006", "AC1004", "AC1.50", "AC2.10"}) {
    std::vector<uint8_t> bytes(256, 0);
    std::copy(marker, marker + 6, bytes.begin());
    ExHostAppServices services;
    OdDbDatabasePtr db = services.createDatabase(false);
    try {
      OdDwgReader::read(db.get(), bytes.data(), bytes.size());
      ADD_FAILURE() << marker;
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eUnsupportedFileFormat) << marker;
      EXPECT_NE(std::string(e.what()).find("not supported"), std::string::npos) << e.what();
    }
  }
}

}  // namespace

// A large object map is decoded block by block on several threads: it gives the entries that
// reading the blocks in turn gives, and its damage (blocks whose CRCs do not match, entries that
// run past their block, a size past the end) is raised or reported where and in the order that
// reading in turn meets it.
TEST(DwgRecover, ALargeObjectMapDecodesAndFailsAsReadInTurn) {
  std::vector<DwgMapEntry> entries;
  std::mt19937 random(7);
  uint64_t offset = 0;
  for (uint64_t h = 1; h <= 120000; ++h) {
    offset += 8 + random() % 300;
    entries.push_back({h + (h % 97 == 0 ? 5 : 0) * h, offset});
  }
  DwgSections sections;
  sections.release = DwgRelease::R2010;
  const std::vector<uint8_t> intact = encodeDwgObjectMap(entries);
  sections.handles = intact;
  ASSERT_EQ(decodeDwgObjectMap(sections, nullptr).size(), entries.size());

  // Reading in turn: the offsets of the damage met, up to the end or the first damage when not
  // recovering, and the entries read.
  auto inTurn = [](const std::vector<uint8_t>& b, bool recover, std::vector<DwgMapEntry>& out) {
    std::vector<uint64_t> at;
    size_t pos = 0;
    while (pos + 2 <= b.size()) {
      const size_t size = (b[pos] << 8) | b[pos + 1];
      if (size <= 2) break;
      if (size > 2040 || pos + size + 2 > b.size()) {
        at.push_back(pos);
        break;
      }
      const uint16_t stored = static_cast<uint16_t>((b[pos + size] << 8) | b[pos + size + 1]);
      if (DwgBitReader::crc8(0xC0C1, b.data() + pos, size) != stored) {
        at.push_back(pos + size);
        if (!recover) return at;
      }
      DwgBitReader r(b.data() + pos, size, DwgRelease::R2010);
      r.seek(16);
      uint64_t handle = 0;
      int64_t offset = 0;
      try {
        while (r.bitsLeft() >= 16) {
          handle += r.UMC();
          offset += r.MC();
          if (offset < 0) throw DwgReadError("negative");
          out.push_back({handle, static_cast<uint64_t>(offset)});
        }
      } catch (const DwgReadError&) {
        at.push_back(pos + r.position() / 8);
        if (!recover) return at;
      }
      pos += size + 2;
    }
    return at;
  };
  auto blockStart = [&](size_t k) {
    size_t pos = 0;
    for (size_t i = 0; i < k; ++i) pos += ((intact[pos] << 8) | intact[pos + 1]) + 2;
    return pos;
  };
  struct Damage {
    const char* name;
    std::vector<size_t> blocks;  // blocks whose data are scrambled (their CRCs no longer match)
    size_t cutAt;                // a block whose size is made to run past the end (0: none)
  };
  const Damage damages[] = {
      {"none", {}, 0},
      {"blocks far apart", {3, 77, 150}, 0},
      {"neighbouring blocks, then a size past the end", {40, 41, 42}, 120},
      {"a size past the end only", {}, 60},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> b = intact;
    for (size_t k : d.blocks) {
      const size_t pos = blockStart(k);
      // Continuation bits set: the numbers run on past the block's end.
      for (size_t i = pos + 2; i < pos + 40; ++i) b[i] |= (i % 3 == 0) ? 0x80 : 0x01;
    }
    if (d.cutAt) {
      const size_t pos = blockStart(d.cutAt);
      b[pos] = 0x7F;
      b[pos + 1] = 0xF0;
    }
    sections.handles = b;
    for (bool recover : {false, true}) {
      SCOPED_TRACE(recover ? "recovering" : "reading");
      std::vector<DwgMapEntry> expected;
      const std::vector<uint64_t> at = inTurn(b, recover, expected);
      OdDbAuditInfo audit;
      std::vector<DwgMapEntry> got;
      std::vector<std::string> where;
      try {
        got = decodeDwgObjectMap(sections, recover ? &audit : nullptr);
        for (unsigned i = 0; i < audit.messages().size(); ++i) where.push_back(OdCharMapper::wideToUtf8(audit.messages()[i]));
      } catch (const OdError& e) {
        where.push_back(e.what());
      }
      ASSERT_EQ(where.size(), at.size());
      for (size_t i = 0; i < at.size(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(at[i]));
        EXPECT_NE(where[i].find(text), std::string::npos) << where[i] << " (expected at " << text << ")";
      }
      if (recover || at.empty()) {
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin(),
                               [](const DwgMapEntry& x, const DwgMapEntry& y) { return x.handle == y.handle && x.offset == y.offset; }));
      }
    }
  }
}
