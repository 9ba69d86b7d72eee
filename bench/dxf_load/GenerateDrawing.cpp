// Writes the benchmark drawings as AutoCAD 2000 ASCII DXF, with handles, owners and subclass
// markers as a CAD program writes them:
//   plain    100,000 lines, 20,000 circles and 20,000 light-weight polylines of six points,
//            spread over ten layers, each count multiplied by a given factor ("dxf_gen big.dxf 10"
//            writes 1.4 million entities);
//   rich     10,000 TEXT, 10,000 MTEXT, 5,000 hatches (solid and ANSI31) and 20,000 references to
//            50 blocks, each reference with two attributes (40,000 in all);
//   inserts  a given number of references to the same 50 blocks, two attributes each.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

enum class DrawingKind { Plain, Rich, Inserts };

constexpr int kLayers = 10;
constexpr int kBlocks = 50;
// The fixed handles all lie below 0x100, where Writer starts counting: tables 1 to 3, layer "0"
// and the text style at 10 and 11, the spaces at 1B and 1F, layers 20 to 29 and block records 80
// to B1 (hexadecimal). New fixed handles must keep clear of these ranges.
constexpr unsigned long kModelSpace = 0x1F;
constexpr unsigned long kPaperSpace = 0x1B;
constexpr unsigned long kFirstBlockRecord = 0x80;
// Keeps the reference number within the int that WriteInsert takes.
constexpr long kMostInserts = 10000000;

// Writes DXF groups, the code on one line and the value on the next. The overloads of g pick the
// format from the argument's type, so a real value must be passed as 0.0 and not 0. The file stays
// owned by main, which opens and closes it.
struct Writer {
  std::FILE* f;
  // The next free handle; whoever writes an object with it must also advance it, or two objects
  // share one.
  unsigned long handle = 0x100;
  void g(int code, const char* value) { std::fprintf(f, "%3d\n%s\n", code, value); }
  void g(int code, int value) { std::fprintf(f, "%3d\n%6d\n", code, value); }
  void g(int code, double value) { std::fprintf(f, "%3d\n%.15g\n", code, value); }
  // Handles are hexadecimal without a prefix: 0x1F is written as 1F.
  void h(int code, unsigned long value) { std::fprintf(f, "%3d\n%lX\n", code, value); }
  // The codes of a point's coordinates lie ten apart: code 10 gives 10, 20 and 30, and code 210
  // gives 210, 220 and 230.
  void point(int code, double x, double y, double z = 0.0) {
    g(code, x);
    g(code + 10, y);
    g(code + 20, z);
  }
};

// Wraps round, so callers can pass a running entity number: 23 gives LAYER_03.
std::string LayerName(int n) {
  char name[32];
  std::snprintf(name, sizeof(name), "LAYER_%02d", n % kLayers);
  return name;
}

std::string BlockName(int n) {
  char name[32];
  std::snprintf(name, sizeof(name), "BLK_%02d", n % kBlocks);
  return name;
}

void WriteHeader(Writer& w) {
  w.g(0, "SECTION"); w.g(2, "HEADER");
  w.g(9, "$ACADVER"); w.g(1, "AC1015");
  w.g(9, "$DWGCODEPAGE"); w.g(3, "ANSI_1252");
  w.g(9, "$INSUNITS"); w.g(70, 4);
  w.g(9, "$HANDSEED"); w.h(5, 0x1000000);
  w.g(0, "ENDSEC");
}

