// The PDF export module ("TD_PdfExport"): a drawing's layouts printed into a PDF file, one page
// per layout in the order given, through the same vectorizer as every other output and cairo's
// PDF surface. Geometry stays vector geometry; line weights print at their paper widths; colours
// follow the colour policy or the layout's plot style table; TrueType texts stay text with their
// fonts embedded (subsets), or become outlines; SHX texts are strokes; layers can become
// optional content groups and hyperlinks link annotations. The file is written whole or not at
// all.
#pragma once

#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdStreamBuf.h"
#include "kit/kernel/RxModule.h"

// The paper of one page, in millimetres: its size and the margins kept clear.
class OdGsPageParams {
 public:
  OdGsPageParams() = default;  // 210 x 297 (A4 portrait), no margins
  OdGsPageParams(double paperWidth, double paperHeight) { set(paperWidth, paperHeight); }
  // Sets the paper and the margins; a side that is not larger than 1e-10 keeps its value.
  void set(double paperWidth, double paperHeight, double left = 0, double right = 0, double top = 0,
           double bottom = 0);
  double getPaperWidth() const { return m_width; }
  double getPaperHeight() const { return m_height; }
  double getLeftMargin() const { return m_left; }
  double getRightMargin() const { return m_right; }
  double getTopMargin() const { return m_top; }
  double getBottomMargin() const { return m_bottom; }

 private:
  double m_width = 210, m_height = 297, m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
};

namespace TD_PDF_2D_EXPORT {

// PDF versions by their number times ten. The file is written as PDF 1.5, or 1.4 when an
// earlier version is asked for.
enum PDFExportVersions {
  kPDFv1_0 = 10, kPDFv1_1 = 11, kPDFv1_2 = 12, kPDFv1_3 = 13, kPDFv1_4 = 14, kPDFv1_5 = 15, kPDFv1_6 = 16,
  kPDFv1_7 = 17,
};

class PDFExportParams {
 public:
  enum PDFExportFlags : OdUInt32 {
    kZeroFlag = 0,
    kEmbedTrueTypeFonts = 0x1,             // TrueType fonts are embedded (always: cairo embeds them)
    kTrueTypeTextAsGeometry = 0x2,         // TrueType texts become filled outlines
    kShxTextAsGeometry = 0x4,              // SHX texts become strokes (always)
    kSimpleGeometryOptimization = 0x8,     // not applied
    kEnableLayers = 0x10,                  // layers become optional content groups
    kIncludeOffLayers = 0x20,              // with kEnableLayers: layers that are off, as hidden groups
    kEmbedOptimizedTrueTypeFonts = 0x40,   // fonts are embedded as subsets (always)
    kHiddenLineRemoval = 0x80,             // not applied (2D output)
    kFlateCompression = 0x100,             // streams Flate-compressed; off: written uncompressed
    kAsciiHexEncoding = 0x200,             // not applied
    kExportHyperlinks = 0x400,             // entity hyperlinks become link annotations
    kZoomToExtents = 0x800,                // each page shows its layout's extents
    kLinearized = 0x1000,                  // a linearized ("fast web view") file
    kMeasuring = 0x4000,                   // pages carry their scale for measuring tools
    kDefaultFlags = 0x4D51,
  };
  // The colour policy: colours as they are, everything black, or greys.
  enum ColorPolicy { kNoPolicy = 0, kMono = 1, kGrayscale = 2 };

  void setDatabase(OdDbDatabase* database) { m_db = database; }
  OdDbDatabase* database() const { return m_db; }
  void setVersion(PDFExportVersions version) { m_version = version; }
  PDFExportVersions version() const { return m_version; }
  // Where the PDF goes. A stream on a file is replaced by the finished file (written under a
  // temporary name and renamed); another stream receives the bytes.
  void setOutput(OdStreamBuf* stream) { m_output = stream; }
  OdStreamBuf* output() const { return m_output.get(); }

