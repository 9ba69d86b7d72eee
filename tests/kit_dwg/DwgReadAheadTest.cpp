// Reading a DWG file with its objects decoded in batches on worker threads gives what reading on
// one thread gives: the same drawing (written back byte for byte, with the database's records in
// the same order), the same audit messages and reading statistics, the same error, for sound
// files and for damaged ones, whatever the size of the batches. The worker threads a reading keeps run each job of each task once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/dwg/DwgHeader.h"
#include "kit/dwg/DwgPaging.h"
#include "kit/dwg/DwgReader.h"
#include "kit/dwg/DwgSections.h"
#include "kit/dwg/DwgWriter.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/OdStreamBuf.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string statsText(const OdDwgReadStats& s) {
  std::string t = "objects " + std::to_string(s.objects) + " decoded " + std::to_string(s.decoded) + " unknown " +
                  std::to_string(s.unknown) + " skipped " + std::to_string(s.skipped) + " notKept " +
                  std::to_string(s.notKept) + " crc " + std::to_string(s.crcMismatches) + " misfits " +
                  std::to_string(s.dataMisfits) + "\n";
  for (const auto& [kind, n] : s.misfitKinds) t += "misfit " + kind + " " + std::to_string(n) + "\n";
  for (const auto& [kind, n] : s.unknownKinds) t += "unknown " + kind + " " + std::to_string(n) + "\n";
  return t;
}

// What a reading gives: the error, or the drawing written as DXF and the audit's messages, and
// the statistics either way.
std::string outcome(ExHostAppServices& services, const std::vector<uint8_t>& bytes, bool recover,
                    const OdDwgReadOptions& options) {
  OdDbDatabasePtr db = services.createDatabase(false);
  OdDbAuditInfo audit;
  audit.setFixErrors(true);
  OdDwgReadStats stats;
  try {
    OdDwgReader::read(db.get(), bytes.data(), bytes.size(), recover ? &audit : nullptr, &stats, options);
  } catch (const OdError& e) {
    return "error " + std::to_string(e.code()) + ": " + utf8(e.description()) + "\n" + statsText(stats);
  }
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  db->writeFile(out.get(), OdDb::kDxf, OdDb::vAC32);
  std::string s(out->data().begin(), out->data().end());
  // What the file written does not say: each entity's owner and place, by block.
  OdDbSymbolTablePtr blocks = db->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr btr = it->getRecordId().safeOpenObject();
    size_t owned = 0, paper = 0;
    for (OdDbStub* e : btr->entityIds()) {
      OdDbEntity* ent = OdDbEntity::cast(e->object).get();
      owned += ent && ent->ownerId() == btr->objectId();
      paper += ent && ent->isInPaperSpace();
    }
    s += "\n-- block " + utf8(btr->getName()) + ": " + std::to_string(btr->entityIds().size()) + " entities, " +
         std::to_string(owned) + " owned, " + std::to_string(paper) + " in paper space";
  }
  // The database's records in their order (which objects the file written lists first follows
  // it), those of handles named but never read among them, with the class of each object.
  s += "\n-- records:";
  for (const OdDbStub& r : db->records()) {
    s += " " + utf8(r.handle.ascii());
    if (r.object) s += ":" + utf8(r.object->isA()->name());
  }
  s += "\n-- audit: " + std::to_string(audit.numErrors()) + " errors, " + std::to_string(audit.numFixes()) + " fixes\n";
  for (const OdString& m : audit.messages()) s += utf8(m) + "\n";
  return s + statsText(stats);
}

OdDwgReadOptions oneThread() {
  OdDwgReadOptions o;
  o.threads = 1;
  return o;
}

// Decoded ahead however small the drawing, in batches of `batchObjects`.
OdDwgReadOptions ahead(unsigned threads, size_t batchObjects) {
  OdDwgReadOptions o;
  o.threads = threads;
  o.parallelFrom = 0;
  o.batchObjects = batchObjects;
  return o;
}

const OdDwgReadOptions kAhead[] = {ahead(2, 1), ahead(3, 7), ahead(8, 64)};

// Damaged bytes read plainly and recovering on several threads give what one thread gives.
void ExpectReadingAsOnOneThread(ExHostAppServices& services, const std::vector<uint8_t>& bytes) {
  for (bool recover : {false, true}) {
    SCOPED_TRACE(recover ? "recovering" : "reading");
    const std::string expected = outcome(services, bytes, recover, oneThread());
    for (const OdDwgReadOptions& o : kAhead) {
      const std::string got = outcome(services, bytes, recover, o);
      EXPECT_TRUE(got == expected) << o.batchObjects << ": " << got.substr(0, 300) << "\nexpected: " << expected.substr(0, 300);
    }
  }
}

