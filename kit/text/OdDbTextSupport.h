// The text kit for the drawing database: text styles from the style table, the layout of TEXT,
// ATTRIB, ATTDEF and MTEXT entities, and their bounding points.
#pragma once

#include "kit/db/DbMText.h"
#include "kit/gi/GiDraw.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/text/OdMTextLayout.h"
#include "kit/text/OdTextLayout.h"

// Fills a text style from a record of the text-style table: font files, TrueType descriptor,
// size, width factor, obliquing, mirror and vertical flags, shape-file flag, name and the
// drawing's code page. The fonts are loaded on first use, through the drawing's host services.
void giFromDbTextStyle(const OdDbTextStyleTableRecord* record, OdGiTextStyle& style);
// The same from a style's id; false (and the style left alone) when the id does not open as a
// text style.
bool giFromDbTextStyle(const OdDbObjectId& styleId, OdGiTextStyle& style);

// What a text entity shows: its text, or the tag of an attribute definition.
OdString odDbTextShownString(const OdDbText* text);
// The placement properties of a text entity (the text it shows), in its plane.
OdTextData odTextDataFromDb(const OdDbText* text);
// The layout properties of an MTEXT entity.
OdMTextData odMTextDataFromDb(const OdDbMText* mtext);

// Lays out an entity with its own style (loaded for its drawing).
OdTextPlacement odLayoutDbText(const OdDbText* text);
OdMTextLayoutResult odLayoutDbMText(const OdDbMText* mtext);

// Draws a text entity as the kit draws it: one text call at the start of its baseline, in its
// style with the entity's height, width factor, obliquing and mirroring (codes such as "%%d"
// are left to the text call). An attribute definition shows its tag; a text without characters
// or without a height above 0 draws nothing. The style is the drawing context's when it has one.
// (Whether an attribute shows at all is its drawable's attributes' business.)
void odDrawDbText(const OdDbText* text, OdGiWorldDraw* worldDraw);
// Draws an MText: its background mask when it has one (a filled polygon), one text call per run
// of one format on a line (raw text, in the run's style and colour), and the bars of fractions.
void odDrawDbMText(const OdDbMText* mtext, OdGiWorldDraw* worldDraw);
// The same with a memo of layouts: remembering, the layout made is kept there; else a layout
// remembered there for the same MTEXT, style and drawing is drawn instead of laying it out again.
class OdMTextLayoutMemo;
void odDrawDbMText(const OdDbMText* mtext, OdGiWorldDraw* worldDraw, OdMTextLayoutMemo* memo, bool remember);
