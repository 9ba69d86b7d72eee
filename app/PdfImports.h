// The imports of the PDF printer path: a DWF package or a DGN design file brought into the
// run's drawing (the engine's) through the kit's import modules, before the drawing is
// printed; and the width scaling of imported DWF texts.
#pragma once

#include "app/RunFiles.h"
#include "common/ParseCommandLine.h"
#include "kit/db/DbDatabase.h"

// The DWF input (files.Input) into drawing. 0 when the drawing is there; otherwise the run's
// exit value (-1), with its messages written and the run log closed. Sets files.DwfPdfInput,
// and scales the texts' widths by the store's DwfTextScale when that is not 1.
int ImportDwfForPdfPrinting(CParseCommandLine& store, RunFiles& files, OdDbDatabasePtr& drawing);

// The DGN or PCF input (files.Input) into drawing, imported from the input's folder
// (files.Input becomes the bare file name). 0 when the drawing is there; otherwise the run's
// exit value (-19 for an input that does not exist, -1 for a failed import), with its messages
// written and the run log closed. The working folder is the one the run began in afterwards,
// whichever way the import ended.
int ImportDgnForPdfPrinting(CParseCommandLine& store, RunFiles& files, OdDbDatabasePtr& drawing);

// Multiplies the width factor of every text style and of every single-line text (not
// attributes, attribute definitions or multi-line texts) in every block by the factor, after
// "Scaling DWF Text" with the factor. A factor of 1 changes nothing.
void ScaleDwfText(OdDbDatabasePtr database, double factor);