// Task after task on the same workers, with more and fewer threads than before (and more
// threads than jobs): every job runs once, on a thread numbered below the threads asked for.
TEST(DwgReadAhead, KeptWorkersRunEveryJobOnce) {
  DwgWorkers workers;
  for (unsigned threads : {4u, 2u, 8u, 1u, 3u, 8u}) {
    for (size_t n : {size_t(0), size_t(1), size_t(5), size_t(1000)}) {
      std::vector<std::atomic<int>> runs(n);
      std::atomic<bool> badWorker{false};
      dwgForEachParallel(
          n, threads,
          [&](size_t i, unsigned worker) {
            runs[i].fetch_add(1);
            if (worker >= threads) badWorker = true;
          },
          &workers);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(runs[i].load(), 1) << i << " of " << n << " on " << threads;
      EXPECT_FALSE(badWorker) << threads;
    }
  }
  // A task started apart runs on the workers asked for and has ended on all of them when wait()
  // returns.
  std::atomic<int> done{0};
  const unsigned started = workers.start(3, [&](unsigned) { done.fetch_add(1); });
  workers.wait();
  EXPECT_EQ(done.load(), int(started));
  EXPECT_EQ(started, 3u);
}

// The caller's own work (as the reading makes records while the frames are read) runs once on the
// calling thread beside the jobs, with kept workers and with threads started for the call. When
// it fails, the failure is raised only after every job that started has ended, and no job ran
// twice.
TEST(DwgReadAhead, CallersOwnWorkRunsBesideTheJobs) {
  DwgWorkers kept;
  for (DwgWorkers* workers : {&kept, static_cast<DwgWorkers*>(nullptr)}) {
    for (unsigned threads : {1u, 3u, 8u}) {
      for (bool fails : {false, true}) {
        SCOPED_TRACE(std::string(workers ? "kept workers, " : "threads of the call, ") + std::to_string(threads) +
                     (fails ? " threads, failing" : " threads"));
        const size_t n = 2000;
        std::vector<std::atomic<int>> runs(n);
        std::atomic<int> running{0};
        int own = 0;
        bool ownOnCaller = false;
        const std::thread::id caller = std::this_thread::get_id();
        auto call = [&] {
          dwgForEachParallel(
              n, threads,
              [&](size_t i, unsigned) {
                running.fetch_add(1);
                runs[i].fetch_add(1);
                running.fetch_sub(1);
              },
              workers,
              [&] {
                ++own;
                ownOnCaller = std::this_thread::get_id() == caller;
                if (fails) throw OdError(eOutOfMemory, L"no room");
              });
        };
        if (fails) {
          EXPECT_THROW(call(), OdError);
        } else {
          call();
        }
        EXPECT_EQ(running.load(), 0);
        EXPECT_EQ(own, 1);
        EXPECT_TRUE(ownOnCaller);
        for (size_t i = 0; i < n; ++i) {
          ASSERT_LE(runs[i].load(), 1) << i;
          if (!fails) {
            ASSERT_EQ(runs[i].load(), 1) << i;
          }
        }
      }
    }
  }
}

}  // namespace

TEST(DwgReadAhead, EverySampleReadsAsOnOneThread) {
  const fs::path dir = fs::path(KV_SAMPLES_DIR) / "dwg";
  KV_REQUIRE_FILE((dir / "acadsharp_sample_AC1015.dwg").string());
  OdStaticRxObject<ExHostAppServices> services;
  for (const fs::directory_entry& f : fs::directory_iterator(dir)) {
    if (f.path().extension() != ".dwg") continue;
    SCOPED_TRACE(f.path().filename().string());
    const std::vector<uint8_t> bytes = bytesOf(f.path());
    const std::string expected = outcome(services, bytes, false, oneThread());
    for (const OdDwgReadOptions& o : kAhead) EXPECT_TRUE(outcome(services, bytes, false, o) == expected) << o.batchObjects;
  }
}

