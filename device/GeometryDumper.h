// The geometry sink: the last node of the conveyor of the program's device. Circles, arcs,
// full ellipses, texts and images go straight to the current writer; everything else is broken
// into point lists by the kit's simplifier and handed to the point-list output.
#pragma once

#include <map>
#include <string>

#include "device/GiDumper.h"
#include "kit/gs/GiGeometrySimplifier.h"
#include "kit/gi/GiRasterImage.h"
#include "common/RasterRoutines.h"
#include "kit/kernel/RxObject.h"
#include "device/DeviceState.h"

#include <FreeImage.h>

class TRANS_BASE2;
class OdDbDatabase;

// ---- Font resolution ----------------------------------------------------------------------------

// What the resolution of a style's font gives: the face the output names and its kind.
struct FontFaceRecord {
  OdString StyleName;
  OdString FontName;
  OdString TypeFace;
  OdString BigFontName;
  bool TrueType = false;
  bool StrokeFont = false;
};

// Resolved faces of one sink; keys are looked up ignoring case.
struct FontFaceCacheType {
  std::map<OdString, FontFaceRecord> Entries;
  std::map<OdString, FontFaceRecord>::const_iterator Remembered;
  bool RememberedValid = false;
  // Adds an entry unless the key is present already.
  void Insert(const OdString& key, const FontFaceRecord& record);
};

class OdGiConveyorGeometryDumper : public OdGiGeometrySimplifier, public OdRxObject {
 public:
  // A sink that hands its point lists to `dumper` and its circles, arcs, texts and images to
  // `writer` (null: none), with what the view said they stand for (pending; none: plain lists)
  // and the traits they are drawn with (traits; none: the sink's own). All outlive the sink.
  // Also takes the writer's default font names.
  // The drawing state it reads (the room label, the entity's class, the drawing) is the device's
  // (state; none: the sink's own).
  static OdSmartPtr<OdGiConveyorGeometryDumper> createObject(OdGiDumper* dumper, TRANS_BASE2* writer,
                                                             PointListMeaning* pending = nullptr,
                                                             PrimitiveTraits* traits = nullptr,
                                                             DeviceState* state = nullptr);
  ~OdGiConveyorGeometryDumper() override;

  OdGiDumper* dumper() const { return m_dumper.get(); }
  PrimitiveTraits& traits() { return *m_traits; }
  // The default TrueType face and its italic form: the writer's default fonts, else Arial.
  const OdString& defaultTrueTypeFace() const { return m_defaultTrueTypeFace; }
  const OdString& defaultItalicTrueTypeFace() const { return m_defaultItalicTrueTypeFace; }
  // The faces this sink has resolved for the styles of its texts.
  FontFaceCacheType& fontFaces() { return m_fontFaces; }

