// Host-application services: what the kit asks of the program (finding files, progress) and
// what the program asks of the kit (reading drawings, making databases); audit information.
#pragma once

#include "kit/db/DbDatabase.h"
#include "kit/kernel/RxSystemServices.h"

using OdPassword = OdString;

class OdDbHostAppProgressMeter {
 public:
  virtual ~OdDbHostAppProgressMeter() = default;
  // The start notice prints the text while the host's output is on; the others count quietly.
  virtual void start(const OdString& displayString = OdString());
  virtual void stop();
  virtual void meterProgress();
  virtual void setLimit(int max);
  // Switches the meter's output off (or on again).
  void disableOutput(bool disable) { m_disabled = disable; }
  bool isOutputDisabled() const { return m_disabled; }

 protected:
  bool m_disabled = false;
  int m_limit = 0, m_count = 0;
};

class OdAuditInfo {
 public:
  enum PrintDest { kSilent = 0, kCommandLine = 1, kResultsLog = 2, kBoth = 3 };
  struct MsgInfo {
    OdString strName, strValue, strValidation, strDefaultValue;
    bool bIsError = false;
  };
  virtual ~OdAuditInfo() = default;
  bool fixErrors() const { return m_fix; }
  void setFixErrors(bool fix) { m_fix = fix; }
  int numErrors() const { return m_errors; }
  int numFixes() const { return m_fixes; }
  void errorsFound(int count) { m_errors += count; }
  void errorsFixed(int count) { m_fixes += count; }
  PrintDest getPrintDest() const { return m_dest; }
  void setPrintDest(PrintDest dest) { m_dest = dest; }
  // Reports an error (what, its value, what it should be, the value set instead) or a notice.
  virtual void printError(const OdString& name, const OdString& value, const OdString& validation = OdString(),
                          const OdString& defaultValue = OdString());
  virtual void printInfo(const OdString& info);
  virtual const MsgInfo& getLastInfo() { return m_last; }
  virtual void setLastInfo(MsgInfo& info) { m_last = info; }
  // Every message reported, in order.
  const OdStringArray& messages() const { return m_messages; }

 private:
  bool m_fix = false;
  int m_errors = 0, m_fixes = 0;
  PrintDest m_dest = kSilent;
  MsgInfo m_last;
  OdStringArray m_messages;
};

class OdDbAuditInfo : public OdAuditInfo {
 public:
  virtual void requestRegen() {}
  virtual void resetNumEntities() { m_entities = 0; }
  void incNumEntities() { ++m_entities; }
  int numEntities() const { return m_entities; }

 private:
  int m_entities = 0;
};

class OdDbBaseHostAppServices : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbBaseHostAppServices)
  enum FindFileHint {
    kDefault = 0, kFontFile = 1, kCompiledShapeFile = 2, kTrueTypeFontFile = 3, kEmbeddedImageFile = 4,
    kXRefDrawing = 5, kPatternFile = 6, kARXApplication = 7, kFontMapFile = 8, kUnderlayFile = 9,
    kTextureMapFile = 10, kPhotometricWebFile = 11
  };
  // The full name of a readable file, or an empty text. The kit's look-up tries the name
  // itself, then beside the drawing that asks, then the working folder and the folders of the
  // ACAD environment variable; a font name without extension is tried with ".shx" (hints 1, 2)
  // or ".ttf" (hint 3).
  virtual OdString findFile(const OdString& fileName, OdDbBaseDatabase* database = nullptr, FindFileHint hint = kDefault);
  virtual OdDbHostAppProgressMeter* newProgressMeter();
  virtual void releaseProgressMeter(OdDbHostAppProgressMeter* meter);
  virtual OdString getEnvVar(const OdString& name);
  // The font used for a font file that cannot be found.
  virtual OdString getAlternateFontName() const { return OdString(L"simplex.shx"); }
  virtual OdString getFontMapFileName() const { return OdString(); }
  virtual OdString program() { return OdString(L"Kestrelvane"); }
  virtual OdString product() { return OdString(L"Kestrelvane"); }
  virtual OdString companyName() { return OdString(); }
  virtual bool ttfFileNameByDescriptor(const OdString& typeface, OdString& fileName) { return false; }
};

class OdDbPlotSettingsValidator;

class OdDbHostAppServices : public OdDbBaseHostAppServices {
 public:
  ODRX_DECLARE_MEMBERS(OdDbHostAppServices)
  // A new database; with createDefault it holds what every drawing has (see
  // OdDbDatabase::initialize).
  virtual OdDbDatabasePtr createDatabase(bool createDefault = true,
                                         OdDb::MeasurementValue measurement = OdDb::kEnglish) const;
  // Reads a drawing file into a new database. Raises OdError when the file cannot be opened or
  // read, with a description that names the file and what is wrong where.
  virtual OdDbDatabasePtr readFile(const OdString& fileName, bool allowCPConversion = false,
                                   bool partialLoad = false, Oda::FileShareMode shareMode = Oda::kShareDenyNo,
                                   const OdPassword& password = OdPassword());
  virtual OdDbDatabasePtr readFile(OdStreamBuf* stream, bool allowCPConversion = false, bool partialLoad = false,
                                   const OdPassword& password = OdPassword());
  // Reads a damaged drawing as far as it can: objects that cannot be read are left out, missing
  // records (layers, styles, blocks) are made, references to missing objects dropped, entities
  // without an owner put in their space, handles given where they lack or repeat. Each problem
  // is counted as an error found and fixed in the audit information and printed to it. OdError
  // is raised only when nothing of the drawing can be read.
  virtual OdDbDatabasePtr recoverFile(OdStreamBuf* stream, OdDbAuditInfo* auditInfo = nullptr,
                                      const OdPassword& password = OdPassword());
  // The plot settings validator of the module "PlotSettingsValidator" once it is loaded, else
  // null.
  virtual OdDbPlotSettingsValidator* plotSettingsValidator();
  // Application-level setting: how fields are shown (1 grey background).
  OdInt16 getFIELDDISPLAY() const { return m_fieldDisplay; }
  void setFIELDDISPLAY(OdInt16 value) { m_fieldDisplay = value; }

 private:
  OdInt16 m_fieldDisplay = 1;
};
using OdDbHostAppServicesPtr = OdSmartPtr<OdDbHostAppServices>;

class OdDbHostAppServices2 : public OdDbHostAppServices {
 public:
  ODRX_DECLARE_MEMBERS(OdDbHostAppServices2)
};

// The drawing file formats the kit can read and write. Each format registers itself (the DXF
// reader and writer in kit/dxf); readFile picks the reader that recognises the first bytes.
class OdDbFileFormats {
 public:
  // Whether the first bytes of a file are of the format.
  using Recognizer = bool (*)(const char* head, size_t length);
  // Fills an empty database from a whole file.
  using Reader = void (*)(OdDbDatabase* database, OdStreamBuf* stream, bool partialLoad, OdDbAuditInfo* audit);
  using Writer = void (*)(OdDbDatabase* database, OdStreamBuf* stream, OdDb::SaveType type,
                          OdDb::DwgVersion version, bool saveThumbnail, int dxfPrecision);
  static void registerReader(const OdString& formatName, Recognizer recognizer, Reader reader);
  static void registerWriter(OdDb::SaveType type, Writer writer);
  // The reader for a file's first bytes, or null; its format name in formatName.
  static Reader findReader(const char* head, size_t length, OdString* formatName = nullptr);
  static Writer findWriter(OdDb::SaveType type);
};