// The block records of the spaces (and of the blocks), the layers, and for drawings with text the
// text style "Standard".
void WriteTables(Writer& w, bool withBlocks) {
  w.g(0, "SECTION"); w.g(2, "TABLES");
  // The table's own handle is 1 with owner 0, and each record below names 1 as its owner in group
  // 330. The layer table does the same with 2 and the style table with 3.
  w.g(0, "TABLE"); w.g(2, "BLOCK_RECORD"); w.h(5, 1); w.h(330, 0); w.g(100, "AcDbSymbolTable");
  w.g(70, withBlocks ? 2 + kBlocks : 2);
  for (const char* space : {"*Model_Space", "*Paper_Space"}) {
    // The second character tells the two names apart, M or P.
    unsigned long id = space[1] == 'M' ? kModelSpace : kPaperSpace;
    w.g(0, "BLOCK_RECORD"); w.h(5, id); w.h(330, 1); w.g(100, "AcDbSymbolTableRecord");
    w.g(100, "AcDbBlockTableRecord"); w.g(2, space);
  }
  if (withBlocks)
    for (int b = 0; b < kBlocks; ++b) {
      // WriteBlocks computes the same handle from b to name the owner of a block's contents, so
      // the two must stay in step.
      w.g(0, "BLOCK_RECORD"); w.h(5, kFirstBlockRecord + b); w.h(330, 1); w.g(100, "AcDbSymbolTableRecord");
      w.g(100, "AcDbBlockTableRecord"); w.g(2, BlockName(b).c_str());
    }
  w.g(0, "ENDTAB");
  w.g(0, "TABLE"); w.g(2, "LAYER"); w.h(5, 2); w.h(330, 0); w.g(100, "AcDbSymbolTable");
  // One more when there are blocks, for layer "0", on which the block contents are drawn.
  w.g(70, withBlocks ? kLayers + 1 : kLayers);
  if (withBlocks) {
    w.g(0, "LAYER"); w.h(5, 0x10); w.h(330, 2); w.g(100, "AcDbSymbolTableRecord");
    w.g(100, "AcDbLayerTableRecord"); w.g(2, "0"); w.g(70, 0); w.g(62, 7); w.g(6, "Continuous");
  }
  for (int i = 0; i < kLayers; ++i) {
    w.g(0, "LAYER"); w.h(5, 0x20 + i); w.h(330, 2); w.g(100, "AcDbSymbolTableRecord");
    w.g(100, "AcDbLayerTableRecord"); w.g(2, LayerName(i).c_str()); w.g(70, 0); w.g(62, 1 + i);
    w.g(6, "Continuous");
  }
  w.g(0, "ENDTAB");
  if (withBlocks) {
    // The MTEXT entities refer to this style by name.
    w.g(0, "TABLE"); w.g(2, "STYLE"); w.h(5, 3); w.h(330, 0); w.g(100, "AcDbSymbolTable"); w.g(70, 1);
    w.g(0, "STYLE"); w.h(5, 0x11); w.h(330, 3); w.g(100, "AcDbSymbolTableRecord");
    w.g(100, "AcDbTextStyleTableRecord"); w.g(2, "Standard"); w.g(70, 0); w.g(40, 0.0); w.g(41, 1.0);
    w.g(50, 0.0); w.g(71, 0); w.g(42, 2.5); w.g(3, "txt"); w.g(4, "");
    w.g(0, "ENDTAB");
  }
  w.g(0, "ENDSEC");
}

// The start of an entity: type, handle, owner, layer and subclass.
void Common(Writer& w, const char* type, unsigned long owner, const std::string& layer, const char* subclass) {
  // Advances the handle counter, so a caller that needs this entity's own handle must read it
  // beforehand, as WriteInsert does.
  w.g(0, type); w.h(5, w.handle++); w.h(330, owner); w.g(100, "AcDbEntity"); w.g(8, layer.c_str());
  w.g(100, subclass);
}

