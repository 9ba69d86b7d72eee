// Repairs a text DWF file ("(DWF V00.55)") whose layer entries have empty names: each
// "(Layer n '')" gets the layer's number as its name.
#pragma once

// True when at least one entry was rewritten and the output written. The output is written
// only when something changed, through a temporary file renamed into place.
bool FixDwfLayerNames(const char* inputPath, const char* outputPath, bool overwrite, bool quiet);
