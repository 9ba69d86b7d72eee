// The database side of reading a design file: the records elements refer to (a layer per
// level, a text style per font, a line type per line code) and the entities made from decoded
// elements. Used by DgnReader only.
#pragma once

#include <map>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/dgn/DgnGeometry.h"

namespace OdDgnV7 {

class DatabaseTables {
 public:
  DatabaseTables(OdDbDatabase* database, const DesignSettings& settings, const ColorTable& colors, int viewIndex);

  OdDbDatabase* database() const { return m_db; }
  // The layer of a level, made when first asked for.
  OdDbObjectId layer(int level);
  // The text style of a font number, made when first asked for.
  OdDbObjectId textStyle(int font);
  // The line type of a line code (0 solid: Continuous).
  OdDbObjectId linetype(int style);
  OdCmColor color(int index) const;
  // Layer, colour (or the fill colour), line type and line weight of the element.
  void apply(OdDbEntity* entity, const Symbology& symbology, bool fill = false);
  // The distance below which two points of the file are one (a few units of resolution).
  double pointTolerance() const { return m_tolerance; }
  void setPointTolerance(double tolerance) { m_tolerance = tolerance; }

 private:
  OdDbDatabase* m_db;
  const ColorTable& m_colors;
  const DesignSettings::View* m_view;  // the view whose level display is followed, or null
  OdDbObjectId m_layers[64];
  OdDbObjectId m_linetypes[8];
  std::map<int, OdDbObjectId> m_styles;
  double m_tolerance = 1e-9;
};

// An entity made from an element, not yet in a block; a 3D polyline's vertices can only be
// added once it is.
struct PendingEntity {
  OdDbEntityPtr entity;
  std::vector<OdGePoint3d> vertices;  // of a 3D polyline
};
// Appends the entity (and its vertices) to a block.
OdDbObjectId AppendPending(OdDbBlockTableRecord* block, PendingEntity& pending);

// The weight of a line (0 to 31) as a line weight.
OdDb::LineWeight WeightToLineWeight(int weight);

// The entities of one decoded element (a shape filled by a fill linkage gives its fill first).
// False when the element gives nothing.
bool MakeEntities(const Geometry& geometry, DatabaseTables& tables, std::vector<PendingEntity>& out);

// One polyline from the components of a complex chain or shape, in order, with the symbology
// of its header.
bool MakeChain(const std::vector<Geometry>& parts, bool closed, const Symbology& header, DatabaseTables& tables,
               std::vector<PendingEntity>& out);

// The texts of a text node: one multi-line text, or one text per line when exploded.
bool MakeTextNode(const TextNode& node, const std::vector<Geometry>& lines, bool explode, DatabaseTables& tables,
                  std::vector<PendingEntity>& out);

// Moves a text node by a transform that keeps shapes.
void TransformTextNode(TextNode& node, const OdGeMatrix3d& m);

}  // namespace OdDgnV7