// Fifty blocks: a frame of four lines, a circle and the definitions of the attributes "ROOM" and
// "AREA".
void WriteBlocks(Writer& w) {
  w.g(0, "SECTION"); w.g(2, "BLOCKS");
  for (int b = 0; b < kBlocks; ++b) {
    const unsigned long record = kFirstBlockRecord + b;
    const std::string name = BlockName(b);
    // Seven sizes, 2 to 8, so that the blocks are not all alike.
    const double size = 2.0 + b % 7;
    w.g(0, "BLOCK"); w.h(5, w.handle++); w.h(330, record); w.g(100, "AcDbEntity"); w.g(8, "0");
    w.g(100, "AcDbBlockBegin"); w.g(2, name.c_str()); w.g(70, 2); w.point(10, 0.0, 0.0); w.g(3, name.c_str());
    w.g(1, "");
    // The first corner is repeated at the end, so side k always runs from corner k to k + 1 and
    // the fourth closes the frame.
    const double corners[5][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
      Common(w, "LINE", record, "0", "AcDbLine");
      w.point(10, corners[k][0], corners[k][1]);
      w.point(11, corners[k + 1][0], corners[k + 1][1]);
    }
    Common(w, "CIRCLE", record, "0", "AcDbCircle");
    w.point(10, size / 2, size / 2); w.g(40, size / 4);
    const char* tags[2] = {"ROOM", "AREA"};
    for (int k = 0; k < 2; ++k) {
      Common(w, "ATTDEF", record, "0", "AcDbText");
      // The two definitions sit at 0.3 and 0.7 of the height: 0.6 and 1.4 in a block of size 2.
      w.point(10, 0.2, size * (0.3 + 0.4 * k)); w.g(40, 0.25); w.g(1, k == 0 ? "R" : "0");
      w.g(100, "AcDbAttributeDefinition"); w.g(3, tags[k]); w.g(2, tags[k]); w.g(70, 0);
    }
    w.g(0, "ENDBLK"); w.h(5, w.handle++); w.h(330, record); w.g(100, "AcDbEntity"); w.g(8, "0");
    w.g(100, "AcDbBlockEnd");
  }
  w.g(0, "ENDSEC");
}

// A reference to one of the blocks with its attributes "ROOM" and "AREA" (distinct values).
void WriteInsert(Writer& w, int n, double x, double y, double rotation) {
  const std::string layer = LayerName(n);
  // Read before Common advances the counter. With the counter at 0x100 the INSERT gets 100, its
  // attributes 101 and 102, and the SEQEND 103, the last three naming 100 as their owner.
  const unsigned long reference = w.handle;
  Common(w, "INSERT", kModelSpace, layer, "AcDbBlockReference");
  // Group 66 announces that attributes follow; a reader then expects them up to the SEQEND below.
  w.g(66, 1); w.g(2, BlockName(n).c_str()); w.point(10, x, y); w.g(50, rotation);
  char value[32];
  for (int k = 0; k < 2; ++k) {
    Common(w, "ATTRIB", reference, layer, "AcDbText");
    w.point(10, x + 0.2, y + 1.0 + k); w.g(40, 0.25);
    // For n = 57 the values are R000057 and 62.7. The first differs for each n, while the second
    // repeats after 970 references.
    if (k == 0) std::snprintf(value, sizeof(value), "R%06d", n);
    else std::snprintf(value, sizeof(value), "%d.%d", 5 + n % 97, n % 10);
    w.g(1, value);
    w.g(100, "AcDbAttribute"); w.g(2, k == 0 ? "ROOM" : "AREA"); w.g(70, 0);
  }
  w.g(0, "SEQEND"); w.h(5, w.handle++); w.h(330, reference); w.g(100, "AcDbEntity"); w.g(8, layer.c_str());
}

