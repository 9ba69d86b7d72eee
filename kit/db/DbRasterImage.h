// Entities that place pictures: raster images, wipeouts, PDF/DWF/DGN underlays and OLE frames.
#pragma once

#include "kit/db/DbEntity.h"
#include "kit/ge/GeMatrix.h"
#include "kit/gi/GiRasterImage.h"

class OdDbRasterImage : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRasterImage)
  enum ClipBoundaryType { kInvalid = 0, kRect = 1, kPoly = 2 };
  enum ImageDisplayOpt { kShow = 1, kShowUnAligned = 2, kClip = 4, kTransparent = 8 };

  OdDbObjectId imageDefId() const { return OdDbObjectId(m_def); }
  void setImageDefId(OdDbObjectId id) { assertWriteEnabled(); m_def = id.stub(); }
  OdDbObjectId reactorId() const { return OdDbObjectId(m_reactor); }
  // The lower left corner and the vectors along the bottom and left edges of the whole image
  // (world coordinates).
  void getOrientation(OdGePoint3d& origin, OdGeVector3d& u, OdGeVector3d& v) const;
  OdResult setOrientation(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v);
  // One pixel's vectors (the file's form).
  OdGeVector3d uPixel() const { return m_u; }
  OdGeVector3d vPixel() const { return m_v; }
  OdGePoint3d insertionPoint() const { return m_origin; }
  // The image size in pixels.
  OdGeVector2d imageSize(bool getCachedValue = false) const { return m_size; }
  // Sets the size in pixels (before setOrientation, which divides the edges by it).
  void setImageSize(const OdGeVector2d& pixels) { assertWriteEnabled(); m_size = pixels; }
  OdInt8 brightness() const { return static_cast<OdInt8>(m_brightness); }
  OdInt8 contrast() const { return static_cast<OdInt8>(m_contrast); }
  OdInt8 fade() const { return static_cast<OdInt8>(m_fade); }
  void setBrightness(OdInt8 value) { assertWriteEnabled(); m_brightness = value; }
  void setContrast(OdInt8 value) { assertWriteEnabled(); m_contrast = value; }
  void setFade(OdInt8 value) { assertWriteEnabled(); m_fade = value; }
  bool isSetDisplayOpt(ImageDisplayOpt option) const { return (m_display & option) != 0; }
  void setDisplayOpt(ImageDisplayOpt option, bool on) {
    assertWriteEnabled();
    m_display = static_cast<OdInt16>(on ? (m_display | option) : (m_display & ~option));
  }
  bool isClipped() const { return m_clipping != 0; }
  void setClipped(bool on) { assertWriteEnabled(); m_clipping = on ? 1 : 0; }
  bool isClipInverted() const { return m_clipInverted; }
  ClipBoundaryType clipBoundaryType() const { return static_cast<ClipBoundaryType>(m_clipType); }
  // The clip boundary in pixels (origin at the top left corner of the image); a rectangle is
  // given by two corners.
  const OdGePoint2dArray& clipBoundary() const { return m_clip; }
  void setClipBoundary(ClipBoundaryType type, const OdGePoint2dArray& points);
  // The boundary in world coordinates: the clip boundary (a rectangle given as four corners)
  // when clipping is on, else the image's corners; closed (the first point repeated).
  OdResult getVertices(OdGePoint3dArray& vertices) const;
  // From pixel coordinates (origin at the top left, y down) to world coordinates.
  OdGeMatrix3d getPixelToModelTransform() const;

  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;
  bool dxfInImage(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  // Writes the image groups in a section (images and wipeouts).
  void dxfOutImage(OdDbDxfOutFiler& filer, OdDbDxfSub section) const;

 private:
  OdDbStub* m_def = nullptr;
  OdDbStub* m_reactor = nullptr;
  OdGePoint3d m_origin;
  OdGeVector3d m_u{1, 0, 0}, m_v{0, 1, 0};
  OdGeVector2d m_size{1, 1};
  OdGePoint2dArray m_clip;
  OdInt32 m_version = 0;
  OdInt16 m_display = 1, m_clipping = 0, m_brightness = 50, m_contrast = 50, m_fade = 0, m_clipType = 1;
  bool m_clipInverted = false;
};
using OdDbRasterImagePtr = OdSmartPtr<OdDbRasterImage>;

// A polygon that hides what lies below it (an image of one background pixel).
class OdDbWipeout : public OdDbRasterImage {
 public:
  ODDB_DECLARE_MEMBERS(OdDbWipeout)
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
};
using OdDbWipeoutPtr = OdSmartPtr<OdDbWipeout>;

