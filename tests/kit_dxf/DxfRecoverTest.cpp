// Recovery: damaged variants of a sample drawing read as far as they can, with every repair
// reported in the audit information; plain reading refuses the broken ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbTables.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

// Opened in binary so that a carriage return stays at the end of its line; streamOf() then gives
// back the same line endings. A file that cannot be opened yields an empty vector.
std::vector<std::string> linesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Strips trailing carriage returns and spaces and leading spaces, so "  0\r" compares equal to
// "0". A line of blanks becomes empty.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

// The index of the first value line equal to text (a code line before it with the code), at or
// after from.
size_t findGroup(const std::vector<std::string>& lines, const std::string& code, const std::string& text, size_t from = 0) {
  // Codes sit at even indices and values at odd ones. An even from moves to the value after it (8
  // gives 9), an odd one is tested itself (7 gives 7). The step of 2 keeps to values, so a value
  // that looks like a code is not mistaken for one. A from of npos is odd and past the end, so a
  // failed inner search makes the outer one return npos too.
  for (size_t i = from + (from % 2 == 0 ? 1 : 0); i < lines.size(); i += 2)
    if (trimmed(lines[i]) == text && trimmed(lines[i - 1]) == code) return i;
  return std::string::npos;
}

// Puts back the newline that getline removed, one after each line. Lines a damage adds have no
// carriage return, which trimmed() tolerates as well.
OdSmartPtr<OdMemoryStream> streamOf(const std::vector<std::string>& lines) {
  std::vector<char> bytes;
  for (const std::string& l : lines) {
    bytes.insert(bytes.end(), l.begin(), l.end());
    bytes.push_back('\n');
  }
  return OdMemoryStream::createObject(bytes);
}

// The entities of every layout.
int entityCount(OdDbDatabase* db) {
  int n = 0;
  OdDbBlockTablePtr blocks = db->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr b = blocks->newIterator(); !b->done(); b->step()) {
    OdDbBlockTableRecordPtr btr = b->getRecord();
    // Entities inside ordinary block definitions are not counted, so the expected totals speak of
    // layouts alone.
    if (!btr->isLayout()) continue;
    for (OdDbObjectIteratorPtr it = btr->newIterator(); !it->done(); it->step()) ++n;
  }
  return n;
}

// A substring is enough, so a test can name the telling part of a message without repeating its
// whole wording.
bool anyMessage(const OdDbAuditInfo& audit, const std::string& part) {
  for (const OdString& m : audit.messages())
    if (utf8(m).find(part) != std::string::npos) return true;
  return false;
}

std::string allMessages(const OdDbAuditInfo& audit) {
  std::string s;
  for (const OdString& m : audit.messages()) s += "  " + utf8(m) + "\n";
  return s;
}

// The index of the value line of the first group `code` of the object whose 0 group is at
// `object` (npos when the object has none).
size_t groupOf(const std::vector<std::string>& lines, size_t object, const std::string& code) {
  // object is the odd index of a value, so object + 1 is the next code line: for an object at 11
  // the first code is 12 and its value 13. The next 0 group ends the search, which keeps it from
  // returning a group of the following object.
  for (size_t i = object + 1; i + 1 < lines.size() && trimmed(lines[i]) != "0"; i += 2)
    if (trimmed(lines[i]) == code) return i + 1;
  return std::string::npos;
}

// One way to break the drawing, with what plain reading and recovery are expected to make of it.
struct Damage {
  const char* name;
  // Changes the lines of the drawing (the first LINE of ENTITIES is at `line`).
  std::function<void(std::vector<std::string>& lines, size_t line)> apply;
  // When false, plain reading is not tried at all, so the test says nothing about its result.
  bool readFileFails;       // plain reading refuses it
  int entitiesLost;         // entities recovery cannot keep (-1: some)
  const char* reported;     // a part of the audit's messages
};

}  // namespace