void WritePlainEntities(Writer& w, std::mt19937& rng, int times) {
  std::uniform_real_distribution<double> coord(0, 10000), size(1, 50);
  // At the largest multiplier, 1000, the index runs to 100 million, which still fits an int.
  for (int i = 0; i < 100000 * times; ++i) {
    Common(w, "LINE", kModelSpace, LayerName(i), "AcDbLine");
    double x = coord(rng), y = coord(rng);
    w.g(10, x); w.g(20, y); w.g(30, 0.0);
    w.g(11, x + size(rng)); w.g(21, y + size(rng)); w.g(31, 0.0);
  }
  for (int i = 0; i < 20000 * times; ++i) {
    Common(w, "CIRCLE", kModelSpace, LayerName(i), "AcDbCircle");
    w.g(10, coord(rng)); w.g(20, coord(rng)); w.g(30, 0.0); w.g(40, size(rng));
  }
  for (int i = 0; i < 20000 * times; ++i) {
    Common(w, "LWPOLYLINE", kModelSpace, LayerName(i), "AcDbPolyline");
    // Group 90 must equal the number of vertices written below. Group 70 makes every second
    // polyline closed.
    w.g(90, 6); w.g(70, i % 2); w.g(43, 0.0);
    double x = coord(rng), y = coord(rng);
    for (int k = 0; k < 6; ++k) {
      // Each vertex lies 1 to 50 units from the same base point, so the polyline stays small but
      // may cross itself.
      w.g(10, x + size(rng)); w.g(20, y + size(rng));
    }
  }
}

void WriteRichEntities(Writer& w, std::mt19937& rng) {
  std::uniform_real_distribution<double> coord(0, 10000), size(1, 50), angle(0, 360);
  char text[96];
  for (int i = 0; i < 10000; ++i) {
    Common(w, "TEXT", kModelSpace, LayerName(i), "AcDbText");
    w.point(10, coord(rng), coord(rng)); w.g(40, 0.5 + i % 4);
    std::snprintf(text, sizeof(text), "Label %d of the plan", i);
    w.g(1, text);
    // Two labels in three leave the angle out, which a reader takes as 0.
    if (i % 3 == 0) w.g(50, angle(rng));
    // TEXT carries this marker twice in DXF; the groups that could follow the second are optional
    // and left out.
    w.g(100, "AcDbText");
  }
  for (int i = 0; i < 10000; ++i) {
    Common(w, "MTEXT", kModelSpace, LayerName(i), "AcDbMText");
    // The heights are 0.5, 1.5 and 2.5, and group 71 goes through the nine attachment points.
    w.point(10, coord(rng), coord(rng)); w.g(40, 0.5 + i % 3); w.g(41, 20.0); w.g(71, 1 + i % 9);
    w.g(72, 1);
    // After the C and printf escapes, number 5 reads: Note 5\Psecond line {\Lunderlined} and %%d
    // end. It thus holds a paragraph break, an underlined part and a degree sign code for the
    // reader to interpret.
    std::snprintf(text, sizeof(text), "Note %d\\Psecond line {\\Lunderlined} and %%%%d end", i);
    w.g(1, text);
    w.g(7, "Standard");
  }
  for (int i = 0; i < 5000; ++i) {
    const bool solid = i % 2 == 0;
    Common(w, "HATCH", kModelSpace, LayerName(i), "AcDbHatch");
    w.point(10, 0.0, 0.0); w.point(210, 0.0, 0.0, 1.0);
    w.g(2, solid ? "SOLID" : "ANSI31"); w.g(70, solid ? 1 : 0); w.g(71, 0); w.g(91, 1);
    // One closed polyline boundary of four corners.
    const double x = coord(rng), y = coord(rng), dx = size(rng), dy = size(rng);
    // The path is marked closed with four vertices, so the first corner is not repeated; group 93
    // must match the pairs below.
    w.g(92, 2); w.g(72, 0); w.g(73, 1); w.g(93, 4);
    w.g(10, x); w.g(20, y);
    w.g(10, x + dx); w.g(20, y);
    w.g(10, x + dx); w.g(20, y + dy);
    w.g(10, x); w.g(20, y + dy);
    w.g(97, 0);
    w.g(75, 0); w.g(76, 1);
    // Only a pattern fill carries an angle, a scale and line definitions. The single line here
    // runs at 45 degrees, and its offset of 2.245 each way puts neighbouring lines about 3.175
    // apart.
    if (!solid) {
      w.g(52, 0.0); w.g(41, 1.0); w.g(77, 0); w.g(78, 1);
      w.g(53, 45.0); w.g(43, 0.0); w.g(44, 0.0); w.g(45, -2.2450640303); w.g(46, 2.2450640303); w.g(79, 0);
    }
    w.g(98, 0);
  }
  // With 50 blocks in rotation each is referenced 400 times; one reference in five is turned.
  for (int i = 0; i < 20000; ++i) WriteInsert(w, i, coord(rng), coord(rng), i % 5 == 0 ? angle(rng) : 0.0);
}

