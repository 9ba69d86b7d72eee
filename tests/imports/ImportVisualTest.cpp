// Imported drawings against renderings of their sources, by their ink: a DWF or PDF sample is
// imported, written as DXF (its pictures as PNG files beside it), converted to SVG by the program,
// rendered by headless Chromium, and compared with the source's own rendering (the thumbnail a
// DWF package carries; poppler's pdftoppm for a PDF). The program's own road from the sample to
// SVG (kv2025 plan.dwf plan.svg) is rendered and scored the same way. Both pictures are cut to their ink, brought
// to one size and compared pixel by pixel with a tolerance of a few pixels; the score is the F1
// of ink found in both (1 is a perfect match).
#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "kit/db/DbDictionary.h"
#include "kit/db/DbObjects.h"
#include "kit/dwf/DwfImport.h"
#include "kit/dwf/DwfZip.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/gi/GiRasterImagePixels.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/pdf/PdfImport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
extern char** environ;


namespace {

int run(const std::vector<std::string>& args, const std::string& log = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A picture as a mask of ink: a pixel is ink when one of its channels is clearly below white.
struct Ink {
  int w = 0, h = 0;
  std::vector<unsigned char> on;
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[static_cast<size_t>(y) * w + x]; }
};

// paperOnly: only the sheet counts (the near-white area a thumbnail draws on a grey desk).
bool loadInk(const std::string& file, Ink& ink, bool paperOnly = false) {
  FIBITMAP* b = FreeImage_Load(FreeImage_GetFileType(file.c_str(), 0), file.c_str(), 0);
  if (!b) return false;
  FIBITMAP* c = FreeImage_ConvertTo32Bits(b);
  FreeImage_Unload(b);
  int w = static_cast<int>(FreeImage_GetWidth(c)), h = static_cast<int>(FreeImage_GetHeight(c));
  int px0 = 0, py0 = 0, px1 = w - 1, py1 = h - 1;
  if (paperOnly) {
    px0 = w, py0 = h, px1 = -1, py1 = -1;
    for (int y = 0; y < h; ++y) {
      const BYTE* row = FreeImage_GetScanLine(c, h - 1 - y);
      for (int x = 0; x < w; ++x)
        if (std::min({row[4 * x + FI_RGBA_RED], row[4 * x + FI_RGBA_GREEN], row[4 * x + FI_RGBA_BLUE]}) >= 245)
          px0 = std::min(px0, x), py0 = std::min(py0, y), px1 = std::max(px1, x), py1 = std::max(py1, y);
    }
  }
  // Cut to the ink.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  std::vector<unsigned char> full(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = FreeImage_GetScanLine(c, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const BYTE* p = row + 4 * x;
      bool onPaper = x >= px0 && x <= px1 && y >= py0 && y <= py1;
      bool ink = onPaper && std::min({p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE]}) < 215 && p[FI_RGBA_ALPHA] > 0;
      full[static_cast<size_t>(y) * w + x] = ink;
      if (ink) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  FreeImage_Unload(c);
  if (x1 < 0) return false;
  ink.w = x1 - x0 + 1;
  ink.h = y1 - y0 + 1;
  ink.on.resize(static_cast<size_t>(ink.w) * ink.h);
  for (int y = 0; y < ink.h; ++y)
    for (int x = 0; x < ink.w; ++x) ink.on[static_cast<size_t>(y) * ink.w + x] = full[static_cast<size_t>(y + y0) * w + x + x0];
  return true;
}

// The mask brought to a size: a target pixel is ink when any source pixel under it is.
Ink resized(const Ink& in, int w, int h) {
  Ink out;
  out.w = w, out.h = h;
  out.on.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x)
      if (in.at(x, y)) out.on[static_cast<size_t>(y * h / in.h) * w + x * w / in.w] = 1;
  return out;
}

// The share of ink in a that has ink of b within the tolerance.
double covered(const Ink& a, const Ink& b, int tolerance) {
  size_t total = 0, hit = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      if (!a.at(x, y)) continue;
      ++total;
      bool found = false;
      for (int dy = -tolerance; dy <= tolerance && !found; ++dy)
        for (int dx = -tolerance; dx <= tolerance && !found; ++dx) found = b.at(x + dx, y + dy);
      hit += found;
    }
  return total ? static_cast<double>(hit) / total : 0;
}