class OdDbUnderlayReference : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbUnderlayReference)
  OdDbObjectId definitionId() const { return OdDbObjectId(m_def); }
  OdGePoint3d position() const { return m_position; }
  OdGeScale3d scaleFactors() const { return m_scale; }
  double rotation() const { return m_rotation; }
  OdGeVector3d normal() const { return m_normal; }
  // Flags: 1 clipped, 2 on, 4 monochrome, 8 adjusted for the background, 16 clip inverted.
  OdInt16 underlayFlags() const { return m_flags; }
  bool isClipped() const { return (m_flags & 1) != 0; }
  bool isOn() const { return (m_flags & 2) != 0; }
  bool isMonochrome() const { return (m_flags & 4) != 0; }
  OdUInt8 contrast() const { return static_cast<OdUInt8>(m_contrast); }
  OdUInt8 fade() const { return static_cast<OdUInt8>(m_fade); }
  // The clip boundary in the underlay's own coordinates.
  const OdGePoint2dArray& clipBoundary() const { return m_clip; }
  // From the underlay's coordinates to world coordinates.
  OdGeMatrix3d transform() const;
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdDbStub* m_def = nullptr;
  OdGePoint3d m_position;
  OdGeScale3d m_scale;
  double m_rotation = 0;
  OdGeVector3d m_normal{0, 0, 1};
  OdInt16 m_flags = 2, m_contrast = 100, m_fade = 0;
  OdGePoint2dArray m_clip;
};
using OdDbUnderlayReferencePtr = OdSmartPtr<OdDbUnderlayReference>;

class OdDbPdfReference : public OdDbUnderlayReference {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPdfReference)
};
class OdDbDwfReference : public OdDbUnderlayReference {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDwfReference)
};
class OdDbDgnReference : public OdDbUnderlayReference {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDgnReference)
};

// What the OLE module makes of an OLE frame's data. Without the module (this build decodes no
// OLE containers) the frame gives its stored bytes and no picture.
class OdOleItemHandler : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdOleItemHandler)
  enum Type { kUnknown = 0, kLink = 1, kEmbedded = 2, kStatic = 3 };
  Type type() const { return m_type; }
  // The container's bytes as the drawing keeps them.
  const OdBinaryData& compoundDocumentData() const { return m_data; }
  OdString userType() const { return m_userType; }
  // The object's picture as pixels, when a decoder of OLE containers gave one (null otherwise).
  virtual OdGiRasterImagePtr getBitmap() const { return OdGiRasterImagePtr(); }
  // The object's picture as a metafile; false when there is none.
  virtual bool getMetafile(OdBinaryData& data) const { return false; }
  void setData(Type type, const OdBinaryData& data, const OdString& userType) {
    m_type = type;
    m_data = data;
    m_userType = userType;
  }

 private:
  Type m_type = kUnknown;
  OdBinaryData m_data;
  OdString m_userType;
};
using OdOleItemHandlerPtr = OdSmartPtr<OdOleItemHandler>;

class OdDbOleFrame;
// A decoder of OLE containers (the OLE module) makes the item handlers of frames; without one a
// frame's handler gives its stored bytes only. Null restores that.
using OdOleItemHandlerFactory = OdOleItemHandlerPtr (*)(const OdDbOleFrame* frame);
void odDbSetOleItemHandlerFactory(OdOleItemHandlerFactory factory);

class OdDbOleFrame : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbOleFrame)
  const OdBinaryData& oleData() const { return m_data; }
  OdOleItemHandlerPtr getItemHandler() const;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInFrame(OdDbDxfFiler& filer, const OdDbDxfItem& item, OdDbDxfSub section);
  void dxfOutFrame(OdDbDxfOutFiler& filer) const;
  OdBinaryData m_data;
  OdInt16 m_version = 0;
  OdString m_userType;
};

class OdDbOle2Frame : public OdDbOleFrame {
 public:
  ODDB_DECLARE_MEMBERS(OdDbOle2Frame)
  enum Type { kUnknown = 0, kLink = 1, kEmbedded = 2, kStatic = 3 };
  // The frame's corners in world coordinates: upper left, upper right, lower left, lower right.
  void position(OdGePoint3d& upperLeft, OdGePoint3d& upperRight, OdGePoint3d& lowerLeft, OdGePoint3d& lowerRight) const;
  OdGePoint3d upperLeft() const { return m_upperLeft; }
  OdGePoint3d lowerRight() const { return m_lowerRight; }
  void setPosition(const OdGePoint3d& upperLeft, const OdGePoint3d& lowerRight) {
    assertWriteEnabled();
    m_upperLeft = upperLeft;
    m_lowerRight = lowerRight;
  }
  Type getType() const { return static_cast<Type>(m_objectType); }
  OdString getUserType() const { return m_userType; }
  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  OdGePoint3d m_upperLeft, m_lowerRight;
  OdInt16 m_objectType = 2, m_tileMode = 0;
};
using OdDbOle2FramePtr = OdSmartPtr<OdDbOle2Frame>;
