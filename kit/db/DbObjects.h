// Other non-graphical objects: the draw-order table, raster image and underlay definitions,
// multiline styles.
#pragma once

#include "kit/db/CmColor.h"
#include "kit/db/DbObject.h"
#include "kit/ge/GePoint.h"
#include "kit/gi/GiRasterImage.h"

// The draw order of a block's entities: each entity may carry a sort handle that places it
// where the entity of that handle would be.
class OdDbSortentsTable : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbSortentsTable)
  OdDbObjectId blockId() const { return OdDbObjectId(m_block); }
  void setBlockId(OdDbObjectId id) { m_block = id.stub(); }
  // Moves the entities to the bottom (drawn first) or the top (drawn last), keeping their order.
  void moveToBottom(const OdDbObjectIdArray& ids) { moveTo(ids, true); }
  void moveToTop(const OdDbObjectIdArray& ids) { moveTo(ids, false); }
  // The sort handle of an entity (its own handle when the table gives none).
  void getSortHandle(OdDbObjectId id, OdDbHandle& sortHandle) const;
  // Every entity of the block in drawing order.
  void getFullDrawOrder(OdDbObjectIdArray& ids, OdUInt8 honorSortentsMask = 0) const;
  // The entity/sort-handle pairs.
  const std::vector<std::pair<OdDbStub*, OdUInt64>>& pairs() const { return m_pairs; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  void moveTo(const OdDbObjectIdArray& ids, bool bottom);
  OdDbStub* m_block = nullptr;
  std::vector<std::pair<OdDbStub*, OdUInt64>> m_pairs;
};

class OdDbRasterImageDef : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRasterImageDef)
  enum Units { kNone = 0, kMillimeter = 2, kCentimeter = 3, kMeter = 4, kKilometer = 5, kInch = 6, kFoot = 7, kYard = 8, kMile = 9 };
  OdString sourceFileName() const { return m_fileName; }
  OdResult setSourceFileName(const OdString& name);
  // The file found for the source name (set by whoever looked it up).
  OdString activeFileName() const { return m_activeFileName.isEmpty() ? m_fileName : m_activeFileName; }
  OdResult setActiveFileName(const OdString& name);
  // The image size in pixels.
  OdGeVector2d size() const { return m_size; }
  void setSize(const OdGeVector2d& pixels) { m_size = pixels; }
  // The size of one pixel in the resolution units.
  OdGeVector2d resolutionMMPerPixel() const { return m_pixelSize; }
  Units resolutionUnits() const { return static_cast<Units>(m_units); }
  bool isLoaded() const { return m_loaded; }
  // Loading and unloading only mark the state; the graphics layer reads the image file.
  OdResult load(bool modifyDatabase = true) { m_loaded = true; return eOk; }
  void unload(bool modifyDatabase = true) { m_loaded = false; }
  // A picture held in memory in place of a source file (the pictures inside imported DWF and
  // PDF drawings); the graphics layer draws it. Setting one sets the size in pixels.
  OdGiRasterImagePtr image() const { return m_image; }
  void setImage(const OdGiRasterImage* image);
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdGiRasterImagePtr m_image;
  OdString m_fileName, m_activeFileName;
  OdGeVector2d m_size, m_pixelSize{1, 1};
  OdInt32 m_version = 0;
  OdInt16 m_units = 0;
  bool m_loaded = true;
};
using OdDbRasterImageDefPtr = OdSmartPtr<OdDbRasterImageDef>;

class OdDbRasterImageDefReactor : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRasterImageDefReactor)
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdInt32 m_version = 2;
};

class OdDbRasterVariables : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbRasterVariables)
  enum FrameSettings { kImageFrameInvalid = -1, kImageFrameOff = 0, kImageFrameAbove = 1, kImageFrameBelow = 2, kImageFrameOnNoPlot = 3 };
  FrameSettings imageFrame() const { return static_cast<FrameSettings>(m_frame); }
  OdInt16 imageQuality() const { return m_quality; }
  OdInt16 userScale() const { return m_units; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdInt32 m_version = 0;
  OdInt16 m_frame = 1, m_quality = 1, m_units = 0;
};

class OdDbWipeoutVariables : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbWipeoutVariables)
  bool showFrame() const { return m_frame != 0; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdInt16 m_frame = 0;
};

// The definition of a PDF, DWF or DGN underlay: the file and the sheet or model in it.
class OdDbUnderlayDefinition : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbUnderlayDefinition)
  OdString getSourceFileName() const { return m_fileName; }
  void setSourceFileName(const OdString& name) { assertWriteEnabled(); m_fileName = name; }
  OdString getItemName() const { return m_itemName; }
  void setItemName(const OdString& name) { assertWriteEnabled(); m_itemName = name; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdString m_fileName, m_itemName;
};
class OdDbPdfDefinition : public OdDbUnderlayDefinition {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPdfDefinition)
};
class OdDbDwfDefinition : public OdDbUnderlayDefinition {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDwfDefinition)
};
class OdDbDgnDefinition : public OdDbUnderlayDefinition {
 public:
  ODDB_DECLARE_MEMBERS(OdDbDgnDefinition)
};

class OdDbMlineStyle : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbMlineStyle)
  struct Element {
    double offset = 0;
    OdCmEntityColor color;
    OdDbStub* linetype = nullptr;
    OdString linetypeName;
  };
  OdString name() const { return m_name; }
  OdString description() const { return m_description; }
  OdInt16 flags() const { return m_flags; }  // 1 fill on, 2 miters, 16/32 start square/inner arcs ...
  bool filled() const { return (m_flags & 1) != 0; }
  OdCmColor fillColor() const { return OdCmColor(m_fillColor); }
  double startAngle() const { return m_startAngle; }
  double endAngle() const { return m_endAngle; }
  int numElements() const { return static_cast<int>(m_elements.size()); }
  void getElementAt(int index, double& offset, OdCmColor& color, OdDbObjectId& linetypeId) const;
  const std::vector<Element>& elements() const { return m_elements; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 private:
  OdString m_name, m_description;
  OdInt16 m_flags = 0;
  OdCmEntityColor m_fillColor;
  double m_startAngle = OdaPI2, m_endAngle = OdaPI2;
  std::vector<Element> m_elements;
};
using OdDbMlineStylePtr = OdSmartPtr<OdDbMlineStyle>;
