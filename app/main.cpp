// kv2025: converts one CAD drawing per run.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: kv2025 <input file> <output file> <format> <parameters>\n", stdout);
    return 1;
  }
  return 0;
}
