// The PDF export object of the printer path: its flags words and its paper in millimetres.
#include <gtest/gtest.h>

#include <filesystem>

#include "writers/PdfPrinterExport.h"

TEST(PdfPrinterExport, DefaultFlagsAndPaper) {
  fdsPdfExport pdf;
  EXPECT_EQ(pdf.ExportFlags(), 0x4D51u);
  EXPECT_EQ(pdf.SecondFlags(), 3u);
  EXPECT_FALSE(pdf.GetIncludeOffLayers());
  pdf.SetIncludeOffLayers();
  EXPECT_TRUE(pdf.GetIncludeOffLayers());
  EXPECT_EQ(pdf.ExportFlags(), 0x4D71u);
  pdf.SetZoomToExtents();
  EXPECT_EQ(pdf.ExportFlags(), 0x4D71u);
  // Whole points, read back in millimetres: 612 x 792 points is US letter.
  pdf.SetPaperWidth(612);
  pdf.SetPaperHeight(792);
  EXPECT_NEAR(pdf.GetPaperWidthMM(), 215.9, 1e-9);
  EXPECT_NEAR(pdf.GetPaperHeightMM(), 279.4, 1e-9);
  EXPECT_TRUE(pdf.IsCTBFileEmpty());
  pdf.SetCTBFile(L"mono.ctb");
  EXPECT_EQ(pdf.GetCTBFile(), OdString(L"mono.ctb"));
  pdf.SetInputFile("in.dwg");
  pdf.SetOutputFile(OdString(L"out.pdf"));
  EXPECT_EQ(pdf.GetInputFile(), OdString(L"in.dwg"));
  EXPECT_EQ(pdf.GetOutputFile(), OdString(L"out.pdf"));
}

// Nothing to print: no file, and the failure result.
TEST(PdfPrinterExport, EmptyDrawingPointerFails) {
  fdsPdfExport pdf;
  pdf.SetOutputFile("never.pdf");
  EXPECT_EQ(pdf.Export(OdDbDatabasePtr()), 0);
  EXPECT_FALSE(std::filesystem::exists("never.pdf"));
}