  void setExportFlags(OdUInt32 flags) { m_flags = flags; }
  OdUInt32 exportFlags() const { return m_flags; }
  bool has(PDFExportFlags flag) const { return (m_flags & flag) != 0; }
  // A second word of flags, a 16-bit word of options, a mode and a switch: accepted and kept,
  // not applied by this writer (programs pass 3, 0x1, 0 and false).
  void setSecondFlags(OdUInt32 flags) { m_flags2 = flags; }
  OdUInt32 secondFlags() const { return m_flags2; }
  void setOptions(OdUInt16 options) { m_options = options; }
  OdUInt16 options() const { return m_options; }
  void setExportMode(int mode) { m_mode = mode; }
  int exportMode() const { return m_mode; }
  void setExportSwitch(bool on) { m_switch = on; }
  bool exportSwitch() const { return m_switch; }

  // The document information.
  void setTitle(const OdString& s) { m_title = s; }
  const OdString& title() const { return m_title; }
  void setAuthor(const OdString& s) { m_author = s; }
  const OdString& author() const { return m_author; }
  void setSubject(const OdString& s) { m_subject = s; }
  const OdString& subject() const { return m_subject; }
  void setKeywords(const OdString& s) { m_keywords = s; }
  const OdString& keywords() const { return m_keywords; }
  void setCreator(const OdString& s) { m_creator = s; }
  const OdString& creator() const { return m_creator; }

  // Resolutions: geometry (72 to 40000; curves are drawn to within half a dot of it) and
  // images (72 up to the geometry's; images keep their own pixels).
  void setGeomDPI(OdUInt16 dpi) { m_geomDpi = dpi; }
  OdUInt16 getGeomDPI() const { return m_geomDpi; }
  void setColorImagesDPI(OdUInt16 dpi) { m_colorImageDpi = dpi; }
  OdUInt16 getColorImagesDPI() const { return m_colorImageDpi; }
  void setBWImagesDPI(OdUInt16 dpi) { m_bwImageDpi = dpi; }
  OdUInt16 getBWImagesDPI() const { return m_bwImageDpi; }
  void setColorPolicy(ColorPolicy policy) { m_policy = policy; }
  ColorPolicy colorPolicy() const { return m_policy; }

  // The layouts to print, by name (compared without regard to case), one page each in this
  // order; empty: the drawing's current layout.
  OdStringArray& layouts() { return m_layouts; }
  const OdStringArray& layouts() const { return m_layouts; }
  // The paper of each page; a page without an entry takes the last entry (or A4 portrait).
  OdArray<OdGsPageParams>& pageParams() { return m_pages; }
  const OdArray<OdGsPageParams>& pageParams() const { return m_pages; }

 private:
  OdDbDatabase* m_db = nullptr;
  PDFExportVersions m_version = kPDFv1_5;
  OdStreamBufPtr m_output;
  OdUInt32 m_flags = kDefaultFlags, m_flags2 = 0;
  OdUInt16 m_options = 0;
  int m_mode = 0;
  bool m_switch = false;
  OdString m_title, m_author, m_subject, m_keywords, m_creator;
  OdUInt16 m_geomDpi = 600, m_colorImageDpi = 400, m_bwImageDpi = 400;
  ColorPolicy m_policy = kNoPolicy;
  OdStringArray m_layouts;
  OdArray<OdGsPageParams> m_pages;
};

}  // namespace TD_PDF_2D_EXPORT

class OdPdfExport : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdPdfExport)
  // The results of exportPdf.
  enum Result : OdUInt32 {
    exOk = 0,
    exNoDatabase = 1,
    exNoOutput = 2,
    exUnsupportedVersion = 3,
    exInvalidResolution = 4,
    exInvalidPageParams = 5,
    exLayoutNotFound = 6,
    exRenderFailed = 7,
    exWriteFailed = 8,
  };

  // Writes the PDF; exOk, or the first problem found (nothing is written then).
  virtual OdUInt32 exportPdf(TD_PDF_2D_EXPORT::PDFExportParams& params);
  // What a result means, with the detail of the last export that returned it.
  virtual OdString exportPdfErrorCode(OdUInt32 result) const;
  // The settings of the last export that this writer does not apply.
  const OdStringArray& notApplied() const { return m_notApplied; }

 private:
  OdString m_detail;
  OdStringArray m_notApplied;
};
using OdPdfExportPtr = OdSmartPtr<OdPdfExport>;

class OdPdfExportModule : public OdRxModule {
 public:
  ODRX_DECLARE_MEMBERS(OdPdfExportModule)
  virtual OdPdfExportPtr create();
};
using OdPdfExportModulePtr = OdSmartPtr<OdPdfExportModule>;