// Each damage is applied to a fresh copy of the lines, which is then recovered, checked against
// the undamaged entity count, written and recovered once more. The last step proves that the
// repairs reached the database and were not merely reported.
TEST(DxfRecover, DamagedDrawingsAreRecoveredAndTheRepairsReported) {
  fs::path src = fs::path(KV_SAMPLES_DIR) / "dxf" / "acadsharp_sample_AC1032_ascii.dxf";
  KV_REQUIRE_FILE(src.string());
  OdStaticRxObject<ExHostAppServices> services;
  const std::vector<std::string> original = linesOf(src);
  const size_t entities = findGroup(original, "2", "ENTITIES");
  ASSERT_NE(entities, std::string::npos);
  // The search starts at the ENTITIES name so that a LINE inside a block definition, earlier in
  // the file, is not taken.
  const size_t firstLine = findGroup(original, "0", "LINE", entities);
  ASSERT_NE(firstLine, std::string::npos);
  const int total = entityCount(services.readFile(streamOf(original)));

  // The edits keep code and value lines paired, since each adds or removes an even number of
  // lines. Even the cut does: firstLine is odd, so line + 41 lines is an even count and the file
  // ends after a whole pair.
  const Damage damages[] = {
      {"missing ENDSEC",
       [&](std::vector<std::string>& l, size_t) {
         size_t end = findGroup(l, "0", "ENDSEC", entities);
         l.erase(l.begin() + static_cast<long>(end) - 1, l.begin() + static_cast<long>(end) + 1);
       },
       true, 0, "ENTITIES section ends without ENDSEC"},
      {"dangling owner handle",
       [&](std::vector<std::string>& l, size_t line) { l[groupOf(l, line, "330")] = "ABCDEF0"; },
       false, 0, "names a missing owner ABCDEF0"},
      {"dangling dictionary entry",
       [&](std::vector<std::string>& l, size_t) { l[findGroup(l, "3", "ACAD_GROUP") + 2] = "ABCDEF1"; },
       false, 0, "refers to the missing object ABCDEF1"},
      {"bad number in an entity",
       [&](std::vector<std::string>& l, size_t line) { l[groupOf(l, line, "10")] = "abc"; },
       true, 1, "the value 'abc' of group 10 is not a number"},
      {"missing layer",
       [&](std::vector<std::string>& l, size_t) {
         // The inner search finds the layer table by name, the outer one the record within it. The
         // loops then walk back to the record's own 0 group and forward to the next one.
         size_t rec = findGroup(l, "2", "Layer1", findGroup(l, "2", "LAYER"));
         size_t begin = rec;
         while (trimmed(l[begin]) != "LAYER") begin -= 2;
         size_t end = begin + 2;
         while (trimmed(l[end - 1]) != "0") end += 2;
         l.erase(l.begin() + static_cast<long>(begin) - 1, l.begin() + static_cast<long>(end) - 1);
       },
       false, 0, "layer 'Layer1' is missing"},
      {"repeated handle",
       [&](std::vector<std::string>& l, size_t line) {
         // line + 1 is even, so the search starts at line + 2 and cannot find the first LINE
         // again.
         size_t second = findGroup(l, "0", "LINE", line + 1);
         l[groupOf(l, line, "5")] = l[groupOf(l, second, "5")];
       },
       false, 0, "used twice"},
      {"missing text style",
       [&](std::vector<std::string>& l, size_t) {
         size_t text = findGroup(l, "0", "TEXT", entities);
         size_t style = groupOf(l, text, "7");
         // Without a group 7 before the next object there is nothing to overwrite, so a pair is
         // inserted straight after the TEXT line.
         if (style == std::string::npos) {  // the text names its style
           l.insert(l.begin() + static_cast<long>(text) + 1, {"  7", "NoSuchStyle"});
         } else {
           l[style] = "NoSuchStyle";
         }
       },
       false, 0, "text style 'NoSuchStyle' is missing"},
      {"missing block",
       [&](std::vector<std::string>& l, size_t) { l[groupOf(l, findGroup(l, "0", "INSERT", entities), "2")] = "NoSuchBlock"; },
       false, 0, "block 'NoSuchBlock' is missing"},
      {"block end among the entities",
       [&](std::vector<std::string>& l, size_t line) {
         // It names a block of the BLOCKS section as its owner.
         size_t block = findGroup(l, "0", "BLOCK", findGroup(l, "2", "BLOCKS"));
         while (l[groupOf(l, block, "2")][0] == '*') block = findGroup(l, "0", "BLOCK", block + 1);
         const std::string owner = l[groupOf(l, block, "330")];
         // Inserted before the 0 code line of the first LINE, so the entities after the stray
         // ENDBLK must still be kept in their layout: no loss is expected.
         l.insert(l.begin() + static_cast<long>(line) - 1, {"  0", "ENDBLK", "  5", "ABCDEF2", "330", owner});
       },
       true, 0, "'ENDBLK' in the ENTITIES section"},
      {"file cut short",
       [&](std::vector<std::string>& l, size_t line) { l.resize(line + 41); },
       true, -1, "the file ends"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // A new copy per case keeps damages from adding up and keeps the indices found in the original
    // valid.
    std::vector<std::string> lines = original;
    d.apply(lines, firstLine);
    if (d.readFileFails) {
      EXPECT_THROW(services.readFile(streamOf(lines)), OdError);
    }
    OdDbAuditInfo audit;
    audit.setFixErrors(true);
    OdDbDatabasePtr db;
    try {
      db = services.recoverFile(streamOf(lines), &audit);
    } catch (const OdError& e) {
      ADD_FAILURE() << "recovery failed: " << utf8(e.description());
      // db is still null here, so the remaining checks are skipped and the next damage is tried.
      continue;
    }
    if (d.reported[0]) {
      EXPECT_TRUE(anyMessage(audit, d.reported)) << allMessages(audit);
      EXPECT_GT(audit.numErrors(), 0);
    }
    // Every error counted must also have been fixed.
    EXPECT_EQ(audit.numErrors(), audit.numFixes()) << allMessages(audit);
    // The bad number costs one entity, so total - 1 is expected; for the cut file it is enough
    // that something survived.
    if (d.entitiesLost >= 0) EXPECT_EQ(entityCount(db), total - d.entitiesLost);
    else EXPECT_GT(entityCount(db), 0);
    // What was recovered is a sound drawing: written, it reads again with nothing left to repair.
    OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
    db->writeFile(out.get(), OdDb::kDxf, OdDb::vAC32);
    OdDbAuditInfo second;
    OdDbDatabasePtr again = services.recoverFile(OdMemoryStream::createObject(out->data()).get(), &second);
    EXPECT_EQ(second.numErrors(), 0) << allMessages(second);
    EXPECT_EQ(entityCount(again), entityCount(db));
  }
  // A sound drawing recovers with nothing to report.
  OdDbAuditInfo clean;
  // The control case: without it, a recovery that complains about sound input could pass the
  // checks above.
  OdDbDatabasePtr db = services.recoverFile(streamOf(original), &clean);
  EXPECT_EQ(clean.numErrors(), 0) << allMessages(clean);
  EXPECT_EQ(entityCount(db), total);
}

TEST(DxfRecover, NothingUsableLeftIsAnErrorButAnEmptyDrawingIsNot) {
  OdStaticRxObject<ExHostAppServices> services;
  for (const char* text : {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nabc\n",
                           "  0\nSECTION\n  2\nENTITIES\nxx\nyy\nzz\n", "  0\nEOF\n"}) {
    SCOPED_TRACE(text);
    // Built from the string's range, the stream holds the text without the literal's closing null
    // character.
    std::string s(text);
    OdDbAuditInfo audit;
    EXPECT_THROW(services.recoverFile(OdMemoryStream::createObject(std::vector<char>(s.begin(), s.end())).get(), &audit),
                 OdError);
  }
  // A sound file that holds no objects is an empty drawing.
  std::string empty = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n  0\nSECTION\n  2\n"
                      "ENTITIES\n  0\nENDSEC\n  0\nEOF\n";
  OdDbAuditInfo audit;
  // Unlike the lone EOF above, this input has complete sections, so recovery must return a
  // database and not throw.
  OdDbDatabasePtr db = services.recoverFile(OdMemoryStream::createObject(std::vector<char>(empty.begin(), empty.end())).get(), &audit);
  EXPECT_EQ(audit.numErrors(), 0) << allMessages(audit);
  EXPECT_EQ(entityCount(db), 0);
}
