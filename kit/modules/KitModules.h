// The modules of this kit that the dynamic linker creates by name: call once when the kit
// starts, before the program's static module map, so that the map's entries for these names find
// the kit's modules ("TD_DgnImport", "TD_Dwf7Import", "TD_PdfImport").
#pragma once

void odrxRegisterKitModules();
