// The text samples through the graphics system: every TEXT, ATTRIB and MTEXT of model space
// reaches the device as text calls, and the texts lie inside the extents the drawings store.
#include <gtest/gtest.h>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayout.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"
#include "kit/gs/GsRecordingDevice.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdDbTextSupport.h"
#include "tests/kit_text/TextTestSupport.h"

namespace {

ExHostAppServices& hostServices() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services;
}

class TextSamples : public ::testing::TestWithParam<const char*> {};

TEST_P(TextSamples, VectorizeInsideTheDrawingExtents) {
  std::string dir = samplesDir();
  KV_REQUIRE_FILE(dir + "/dxf/" + GetParam());
  KV_REQUIRE_TOOL(haveWindowsFontMetrics(), "fonts-liberation2");  // the extents are Arial's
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

// MTEXT reaches the device as the text kit lays it out, columns and their height included: every
// text call stands where one of the laid-out runs starts, and the height sends lines on to the
// second column.
TEST(TextVectorize, MTextInColumnsArrivesAsLaidOut) {
  std::string para = "one two three four five six seven eight nine ten eleven twelve";
  std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n5\n2A\n8\n0\n100\nAcDbEntity\n100\nAcDbMText\n"
                    "10\n0\n20\n0\n30\n0\n40\n1\n41\n10\n46\n4\n71\n1\n1\n" +
                    para + "\\P" + para + "\n75\n1\n76\n2\n48\n10\n49\n1\n0\nENDSEC\n0\nEOF\n";
  std::string path = writeTempFile("mtext_columns.dxf", std::vector<unsigned char>(dxf.begin(), dxf.end()));
  OdDbDatabasePtr db = hostServices().readFile(OdString(path.c_str()));
  auto ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(db.get());
  auto dev = OdGsRecordingDevice::createObject();
  OdGsLayoutHelperPtr helper = OdDbGsManager::setupModelView(db->findLayoutNamed(L"Model"), dev.get(), ctx.get());
  helper->onSize(OdGsDCRect(0, 1000, 0, 1000));
  helper->update();

  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  OdDbObjectIteratorPtr it = ms->newIterator();
  ASSERT_FALSE(it->done());
  OdDbObjectPtr object = it->entity();
  auto* mtext = dynamic_cast<OdDbMText*>(object.get());
  ASSERT_TRUE(mtext);
  ASSERT_EQ(mtext->getColumnType(), OdDbMText::kStaticColumns);
  OdMTextLayoutResult r = odLayoutDbMText(mtext);
  std::vector<OdGePoint3d> starts;
  int inSecondColumn = 0;
  for (const OdMTextFragment& f : r.fragments) {
    if (f.text.isEmpty()) continue;
    starts.push_back(f.position);
    if (f.column == 1) ++inSecondColumn;
  }
  EXPECT_GT(inSecondColumn, 0);
  size_t calls = 0;
  for (const OdGsRecordedPrimitive* p : dev->ofKind(OdGsRecordedPrimitive::kText)) {
    ++calls;
    bool found = false;
    for (const OdGePoint3d& s : starts) found = found || s.isEqualTo(p->points[0], OdGeTol(1e-6));
    EXPECT_TRUE(found) << "\"" << OdCharMapper::wideToUtf8(p->text) << "\" is not where the layout puts it";
  }
  EXPECT_EQ(calls, starts.size());
}

}  // namespace
