// OdDbEntity: objects with graphics, and the properties every entity has.
#pragma once

#include "kit/db/CmColor.h"
#include "kit/db/DbObject.h"
#include "kit/ge/GeExtents.h"

class OdDbEntity;
using OdDbEntityPtr = OdSmartPtr<OdDbEntity>;
using OdGsMarker = OdInt64;
class OdGeMatrix3d;

class OdDbEntity : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbEntity)
  OdDbEntity();

  // Owner block.
  OdDbObjectId blockId() const { return ownerId(); }

  // Layer.
  OdDbObjectId layerId() const;  // layer "0" when the entity names none
  OdString layer() const;
  // By name: a layer the database does not have raises OdError(eKeyNotFound) and changes
  // nothing. The sub-entity flag reaches vertices and attributes.
  void setLayer(const OdString& layerName, bool doSubents = true, bool allowHiddenLayer = false);
  void setLayer(OdDbObjectId layerId, bool doSubents = true, bool allowHiddenLayer = false);

  // Colour.
  OdCmColor color() const;
  OdInt16 colorIndex() const { return m_color.colorIndex(); }
  const OdCmEntityColor& entityColor() const { return m_color; }
  void setColor(const OdCmColor& color, bool doSubents = true);
  void setColorIndex(OdUInt16 colorIndex, bool doSubents = true);

  // Line type.
  OdDbObjectId linetypeId() const;  // the ByLayer record when the entity names none
  OdString linetype() const;  // the name ("ByLayer" when the entity names none)
  void setLinetype(const OdString& linetypeName, bool doSubents = true);
  void setLinetype(OdDbObjectId linetypeId, bool doSubents = true);
  double linetypeScale() const { return m_linetypeScale; }
  void setLinetypeScale(double scale, bool doSubents = true);

  // Line weight, visibility, transparency, plot style, material.
  OdDb::LineWeight lineWeight() const { return static_cast<OdDb::LineWeight>(m_lineWeight); }
  void setLineWeight(OdDb::LineWeight weight, bool doSubents = true);
  OdDb::Visibility visibility() const { return (m_entFlags & kInvisibleFlag) ? OdDb::kInvisible : OdDb::kVisible; }
  void setVisibility(OdDb::Visibility visibility, bool doSubents = true);
  OdCmTransparency transparency() const { return m_transparency; }
  void setTransparency(const OdCmTransparency& transparency, bool doSubents = true);
  OdDb::PlotStyleNameType getPlotStyleNameId(OdDbObjectId& id) const;
  OdDbObjectId plotStyleNameId() const { return OdDbObjectId(m_rare ? m_rare->plotStyle : nullptr); }
  OdDbObjectId materialId() const { return OdDbObjectId(m_rare ? m_rare->material : nullptr); }
  // Whether the entity lies in paper space (the 67 group).
  bool isInPaperSpace() const { return (m_entFlags & kPaperSpaceFlag) != 0; }
  void setInPaperSpace(bool paper) { if (paper) m_entFlags |= kPaperSpaceFlag; else m_entFlags &= ~kPaperSpaceFlag; }

  // Sets layer, colour, line type, scale, weight, plot style and transparency to the database's
  // current values (CLAYER, CECOLOR, CELTYPE, CELTSCALE, CELWEIGHT). An entity not in a database
  // yet then finds layers and line types by name in that database.
  void setDatabaseDefaults(OdDbDatabase* database = nullptr, bool doSubents = false);
  // Takes those properties from another entity.
  void setPropertiesFrom(const OdDbEntity* source, bool doSubents = true);

  // Geometry. getGeomExtents uses the extents service the graphics layer registers; without it
  // only the classes that can tell their box themselves answer (eInvalidExtents otherwise).
  OdResult getGeomExtents(OdGeExtents3d& extents) const;
  // Breaks the entity into simpler ones (eNotApplicable when it has no simpler form).
  virtual OdResult explode(OdRxObjectPtrArray& entitySet) const;
  // Intersection points with another entity (see OdDbCurve for the curve classes).
  virtual OdResult intersectWith(const OdDbEntity* other, OdDb::Intersect intType, OdGePoint3dArray& points,
                                 OdGsMarker thisGsMarker = 0, OdGsMarker otherGsMarker = 0) const;
  virtual OdResult transformBy(const OdGeMatrix3d& xform);
  // Grip points (the defining points the entity shows for editing).
  virtual OdResult getGripPoints(OdGePoint3dArray& gripPoints) const;

  // The entities this one owns (attributes of a reference, vertices of a polyline), which
  // property changes with doSubents reach.
  virtual void subentityIds(std::vector<OdDbStub*>& ids) const {}
  // A reader's sub-entity (vertex, attribute) or closing SEQEND read after this entity; false
  // when the entity has none of that kind.
  virtual bool appendSubentityId(OdDbStub* id, bool isSeqend) { return false; }
  // The SEQEND that closes the sub-entities (null when there is none).
  virtual OdDbObjectId subentitySeqendId() const { return OdDbObjectId(); }

  void dxfInFields(OdDbDxfFiler& filer) override;
  // The object groups and the AcDbEntity section (layer, line type, colour ...).
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  // Reads the groups of the entity section (and, through it, those of every object).
  void dxfInEntity(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  OdUInt32 subSetAttributes(OdGiDrawableTraits* traits) const override;
  // The box of the entity's own geometry for the classes that can tell it without drawing.
  virtual OdResult subGetGeomExtents(OdGeExtents3d& extents) const { return eInvalidExtents; }

 private:
  enum EntFlags : OdUInt8 { kInvisibleFlag = 1, kPaperSpaceFlag = 2, kPlotStyleMask = 0x0C };
  // The database whose records names refer to: the entity's own, or (before it is added to one)
  // the database its defaults were taken from.
  OdDbDatabase* nameDatabase() const;
  OdDbStub* m_layer = nullptr;
  OdDbStub* m_linetype = nullptr;   // null: by layer
  double m_linetypeScale = 1.0;
  OdCmEntityColor m_color;
  OdCmTransparency m_transparency;
  OdInt16 m_lineWeight = OdDb::kLnWtByLayer;
  OdInt16 m_trueColorIndex = 0;  // the colour index a file gave with a true colour (written back)
  OdUInt8 m_entFlags = 0;
  OdUInt8 m_plotStyleType = OdDb::kPlotStyleNameByLayer;
  // What few entities have, held apart so that the many do not pay for it: the database whose
  // records names refer to before the entity is added to one, the plot style and material
  // records, the colour book names (430).
  struct Rare {
    OdDbDatabase* defaultsDb = nullptr;
    OdDbStub* plotStyle = nullptr;
    OdDbStub* material = nullptr;
    bool hasColorNames = false;
    OdString colorName, bookName;
  };
  Rare& rare() { return m_rare.make(); }
  void setPlotStyleStub(OdDbStub* s) { if (s || m_rare) rare().plotStyle = s; }
  void setMaterialStub(OdDbStub* s) { if (s || m_rare) rare().material = s; }
  void setColorNames(const OdString& color, const OdString& book);
  void clearColorNames();
  OdDbCopyPtr<Rare> m_rare;
};