  void plineProc(const OdGiPolyline& polyline, const OdGeMatrix3d* pXfm = nullptr, OdUInt32 fromIndex = 0,
                 OdUInt32 numSegs = 0) override;
  void polylineProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr,
                    const OdGeVector3d* pExtrusion = nullptr, OdGsMarker baseSubEntMarker = -1) override;
  void polygonProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr,
                   const OdGeVector3d* pExtrusion = nullptr) override;
  void filledAreaProc(OdInt32 numPoints, const OdGePoint3d* vertexList) override;
  void xlineProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint) override;
  void rayProc(const OdGePoint3d& basePoint, const OdGePoint3d& throughPoint) override;
  void meshProc(OdInt32 numRows, OdInt32 numColumns, const OdGePoint3d* vertexList,
                const OdGiEdgeData* pEdgeData = nullptr, const OdGiFaceData* pFaceData = nullptr,
                const OdGiVertexData* pVertexData = nullptr) override;
  void shellProc(OdInt32 numVertices, const OdGePoint3d* vertexList, OdInt32 faceListSize, const OdInt32* faceList,
                 const OdGiEdgeData* pEdgeData = nullptr, const OdGiFaceData* pFaceData = nullptr,
                 const OdGiVertexData* pVertexData = nullptr) override;
  void circleProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                  const OdGeVector3d* pExtrusion = nullptr) override;
  void circleProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint, const OdGePoint3d& thirdPoint,
                  const OdGeVector3d* pExtrusion = nullptr) override;
  void circularArcProc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                       const OdGeVector3d& startVector, double sweepAngle, OdGiArcType arcType = kOdGiArcSimple,
                       const OdGeVector3d* pExtrusion = nullptr) override;
  void circularArcProc(const OdGePoint3d& firstPoint, const OdGePoint3d& secondPoint, const OdGePoint3d& thirdPoint,
                       OdGiArcType arcType = kOdGiArcSimple, const OdGeVector3d* pExtrusion = nullptr) override;
  void ellipArcProc(const OdGeEllipArc3d& ellipArc, const OdGePoint3d* endPointOverrides = nullptr,
                    OdGiArcType arcType = kOdGiArcSimple, const OdGeVector3d* pExtrusion = nullptr) override;
  void nurbsProc(const OdGeNurbCurve3d& nurbsCurve) override;
  void textProc(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                const OdChar* msg, OdInt32 numChars, bool raw, const OdGiTextStyle* pTextStyle,
                const OdGeVector3d* pExtrusion = nullptr) override;
  void shapeProc(const OdGePoint3d& position, const OdGeVector3d& direction, const OdGeVector3d& upVector,
                 int shapeNumber, const OdGiTextStyle* pTextStyle, const OdGeVector3d* pExtrusion = nullptr) override;
  void rasterImageProc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                       const OdGiRasterImage* pImage, const OdGePoint2d* uvBoundary, OdUInt32 numBoundPts,
                       bool transparency = false, double brightness = 50.0, double contrast = 50.0,
                       double fade = 0.0) override;
  void metafileProc(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                    const OdGiMetafile* pMetafile, bool dcAligned = true, bool allowClipping = false) override;
  void polypointProc(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdCmEntityColor* pColors,
                     const OdCmTransparency* pTransparency, const OdGeVector3d* pNormals,
                     const OdGeVector3d* pExtrusions, const OdGsMarker* pSubEntMarkers, OdInt32 nPointSize) override;
  void rowOfDotsProc(OdInt32 numPoints, const OdGePoint3d& startPoint, const OdGeVector3d& dirToNextPoint) override;
  void edgeProc(const OdGiEdge2dArray& edges, const OdGeMatrix3d* pXform = nullptr) override;

  void polylineOut(OdInt32 numPoints, const OdGePoint3d* vertexList) override;
  void polygonOut(OdInt32 numPoints, const OdGePoint3d* vertexList, const OdGeVector3d* pNormal = nullptr) override;

 private:
  OdGiConveyorGeometryDumper() = default;
  // Hands a point list to the point-list output; closed: the list is a closed outline.
  void Output(OdInt32 count, const OdGePoint3d* points, bool closed);

  OdGiDumperPtr m_dumper;
  TRANS_BASE2* m_writer = nullptr;
  PointListMeaning* m_pending = nullptr;
  PrimitiveTraits m_ownTraits;
  PrimitiveTraits* m_traits = &m_ownTraits;
  DeviceState m_ownState;
  DeviceState* m_state = &m_ownState;
  OdString m_defaultTrueTypeFace{L"Arial"};
  OdString m_defaultItalicTrueTypeFace{L"Arial Italic"};
  FontFaceCacheType m_fontFaces;
};
using OdGiConveyorGeometryDumperPtr = OdSmartPtr<OdGiConveyorGeometryDumper>;

// ---- Texts ----------------------------------------------------------------------------------------

// Finds the face resolved for a key (letter case ignored) in a sink's faces.
bool CheckFontFace(FontFaceCacheType& faces, const OdString& key, FontFaceRecord& record);
// Rewrites the control codes of a text in place; sets underline when the text asks for it.
void FixText(OdString& text, bool& underline);
// The complete resolution of a style's font (kept for callers that want it; a conversion uses
// the faster path of textProc); SHX files are looked up through the drawing's host services, the
// default font and the style's mapped font are the writer's.
void DetermineFontFace(const OdGiTextStyle* style, OdDbDatabase* db, TRANS_BASE2* writer, FontFaceRecord& record,
                       bool& flag);
bool GetFontFileInfo(const OdGiTextStyle* style, OdString& trueTypeName, OdString& shxName, OdString& bigFontName);
std::string ConvertFontName(const OdString& fontName);

// ---- Raster images ------------------------------------------------------------------------------

double fixAngles(double angle);
// A file image converted to PNG gets at most maxPixels (see ImagePixelBound).
// Looks an image file up through the drawing's host services (db may be null), then beside the
// writer's input; a file that is not a PNG is converted to one beside the writer's output, named
// with the next number of fileCount (the count of PNG files made for the writer's output).
int FindRasterFile(OdDbDatabase* db, TRANS_BASE2* writer, const OdString& name, std::string& found, bool& converted,
                   int& fileCount, double maxPixels = kMaxImagePixels);
// PNG files of images held in memory. width and height return the image's own pixel size (which
// places it); the file is scaled down to at most maxPixels before its colours are quantised by
// the method numbered quantization (1 Wu, 2 LFP, 3 NeuQuant; others none).
int CreateRasterFile(const OdGiRasterImage* image, const OdString& path, OdUInt64& width, OdUInt64& height,
                     bool transparent, double angle, int quantization, double maxPixels = kMaxImagePixels);
int CreateMonchromeRasterFile(const OdGiRasterImage* image, const OdString& path, OdUInt64& width,
                              OdUInt64& height, double angle, double maxPixels = kMaxImagePixels);
int Create8BitRasterFile(const OdGiRasterImage* image, const OdString& path, OdUInt64& width, OdUInt64& height,
                         bool transparent, double angle, double maxPixels = kMaxImagePixels);
int Create24or32BitRasterFile(const OdGiRasterImage* image, const OdString& path, OdUInt64& width, OdUInt64& height,
                              bool blueFirst, bool withAlpha, double angle, bool transparent, int quantization,
                              double maxPixels = kMaxImagePixels);
int SaveRasterFile(const OdString& path, FIBITMAP* bitmap, int format, int flags);
