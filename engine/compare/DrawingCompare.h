// The drawing compare: marks, inside the drawing being converted (the base drawing), how it
// differs from a second version of it (the compare drawing). Entities of the two are paired by
// handle, block by block (model space, paper spaces and named blocks, each against its namesake).
// Every base entity goes to a compare layer with colour ByLayer; entities only the compare
// drawing has, and its versions of changed entities, are copied into the base drawing on
// "Added" and "Changed"; each changed pair's record goes into the results under its handle text.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "engine/compare/ChangeCodes.h"
#include "kit/db/DbDatabase.h"

class OdDbBlockTableRecord;
class OdDbEntity;

// Runs the comparer of the class both entities have (matched exactly: a derived class does not
// match its base), the compare drawing's entity first; code receives its change code. False,
// with nothing compared, when no comparer handles the class.
bool CompareByClass(OdDbDatabase* firstDrawing, const OdDbEntity* first, OdDbDatabase* secondDrawing,
                    const OdDbEntity* second, CompareResult& result, int& code);

// The compare layers of the base drawing.
struct CompareLayers {
  OdDbObjectId unchanged, unchangedLayerOff, deleted, added, changed, changedOriginalLayer, unsupported, defPoints;
  OdDbObjectId layerZero;  // unchanged block references go here
};

// How many entities went where (for messages, tests and benchmarks).
struct CompareTally {
  size_t unchanged = 0, unchangedLayerOff = 0, deleted = 0, added = 0, changed = 0, unsupported = 0;
  size_t abandoned = 0;  // pairs the kit could not read; they keep whatever was done to them
};

class DrawingCompare {
 public:
  // compareAttributes: the common properties (layer, colour, line weight, line type) count too.
  // results receives the record of every changed pair; a key already there is kept.
  DrawingCompare(bool compareAttributes, std::map<std::string, CompareResult>& results);

  // Creates the compare layers in the base drawing and compares every block pair. 0 when done,
  // -2020 when the compare layers cannot be made, -1 when two entities under one handle are of
  // different classes (the compare stops there; what was marked stays marked).
  int CreateCompare(const OdDbDatabasePtr& compareDatabase, const OdDbDatabasePtr& baseDatabase);
  // Compares one block pair (the compare block opened for write). 0, or -1 for a class mismatch
  // (nothing is copied then).
  int RunCompare(OdDbDatabase* compareDatabase, OdDbDatabase* baseDatabase, OdDbBlockTableRecord* compareBlock,
                 const OdDbBlockTableRecord* baseBlock);

  const CompareLayers& Layers() const { return m_layers; }
  const CompareTally& Tally() const { return m_tally; }

 private:
  // What became of one pair: kept equal, changed (its compare version to be copied), or of a
  // class no comparer handles.
  enum class PairOutcome { kUnchanged, kChanged, kUnsupported };
  // The change code of a pair by the common properties and the comparer of its class.
  PairOutcome ComparePair(OdDbDatabase* compareDatabase, OdDbDatabase* baseDatabase, OdDbEntity* compareEntity,
                          OdDbEntity* baseEntity, CompareResult& result, int& code);
  // Classifies a pair of block references and their attributes; true when changed.
  bool ClassifyReferences(OdDbEntity* compareEntity, OdDbEntity* baseEntity, int code);
  // Copies compare entities into the base block and puts the copies on the layer.
  void CopyIntoBase(const OdDbObjectIdArray& ids, OdDbDatabase* baseDatabase, const OdDbBlockTableRecord* baseBlock,
                    OdDbObjectId layer);

  bool m_compareAttributes;
  std::map<std::string, CompareResult>& m_results;
  CompareLayers m_layers;
  CompareTally m_tally;
};
