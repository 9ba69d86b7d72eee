// Registration of every database class, so that readers find them by DXF name.
#include <mutex>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbGiHooks.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbHyperlink.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPlotSettingsValidator.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbUnknown.h"
#include "kit/db/DbViewport.h"

// Makes the database classes known to the runtime, then the hyperlink extension and the plot
// settings module. It may be called from several places and threads, as the work is done once per
// process. Call it before reading a file, because readers look classes up by DXF name. For the
// module only a factory is handed over here; the module object is made when that factory is
// called.
void odDbRegisterClasses() {
  // Static, so that every call shares the same flag; a local one would run the registration again
  // each time.
  static std::once_flag once;
  // Threads that arrive during the first call wait until it has finished, so none goes on with
  // half of the classes registered. If the body throws, the flag stays unset and the next call
  // starts again from the top of the list.
  std::call_once(once, [] {
    // The table holds the addresses of the desc functions, not their results, so building it
    // registers nothing yet. A new database class needs an entry here, abstract bases and service
    // classes included, as the list has both. General bases such as OdDbObject and OdDbEntity
    // stand at the front.
    OdRxClass* (*const classes[])() = {
        &OdDbObject::desc, &OdDbEntity::desc, &OdDbCurve::desc, &OdDbDatabase::desc,
        // Tables and records.
        &OdDbSymbolTable::desc, &OdDbSymbolTableRecord::desc, &OdDbLayerTable::desc, &OdDbLayerTableRecord::desc,
        &OdDbLinetypeTable::desc, &OdDbLinetypeTableRecord::desc, &OdDbTextStyleTable::desc,
        &OdDbTextStyleTableRecord::desc, &OdDbViewTable::desc, &OdDbViewTableRecord::desc, &OdDbViewportTable::desc,
        &OdDbViewportTableRecord::desc, &OdDbUCSTable::desc, &OdDbUCSTableRecord::desc, &OdDbRegAppTable::desc,
        &OdDbRegAppTableRecord::desc, &OdDbDimStyleTable::desc, &OdDbDimStyleTableRecord::desc, &OdDbBlockTable::desc,
        &OdDbBlockTableRecord::desc, &OdDbBlockBegin::desc, &OdDbBlockEnd::desc,
        // Objects.
        &OdDbDictionary::desc, &OdDbDictionaryWithDefault::desc, &OdDbXrecord::desc, &OdDbPlaceHolder::desc,
        &OdDbDictionaryVar::desc, &OdDbGroup::desc, &OdDbPlotSettings::desc, &OdDbLayout::desc,
        &OdDbSortentsTable::desc, &OdDbRasterImageDef::desc, &OdDbRasterImageDefReactor::desc,
        &OdDbRasterVariables::desc, &OdDbWipeoutVariables::desc, &OdDbUnderlayDefinition::desc,
        &OdDbPdfDefinition::desc, &OdDbDwfDefinition::desc, &OdDbDgnDefinition::desc, &OdDbMlineStyle::desc,
        &OdDbUnknownObject::desc,
        // Entities.
        &OdDbLine::desc, &OdDbCircle::desc, &OdDbArc::desc, &OdDbEllipse::desc, &OdDbXline::desc, &OdDbRay::desc,
        &OdDbPoint::desc, &OdDbSolid::desc, &OdDbTrace::desc, &OdDbFace::desc, &OdDbShape::desc,
        &OdDbPolyline::desc, &OdDbText::desc, &OdDbAttributeDefinition::desc, &OdDbAttribute::desc,
        &OdDbMText::desc, &OdDbBlockReference::desc, &OdDbMInsertBlock::desc, &OdDbSequenceEnd::desc,
        &OdDbViewport::desc, &OdDbUnknownEntity::desc, &OdDbVertex::desc, &OdDb2dVertex::desc,
        &OdDb3dPolylineVertex::desc, &OdDbPolygonMeshVertex::desc, &OdDbPolyFaceMeshVertex::desc,
        &OdDbFaceRecord::desc, &OdDb2dPolyline::desc, &OdDb3dPolyline::desc, &OdDbPolygonMesh::desc,
        &OdDbPolyFaceMesh::desc, &OdDbSpline::desc, &OdDbHelix::desc, &OdDbDimension::desc,
        &OdDbAlignedDimension::desc, &OdDbRotatedDimension::desc, &OdDb2LineAngularDimension::desc,
        &OdDb3PointAngularDimension::desc, &OdDbRadialDimension::desc, &OdDbDiametricDimension::desc,
        &OdDbOrdinateDimension::desc, &OdDbArcDimension::desc, &OdDbRadialDimensionLarge::desc, &OdDbHatch::desc,
        &OdDbMPolygon::desc, &OdDbLeader::desc, &OdDbMLeader::desc, &OdDbRasterImage::desc, &OdDbWipeout::desc,
        &OdDbUnderlayReference::desc, &OdDbPdfReference::desc, &OdDbDwfReference::desc, &OdDbDgnReference::desc,
        &OdDbOleFrame::desc, &OdDbOle2Frame::desc, &OdOleItemHandler::desc, &OdDbTable::desc, &OdDbMline::desc,
        &OdDbFcf::desc, &OdDbSubDMesh::desc, &OdDbModelerGeometry::desc, &OdDbRegion::desc, &OdDb3dSolid::desc,
        &OdDbBody::desc, &OdDbProxyEntity::desc, &OdDbProxyObject::desc, &OdDbSun::desc,
        &OdDbHyperlinkCollection::desc, &OdDbEntityHyperlinkPE::desc,
        // Services.
        &OdDbGiDrawPE::desc, &OdDbBaseHostAppServices::desc, &OdDbHostAppServices::desc,
        &OdDbHostAppServices2::desc, &OdResBuf::desc,
    };
    // Each desc is called for its effect and the class it returns is dropped. The calls follow the
    // order of the list.
    for (auto desc : classes) desc();
    // Comes after the loop, so the descriptions of OdDbEntity and OdDbEntityHyperlinkPE have
    // already been asked for by then.
    odDbRegisterHyperlinkPE();
    // The database's own module: plot settings are validated here.
    odrxDynamicLinker()->registerModule(L"PlotSettingsValidator",
                                        []() -> OdRxModule* { return new OdDbPlotSettingsValidatorModule; });
  });
}
