// MyDgnServices: the host services of one DGN import. They answer the import's questions for
// the files a design file names (reference files, resource files, materials): the kit's own
// look-up first, then a list of external-reference folders and, for resource files, a list of
// font folders, both filled by the caller for the input at hand.
#pragma once

#include "kit/dgn/DgnHostAppServices.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

class MyDgnServices : public OdExDgnHostAppServices {
 public:
  MyDgnServices() = default;

  // The kit's look-up, then (resource files) the font folders or (other files) the
  // external-reference folders; an empty text when nothing is found. Material files are left to
  // the kit alone.
  OdString findFile(const OdString& fileName, OdDbBaseDatabase* database = nullptr,
                    FindFileHint hint = kDefault) override;
  // One attempt: the kit's own look-up of its DGN host services.
  OdString locateFile(const OdString& fileName, OdDbBaseDatabase* database, FindFileHint hint);

  void setInputPath(const OdString& path);
  OdString inputPath() const { return m_inputPath; }
  // The external-reference folders: one folder, a ";" list (replacing the list; every part, an
  // empty one too, is added), the defaults from the working folder, the input and the program
  // folder.
  void addXrefItem(OdString folder);
  void setXrefItem(const OdString& folder);
  void setMyXrefPath(const OdString& list);
  void initXrefPath(OdString workingFolder, OdString input, OdString programFolder);
  // The font folders: one folder, a ";" list (replacing the list; empty parts add nothing), the
  // defaults, a folder relative to the input path or the program folder.
  void AddFontPath(OdString folder);
  void SetFontPaths(const OdString& list);
  void InitFontPaths(OdString workingFolder, OdString input, OdString programFolder, const OdString& fontPaths);
  void AddRelativeFontPath(const OdString& folder);

  const OdStringArray& XrefPaths() const { return m_xrefPaths; }
  const OdStringArray& FontPaths() const { return m_fontPaths; }
  int XrefPathCount() const { return m_xrefCount; }
  int FontPathCount() const { return m_fontCount; }

 private:
  OdString m_inputPath;
  OdStringArray m_xrefPaths;
  int m_xrefCount = 0;
  OdStringArray m_fontPaths;
  int m_fontCount = 0;
};
