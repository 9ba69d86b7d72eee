// A DWF file's pages: a DWF 6 package (the "(DWF V06.xx)" header, then a ZIP archive whose
// manifest lists sections: 2D sheets "ePlot" with W2D graphics, 3D models "eModel" with W3D
// graphics), or a classic DWF whose whole file is one W2D stream.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kit/dwf/DwfZip.h"

struct DwfPage {
  std::wstring title;                 // the section's title, or the page's name
  double plotOrder = 0;
  std::vector<std::string> graphics;  // archive entries of the page's W2D streams, in order
  std::vector<std::array<double, 16>> transforms;  // per stream: logical units to paper units
  std::vector<bool> hasTransform;
  bool hasPaper = false;
  bool paperInMillimetres = false;    // otherwise inches
  double paperWidth = 0, paperHeight = 0;
  bool hasPaperColor = false;
  OdUInt8 paperColor[3] = {255, 255, 255};
};

class DwfPackage {
 public:
  enum class Kind { kPackage, kClassic };

  // Reads the file's bytes (kept by the caller while the package is used). Raises OdError
  // (eInvalidInput) when the bytes are neither a DWF package nor a classic DWF.
  DwfPackage(const OdUInt8* data, size_t size, const std::string& password);

  Kind kind() const { return m_kind; }
  int version() const { return m_version; }  // 600 for "(DWF V06.00)", 55 for "(DWF V00.55)"
  // The 2D pages in plot order (a classic DWF has one, whose graphics is the whole file).
  const std::vector<DwfPage>& pages() const { return m_pages; }
  // Sections of 3D models (W3D), which the 2D import does not read.
  int modelSections() const { return m_modelSections; }

  enum class Failure { kNone, kPasswordNeeded, kBadPassword };
  // The bytes of one of a page's graphics streams; for a classic DWF, the whole file.
  std::vector<OdUInt8> graphics(const DwfPage& page, size_t index, Failure& failure);
  Failure manifestFailure() const { return m_manifestFailure; }

  // Whether the bytes begin as a DWF file ("(DWF V").
  static bool isDwf(const OdUInt8* data, size_t size);

 private:
  void readManifest();
  void readDescriptor(DwfPage& page, const std::string& entry);
  std::vector<OdUInt8> entryBytes(const std::string& name, Failure& failure);

  const OdUInt8* m_data;
  size_t m_size;
  std::string m_password;
  Kind m_kind = Kind::kClassic;
  int m_version = 0;
  std::unique_ptr<DwfZip> m_zip;
  std::vector<DwfPage> m_pages;
  int m_modelSections = 0;
  Failure m_manifestFailure = Failure::kNone;
};
