// The point-list output: where every polyline and polygon of the geometry sink ends. It drops
// repeated outlines, places pending images on their frames, recognises tessellated circles,
// reduces the point list and hands the result to the current writer as a point, a line, a
// circle or a polyline. The dump operations of the same interface write to empty outputs.
#pragma once

#include <string>
#include <vector>

#include "kit/ge/GeMatrix.h"
#include "kit/gi/GiCommon.h"
#include "kit/gi/GiTextStyle.h"
#include "kit/kernel/RxObject.h"
#include "device/PointListMeaning.h"
#include "device/PrimitiveTraits.h"

class TRANS_BASE2;

class OdGiDumper : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdGiDumper)

  virtual void outputField(const OdString& name, const OdString& value) = 0;
  virtual void outputText(const OdString& text) = 0;
  virtual void outputValue(const OdString& label, const OdString& value) = 0;
  // A point list of the geometry sink: closed when it outlines an area, drawn with traits, with
  // what the view said the next lists stand for; a meaning that applies to this list is taken
  // from pending. A text's outline turns the line type continuous. Returns 0.
  virtual int outputPoints(OdInt32 count, const OdGePoint3d* points, bool closed, PrimitiveTraits& traits,
                           PointListMeaning& pending) = 0;
  virtual void outputTextStyle(const OdGiTextStyle* style) = 0;
  virtual void outputEdgeData(const OdGiEdgeData* edgeData, OdInt32 count) = 0;
  virtual void outputFaceData(const OdGiFaceData* faceData, OdInt32 count) = 0;
  virtual void outputVertexData(const OdGiVertexData* vertexData, OdInt32 count) = 0;
  virtual void outputColors(const OdUInt16* colors, OdInt32 count, const OdString& prefix) = 0;
  virtual void outputTrueColors(const OdCmEntityColor* colors, OdInt32 count, const OdString& prefix) = 0;
  virtual void outputIds(OdDbStub** ids, OdInt32 count, const OdString& prefix, const OdString& typeName) = 0;
  virtual void outputSelectionMarkers(const OdGsMarker* markers, OdInt32 count, const OdString& prefix) = 0;
  virtual void outputVisibility(const OdUInt8* visibility, OdInt32 count, const OdString& prefix) = 0;
  virtual void outputMappers(const OdGiMapper* mappers, OdInt32 count, const OdString& prefix) = 0;
  virtual void pushIndent() = 0;
  virtual void popIndent() = 0;
  virtual int currIndent() const = 0;
  virtual void outputTransparencies(const OdCmTransparency* transparencies, OdInt32 count,
                                    const OdString& prefix) = 0;
};
using OdGiDumperPtr = OdSmartPtr<OdGiDumper>;

class OdGiDumperImpl : public OdGiDumper {
 public:
  OdGiDumperImpl() = default;
  // A point-list output that hands its results to the writer (null: none).
  static OdGiDumperPtr createObject(TRANS_BASE2* writer);
  void SetWriter(TRANS_BASE2* writer) { m_writer = writer; }

  void outputField(const OdString&, const OdString&) override {}
  void outputText(const OdString&) override {}
  void outputValue(const OdString&, const OdString&) override {}
  int outputPoints(OdInt32 count, const OdGePoint3d* points, bool closed, PrimitiveTraits& traits,
                   PointListMeaning& pending) override;
  void outputTextStyle(const OdGiTextStyle* style) override;
  void outputEdgeData(const OdGiEdgeData* edgeData, OdInt32 count) override;
  void outputFaceData(const OdGiFaceData* faceData, OdInt32 count) override;
  void outputVertexData(const OdGiVertexData* vertexData, OdInt32 count) override;
  void outputColors(const OdUInt16* colors, OdInt32 count, const OdString& prefix) override;
  void outputTrueColors(const OdCmEntityColor* colors, OdInt32 count, const OdString& prefix) override;
  void outputIds(OdDbStub** ids, OdInt32 count, const OdString& prefix, const OdString& typeName) override;
  void outputSelectionMarkers(const OdGsMarker* markers, OdInt32 count, const OdString& prefix) override;
  void outputVisibility(const OdUInt8* visibility, OdInt32 count, const OdString& prefix) override;
  void outputMappers(const OdGiMapper* mappers, OdInt32 count, const OdString& prefix) override;
  void pushIndent() override { m_indent += 2; }
  void popIndent() override { m_indent -= 2; }
  int currIndent() const override { return m_indent; }
  void outputTransparencies(const OdCmTransparency* transparencies, OdInt32 count,
                            const OdString& prefix) override;

 private:
  OdInt32 m_indent = 0;
  TRANS_BASE2* m_writer = nullptr;
  // The point list stored last by the repeat filter, with the class of its drawable (kept for
  // the output's life: one output per device).
  std::string m_previousEntityClass;
  int m_previousPointCount = 0;
  OdGePoint3dArray m_previousPoints;
  std::vector<OdGePoint2d> m_list;  // the reduced list of the current output
};
