// Importing a DWF file into a drawing database: every 2D page becomes a paper-space layout of
// its own, drawn in millimetres on a sheet of the page's paper size, with the page's layers,
// colours, line weights, fills, texts and pictures.
#pragma once

#include <string>

#include "kit/db/DbDatabase.h"

struct DwfImportOptions {
  OdString password;
  // The sheet of a classic DWF that does not give its own (millimetres).
  double paperWidth = 297.0, paperHeight = 210.0;
  // The colour of the paper the drawing is shown on (0xRRGGBB): lines and texts of exactly that
  // colour take the opposite of it, so that they stay visible.
  OdUInt32 background = 0xFFFFFF;
  // Keep the colour numbers of colours chosen from the stream's colour map instead of their RGB.
  bool preserveColorIndices = false;
  // The page to import, counted from 1; 0 or a page the file does not have imports them all.
  int layoutNumber = 0;
};

struct DwfImportReport {
  // The importer's result: 0 success, 1 failure, 2 bad password, 3 file cannot be opened, 4 not a
  // DWF file, 5 encrypted without a password; 6 a stream was damaged or unsupported part-way
  // and what came before was imported.
  int result = 0;
  std::wstring message;  // what went wrong, for the messages of the program
  int pagesImported = 0;
  size_t entities = 0;
};

DwfImportReport odDwfImport(OdDbDatabase* database, const OdString& fileName, const DwfImportOptions& options);
// The same from the file's bytes.
DwfImportReport odDwfImportBytes(OdDbDatabase* database, const OdUInt8* data, size_t size,
                                 const DwfImportOptions& options);
