// The sections of a DWG file that describe the drawing as a whole: the header variables, the
// classes and the object map, decoded from the bytes the file organisation gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/dwg/DwgBitReader.h"
#include <functional>

// The handles the header names that reading needs: the tables, the dictionaries, the spaces
// and the line types every drawing has.
struct DwgHeaderHandles {
  uint64_t blockControl = 0, layerControl = 0, styleControl = 0, linetypeControl = 0, viewControl = 0,
           ucsControl = 0, vportControl = 0, appidControl = 0, dimstyleControl = 0, vxControl = 0;
  uint64_t groupDictionary = 0, mlinestyleDictionary = 0, namedObjects = 0, layoutDictionary = 0,
           plotSettingsDictionary = 0, plotStyleDictionary = 0, materialDictionary = 0, colorDictionary = 0,
           visualStyleDictionary = 0;
  uint64_t paperSpace = 0, modelSpace = 0, ltByLayer = 0, ltByBlock = 0, ltContinuous = 0;
};

// A header variable whose value is the name of a record the file names by handle ($CLAYER,
// $TEXTSTYLE, $DIMBLK ...): its value is filled once the objects are read.
struct DwgHeaderNameRef {
  std::string name;  // "$CLAYER"
  int code = 0;      // the DXF group of the name
  uint64_t handle = 0;
};

struct DwgHeader {
  OdDbHeaderVars vars;                  // in the order the file holds them, with DXF names
  std::vector<DwgHeaderNameRef> names;  // variables to be named once the objects are read
  DwgHeaderHandles handles;
  uint64_t handseed = 0;
};

struct DwgSections;

// How a section of R2007 and later is split: the data, its strings and its handles.
struct DwgSectionStreams {
  DwgBitReader data, strings, handles;
};
// Sets up the streams of a header or classes section whose data start at dataStartBit; for
// R2007 and later the string stream ends at endBit (bitsize) and handles follow it.
void dwgSplitSectionStreams(DwgSectionStreams& s, uint64_t sizeFieldBit, uint64_t endBit);
// Where the string stream of R2007 and later lies, [from, to), in data whose string stream ends
// at endBit (within the data): the data proper end at `from`. Raises DwgReadError when the sizes
// stored there do not fit.
struct DwgStringBounds {
  uint64_t from = 0, to = 0;
};
DwgStringBounds dwgStringStreamBounds(const DwgBitReader& data, uint64_t endBit);

// Decodes the header variables. Raises OdError naming the section and the offset.
DwgHeader decodeDwgHeader(const DwgSections& sections, OdDbAuditInfo* audit);

// A class of the classes section.
struct DwgClass {
  int number = 0;
  int proxyFlags = 0;
  std::string appName, className, dxfName;
  bool wasZombie = false;
  bool isEntity = false;  // item class id 0x1F2
  int instanceCount = 0;
};
std::vector<DwgClass> decodeDwgClasses(const DwgSections& sections, OdDbAuditInfo* audit);

// One entry of the object map: a handle and where its object starts (a file offset for R13 to
// R2000, an offset into the objects section later).
struct DwgMapEntry {
  uint64_t handle = 0;
  uint64_t offset = 0;
};
std::vector<DwgMapEntry> decodeDwgObjectMap(const DwgSections& sections, OdDbAuditInfo* audit, DwgWorkers* workers = nullptr);

// The DXF line weight of a DWG line weight index (0..31).
int dwgLineWeight(int index);
// The DWG index of a DXF line weight (the mirror of dwgLineWeight).
int dwgLineWeightIndex(int lineWeight);

// ---- Writing ----------------------------------------------------------------------------------

// What the header variables are written from: the drawing's variables, the handles of the
// objects every drawing has, and the handle of the record a variable names ($CLAYER ...).
struct DwgHeaderSource {
  const OdDbHeaderVars* vars = nullptr;
  DwgHeaderHandles handles;
  uint64_t handseed = 0;
  std::function<uint64_t(const std::string& variable, const std::string& name)> recordOf;
  std::function<bool(uint64_t handle)> written;
};
// The sections "AcDb:Header", "AcDb:Classes" and "AcDb:Handles" of a release, whole (sentinels,
// sizes, CRCs). highSize: the release and maintenance version put a high size word after the
// size (R2010 and R2013 with maintenance versions above 3, R2018).
std::vector<uint8_t> encodeDwgHeader(const DwgHeaderSource& source, DwgRelease release, bool highSize);
std::vector<uint8_t> encodeDwgClasses(const std::vector<DwgClass>& classes, DwgRelease release, bool highSize);
// The entries must be in increasing handle order.
std::vector<uint8_t> encodeDwgObjectMap(const std::vector<DwgMapEntry>& entries);