void WriteInsertEntities(Writer& w, long count) {
  // A square grid, ten units apart.
  long side = 1;
  while (side * side < count) ++side;
  // For a count of 10 the side is 4, so reference 9 falls in column 1 of row 2, at (10, 20). The
  // largest block frame is 8 wide, so neighbouring frames do not touch.
  for (long i = 0; i < count; ++i)
    WriteInsert(w, static_cast<int>(i), 10.0 * static_cast<double>(i % side), 10.0 * static_cast<double>(i / side),
                0.0);
}

int Usage() {
  std::fprintf(stderr,
               "usage: dxf_gen <out.dxf> [times]          the 140,000-entity plain drawing (times 1 to 1000 as many)\n"
               "       dxf_gen --rich <out.dxf>           text, hatches and 20,000 references with attributes\n"
               "       dxf_gen --inserts <count> <out.dxf> block references with two attributes each\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  DrawingKind kind = DrawingKind::Plain;
  long inserts = 0;
  int times = 1;
  const char* out = nullptr;
  // A first argument that begins with a dash is taken as an option, so an output name cannot start
  // with one.
  if ((argc == 2 || argc == 3) && argv[1][0] != '-') {
    out = argv[1];
    if (argc == 3) {
      char* end = nullptr;
      const long value = std::strtol(argv[2], &end, 10);
      // The test of *end refuses trailing text such as "10x"; an empty argument parses as 0 and an
      // overflowing one as the largest long, and both fail the range check.
      if (!end || *end || value < 1 || value > 1000) {
        std::fprintf(stderr, "dxf_gen: the multiplier must be 1 to 1000\n");
        return 2;
      }
      times = static_cast<int>(value);
    }
  } else if (argc == 3 && std::strcmp(argv[1], "--rich") == 0) {
    kind = DrawingKind::Rich;
    out = argv[2];
  } else if (argc == 4 && std::strcmp(argv[1], "--inserts") == 0) {
    kind = DrawingKind::Inserts;
    char* end = nullptr;
    inserts = std::strtol(argv[2], &end, 10);
    if (!end || *end || inserts < 1 || inserts > kMostInserts) {
      std::fprintf(stderr, "dxf_gen: the count of references must be 1 to %ld\n", kMostInserts);
      return 2;
    }
    out = argv[3];
  } else {
    return Usage();
  }
  // Opened only once the arguments have passed, because opening empties an existing file.
  std::FILE* f = std::fopen(out, "wb");
  if (!f) {
    std::perror(out);
    return 1;
  }
  Writer w{f};
  // The fixed seed makes repeated runs of one build draw the same numbers, so timings are taken on
  // the same drawing.
  std::mt19937 rng(7);
  const bool withBlocks = kind != DrawingKind::Plain;
  WriteHeader(w);
  WriteTables(w, withBlocks);
  // The blocks come after the tables that declare their records and before the entities that refer
  // to them.
  if (withBlocks) WriteBlocks(w);
  w.g(0, "SECTION"); w.g(2, "ENTITIES");
  switch (kind) {
    case DrawingKind::Plain: WritePlainEntities(w, rng, times); break;
    case DrawingKind::Rich: WriteRichEntities(w, rng); break;
    case DrawingKind::Inserts: WriteInsertEntities(w, inserts); break;
  }
  w.g(0, "ENDSEC");
  w.g(0, "EOF");
  // Closing writes out what is still buffered, so a full disk may show only here.
  if (std::fclose(f) != 0) {
    std::perror(out);
    return 1;
  }
  return 0;
}
