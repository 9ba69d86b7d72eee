// Reading a file with its groups split ahead on worker threads gives what reading on one thread
// gives: the same drawing (written back byte for byte), the same audit messages, the same error
// (its line included), for sound files and for damaged ones, whatever the size of the pieces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kit/dxf/DxfReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "tests/kit_dxf/DxfFacts.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a reading gives: the error, or the drawing written as DXF and the audit's messages.
std::string outcome(ExHostAppServices& services, const std::string& bytes, bool recover, const OdDxfReadOptions& options) {
  OdDbDatabasePtr db = services.createDatabase(false);
  OdDbAuditInfo audit;
  audit.setFixErrors(true);
  try {
    OdDxfReader::read(db.get(), bytes.data(), bytes.size(), recover ? &audit : nullptr, options);
  } catch (const OdError& e) {
    return "error " + std::to_string(e.code()) + ": " + utf8(e.description());
  }
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  db->writeFile(out.get(), OdDb::kDxf, OdDb::vAC32);
  std::string s(out->data().begin(), out->data().end());
  s += "\n-- audit: " + std::to_string(audit.numErrors()) + " errors, " + std::to_string(audit.numFixes()) + " fixes\n";
  for (const OdString& m : audit.messages()) s += utf8(m) + "\n";
  return s;
}

OdDxfReadOptions oneThread() {
  OdDxfReadOptions o;
  o.threads = 1;
  return o;
}

// Read ahead however small the file, in pieces of `pieceBytes`.
OdDxfReadOptions readAhead(unsigned threads, size_t pieceBytes) {
  OdDxfReadOptions o;
  o.threads = threads;
  o.parallelFrom = 0;
  o.pieceBytes = pieceBytes;
  return o;
}

const OdDxfReadOptions kAhead[] = {readAhead(2, 64), readAhead(4, 777), readAhead(8, 8192)};

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t nl = bytes.find('\n', at);
    if (nl == std::string::npos) nl = bytes.size();
    lines.push_back(bytes.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The index of the first line at or after `from` that is a code line (even index) equal to code
// (blanks aside) with a value line equal to value.
size_t findGroup(const std::vector<std::string>& lines, const std::string& code, const std::string& value, size_t from) {
  auto trimmed = [](std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
  };
  for (size_t i = from + (from % 2); i + 1 < lines.size(); i += 2)
    if (trimmed(lines[i]) == code && trimmed(lines[i + 1]) == value) return i;
  return std::string::npos;
}

// The index of the first code line `code` (as written) at or after `from`, a code line.
size_t codeAfter(const std::vector<std::string>& lines, const std::string& code, size_t from) {
  for (size_t i = from; i + 1 < lines.size(); i += 2)
    if (lines[i] == code) return i;
  return lines.size() - 2;
}

}  // namespace

TEST(DxfReadAhead, EverySampleReadsAsOnOneThread) {
  const std::vector<fs::path> files = dxffacts::sampleFiles();
  KV_REQUIRE_FILE(files.front().string());
  OdStaticRxObject<ExHostAppServices> services;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    const std::string bytes = bytesOf(f);
    const std::string expected = outcome(services, bytes, false, oneThread());
    for (const OdDxfReadOptions& o : kAhead) EXPECT_TRUE(outcome(services, bytes, false, o) == expected) << o.pieceBytes;
  }
}

TEST(DxfReadAhead, DamagedFilesFailAndRecoverAsOnOneThread) {
  const fs::path src = fs::path(KV_SAMPLES_DIR) / "dxf" / "acadsharp_sample_AC1032_ascii.dxf";
  KV_REQUIRE_FILE(src.string());
  OdStaticRxObject<ExHostAppServices> services;
  const std::vector<std::string> original = linesOf(bytesOf(src));
  const size_t entities = findGroup(original, "2", "ENTITIES", 0);
  ASSERT_NE(entities, std::string::npos);
  // A LINE some way into the ENTITIES section, and a LAYER of the TABLES section.
  size_t line = findGroup(original, "0", "LINE", entities);
  for (int i = 0; i < 10 && line != std::string::npos; ++i)
    if (size_t next = findGroup(original, "0", "LINE", line + 2); next != std::string::npos) line = next;
  const size_t layer = findGroup(original, "0", "LAYER", 0);
  ASSERT_NE(line, std::string::npos);
  ASSERT_NE(layer, std::string::npos);

  struct Damage {
    const char* name;
    std::function<std::string(std::vector<std::string>)> apply;
  };
  const Damage damages[] = {
      {"a value that is no number",
       [&](std::vector<std::string> l) { l[codeAfter(l, " 10", line) + 1] = "abc"; return joined(l); }},
      {"a group code that is no number (the lines pair otherwise after it)",
       [&](std::vector<std::string> l) { l[line + 2] = "xyz"; return joined(l); }},
      {"an invalid group code", [&](std::vector<std::string> l) { l[layer + 2] = "5000"; return joined(l); }},
      {"an empty group code line", [&](std::vector<std::string> l) { l[line + 4] = "   "; return joined(l); }},
      {"comments among the entities",
       [&](std::vector<std::string> l) {
         l.insert(l.begin() + static_cast<long>(line) + 2, {"999", "a comment"});
         l.insert(l.begin() + static_cast<long>(line), {"999", "another"});
         return joined(l);
       }},
      {"the file ends after a group code", [&](std::vector<std::string> l) { l.resize(line + 3); return joined(l); }},
      {"the file ends inside a section", [&](std::vector<std::string> l) { l.resize(line + 4); return joined(l); }},
      {"blanks after the end", [&](std::vector<std::string> l) { l.push_back("  "); l.push_back(" "); return joined(l); }},
      {"no line feed at the end", [&](std::vector<std::string> l) { std::string s = joined(l); s.pop_back(); return s; }},
      {"carriage returns",
       [&](std::vector<std::string> l) {
         for (std::string& s : l) s += "\r";
         return joined(l);
       }},
      {"a handle used twice",
       [&](std::vector<std::string> l) {
         const size_t next = findGroup(l, "0", "LINE", line + 2);
         l[line + 3] = l[next + 3];
         return joined(l);
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    const std::string bytes = d.apply(original);
    for (bool recover : {false, true}) {
      SCOPED_TRACE(recover ? "recovering" : "reading");
      const std::string expected = outcome(services, bytes, recover, oneThread());
      for (const OdDxfReadOptions& o : kAhead) {
        const std::string got = outcome(services, bytes, recover, o);
        EXPECT_TRUE(got == expected) << o.pieceBytes << ": " << got.substr(0, 300) << "\nexpected: " << expected.substr(0, 300);
      }
    }
  }
}
