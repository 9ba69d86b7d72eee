// Leaders and multileaders.
#pragma once

#include "kit/db/CmColor.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GeMatrix.h"

// Declares two annotation entities that point at something with lines. A leader is one chain of
// vertices with a reference to a separate annotation object, while a multileader carries its own
// text or block and may have several leaders, each with several lines. Their fields are filled by
// dxfInFields() and read through inline getters, and the defaults below stand for groups the file
// leaves out. explode(), the extents and the block placement of a multileader all work from these
// fields.
class OdDbMText;
class OdDbPolyline;

// One chain of points from the first vertex to the last, with the annotation held as a reference
// to another object and not as part of the leader.
class OdDbLeader : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbLeader)
  enum AnnoType { kMText = 0, kFcf = 1, kBlockRef = 2, kNoAnno = 3 };
  int numVertices() const { return static_cast<int>(m_vertices.size()); }
  OdGePoint3d vertexAt(int index) const;
  const std::vector<OdGePoint3d>& vertices() const { return m_vertices; }
  // Takes the vector by value and moves it in, so a caller who passes a temporary or uses
  // std::move avoids copying the points.
  void setVertices(std::vector<OdGePoint3d> vertices) { assertWriteEnabled(); m_vertices = std::move(vertices); }
  OdGePoint3d firstVertex() const { return vertexAt(0); }
  OdGePoint3d lastVertex() const { return vertexAt(numVertices() - 1); }
  bool hasArrowHead() const { return m_arrow != 0; }
  // Only the value 1 means a spline; any other path type counts as straight segments.
  bool isSplined() const { return m_pathType == 1; }
  bool hasHookLine() const { return m_hook != 0; }
  bool isHookLineOnXDir() const { return m_hookDir != 0; }
  // Reports the stored annotation kind and does not look at m_annotation, so check
  // annotationObjId() before following the reference.
  AnnoType annoType() const { return static_cast<AnnoType>(m_creation); }
  OdDbObjectId annotationObjId() const { return OdDbObjectId(m_annotation); }
  OdDbObjectId dimensionStyle() const { return OdDbObjectId(m_style); }
  OdGeVector3d normal() const { return m_normal; }
  OdGeVector3d horizontalDirection() const { return m_horizontal; }
  OdGeVector3d annotationOffset() const { return m_annoOffset; }
  double annoHeight() const { return m_textHeight; }
  double annoWidth() const { return m_textWidth; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  std::vector<OdGePoint3d> m_vertices;
  OdDbStub* m_style = nullptr;
  OdDbStub* m_annotation = nullptr;
  OdGeVector3d m_normal{0, 0, 1}, m_horizontal{1, 0, 0}, m_blockOffset, m_annoOffset;
  double m_textHeight = 0, m_textWidth = 0;
  // dxfOutFields() skips the arrow at 1, the path type at 0 and the colour at 256. These defaults
  // must match those tests, or a value left out on writing would come back different.
  OdInt16 m_arrow = 1, m_pathType = 0, m_creation = 3, m_hookDir = 0, m_hook = 0, m_color = 256;
};
using OdDbLeaderPtr = OdSmartPtr<OdDbLeader>;

