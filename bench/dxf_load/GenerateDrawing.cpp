// Writes the benchmark drawing: an AutoCAD 2000 ASCII DXF with 100,000 lines, 20,000 circles
// and 20,000 light-weight polylines of six points, spread over ten layers, with handles, owners
// and subclass markers as a CAD program writes them. A second argument multiplies the counts
// ("dxf_gen big.dxf 10" writes 1.4 million entities).
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

struct Writer {
  std::FILE* f;
  unsigned long handle = 0x100;
  void g(int code, const char* value) { std::fprintf(f, "%3d\n%s\n", code, value); }
  void g(int code, int value) { std::fprintf(f, "%3d\n%6d\n", code, value); }
  void g(int code, double value) { std::fprintf(f, "%3d\n%.15g\n", code, value); }
  void h(int code, unsigned long value) { std::fprintf(f, "%3d\n%lX\n", code, value); }
};

}  // namespace

int main(int argc, char** argv) {
  const int times = argc == 3 ? std::atoi(argv[2]) : 1;
  if ((argc != 2 && argc != 3) || times < 1 || times > 1000) {
    std::fprintf(stderr, "usage: dxf_gen <out.dxf> [times, 1 to 1000]\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  Writer w{f};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(0, 10000), size(1, 50);
  const int kLayers = 10;
  // Header.
  w.g(0, "SECTION"); w.g(2, "HEADER");
  w.g(9, "$ACADVER"); w.g(1, "AC1015");
  w.g(9, "$DWGCODEPAGE"); w.g(3, "ANSI_1252");
  w.g(9, "$INSUNITS"); w.g(70, 4);
  w.g(9, "$HANDSEED"); w.h(5, 0x1000000);
  w.g(0, "ENDSEC");
  // Tables: the block records of the spaces, and the layers.
  w.g(0, "SECTION"); w.g(2, "TABLES");
  w.g(0, "TABLE"); w.g(2, "BLOCK_RECORD"); w.h(5, 1); w.h(330, 0); w.g(100, "AcDbSymbolTable"); w.g(70, 2);
  for (const char* space : {"*Model_Space", "*Paper_Space"}) {
    unsigned long id = space[1] == 'M' ? 0x1F : 0x1B;
    w.g(0, "BLOCK_RECORD"); w.h(5, id); w.h(330, 1); w.g(100, "AcDbSymbolTableRecord");
    w.g(100, "AcDbBlockTableRecord"); w.g(2, space);
  }
  w.g(0, "ENDTAB");
  w.g(0, "TABLE"); w.g(2, "LAYER"); w.h(5, 2); w.h(330, 0); w.g(100, "AcDbSymbolTable"); w.g(70, kLayers);
  for (int i = 0; i < kLayers; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "LAYER_%02d", i);
    w.g(0, "LAYER"); w.h(5, 0x20 + i); w.h(330, 2); w.g(100, "AcDbSymbolTableRecord");
    w.g(100, "AcDbLayerTableRecord"); w.g(2, name); w.g(70, 0); w.g(62, 1 + i); w.g(6, "Continuous");
  }
  w.g(0, "ENDTAB");
  w.g(0, "ENDSEC");
  // Entities.
  w.g(0, "SECTION"); w.g(2, "ENTITIES");
  auto common = [&](const char* type, const char* subclass, int n) {
    char layer[32];
    std::snprintf(layer, sizeof(layer), "LAYER_%02d", n % kLayers);
    w.g(0, type); w.h(5, w.handle++); w.h(330, 0x1F); w.g(100, "AcDbEntity"); w.g(8, layer);
    w.g(100, subclass);
  };
  for (int i = 0; i < 100000 * times; ++i) {
    common("LINE", "AcDbLine", i);
    double x = coord(rng), y = coord(rng);
    w.g(10, x); w.g(20, y); w.g(30, 0.0);
    w.g(11, x + size(rng)); w.g(21, y + size(rng)); w.g(31, 0.0);
  }
  for (int i = 0; i < 20000 * times; ++i) {
    common("CIRCLE", "AcDbCircle", i);
    w.g(10, coord(rng)); w.g(20, coord(rng)); w.g(30, 0.0); w.g(40, size(rng));
  }
  for (int i = 0; i < 20000 * times; ++i) {
    common("LWPOLYLINE", "AcDbPolyline", i);
    w.g(90, 6); w.g(70, i % 2); w.g(43, 0.0);
    double x = coord(rng), y = coord(rng);
    for (int k = 0; k < 6; ++k) {
      w.g(10, x + size(rng)); w.g(20, y + size(rng));
    }
  }
  w.g(0, "ENDSEC");
  w.g(0, "EOF");
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