TEST(DwgReadAhead, DamagedFilesFailAndRecoverAsOnOneThread) {
  const fs::path src = fs::path(KV_SAMPLES_DIR) / "dwg" / "acadsharp_sample_AC1015.dwg";
  KV_REQUIRE_FILE(src.string());
  OdStaticRxObject<ExHostAppServices> services;
  const std::vector<uint8_t> original = bytesOf(src);
  // R2000: the object map gives the objects' file offsets.
  const std::vector<DwgMapEntry> map = decodeDwgObjectMap(readDwgSections(original.data(), original.size()), nullptr);
  ASSERT_GT(map.size(), 900u);
  using Bytes = std::vector<uint8_t>;
  auto sizeRunsPast = [](Bytes& b, const DwgMapEntry& e) {
    b[e.offset] = 0xFF;
    b[e.offset + 1] = 0xFF;
    b[e.offset + 2] = 0xFF;
    b[e.offset + 3] = 0x7F;
  };
  struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
  };
  const Damage damages[] = {
      {"scrambled bytes in three places",
       [](Bytes& b) {
         for (double at : {0.35, 0.5, 0.65})
           for (size_t k = 0; k < 4; ++k) b[static_cast<size_t>(b.size() * at) + k] ^= 0x5A;
       }},
      {"frames running past the end and a CRC that does not match",
       [&](Bytes& b) {
         sizeRunsPast(b, map[100]);
         sizeRunsPast(b, map[800]);
         b[map[500].offset + 4] ^= 0x01;
       }},
      {"the data of objects in consecutive batches changed",
       [&](Bytes& b) {
         for (size_t i = 300; i < 340; i += 3)
           for (size_t k = 6; k < 14; ++k) b[map[i].offset + k] ^= 0xA5;
       }},
      {"an object's own handle changed (and its CRC with it)", [&](Bytes& b) { b[map[650].offset + 5] ^= 0x10; }},
      {"the first and the last object damaged",
       [&](Bytes& b) {
         sizeRunsPast(b, map.front());
         b[map.back().offset + 3] ^= 0xFF;
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Bytes bytes = original;
    d.apply(bytes);
    ExpectReadingAsOnOneThread(services, bytes);
  }
}

// The same for a drawing of the paged releases (R2018: texts in the string streams), its objects
// damaged in the decompressed section and the file written again.
TEST(DwgReadAhead, DamagedObjectsOfAPagedFileFailAndRecoverAsOnOneThread) {
  const fs::path src = fs::path(KV_SAMPLES_DIR) / "dwg" / "acadsharp_sample_AC1032.dwg";
  KV_REQUIRE_FILE(src.string());
  OdStaticRxObject<ExHostAppServices> services;
  const std::vector<uint8_t> original = bytesOf(src);
  const DwgSections sections = readDwgSections(original.data(), original.size());
  const std::vector<DwgMapEntry> map = decodeDwgObjectMap(sections, nullptr);
  ASSERT_GT(map.size(), 600u);
  struct Damage {
    const char* name;
    std::vector<size_t> objects;  // map entries whose data are changed
    size_t from;                  // the first byte changed (after the size)
  };
  const Damage damages[] = {
      {"the data of a few objects far apart", {150, 400, 590}, 6},
      {"neighbouring objects' frames", {300, 301, 302, 303}, 0},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    DwgSections changed = sections;
    for (size_t i : d.objects)
      for (size_t k = d.from; k < d.from + 6 && map[i].offset + k < changed.objects.size(); ++k)
        changed.objects[map[i].offset + k] ^= 0x5A;
    const std::vector<uint8_t> bytes = writeDwgSections(changed, DwgRelease::R2018);
    ExpectReadingAsOnOneThread(services, bytes);
  }
}

// A drawing large enough for the reading's own choice of threads (decoded ahead, and the
// entities of its model space given to it on several threads) reads as on one thread, also when
// the pages of its objects data are given back as its objects are loaded.
TEST(DwgReadAhead, ALargeDrawingReadsAsOnOneThread) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr db = services.createDatabase(true);
  {
    OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr ps = db->getPaperSpaceId().safeOpenObject(OdDb::kForWrite);
    for (int i = 0; i < 40000; ++i) {
      const double x = i % 200, y = i / 200;
      if (i % 5 == 4) {
        OdDbCirclePtr c = OdDbCircle::createObject();
        c->setCenter(OdGePoint3d(x, y, 0));
        c->setRadius(0.25 + (i % 7) * 0.01);
        c->setColorIndex(static_cast<OdUInt16>(1 + i % 7));
        ms->appendOdDbEntity(c);
      } else {
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(OdGePoint3d(x, y, 0));
        l->setEndPoint(OdGePoint3d(x + 0.5, y + (i % 3) * 0.1, 0));
        (i % 1000 == 0 ? ps : ms)->appendOdDbEntity(l);
      }
    }
  }
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  OdDwgWriter::write(db.get(), out.get(), OdDb::vAC24);
  const std::vector<uint8_t> bytes(out->data().begin(), out->data().end());
  const std::string expected = outcome(services, bytes, false, oneThread());
  EXPECT_NE(expected.find("\nobjects "), std::string::npos) << expected.substr(0, 300);
  EXPECT_TRUE(outcome(services, bytes, false, OdDwgReadOptions()) == expected);
  EXPECT_TRUE(outcome(services, bytes, true, OdDwgReadOptions()) == outcome(services, bytes, true, oneThread()));
  for (unsigned threads : {1u, 0u}) {
    OdDwgReadOptions releasing;
    releasing.threads = threads;
    releasing.releaseFrom = 0;
    EXPECT_TRUE(outcome(services, bytes, false, releasing) == expected) << threads << " threads";
  }
}