// A multileader: leader lines ending at a text or a block. Its file form is kept whole (it is
// written back as read); the shape is read from it.
class OdDbMLeader : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbMLeader)
  enum ContentType { kNoneContent = 0, kBlockContent = 1, kMTextContent = 2, kToleranceContent = 3 };
  struct LeaderLine {
    std::vector<OdGePoint3d> points;  // from the arrow tip towards the landing
  };
  // Lines that share one landing point. The point is stored here and not in each line, so
  // explode() adds it to the end of every line it draws.
  struct Leader {
    OdGePoint3d lastPoint;            // where the leader meets the landing (dogleg)
    OdGeVector3d doglegDirection{1, 0, 0};
    double doglegLength = 0;
    // Off by default and with a length of 0, so no dogleg is drawn until the file supplies both
    // the flag and a positive length.
    bool hasDogleg = false;
    std::vector<LeaderLine> lines;
  };

  // Tolerance content can be reported here, but explode() and the extents handle only text and
  // block content.
  ContentType contentType() const { return static_cast<ContentType>(m_contentType); }
  // The reference points into this object, so it must not be used after the multileader is gone or
  // has been read again.
  const std::vector<Leader>& leaders() const { return m_leaders; }
  int numLeaderLines() const;
  // The text content.
  OdString textContents() const { return m_text; }
  OdGePoint3d textLocation() const { return m_textLocation; }
  OdGeVector3d textDirection() const { return m_textDirection; }
  double textHeight() const { return m_textHeight; }
  double textWidth() const { return m_textWidth; }
  OdInt16 textAttachment() const { return m_textAttachment; }
  OdDbObjectId textStyleId() const { return OdDbObjectId(m_textStyle); }
  OdCmColor textColor() const { return OdCmColor(m_textColor); }
  // Whether a frame is drawn around the text, and the gap between the text and the landing (the
  // frame keeps that gap around the text's box).
  bool enableFrameText() const { return m_frameText; }
  // Returned as read, even if negative; textFrame() is where such values are turned into 0.
  double landingGap() const { return m_landingGap; }
  // The block content.
  OdDbObjectId blockContentId() const { return OdDbObjectId(m_block); }
  OdGePoint3d blockPosition() const { return m_blockPosition; }
  OdGeScale3d blockScale() const { return m_blockScale; }
  double blockRotation() const { return m_blockRotation; }
  OdGeMatrix3d blockTransform() const;
  OdCmColor blockColor() const { return OdCmColor(m_blockColor); }
  // Leader properties.
  OdDbObjectId mleaderStyleId() const { return OdDbObjectId(m_style); }
  OdDbObjectId arrowheadId() const { return OdDbObjectId(m_arrowhead); }
  // Comes from the context data if that gives a size other than 0, and otherwise from the
  // multileader's own property group.
  double arrowheadSize() const { return m_arrowSize; }
  bool enableLanding() const { return m_landing; }
  bool enableDogleg() const { return m_dogleg; }
  OdInt16 leaderLineType() const { return m_lineType; }  // 0 invisible, 1 straight, 2 spline
  OdCmColor leaderLineColor() const { return OdCmColor(m_lineColor); }
  OdDbObjectId leaderLineTypeId() const { return OdDbObjectId(m_lineTypeId); }
  OdDb::LineWeight leaderLineWeight() const { return static_cast<OdDb::LineWeight>(m_lineWeight); }
  double scale() const { return m_scale; }
  OdGeVector3d normal() const { return m_normal; }

  // The lines, the text (with its frame) and the block reference the multileader shows.
  OdResult explode(OdRxObjectPtrArray& entitySet) const override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  void parse(const OdDbDxfGroupArray& groups, OdDbDxfFiler& filer);
  // Expects a text whose properties are already set, and returns a null pointer if its box does
  // not have four corners.
  OdSmartPtr<OdDbPolyline> textFrame(const OdDbMText& text) const;
  std::vector<Leader> m_leaders;
  OdString m_text;
  OdGePoint3d m_textLocation, m_blockPosition;
  OdGeVector3d m_textDirection{1, 0, 0}, m_normal{0, 0, 1};
  OdGeScale3d m_blockScale;
  // Zero doubles as "not read yet": an arrow size of 0 may still be filled from a second group,
  // and a text height of 0 leaves an exploded text at its default height.
  double m_textHeight = 0, m_textWidth = 0, m_blockRotation = 0, m_arrowSize = 0, m_scale = 1;
  double m_landingGap = 0;
  OdDbStub* m_textStyle = nullptr;
  // Null means no block has been read; explode() then adds no block reference, and
  // blockTransform() uses no base point from a record.
  OdDbStub* m_block = nullptr;
  OdDbStub* m_style = nullptr;
  OdDbStub* m_arrowhead = nullptr;
  OdDbStub* m_lineTypeId = nullptr;
  OdCmEntityColor m_textColor, m_blockColor, m_lineColor;
  // A file that omits these groups gives text content (2), attached at the top left (1), with
  // straight leader lines (1).
  OdInt16 m_contentType = 2, m_textAttachment = 1, m_lineType = 1, m_lineWeight = -2;
  bool m_landing = true, m_dogleg = true, m_frameText = false;
};
using OdDbMLeaderPtr = OdSmartPtr<OdDbMLeader>;
