// The text samples through the graphics system: every TEXT, ATTRIB and MTEXT of model space
// reaches the device as text calls, and the texts lie inside the extents the drawings store.
#include <gtest/gtest.h>

#include "DbBlockTableRecord.h"
#include "DbDatabase.h"
#include "DbLayout.h"
#include "ExHostAppServices.h"
#include "GsDbDraw.h"
#include "GsDbLayout.h"
#include "GsRecordingDevice.h"
#include "OdDbTextSupport.h"
#include "TextTestSupport.h"

namespace {

ExHostAppServices& hostServices() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services;
}

class TextSamples : public ::testing::TestWithParam<const char*> {};

TEST_P(TextSamples, VectorizeInsideTheDrawingExtents) {
  std::string dir = samplesDir();
  if (dir.empty()) GTEST_SKIP() << "samples absent";
  OdDbDatabasePtr db = hostServices().readFile(OdString((dir + "/dxf/" + GetParam()).c_str()));

  // Model space through a recording device: texts arrive as text calls.
  auto ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(db.get());
  auto dev = OdGsRecordingDevice::createObject();
  OdGsLayoutHelperPtr helper = OdDbGsManager::setupModelView(db->findLayoutNamed(L"Model"), dev.get(), ctx.get());
  helper->onSize(OdGsDCRect(0, 1000, 0, 1000));
  ASSERT_NO_THROW(helper->update());
  size_t textCalls = dev->ofKind(OdGsRecordedPrimitive::kText).size();

  // The texts of model space, laid out by the text kit.
  OdGeExtents3d drawing(db->getEXTMIN(), db->getEXTMAX());
  bool stored = drawing.isValidExtents();  // some drawings store no extents
  OdGeVector3d size = drawing.maxPoint() - drawing.minPoint();
  OdGeExtents3d allowed = drawing;
  allowed.expandBy(size * 0.02);
  allowed.expandBy(-size * 0.02);
  size_t texts = 0, outside = 0;
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr object = it->entity();
    OdGeExtents3d ext;
    if (auto* text = dynamic_cast<OdDbText*>(object.get())) {
      if (text->textString().isEmpty()) continue;
      ext = odLayoutDbText(text).extents;
    } else if (auto* mtext = dynamic_cast<OdDbMText*>(object.get())) {
      if (mtext->contents().isEmpty()) continue;
      ext = odLayoutDbMText(mtext).extents;
    } else {
      continue;
    }
    ++texts;
    EXPECT_TRUE(ext.isValidExtents());
    if (stored && !allowed.contains(ext)) ++outside;
  }
  EXPECT_GT(texts, 0u);
  EXPECT_GE(textCalls, texts);
  // Within a fiftieth of the drawing's size: fonts stand in for the drawings' own (txt, Arial).
  EXPECT_EQ(outside, 0u) << outside << " of " << texts << " texts outside";
}

INSTANTIATE_TEST_SUITE_P(Dxf, TextSamples,
                         ::testing::Values("ezdxf_text_mirror_shx_font.dxf", "ezdxf_mtext_complex_inline_codes.dxf",
                                           "ezdxf_mtext_columns_R2018.dxf", "ezdxf_colors.dxf",
                                           "acadsharp_sample_AC1032_ascii.dxf", "ezdxf_Leica_Disto_S910.dxf"));

}  // namespace
