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
  OdDbEntity(const OdDbEntity& other);
  OdDbEntity& operator=(const OdDbEntity& other);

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
  double linetypeScale() const { return rarePart() ? rarePart()->linetypeScale : 1.0; }
  void setLinetypeScale(double scale, bool doSubents = true);

  // Line weight, visibility, transparency, plot style, material.
  OdDb::LineWeight lineWeight() const { return static_cast<OdDb::LineWeight>(m_lineWeight); }
  void setLineWeight(OdDb::LineWeight weight, bool doSubents = true);
  OdDb::Visibility visibility() const { return (m_flags & kInvisibleFlag) ? OdDb::kInvisible : OdDb::kVisible; }
  void setVisibility(OdDb::Visibility visibility, bool doSubents = true);
  OdCmTransparency transparency() const { return rarePart() ? rarePart()->transparency : OdCmTransparency(); }
  void setTransparency(const OdCmTransparency& transparency, bool doSubents = true);
  OdDb::PlotStyleNameType getPlotStyleNameId(OdDbObjectId& id) const;
  OdDbObjectId plotStyleNameId() const { return OdDbObjectId(rarePart() ? rarePart()->plotStyle : nullptr); }
  OdDbObjectId materialId() const { return OdDbObjectId(rarePart() ? rarePart()->material : nullptr); }
  // Whether the entity lies in paper space (the 67 group).
  bool isInPaperSpace() const { return (m_flags & kPaperSpaceFlag) != 0; }
  void setInPaperSpace(bool paper) { if (paper) m_flags |= kPaperSpaceFlag; else m_flags &= ~kPaperSpaceFlag; }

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

  // Thickness, normal and elevation of the classes that have them, nearly always 0, (0,0,1)
  // and 0: held in the rare part, which a value other than those makes.
  double rareThickness() const { return rarePart() ? rarePart()->thickness : 0.0; }
  void setRareThickness(double t) { if (t != 0 || rarePart()) rare().thickness = t; }
  OdGeVector3d rareNormal() const { return rarePart() ? rarePart()->normal : OdGeVector3d(0, 0, 1); }
  void setRareNormal(const OdGeVector3d& n) { if (n != OdGeVector3d(0, 0, 1) || rarePart()) rare().normal = n; }
  double rareElevation() const { return rarePart() ? rarePart()->elevation : 0.0; }
  void setRareElevation(double e) { if (e != 0 || rarePart()) rare().elevation = e; }

 protected:
  void rehome(std::uintptr_t home) override;

 private:
  // Held in the object's flags, above its own.
  enum EntFlags : OdUInt8 {
    kInvisibleFlag = 8,
    kPaperSpaceFlag = 16,
    // The colour index read (62, 1 to 255) is also the index to write with a true colour that
    // follows it (420); see trueColorIndex.
    kIndexIsTrueColorIndex = 32,
  };
  static constexpr OdUInt8 kEntityFlags = kInvisibleFlag | kPaperSpaceFlag | kIndexIsTrueColorIndex;
  static_assert((kEntityFlags & kObjectFlags) == 0);
  // The database whose records names refer to: the entity's own, or (before it is added to one)
  // the database its defaults were taken from.
  OdDbDatabase* nameDatabase() const;
  // What few entities have, held apart so that the many do not pay for it: the database whose
  // records names refer to before the entity is added to one, the plot style and material
  // records, the colour book names (430), a line type scale other than 1, a transparency, the
  // colour index a file gave with a true colour, and the thickness, normal and elevation of the
  // classes that have them when they are not 0, (0,0,1) and 0.
  struct Rare : Extra {
    Extra* clone() const override { return new Rare(*this); }
    OdDbDatabase* defaultsDb = nullptr;
    OdDbStub* plotStyle = nullptr;
    OdDbStub* material = nullptr;
    double linetypeScale = 1.0;
    double thickness = 0, elevation = 0;
    OdGeVector3d normal{0, 0, 1};
    OdCmTransparency transparency;
    OdInt16 trueColorIndex = 0;  // the colour index a file gave with a true colour (written back)
    bool hasColorNames = false;
    OdString colorName, bookName;
  };
  Extra* newExtra() const override { return new Rare(); }
  // Every part an entity has is a Rare (newExtra).
  const Rare* rarePart() const { return static_cast<const Rare*>(extraPart()); }
  Rare* rarePart() { return static_cast<Rare*>(extraPart()); }
  Rare& rare() { return static_cast<Rare&>(extra()); }
  void setPlotStyleStub(OdDbStub* s) { if (s || rarePart()) rare().plotStyle = s; }
  void setMaterialStub(OdDbStub* s) { if (s || rarePart()) rare().material = s; }
  void setColorNames(const OdString& color, const OdString& book);
  void clearColorNames();
  // The colour index written with a true colour (0: the one the colour gives).
  OdInt16 trueColorIndex() const { return rarePart() ? rarePart()->trueColorIndex : 0; }
  void setTrueColorIndex(OdInt16 index) {
    m_flags &= ~kIndexIsTrueColorIndex;
    if (index || rarePart()) rare().trueColorIndex = index;
  }
  void storeLinetypeScale(double scale) { if (scale != 1.0 || rarePart()) rare().linetypeScale = scale; }
  void storeTransparency(const OdCmTransparency& t) { if (t != OdCmTransparency() || rarePart()) rare().transparency = t; }
  // The small fields first, filling the bytes after the object's flags; layer and line type
  // are references of the object (loadRef).
  OdUInt8 m_plotStyleType = OdDb::kPlotStyleNameByLayer;
  OdInt16 m_lineWeight = OdDb::kLnWtByLayer;
  RecordRef m_layer = 0;
  RecordRef m_linetype = 0;  // none: by layer
  OdCmEntityColor m_color;
};