struct Score {
  double precision = 0, recall = 0, f1 = 0, aspect = 0;
};

Score compareInk(const std::string& ours, const std::string& reference, bool referenceOnPaper = false) {
  Score s;
  Ink a, b;
  if (!loadInk(ours, a) || !loadInk(reference, b, referenceOnPaper)) return s;
  s.aspect = (static_cast<double>(a.w) / a.h) / (static_cast<double>(b.w) / b.h);
  // Both at the reference's size, at most 400 pixels across.
  double f = std::min(1.0, 400.0 / std::max(b.w, b.h));
  int w = std::max(1, static_cast<int>(b.w * f)), h = std::max(1, static_cast<int>(b.h * f));
  Ink ra = resized(a, w, h), rb = resized(b, w, h);
  s.precision = covered(ra, rb, 2);
  s.recall = covered(rb, ra, 2);
  s.f1 = s.precision + s.recall > 0 ? 2 * s.precision * s.recall / (s.precision + s.recall) : 0;
  return s;
}

// The pictures held in memory become PNG files beside the drawing, named by the definitions.
void writePictures(OdDbDatabase* db, const fs::path& folder) {
  OdDbDictionaryPtr dict = OdDbDictionary::cast(db->getNamedDictionaryId(L"ACAD_IMAGE_DICT", false).openObject().get());
  if (dict.isNull()) return;
  for (OdDbDictionaryIteratorPtr it = dict->newIterator(); !it->done(); it->next()) {
    OdDbRasterImageDefPtr def = OdDbRasterImageDef::cast(it->objectId().openObject(OdDb::kForWrite).get());
    if (def.isNull()) continue;
    auto* px = dynamic_cast<const OdGiRasterImagePixels*>(def->image().get());
    if (!px) continue;
    FIBITMAP* bm = FreeImage_Allocate(static_cast<int>(px->pixelWidth()), static_cast<int>(px->pixelHeight()), 32);
    for (unsigned y = 0; y < px->pixelHeight(); ++y)
      std::memcpy(FreeImage_GetScanLine(bm, static_cast<int>(y)), px->pixel(0, y), px->pixelWidth() * 4);
    fs::path file = folder / (OdCharMapper::wideToUtf8(it->name()) + ".png");
    FreeImage_Save(FIF_PNG, bm, file.string().c_str(), 0);
    FreeImage_Unload(bm);
    def->setSourceFileName(OdString(file.string().c_str()));
    def->setActiveFileName(OdString(file.string().c_str()));
  }
}

class ImportVisual : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(KV_BINARY_DIR) / "import_visual" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  bool haveTools() const { return kvtest::HaveProgram("/usr/bin/chromium") && fs::exists(KV_PROGRAM); }

  // The drawing through the program and the browser into a PNG file.
  std::string render(OdDbDatabase* db, const std::string& name) {
    writePictures(db, folder);
    fs::path dxf = folder / (name + ".dxf"), svg = folder / (name + ".svg"), png = folder / (name + ".png");
    db->writeFile(OdString(dxf.string().c_str()), OdDb::kDxf, OdDb::vAC24);
    EXPECT_EQ(run({KV_PROGRAM, dxf.string(), svg.string()}, (folder / (name + ".log")).string()), 0);
    return screenshot(svg, png);
  }

  // The sample converted by the program itself into a PNG file.
  std::string renderSource(const std::string& source, const std::string& name) {
    fs::path svg = folder / (name + ".program.svg"), png = folder / (name + ".program.png");
    EXPECT_EQ(run({KV_PROGRAM, source, svg.string()}, (folder / (name + ".program.log")).string()), 0);
    return screenshot(svg, png);
  }

  std::string screenshot(const fs::path& svg, const fs::path& png) {
    EXPECT_TRUE(fs::exists(svg));
    run({"timeout", "120", "/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
         "--user-data-dir=" + (folder / "profile").string(), "--window-size=2500,2500", "--screenshot=" + png.string(), "file://" + svg.string()});
    EXPECT_TRUE(fs::exists(png));
    return png.string();
  }

  void report(const std::string& name, const Score& s) {
    std::cout << "ink score " << name << ": F1 " << s.f1 << " (precision " << s.precision << ", recall " << s.recall
              << ", aspect ratio " << s.aspect << ")" << std::endl;
    RecordProperty(name + "_f1", std::to_string(s.f1));
  }

  fs::path folder;
};

}  // namespace

