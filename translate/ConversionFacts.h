// What the conversion engine learns about the input drawing while it opens, prepares and
// converts it, for the writers and the drawing device to read.
//
// The engine's conversion object owns one ConversionFacts (CKv2017::Facts()) and hands it to the
// writer it creates (TRANS_BASE2::SetConversionFacts); the device reaches it through the writer.
// A writer without an engine (the tests) reads a ConversionFacts of its own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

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

// One line type of the drawing: its dash lengths as stored (dash > 0, gap < 0, dot 0).
struct LineTypeDefinition {
  OdString Name;
  std::vector<double> Dashes;
  bool Continuous = false;
  bool NoPositiveDash = false;
};

// Anonymous block name ("*U12") -> the name of the block it stands for.
using AnonymousBlockNameMap = std::map<OdString, OdString>;

struct ConversionFacts {
  // Entity handle -> differences; filled by the drawing compare, empty when no compare runs.
  std::map<std::string, CompareFlags> CompareResults;
  int PdfPageCount = 0;           // pages of a PDF input document
  int ImportedPageCount = 0;      // PDF pages actually imported
  bool PdfMultiPage = false;      // a PDF of several pages, all converted
  bool PdfImported = false;       // the drawing was imported from PDF
  bool DgnInput = false;          // the drawing was imported from a DGN design file
  bool DwfInput = false;          // the drawing was imported from a DWF package
  bool ModelSpacePass = false;    // model space is being converted
  bool HasCorridorLayer = false;  // the layer table holds "Lumisift_Corridor"
  bool HasBlockingLayer = false;  // the layer table holds "Lumisift_Blocking"
  OdArray<OdString> AttributeKeyList;   // attribute keys (option AK)
  OdArray<OdString> TextOnlyBlocks;     // blocks that hold nothing but text
  OdArray<OdString> TemporaryFiles;     // files deleted after the conversion
  OdArray<OdString> IncludedOffLayers;  // off or frozen layers switched on for inclusion
  // Layer name -> colour text of its layer group; the first entry of a name stays for the run
  // (the SVG writer adds the layers the engine did not list).
  std::map<std::string, std::string> LayerGroupColors;
  std::vector<LineTypeDefinition> LineTypeDefinitions;  // the drawing's line types
  OdArray<OdString> SolidLineTypes;  // line types drawn solid (no line-type class is written)
  OdArray<OdString> DotLineTypes;    // line types of dots only (at most one dash)
  // Entity handle -> room id of the outline (the facility data of the drawing).
  std::map<std::string, std::string> RoomIdMap;
  // The anonymous blocks' names, learnt from the blocks' extended data by the pre-processing;
  // empty until then.
  AnonymousBlockNameMap AnonymousBlockNames;

  // True when the line type name is one of the dot-only line types (exact comparison).
  bool IsDotLinetype(const OdString& name) const { return DotLineTypes.contains(name); }
};
