// Records and process-wide values that the SVG writer shares with the other parts of the program.
//
// CompareFlags and BlockAttributeSet belong to the SVG writer; the drawing compare, the drawing
// device and the data-mining modes fill them. The values under "set by the conversion engine"
// and "set by the drawing device" are written by those subsystems while a drawing is opened,
// prepared and vectorized, and only read here; they live in this library because the writer is
// the lowest library that reads them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "DrawingModel.h"
#include "OdArray.h"
#include "OdString.h"

// ---- Compare flags ----------------------------------------------------------------------------

// The differences that the drawing compare found for one entity.
struct CompareFlags {
  bool Layer = false;
  bool Color = false;
  bool LineWeight = false;
  bool LineStyle = false;
  bool Coordinates = false;
  bool Size = false;
  bool Style = false;
  bool Text = false;
  bool Angle = false;
  bool Parameter = false;

  // The drawing compare's setters: each sets its one flag (flags are never cleared by a compare).
  void SetLayerChanged() { Layer = true; }
  void SetColorChanged() { Color = true; }
  void SetLineWeightChanged() { LineWeight = true; }
  void SetLineTypeChanged() { LineStyle = true; }
  void SetCoordinateChanged() { Coordinates = true; }
  void SetSizeChanged() { Size = true; }
  void SetStyleChanged() { Style = true; }
  void SetTextChanged() { Text = true; }
  void SetAngleChanged() { Angle = true; }
  void SetParameterChanged() { Parameter = true; }
};
void ClearCompareFlags(CompareFlags& flags);
// Entity handle -> differences; filled by the drawing compare, empty when no compare runs.
extern std::map<std::string, CompareFlags> CompareResults;

// ---- Block attribute sets ---------------------------------------------------------------------

struct BlockAttributeEntry {
  OdString Tag;
  OdString Value;
  int Visible = 0;  // non-zero: the attribute is visible
  std::string ElementId;
};

// The attribute values of one block reference, keyed by the reference's handle.
struct BlockAttributeSet {
  std::string Handle;
  std::string SetId;
  std::vector<BlockAttributeEntry> Attributes;

  BlockAttributeSet() { Clear(); }
  void Clear();
};

// The sets the drawing device collected, in the order of their first attribute, with an index
// from the reference's handle (ignoring case) to its set.
class BlockAttributeList {
 public:
  void Clear();
  // Adds one attribute to the set of the key (created when missing). Leading blanks of the tag
  // and the value are dropped; an empty value or a single "." adds nothing (result 1); 0 when
  // added.
  int AddAttribute(const std::string& key, const std::string& setId, const OdString& tag, const OdString& value,
                   const std::string& elementId, int visible);
  // The set whose handle equals the key ignoring case, or null. The set stays valid until the
  // next AddAttribute or Clear.
  const BlockAttributeSet* Find(const std::string& key) const;
  // The sets in the order they were created.
  const std::vector<BlockAttributeSet>& Sets() const { return sets_; }

 private:
  std::vector<BlockAttributeSet> sets_;
  std::unordered_map<std::string, std::size_t> index_;  // handle in lower case -> position in sets_
  std::unordered_map<std::uint64_t, std::size_t> numberIndex_;  // hexadecimal handle's number key -> position
  std::size_t lastMatch_ = 0;                           // position of the set added to last
};
// The device's list of block attribute sets, read by the SVG writer's block groups.
extern BlockAttributeList FoundBlockAttributes;

// Equal ignoring case (same length, equal after lower-casing every byte).
bool SameTextNoCase(const std::string& a, const std::string& b);
// The set whose handle equals the key (ignoring case), or null when none does.
const BlockAttributeSet* FindBlockAttributeSet(const BlockAttributeList& list, const std::string& key);

// ---- Small shared routines --------------------------------------------------------------------

// Fixed notation with six decimals ("%f" / "%Lf").
std::string DoubleToString(double value);
std::string LongDoubleToString(long double value);
// |((x2 - x1)(y3 - y1) - (x3 - x1)(y2 - y1)) / 2|.
double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3);

// A style-sheet identifier: blank, double quote and ( ) - . $ [ ] | ? @ ! % ^ * { } # ' become
// "_", the result as UTF-8 with "\u" escapes, upper case, "&" written "&amp;".
std::string StandardizeStyleName(const OdString& name);
// "" for a line type drawn solid, else "sLt_" + StandardizeStyleName(name).
std::string GetLineTypeClass(const OdString& name);

// ---- Running numbers of the SVG output (never reset during a run) -----------------------------

extern int NodeCounter;      // "NODE_" names of room and link nodes
extern int UseCounter;       // "Use_" ids of placed SVG images
extern int ClipPathCounter;  // "Clip_" ids; shared with the simple SVG writer
// The scale of line widths of the last SVG head (the simple SVG writer sets its own).
extern double LineScaleFactor;

// ---- Set by the conversion engine -------------------------------------------------------------

extern int PdfPageCount;       // pages of a PDF input document
extern int ImportedPageCount;  // PDF pages actually imported
extern bool PdfMultiPage;      // a PDF of several pages, all converted
extern bool PdfImported;       // the drawing was imported from PDF
extern bool DgnInput;          // the drawing was imported from a DGN design file
extern bool DwfInput;          // the drawing was imported from a DWF package
extern bool ModelSpacePass;    // model space is being converted
extern bool HasCorridorLayer;  // the layer table holds "Lumisift_Corridor"
extern bool HasBlockingLayer;  // the layer table holds "Lumisift_Blocking"
extern OdStringArray AttributeKeyList;   // attribute keys (option AK)
extern OdStringArray TextOnlyBlocks;     // blocks that hold nothing but text
extern OdStringArray TemporaryFiles;     // files deleted after the conversion
extern OdStringArray IncludedOffLayers;  // off or frozen layers switched on for inclusion
// Layer name -> colour text of its layer group; the first entry of a name stays for the run.
extern std::map<std::string, std::string> LayerGroupColors;

// One line type of the drawing: its dash lengths as stored (dash > 0, gap < 0, dot 0).
struct LineTypeDefinition {
  OdString Name;
  std::vector<double> Dashes;
  bool Continuous = false;
  bool NoPositiveDash = false;
};
extern std::vector<LineTypeDefinition> LineTypeDefinitions;
// Line types drawn solid (no line-type class is written for them).
extern OdStringArray SolidLineTypes;

// ---- Set by the drawing device ----------------------------------------------------------------

extern OdStringArray UsedLineTypeNames;                // line types met while vectorizing
extern std::vector<PointList> ViewportClippingOutlines;  // outlines of non-rectangular viewport clips
extern bool WorldUnitsPending;                          // true until a viewport has been scaled

// ---- Set by the data-mining modes -------------------------------------------------------------

// Entity handle -> room id of the outline.
extern std::map<std::string, std::string> RoomIdMap;
