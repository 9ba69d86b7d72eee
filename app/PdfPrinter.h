// The PDF printer path: DWG, DXF, DWF and DGN inputs printed to PDF through the kit's import
// modules and PDF export, without the engine's conversion.
#pragma once

#include "app/RunFiles.h"
#include "common/ParseCommandLine.h"
#include "engine/Kv2017.h"

// Whether the printer path takes a run: PDF output from a dwf, dgn, pcf, dwg, dxf or plt input.
bool IsPdfPrinterRun(const OdString& inputExtension, FileFormat outputFormatCode);

// How the printer path ended: the exit value, and whether the run stops at once (no statistics
// line, no shut-down of the kit) or ends normally.
struct PdfPrintOutcome {
  int exitValue = 0;
  bool stopped = false;
};

// Prints the input (files.Input; an import may change it, see app/PdfImports.h) to the PDF
// output. Exit value 0 when the PDF was written.
PdfPrintOutcome RunPdfPrinter(const CParseCommandLine& store, CKv2017& engine, RunFiles& files);