TEST_F(ImportVisual, DwfSamplesMatchTheirThumbnails) {
  KV_REQUIRE_TOOL(haveTools(), "chromium");
  static OdStaticRxObject<ExHostAppServices> services;
  struct Sample {
    const char* file;
    double minimum;
    std::string path;
  } samples[] = {{"ezdxf_underlay.dwf", 0.85, kvtest::SamplePath("dwf/ezdxf_underlay.dwf")},
#if KV_HAVE_DWF_TOOLKIT_SAMPLES
                 // The DWF Toolkit samples are read where they lie beside the project (CI has them).
                 {"dwftoolkit_content.dwf", 0.85, KV_SHARED_SAMPLES_DIR "/dwf/dwftoolkit_content.dwf"},
#endif
  };
  for (const Sample& s : samples) {
    const std::string& path = s.path;
    KV_REQUIRE_FILE(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<OdUInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reference: the package's thumbnail, the producer's own rendering of the page.
    DwfZip zip(bytes.data(), bytes.size());
    std::string thumb;
    for (const DwfZipEntry& e : zip.entries())
      if (e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".png") == 0) {
        DwfZip::Failure f;
        std::vector<OdUInt8> png = zip.extract(e, "", f);
        thumb = (folder / (std::string(s.file) + ".thumbnail.png")).string();
        std::ofstream(thumb, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
      }
    ASSERT_FALSE(thumb.empty()) << s.file;
    OdDbDatabasePtr db = services.createDatabase(true, OdDb::kEnglish);
    ASSERT_EQ(odDwfImport(db, OdString(path.c_str()), DwfImportOptions()).result, 0) << s.file;
    Score score = compareInk(render(db, s.file), thumb, true);
    report(s.file, score);
    EXPECT_GE(score.f1, s.minimum) << s.file;
    Score program = compareInk(renderSource(path, s.file), thumb, true);
    report(std::string(s.file) + "_program", program);
    EXPECT_GE(program.f1, s.minimum) << s.file << " through the program";
  }
}

TEST_F(ImportVisual, PdfSamplesMatchPopplersRendering) {
  KV_REQUIRE_TOOL(haveTools(), "chromium");
  KV_REQUIRE_TOOL(kvtest::HaveProgram("pdftoppm"), "pdftoppm (poppler-utils)");
  static OdStaticRxObject<ExHostAppServices> services;
  struct Sample {
    const char* file;
    double minimum;
  } samples[] = {{"acadsharp_pdf-definition.pdf", 0.9}, {"ezdxf_dimtad-dimjust.pdf", 0.9}};
  for (const Sample& s : samples) {
    std::string path = kvtest::SamplePath(std::string("pdf/") + s.file);
    KV_REQUIRE_FILE(path);
    std::string reference = (folder / (std::string(s.file) + ".reference")).string();
    ASSERT_EQ(run({"pdftoppm", "-png", "-r", "100", "-singlefile", "-f", "1", "-l", "1", path, reference}), 0);
    int result = -1;
    std::wstring message;
    std::unique_ptr<PdfDocument> doc = PdfDocument::open(OdString(path.c_str()), OdString(), result, message);
    ASSERT_TRUE(doc) << s.file;
    OdDbDatabasePtr db = services.createDatabase(true, OdDb::kEnglish);
    ASSERT_EQ(doc->importPage(db, PdfImportOptions()).result, 0) << s.file;
    Score score = compareInk(render(db, s.file), reference + ".png");
    report(s.file, score);
    EXPECT_GE(score.f1, s.minimum) << s.file;
    Score program = compareInk(renderSource(path, s.file), reference + ".png");
    report(std::string(s.file) + "_program", program);
    EXPECT_GE(program.f1, s.minimum) << s.file << " through the program";
  }
}
