// kv2025: converts one CAD drawing per run.
#include "app/RunDriver.h"

int main(int argc, char** argv) { return RunDriver(argc, argv); }
