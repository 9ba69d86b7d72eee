// Decoding the header variables, the classes and the object map of a DWG file. The header
// variables are a table: each entry names the bit code, the DXF variable and group it becomes,
// and the releases that store it, so that a writer can walk the same table back.
#include "kit/dwg/DwgHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <unordered_map>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwg/DwgBitWriter.h"
#include "kit/dwg/DwgPaging.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"

namespace {

// Both directions use this table: openFrame compares the first 16 bytes of the section with it,
// and encodeDwgHeader hands it to frameSection to write there.
const uint8_t kHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                  0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                   0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

using R = DwgRelease;

// How a header variable is stored and what it becomes.
enum class Hv : uint8_t {
  // Both walks of kHeaderVars switch on this type, so a new value needs a case in decodeDwgHeader
  // and one in encodeDwgHeader that take and give the same bits. Time, for instance, is two BL
  // numbers, days first and then milliseconds.
  B, BS, BL, BD, RC, BLL, TV, CMC, Time, P3BD, P2RD,
  Name,       // a handle: the variable is the name of the record it names
  Handle,     // a handle: the variable is the handle
  Own,        // a handle the reader itself needs
  Seed,       // the handle seed (in the data, not the handle stream)
  Flags,      // the flags of R2000 and later: several variables in one number
  PlotStyle,  // a handle present only when the plot style type before is 3
};

// One entry describes one stored value for a range of releases. A variable whose form or place
// changed has several entries whose ranges do not overlap: $DIMTAD is an RC up to R14 and a BS
// from R2000 on.
struct HeaderVar {
  Hv type;
  const char* name;  // null: read and not kept (not a DXF variable)
  int16_t code;
  R from, to;
  // The member of DwgHeaderHandles that an Own entry fills when reading and supplies when writing.
  // Left null, the handle is still read, so that the ones after it stay in step, and is written as
  // 0.
  uint64_t DwgHeaderHandles::*own = nullptr;
  // kVarDefaults comes before this value: varReal and varInt fall back to it when that table has
  // no entry for the name, or when there is no name at all.
  double def = 0;  // what a writer gives a variable the drawing does not name (and those not kept)
};

// Both ends of a range are inclusive and are compared with < and >, so the order of the DwgRelease
// values matters here. An entry from A to Z is stored in each release between R13 and R2018.
constexpr R A = R::R13, Z = R::R2018;

// The variables in the order the header stores them.
const HeaderVar kHeaderVars[] = {
    {Hv::BLL, "$REQUIREDVERSIONS", 160, R::R2013, Z},
    {Hv::BD, nullptr, 0, A, Z, nullptr, 412148564080.0}, {Hv::BD, nullptr, 0, A, Z, nullptr, 1.0},
    {Hv::BD, nullptr, 0, A, Z, nullptr, 1.0}, {Hv::BD, nullptr, 0, A, Z, nullptr, 1.0},
    {Hv::TV, nullptr, 0, A, Z}, {Hv::TV, nullptr, 0, A, Z}, {Hv::TV, nullptr, 0, A, Z}, {Hv::TV, nullptr, 0, A, Z},
    {Hv::BL, nullptr, 0, A, Z, nullptr, 24}, {Hv::BL, nullptr, 0, A, Z},
    {Hv::BS, nullptr, 0, A, R::R14},
    {Hv::Own, nullptr, 0, A, R::R2000},  // the current viewport entity header
    {Hv::B, "$DIMASO", 70, A, Z}, {Hv::B, "$DIMSHO", 70, A, Z},
    {Hv::B, nullptr, 0, A, R::R14},  // DIMSAV
    {Hv::B, "$PLINEGEN", 70, A, Z}, {Hv::B, "$ORTHOMODE", 70, A, Z}, {Hv::B, "$REGENMODE", 70, A, Z},
    {Hv::B, "$FILLMODE", 70, A, Z}, {Hv::B, "$QTEXTMODE", 70, A, Z}, {Hv::B, "$PSLTSCALE", 70, A, Z},
    {Hv::B, "$LIMCHECK", 70, A, Z},
    {Hv::B, nullptr, 0, A, R::R14},  // BLIPMODE
    {Hv::B, nullptr, 0, R::R2004, Z},
    {Hv::B, "$USRTIMER", 70, A, Z}, {Hv::B, "$SKPOLY", 70, A, Z}, {Hv::B, "$ANGDIR", 70, A, Z},
    {Hv::B, "$SPLFRAME", 70, A, Z},
    {Hv::B, nullptr, 0, A, R::R14}, {Hv::B, nullptr, 0, A, R::R14},  // ATTREQ, ATTDIA
    {Hv::B, "$MIRRTEXT", 70, A, Z}, {Hv::B, "$WORLDVIEW", 70, A, Z},
    {Hv::B, nullptr, 0, A, R::R14},  // WIREFRAME
    {Hv::B, "$TILEMODE", 70, A, Z}, {Hv::B, "$PLIMCHECK", 70, A, Z}, {Hv::B, "$VISRETAIN", 70, A, Z},
    {Hv::B, nullptr, 0, A, R::R14},  // DELOBJ
    {Hv::B, "$DISPSILH", 70, A, Z},
    {Hv::B, nullptr, 0, A, Z},  // PELLIPSE
    {Hv::BS, "$PROXYGRAPHICS", 70, A, Z},
    {Hv::BS, nullptr, 0, A, R::R14},  // DRAGMODE
    {Hv::BS, "$TREEDEPTH", 70, A, Z},
    {Hv::BS, "$LUNITS", 70, A, Z}, {Hv::BS, "$LUPREC", 70, A, Z}, {Hv::BS, "$AUNITS", 70, A, Z},
    {Hv::BS, "$AUPREC", 70, A, Z},
    {Hv::BS, nullptr, 0, A, R::R14},  // OSMODE
    {Hv::BS, "$ATTMODE", 70, A, Z},
    {Hv::BS, nullptr, 0, A, R::R14},  // COORDS
    {Hv::BS, "$PDMODE", 70, A, Z},
    {Hv::BS, nullptr, 0, A, R::R14},  // PICKSTYLE
    {Hv::BL, nullptr, 0, R::R2004, Z}, {Hv::BL, nullptr, 0, R::R2004, Z}, {Hv::BL, nullptr, 0, R::R2004, Z},
    {Hv::BS, "$USERI1", 70, A, Z}, {Hv::BS, "$USERI2", 70, A, Z}, {Hv::BS, "$USERI3", 70, A, Z},
    {Hv::BS, "$USERI4", 70, A, Z}, {Hv::BS, "$USERI5", 70, A, Z},
    {Hv::BS, "$SPLINESEGS", 70, A, Z}, {Hv::BS, "$SURFU", 70, A, Z}, {Hv::BS, "$SURFV", 70, A, Z},
    {Hv::BS, "$SURFTYPE", 70, A, Z}, {Hv::BS, "$SURFTAB1", 70, A, Z}, {Hv::BS, "$SURFTAB2", 70, A, Z},
    {Hv::BS, "$SPLINETYPE", 70, A, Z}, {Hv::BS, "$SHADEDGE", 70, A, Z}, {Hv::BS, "$SHADEDIF", 70, A, Z},
    {Hv::BS, "$UNITMODE", 70, A, Z}, {Hv::BS, "$MAXACTVP", 70, A, Z},
    {Hv::BS, nullptr, 0, A, Z, nullptr, 4},  // ISOLINES
    {Hv::BS, "$CMLJUST", 70, A, Z},
    {Hv::BS, nullptr, 0, A, Z, nullptr, 50},  // TEXTQLTY
    {Hv::BD, "$LTSCALE", 40, A, Z}, {Hv::BD, "$TEXTSIZE", 40, A, Z}, {Hv::BD, "$TRACEWID", 40, A, Z},
    {Hv::BD, "$SKETCHINC", 40, A, Z}, {Hv::BD, "$FILLETRAD", 40, A, Z}, {Hv::BD, "$THICKNESS", 40, A, Z},
    {Hv::BD, "$ANGBASE", 50, A, Z}, {Hv::BD, "$PDSIZE", 40, A, Z}, {Hv::BD, "$PLINEWID", 40, A, Z},
    {Hv::BD, "$USERR1", 40, A, Z}, {Hv::BD, "$USERR2", 40, A, Z}, {Hv::BD, "$USERR3", 40, A, Z},
    {Hv::BD, "$USERR4", 40, A, Z}, {Hv::BD, "$USERR5", 40, A, Z},
    {Hv::BD, "$CHAMFERA", 40, A, Z}, {Hv::BD, "$CHAMFERB", 40, A, Z}, {Hv::BD, "$CHAMFERC", 40, A, Z},
    {Hv::BD, "$CHAMFERD", 40, A, Z},
    {Hv::BD, nullptr, 0, A, Z, nullptr, 0.5},  // FACETRES
    {Hv::BD, "$CMLSCALE", 40, A, Z}, {Hv::BD, "$CELTSCALE", 40, A, Z},
    {Hv::TV, "$MENU", 1, A, Z},
    {Hv::Time, "$TDCREATE", 40, A, Z}, {Hv::Time, "$TDUPDATE", 40, A, Z},
    {Hv::BL, nullptr, 0, R::R2004, Z}, {Hv::BL, nullptr, 0, R::R2004, Z}, {Hv::BL, nullptr, 0, R::R2004, Z},
    {Hv::Time, "$TDINDWG", 40, A, Z}, {Hv::Time, "$TDUSRTIMER", 40, A, Z},
    {Hv::CMC, "$CECOLOR", 62, A, Z},
    {Hv::Seed, "$HANDSEED", 5, A, Z},
    {Hv::Name, "$CLAYER", 8, A, Z}, {Hv::Name, "$TEXTSTYLE", 7, A, Z}, {Hv::Name, "$CELTYPE", 6, A, Z},
    {Hv::Handle, "$CMATERIAL", 347, R::R2007, Z},
    {Hv::Name, "$DIMSTYLE", 2, A, Z}, {Hv::Name, "$CMLSTYLE", 2, A, Z},
    {Hv::BD, "$PSVPSCALE", 40, R::R2000, Z},
    {Hv::P3BD, "$PINSBASE", 10, A, Z}, {Hv::P3BD, "$PEXTMIN", 10, A, Z}, {Hv::P3BD, "$PEXTMAX", 10, A, Z},
    {Hv::P2RD, "$PLIMMIN", 10, A, Z}, {Hv::P2RD, "$PLIMMAX", 10, A, Z}, {Hv::BD, "$PELEVATION", 40, A, Z},
    {Hv::P3BD, "$PUCSORG", 10, A, Z}, {Hv::P3BD, "$PUCSXDIR", 10, A, Z}, {Hv::P3BD, "$PUCSYDIR", 10, A, Z},
    {Hv::Name, "$PUCSNAME", 2, A, Z},
    {Hv::Name, "$PUCSORTHOREF", 2, R::R2000, Z}, {Hv::BS, "$PUCSORTHOVIEW", 70, R::R2000, Z},
    {Hv::Name, "$PUCSBASE", 2, R::R2000, Z},
    {Hv::P3BD, "$PUCSORGTOP", 10, R::R2000, Z}, {Hv::P3BD, "$PUCSORGBOTTOM", 10, R::R2000, Z},
    {Hv::P3BD, "$PUCSORGLEFT", 10, R::R2000, Z}, {Hv::P3BD, "$PUCSORGRIGHT", 10, R::R2000, Z},
    {Hv::P3BD, "$PUCSORGFRONT", 10, R::R2000, Z}, {Hv::P3BD, "$PUCSORGBACK", 10, R::R2000, Z},
    {Hv::P3BD, "$INSBASE", 10, A, Z}, {Hv::P3BD, "$EXTMIN", 10, A, Z}, {Hv::P3BD, "$EXTMAX", 10, A, Z},
    {Hv::P2RD, "$LIMMIN", 10, A, Z}, {Hv::P2RD, "$LIMMAX", 10, A, Z}, {Hv::BD, "$ELEVATION", 40, A, Z},
    {Hv::P3BD, "$UCSORG", 10, A, Z}, {Hv::P3BD, "$UCSXDIR", 10, A, Z}, {Hv::P3BD, "$UCSYDIR", 10, A, Z},
    {Hv::Name, "$UCSNAME", 2, A, Z},
    {Hv::Name, "$UCSORTHOREF", 2, R::R2000, Z}, {Hv::BS, "$UCSORTHOVIEW", 70, R::R2000, Z},
    {Hv::Name, "$UCSBASE", 2, R::R2000, Z},
    {Hv::P3BD, "$UCSORGTOP", 10, R::R2000, Z}, {Hv::P3BD, "$UCSORGBOTTOM", 10, R::R2000, Z},
    {Hv::P3BD, "$UCSORGLEFT", 10, R::R2000, Z}, {Hv::P3BD, "$UCSORGRIGHT", 10, R::R2000, Z},
    {Hv::P3BD, "$UCSORGFRONT", 10, R::R2000, Z}, {Hv::P3BD, "$UCSORGBACK", 10, R::R2000, Z},
    {Hv::TV, "$DIMPOST", 1, R::R2000, Z}, {Hv::TV, "$DIMAPOST", 1, R::R2000, Z},
    // R13 and R14 keep the dimension variables in an order and form of their own.
    {Hv::B, "$DIMTOL", 70, A, R::R14}, {Hv::B, "$DIMLIM", 70, A, R::R14}, {Hv::B, "$DIMTIH", 70, A, R::R14},
    {Hv::B, "$DIMTOH", 70, A, R::R14}, {Hv::B, "$DIMSE1", 70, A, R::R14}, {Hv::B, "$DIMSE2", 70, A, R::R14},
    {Hv::B, "$DIMALT", 70, A, R::R14}, {Hv::B, "$DIMTOFL", 70, A, R::R14}, {Hv::B, "$DIMSAH", 70, A, R::R14},
    {Hv::B, "$DIMTIX", 70, A, R::R14}, {Hv::B, "$DIMSOXD", 70, A, R::R14},
    {Hv::RC, "$DIMALTD", 70, A, R::R14}, {Hv::RC, "$DIMZIN", 70, A, R::R14},
    {Hv::B, "$DIMSD1", 70, A, R::R14}, {Hv::B, "$DIMSD2", 70, A, R::R14},
    {Hv::RC, "$DIMTOLJ", 70, A, R::R14}, {Hv::RC, "$DIMJUST", 70, A, R::R14},
    {Hv::RC, "$DIMFIT", 70, A, R::R14}, {Hv::B, "$DIMUPT", 70, A, R::R14},
    {Hv::RC, "$DIMTZIN", 70, A, R::R14}, {Hv::RC, "$DIMALTZ", 70, A, R::R14},
    {Hv::RC, "$DIMALTTZ", 70, A, R::R14}, {Hv::RC, "$DIMTAD", 70, A, R::R14},
    {Hv::BS, "$DIMUNIT", 70, A, R::R14}, {Hv::BS, "$DIMAUNIT", 70, A, R::R14},
    {Hv::BS, "$DIMDEC", 70, A, R::R14}, {Hv::BS, "$DIMTDEC", 70, A, R::R14},
    {Hv::BS, "$DIMALTU", 70, A, R::R14}, {Hv::BS, "$DIMALTTD", 70, A, R::R14},
    {Hv::Name, "$DIMTXSTY", 7, A, R::R14},
    {Hv::BD, "$DIMSCALE", 40, A, Z}, {Hv::BD, "$DIMASZ", 40, A, Z}, {Hv::BD, "$DIMEXO", 40, A, Z},
    {Hv::BD, "$DIMDLI", 40, A, Z}, {Hv::BD, "$DIMEXE", 40, A, Z}, {Hv::BD, "$DIMRND", 40, A, Z},
    {Hv::BD, "$DIMDLE", 40, A, Z}, {Hv::BD, "$DIMTP", 40, A, Z}, {Hv::BD, "$DIMTM", 40, A, Z},
    {Hv::BD, "$DIMFXL", 40, R::R2007, Z}, {Hv::BD, "$DIMJOGANG", 40, R::R2007, Z},
    {Hv::BS, "$DIMTFILL", 70, R::R2007, Z}, {Hv::CMC, "$DIMTFILLCLR", 70, R::R2007, Z},
    {Hv::B, "$DIMTOL", 70, R::R2000, Z}, {Hv::B, "$DIMLIM", 70, R::R2000, Z}, {Hv::B, "$DIMTIH", 70, R::R2000, Z},
    {Hv::B, "$DIMTOH", 70, R::R2000, Z}, {Hv::B, "$DIMSE1", 70, R::R2000, Z}, {Hv::B, "$DIMSE2", 70, R::R2000, Z},
    {Hv::BS, "$DIMTAD", 70, R::R2000, Z}, {Hv::BS, "$DIMZIN", 70, R::R2000, Z},
    {Hv::BS, "$DIMAZIN", 70, R::R2000, Z},
    {Hv::BS, "$DIMARCSYM", 70, R::R2007, Z},
    {Hv::BD, "$DIMTXT", 40, A, Z}, {Hv::BD, "$DIMCEN", 40, A, Z}, {Hv::BD, "$DIMTSZ", 40, A, Z},
    {Hv::BD, "$DIMALTF", 40, A, Z}, {Hv::BD, "$DIMLFAC", 40, A, Z}, {Hv::BD, "$DIMTVP", 40, A, Z},
    {Hv::BD, "$DIMTFAC", 40, A, Z}, {Hv::BD, "$DIMGAP", 40, A, Z},
    {Hv::TV, "$DIMPOST", 1, A, R::R14}, {Hv::TV, "$DIMAPOST", 1, A, R::R14}, {Hv::TV, "$DIMBLK", 1, A, R::R14},
    {Hv::TV, "$DIMBLK1", 1, A, R::R14}, {Hv::TV, "$DIMBLK2", 1, A, R::R14},
    {Hv::BD, "$DIMALTRND", 40, R::R2000, Z}, {Hv::B, "$DIMALT", 70, R::R2000, Z},
    {Hv::BS, "$DIMALTD", 70, R::R2000, Z}, {Hv::B, "$DIMTOFL", 70, R::R2000, Z},
    {Hv::B, "$DIMSAH", 70, R::R2000, Z}, {Hv::B, "$DIMTIX", 70, R::R2000, Z},
    {Hv::B, "$DIMSOXD", 70, R::R2000, Z},
    {Hv::CMC, "$DIMCLRD", 70, A, Z}, {Hv::CMC, "$DIMCLRE", 70, A, Z}, {Hv::CMC, "$DIMCLRT", 70, A, Z},
    {Hv::BS, "$DIMADEC", 70, R::R2000, Z}, {Hv::BS, "$DIMDEC", 70, R::R2000, Z},
    {Hv::BS, "$DIMTDEC", 70, R::R2000, Z}, {Hv::BS, "$DIMALTU", 70, R::R2000, Z},
    {Hv::BS, "$DIMALTTD", 70, R::R2000, Z}, {Hv::BS, "$DIMAUNIT", 70, R::R2000, Z},
    {Hv::BS, "$DIMFRAC", 70, R::R2000, Z}, {Hv::BS, "$DIMLUNIT", 70, R::R2000, Z},
    {Hv::BS, "$DIMDSEP", 70, R::R2000, Z}, {Hv::BS, "$DIMTMOVE", 70, R::R2000, Z},
    {Hv::BS, "$DIMJUST", 70, R::R2000, Z}, {Hv::B, "$DIMSD1", 70, R::R2000, Z},
    {Hv::B, "$DIMSD2", 70, R::R2000, Z}, {Hv::BS, "$DIMTOLJ", 70, R::R2000, Z},
    {Hv::BS, "$DIMTZIN", 70, R::R2000, Z}, {Hv::BS, "$DIMALTZ", 70, R::R2000, Z},
    {Hv::BS, "$DIMALTTZ", 70, R::R2000, Z}, {Hv::B, "$DIMUPT", 70, R::R2000, Z},
    {Hv::BS, "$DIMATFIT", 70, R::R2000, Z},
    {Hv::B, "$DIMFXLON", 70, R::R2007, Z},
    {Hv::B, "$DIMTXTDIRECTION", 70, R::R2010, Z},
    {Hv::BD, "$DIMALTMZF", 40, R::R2010, Z}, {Hv::TV, "$DIMALTMZS", 1, R::R2010, Z},
    {Hv::BD, "$DIMMZF", 40, R::R2010, Z}, {Hv::TV, "$DIMMZS", 1, R::R2010, Z},
    {Hv::Name, "$DIMTXSTY", 7, R::R2000, Z}, {Hv::Name, "$DIMLDRBLK", 1, R::R2000, Z},
    {Hv::Name, "$DIMBLK", 1, R::R2000, Z}, {Hv::Name, "$DIMBLK1", 1, R::R2000, Z},
    {Hv::Name, "$DIMBLK2", 1, R::R2000, Z},
    {Hv::Name, "$DIMLTYPE", 6, R::R2007, Z}, {Hv::Name, "$DIMLTEX1", 6, R::R2007, Z},
    {Hv::Name, "$DIMLTEX2", 6, R::R2007, Z},
    {Hv::BS, "$DIMLWD", 70, R::R2000, Z}, {Hv::BS, "$DIMLWE", 70, R::R2000, Z},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::blockControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::layerControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::styleControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::linetypeControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::viewControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::ucsControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::vportControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::appidControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::dimstyleControl},
    {Hv::Own, nullptr, 0, A, R::R2000, &DwgHeaderHandles::vxControl},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::groupDictionary},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::mlinestyleDictionary},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::namedObjects},
    {Hv::BS, nullptr, 0, R::R2000, Z, nullptr, 1}, {Hv::BS, nullptr, 0, R::R2000, Z, nullptr, 70},  // TSTACKALIGN, TSTACKSIZE
    {Hv::TV, "$HYPERLINKBASE", 1, R::R2000, Z}, {Hv::TV, "$STYLESHEET", 1, R::R2000, Z},
    {Hv::Own, nullptr, 0, R::R2000, Z, &DwgHeaderHandles::layoutDictionary},
    {Hv::Own, nullptr, 0, R::R2000, Z, &DwgHeaderHandles::plotSettingsDictionary},
    {Hv::Own, nullptr, 0, R::R2000, Z, &DwgHeaderHandles::plotStyleDictionary},
    {Hv::Own, nullptr, 0, R::R2004, Z, &DwgHeaderHandles::materialDictionary},
    {Hv::Own, nullptr, 0, R::R2004, Z, &DwgHeaderHandles::colorDictionary},
    {Hv::Own, nullptr, 0, R::R2007, Z, &DwgHeaderHandles::visualStyleDictionary},
    {Hv::Own, nullptr, 0, R::R2013, Z},
    {Hv::Flags, nullptr, 0, R::R2000, Z},
    {Hv::BS, "$INSUNITS", 70, R::R2000, Z}, {Hv::BS, "$CEPSNTYPE", 380, R::R2000, Z},
    {Hv::PlotStyle, "$CEPSNID", 390, R::R2000, Z},
    {Hv::TV, "$FINGERPRINTGUID", 2, R::R2000, Z}, {Hv::TV, "$VERSIONGUID", 2, R::R2000, Z},
    {Hv::RC, "$SORTENTS", 280, R::R2004, Z}, {Hv::RC, "$INDEXCTL", 280, R::R2004, Z},
    {Hv::RC, "$HIDETEXT", 280, R::R2004, Z}, {Hv::RC, "$XCLIPFRAME", 280, R::R2004, Z},
    {Hv::RC, "$DIMASSOC", 280, R::R2004, Z}, {Hv::RC, "$HALOGAP", 280, R::R2004, Z},
    {Hv::BS, "$OBSCOLOR", 70, R::R2004, Z}, {Hv::BS, "$INTERSECTIONCOLOR", 70, R::R2004, Z},
    {Hv::RC, "$OBSLTYPE", 280, R::R2004, Z}, {Hv::RC, "$INTERSECTIONDISPLAY", 280, R::R2004, Z},
    {Hv::TV, "$PROJECTNAME", 1, R::R2004, Z},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::paperSpace},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::modelSpace},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::ltByLayer},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::ltByBlock},
    {Hv::Own, nullptr, 0, A, Z, &DwgHeaderHandles::ltContinuous},
    {Hv::B, "$CAMERADISPLAY", 290, R::R2007, Z},
    {Hv::BL, nullptr, 0, R::R2007, Z}, {Hv::BL, nullptr, 0, R::R2007, Z}, {Hv::BD, nullptr, 0, R::R2007, Z},
    {Hv::BD, "$STEPSPERSEC", 40, R::R2007, Z}, {Hv::BD, "$STEPSIZE", 40, R::R2007, Z},
    {Hv::BD, "$3DDWFPREC", 40, R::R2007, Z}, {Hv::BD, "$LENSLENGTH", 40, R::R2007, Z},
    {Hv::BD, "$CAMERAHEIGHT", 40, R::R2007, Z},
    {Hv::RC, "$SOLIDHIST", 280, R::R2007, Z}, {Hv::RC, "$SHOWHIST", 280, R::R2007, Z},
    {Hv::BD, "$PSOLWIDTH", 40, R::R2007, Z}, {Hv::BD, "$PSOLHEIGHT", 40, R::R2007, Z},
    {Hv::BD, "$LOFTANG1", 40, R::R2007, Z}, {Hv::BD, "$LOFTANG2", 40, R::R2007, Z},
    {Hv::BD, "$LOFTMAG1", 40, R::R2007, Z}, {Hv::BD, "$LOFTMAG2", 40, R::R2007, Z},
    {Hv::BS, "$LOFTPARAM", 70, R::R2007, Z}, {Hv::RC, "$LOFTNORMALS", 280, R::R2007, Z},
    {Hv::BD, "$LATITUDE", 40, R::R2007, Z}, {Hv::BD, "$LONGITUDE", 40, R::R2007, Z},
    {Hv::BD, "$NORTHDIRECTION", 40, R::R2007, Z}, {Hv::BL, "$TIMEZONE", 70, R::R2007, Z},
    {Hv::RC, "$LIGHTGLYPHDISPLAY", 280, R::R2007, Z}, {Hv::RC, "$TILEMODELIGHTSYNCH", 280, R::R2007, Z},
    {Hv::RC, "$DWFFRAME", 280, R::R2007, Z}, {Hv::RC, "$DGNFRAME", 280, R::R2007, Z},
    {Hv::B, "$REALWORLDSCALE", 290, R::R2007, Z},
    {Hv::CMC, "$INTERFERECOLOR", 62, R::R2007, Z},
    {Hv::Handle, "$INTERFEREOBJVS", 345, R::R2007, Z}, {Hv::Handle, "$INTERFEREVPVS", 346, R::R2007, Z},
    {Hv::Handle, "$DRAGVS", 349, R::R2007, Z},
    {Hv::RC, "$CSHADOW", 280, R::R2007, Z}, {Hv::BD, "$SHADOWPLANELOCATION", 40, R::R2007, Z},
    // Four shorts of unknown meaning (R2007 and later end the data before them).
    {Hv::BS, nullptr, 0, R::R14, R::R2004}, {Hv::BS, nullptr, 0, R::R14, R::R2004},
    {Hv::BS, nullptr, 0, R::R14, R::R2004}, {Hv::BS, nullptr, 0, R::R14, R::R2004},
};

// Upper-case digits without leading zeros, so 31 gives "1F". The largest 64-bit value takes 16
// digits and a terminator, which the 24 bytes hold.
std::string hexText(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof(buf), "%llX", static_cast<unsigned long long>(v));
  return buf;
}

// Unlike hexText this adds the 0x prefix, because the text goes into messages and not into DXF
// groups.
OdString offsetText(uint64_t v) {
  OdString s;
  s.format(L"0x%llX", static_cast<unsigned long long>(v));
  return s;
}

// The group carries the handle twice, as a number and as the hexadecimal text that DXF shows.
OdDbDxfGroup handleGroup(int code, uint64_t h) {
  OdDbDxfGroup g = OdDbDxfGroup::ofHandle(code, h);
  g.text = hexText(h);
  return g;
}

// DXF spreads a point over codes ten apart: with code 10, x goes to 10, y to 20 and z to 30. A 2D
// point leaves the third group out.
OdDbDxfGroupArray point(int code, const DwgPoint3& p, bool is3d) {
  OdDbDxfGroupArray g{OdDbDxfGroup::ofDouble(code, p.x), OdDbDxfGroup::ofDouble(code + 10, p.y)};
  if (is3d) g.push_back(OdDbDxfGroup::ofDouble(code + 20, p.z));
  return g;
}

// The dates of the header: a Julian day and the milliseconds into it.
double julian(int32_t days, int32_t ms) { return days + ms / 86400000.0; }

// Decides whether four more size bytes lie between the size and the data. R2010 with maintenance
// version 3 has none, with 4 it has them, and R2018 has them whatever its maintenance version. The
// encoders take the same decision as their highSize argument, so their caller has to agree with
// this rule.
bool hasHighSize(const DwgSections& s) {
  return (s.release >= DwgRelease::R2010 && s.maintenanceVersion > 3) || s.release >= DwgRelease::R2018;
}

// The offset counts bytes from the start of the section, not of the file. As this does not return,
// callers go on after it without a branch of their own.
[[noreturn]] void sectionFail(const wchar_t* section, uint64_t offset, const OdString& what) {
  throw OdError(eCorruptedFile, OdString(section) + L" (offset " + offsetText(offset) + L"): " + what);
}

// The frame of the header and classes sections: start sentinel, size, [high size], data, CRC,
// end sentinel. Returns the data's start byte and checks the CRC.
struct Frame {
  // 20 without a high size (16 bytes of sentinel and 4 of size), 24 with one.
  uint64_t dataStart = 0;  // byte after the size (and high size)
  uint64_t size = 0;       // bytes of data
};

// Damage to the sentinel or the size raises an error even when audit is given, since without them
// the data cannot be found. A wrong CRC is the one problem that an audit records and reads past.
Frame openFrame(const std::vector<uint8_t>& bytes, const uint8_t* sentinel, const DwgSections& s,
                const wchar_t* section, OdDbAuditInfo* audit) {
  // The sentinel, the size and the CRC take 22 bytes together. This check has to come before the
  // comparison and the reading of the size, which touch bytes 0 to 19 unchecked.
  if (bytes.size() < 16 + 4 + 2) sectionFail(section, 0, L"the section is too short");
  if (std::memcmp(bytes.data(), sentinel, 16) != 0) sectionFail(section, 0, L"its start sentinel is damaged");
  Frame f;
  // The size is little-endian. The top byte is widened before the shift, because shifted as an
  // int, a value of 0x80 or more would reach the sign bit and spoil the 64-bit result.
  f.size = bytes[16] | (bytes[17] << 8) | (bytes[18] << 16) | (static_cast<uint64_t>(bytes[19]) << 24);
  f.dataStart = 20;
  if (hasHighSize(s)) f.dataStart += 4;
  // The order matters: the first test rules out that the unsigned subtraction in the second one
  // wraps. A section of 22 bytes with a high size has its data start at 24 and fails here.
  // Comparing the size with what is left also avoids a sum.
  if (f.dataStart > bytes.size() || f.size > bytes.size() - f.dataStart)
    sectionFail(section, 16, L"its size runs past its end");
  // The CRC follows the data and covers them from the size on.
  uint64_t crcAt = f.dataStart + f.size;
  // The CRC is compared when both of its bytes are present; a section that ends right after its
  // data is taken without the comparison.
  if (crcAt + 2 <= bytes.size()) {
    uint16_t stored = static_cast<uint16_t>(bytes[crcAt] | (bytes[crcAt + 1] << 8));
    // The range starts at byte 16, so it takes in the size and the high size but not the sentinel.
    // frameSection computes it over the same bytes with the same seed.
    uint16_t crc = DwgBitReader::crc8(0xC0C1, bytes.data() + 16, static_cast<size_t>(crcAt - 16));
    if (crc != stored) {
      // Without an audit the mismatch ends the reading. With one it is counted as found and fixed,
      // and the data are decoded as they stand.
      if (!audit) sectionFail(section, crcAt, L"its CRC does not match");
      audit->errorsFound(1);
      audit->printError(OdString(section) + L": its CRC does not match", L"offset " + offsetText(crcAt), OdString(),
                        L"read as it is");
      audit->errorsFixed(1);
    }
  }
  return f;
}

}  // namespace

// The stream is found backwards from endBit, the first bit after the flag. With endBit 1000 the
// flag is bit 999 and the size lies at 983; a size of 200 then gives the bounds 783 to 983. The
// upper bound is where the size field starts, so the field is not taken for text.
DwgStringBounds dwgStringStreamBounds(const DwgBitReader& data, uint64_t endBit) {
  // A flag in the last bit says whether the data end with a string stream; its size (in bits)
  // lies in the 16 bits before the flag (with 15 more bits before those when the top bit is set).
  // (A bit size outside the data makes the probe below raise.)
  const uint64_t flagAt = endBit - 1;
  // The search moves a copy, so the position and range of the caller's reader stay as they were.
  DwgBitReader probe = data;
  probe.setRange(0, endBit);
  probe.seek(flagAt);
  // Without strings the result is an empty range at the flag, which lets the data run right up to
  // it.
  if (!probe.B()) return {flagAt, flagAt};
  // The positions are unsigned, so going back 16 bits from a smaller position would wrap to a huge
  // one.
  if (flagAt < 16) throw DwgReadError("a string stream size outside the data");
  uint64_t at = flagAt - 16;
  probe.seek(at);
  // The cast keeps the 16 bits as an unsigned number, so a set top bit cannot turn the size
  // negative on its way to 64 bits.
  uint64_t size = static_cast<uint16_t>(probe.RS());
  if (size & 0x8000) {
    if (at < 16) throw DwgReadError("a string stream size outside the data");
    at -= 16;
    probe.seek(at);
    uint64_t hi = static_cast<uint16_t>(probe.RS());
    // The top bit of the first word is a mark and not part of the size. A first word of 0x8005
    // with 1 in the word before it gives 5 + 32768 = 32773 bits.
    size = (size & 0x7FFF) | (hi << 15);
  }
  // Keeps the subtraction below from wrapping to a position far past the data.
  if (size > at) throw DwgReadError("a string stream larger than its data");
  return {at - size, at};
}

// On entry s.data must stand just after the 32-bit size field, with its range still covering the
// whole section. Afterwards the data reader ends where the strings begin, the strings have a
// reader of their own, and the handles run from endBit to the end of the section.
void dwgSplitSectionStreams(DwgSectionStreams& s, uint64_t sizeFieldBit, uint64_t endBit) {
  // An end before the size field or past the section cannot be split, so this is tested before the
  // bounds search reads near endBit.
  if (endBit > s.data.end() || endBit < sizeFieldBit) throw DwgReadError("the section's bit size is out of range");
  const DwgStringBounds strings = dwgStringStreamBounds(s.data, endBit);
  // The string and handle readers are copies of the data reader, so they must be made before its
  // range is narrowed further down.
  s.strings = s.data;
  s.strings.setRange(strings.from, strings.to);
  s.handles = s.data;
  s.handles.setRange(endBit, s.data.end());
  const uint64_t start = s.data.position();
  // The start lies after the size field. A string stream reaching back before it would claim bits
  // that have already been read as that field.
  if (start > strings.from) throw DwgReadError("the data and the string stream overlap");
  s.data.setRange(start, strings.from);
  // The data reader is given the address of a member of s, so s has to stay where it is while text
  // is read through s.data.
  s.data.setStringStream(&s.strings);
}

// Walks kHeaderVars once and takes from the bit streams what each entry for this release stores.
// The values go to vars, the handles of tables and dictionaries to out.handles, and those standing
// for a name to out.names. With an audit, damage inside the data ends the walk but keeps what was
// read; without one it raises an error.
DwgHeader decodeDwgHeader(const DwgSections& sections, OdDbAuditInfo* audit) {
  const std::vector<uint8_t>& bytes = sections.header;
  const wchar_t* kName = L"the header variables";
  Frame frame = openFrame(bytes, kHeaderStart, sections, kName, audit);
  // A code page number outside the known range would make the cast give a value the enumeration
  // does not have, so it falls back to ANSI 1252.
  OdCodePageId cp = sections.codePage < CP_CNT ? static_cast<OdCodePageId>(sections.codePage) : CP_ANSI_1252;
  DwgSectionStreams st;
  // The reader starts at the section's first byte instead of the data's, so its positions are
  // section offsets and can go into messages as they are. The CRC and the end sentinel stay
  // outside its length.
  st.data = DwgBitReader(bytes.data(), static_cast<size_t>(frame.dataStart + frame.size), sections.release, cp);
  st.data.seek(frame.dataStart * 8);
  DwgRelease rel = sections.release;
  if (rel < DwgRelease::R2007) st.handles = st.data;
  DwgBitReader& d = st.data;
  // Before R2007 the handles lie between the other values, so h must be the same reader as d and
  // move it along. From R2007 on they form a stream of their own, which dwgSplitSectionStreams
  // sets up below; the reference stays good because st.handles is assigned in place.
  DwgBitReader& h = rel >= DwgRelease::R2007 ? st.handles : st.data;

  DwgHeader out;
  OdDbHeaderVars& vars = out.vars;
  // These three variables come from the file's general data, not from the header's bit stream, so
  // they are there even when the stream turns out to be damaged.
  vars.setString("$ACADVER", 1, OdString(dwgReleaseName(rel)));
  vars.setInt("$ACADMAINTVER", 70, sections.maintenanceVersion);
  OdString cpName = OdCharMapper::codepageIdToDesc(cp);
  vars.setString("$DWGCODEPAGE", 3, cpName.isEmpty() ? OdString(L"ANSI_1252") : cpName);

  // The last BS read. The PlotStyle entry depends on it, so $CEPSNTYPE must stay the nearest BS
  // entry before $CEPSNID in the table.
  int16_t lastShort = 0;
  try {
    if (rel >= DwgRelease::R2007) {
      // The bit size counts from its own field on. Streams that cannot be told apart are damage
      // like any other: an error naming the place, or the defaults when recovering.
      uint64_t sizeField = st.data.position();
      // The cast stops a size with its top bit set from becoming negative before it is added to
      // the field's position.
      uint64_t bitSize = static_cast<uint32_t>(st.data.RL());
      dwgSplitSectionStreams(st, sizeField, sizeField + bitSize);
    }
    // Entries carry no mark in the file: the position alone tells which variable a value belongs
    // to. One entry read with the wrong type, or left out, shifts whatever follows in its stream.
    for (const HeaderVar& v : kHeaderVars) {
      if (rel < v.from || rel > v.to) continue;
      OdDbDxfGroupArray g;
      switch (v.type) {
        case Hv::B: g.push_back(OdDbDxfGroup::ofInt(v.code, d.B() ? 1 : 0)); break;
        case Hv::BS: lastShort = d.BS(); g.push_back(OdDbDxfGroup::ofInt(v.code, lastShort)); break;
        case Hv::BL: g.push_back(OdDbDxfGroup::ofInt(v.code, d.BL())); break;
        case Hv::BD: g.push_back(OdDbDxfGroup::ofDouble(v.code, d.BD())); break;
        case Hv::RC: g.push_back(OdDbDxfGroup::ofInt(v.code, d.RC())); break;
        case Hv::BLL: g.push_back(OdDbDxfGroup::ofInt(v.code, static_cast<OdInt64>(d.BLL()))); break;
        case Hv::TV: g.push_back(OdDbDxfGroup::ofText(v.code, d.TV())); break;
        case Hv::CMC: {
          DwgColor c = d.CMC();
          // DXF gives header colours by their index alone.
          g.push_back(OdDbDxfGroup::ofInt(v.code, c.index));
          break;
        }
        // The days come first and the milliseconds second. Days 2451545 with 43200000 ms, half a
        // day, become 2451545.5.
        case Hv::Time: {
          int32_t days = d.BL();
          int32_t ms = d.BL();
          g.push_back(OdDbDxfGroup::ofDouble(v.code, julian(days, ms)));
          break;
        }
        case Hv::P3BD: g = point(v.code, d.P3BD(), true); break;
        case Hv::P2RD: g = point(v.code, d.P2RD(), false); break;
        // The seed is read through d and not h, because it stays among the data in R2007 and later
        // too.
        case Hv::Seed: {
          DwgHandleRef r = d.H();
          out.handseed = r.value;
          g.push_back(handleGroup(v.code, r.value));
          break;
        }
        // The stream holds a handle where DXF wants a name. The handle goes to out.names with the
        // variable and its code, and the group gets an empty text until the name is known.
        case Hv::Name: {
          DwgHandleRef r = h.H();
          out.names.push_back({v.name, v.code, r.value});
          g.push_back(OdDbDxfGroup::ofText(v.code, std::string()));
          break;
        }
        case Hv::Handle: g.push_back(handleGroup(v.code, h.H().value)); break;
        case Hv::PlotStyle:
          // No handle is stored for other plot style types. Reading one regardless would take the
          // next variable's handle, so the entry is skipped without touching the stream.
          if (lastShort != 3) continue;
          g.push_back(handleGroup(v.code, h.H().value));
          break;
        case Hv::Own: {
          uint64_t value = h.H().value;
          // The pointer to member picks the field to fill; entries without one have had their
          // handle consumed and drop it.
          if (v.own) out.handles.*(v.own) = value;
          break;
        }
        // One number holds eight variables, so they are set here directly and g stays empty. With
        // f = 0x1D the low five bits give index 29, which dwgLineWeight turns into -1.
        case Hv::Flags: {
          int32_t f = d.BL();
          vars.setInt("$CELWEIGHT", 370, dwgLineWeight(f & 0x1F));
          // End caps and join style are two-bit fields: 0x40 in the flags gives end caps 2, and
          // 0x100 gives join style 2.
          vars.setInt("$ENDCAPS", 280, (f & 0x60) >> 5);
          vars.setInt("$JOINSTYLE", 280, (f & 0x180) >> 7);
          // This bit and the next are stored inverted: set means the variable is 0.
          // encodeDwgHeader turns them round in the same way.
          vars.setInt("$LWDISPLAY", 290, (f & 0x200) ? 0 : 1);
          vars.setInt("$XEDIT", 290, (f & 0x400) ? 0 : 1);
          vars.setInt("$EXTNAMES", 290, (f & 0x800) ? 1 : 0);
          vars.setInt("$PSTYLEMODE", 290, (f & 0x2000) ? 1 : 0);
          vars.setInt("$OLESTARTUP", 290, (f & 0x4000) ? 1 : 0);
          break;
        }
      }
      // Values without a name were read to keep the stream in step and end here. The Own and Flags
      // cases leave g empty and so add nothing of their own.
      if (v.name && !g.empty()) vars.set(v.name, std::move(g));
    }
  } catch (const DwgReadError& e) {
    // The variables read so far are kept when recovering; the drawing needs the handles after
    // them, so a header cut short is damage that plain reading does not go past.
    uint64_t at = d.position() / 8;
    // Plain reading turns the reader's error into one that names the section and the offset. With
    // an audit the walk ends here, and the variables after the damage stay unset.
    if (!audit) sectionFail(kName, at, OdString(e.what()));
    audit->errorsFound(1);
    audit->printError(OdString(kName) + L": " + OdString(e.what()), L"offset " + offsetText(at), OdString(),
                      L"the rest left at defaults");
    audit->errorsFixed(1);
  }
  // MEASUREMENT lives in the template section.
  if (const DwgSection* t = sections.find("AcDb:Template")) {
    const std::vector<uint8_t>& b = t->data;
    // Four bytes are the least the section can have: a length of 0 followed by the value.
    if (b.size() >= 4) {
      size_t n = b[0] | (b[1] << 8);
      // A 16-bit little-endian length n comes first, then n bytes that are skipped, then the value
      // in two bytes. With n = 0 the value is in bytes 2 and 3, so the bytes 0, 0, 1, 0 set it to
      // 1. A length running past the section leaves the variable unset.
      if (2 + n + 2 <= b.size()) vars.setInt("$MEASUREMENT", 70, b[2 + n] | (b[3 + n] << 8));
    }
  }
  return out;
}

// Returns the classes in the order they are stored. The releases differ in two ways: from R2004 on
// a highest number comes first and gives the count, while older sections are read until their data
// run out.
std::vector<DwgClass> decodeDwgClasses(const DwgSections& sections, OdDbAuditInfo* audit) {
  std::vector<DwgClass> out;
  const std::vector<uint8_t>& bytes = sections.classes;
  // A missing section means a drawing without classes and is not reported as damage.
  if (bytes.empty()) return out;
  const wchar_t* kName = L"the classes";
  Frame frame = openFrame(bytes, kClassesStart, sections, kName, audit);
  OdCodePageId cp = sections.codePage < CP_CNT ? static_cast<OdCodePageId>(sections.codePage) : CP_ANSI_1252;
  DwgSectionStreams st;
  uint64_t dataEnd = frame.dataStart + frame.size;
  st.data = DwgBitReader(bytes.data(), static_cast<size_t>(dataEnd), sections.release, cp);
  st.data.seek(frame.dataStart * 8);
  DwgRelease rel = sections.release;
  try {
    DwgBitReader& d = st.data;
    if (rel >= DwgRelease::R2007) {
      uint64_t sizeField = d.position();
      uint64_t bitSize = static_cast<uint32_t>(d.RL());
      dwgSplitSectionStreams(st, sizeField, sizeField + bitSize);
    }
    // Stays -1 for releases before R2004, which store no count; the loop below then goes by the
    // bits that are left.
    int count = -1;
    if (rel >= DwgRelease::R2004) {
      // Read as unsigned, because a class number above 32767 would otherwise come out negative.
      int maxNumber = static_cast<uint16_t>(d.BS());
      // These two bytes and the bit after them are not kept, but they must be read to reach the
      // first class.
      d.RC();
      d.RC();
      d.B();
      if (maxNumber < 499 || maxNumber > 499 + 65535) sectionFail(kName, frame.dataStart, L"an impossible class count");
      // Class numbers start at 500, so a highest number of 499 means none and 502 means three.
      count = maxNumber - 499;
      // Each class takes at least 20 bits.
      d.require(static_cast<uint64_t>(count), 20, "more classes than the section holds");
    }
    // With a count the loop runs that many times. Without one it goes on while at least 16 bits
    // are left, enough for a class to begin.
    for (int i = 0; count < 0 ? d.bitsLeft() >= 8 * 2 : i < count; ++i) {
      // Stops once the reader is in the last byte of the data: with dataEnd 120 that is byte 119.
      // What is left there fills up the byte and is not another class.
      if (count < 0 && d.position() / 8 + 1 >= dataEnd) break;
      DwgClass c;
      c.number = static_cast<uint16_t>(d.BS());
      c.proxyFlags = static_cast<uint16_t>(d.BS());
      // From R2007 on the three texts come out of the string stream set up by the split above;
      // before that they lie between the numbers.
      c.appName = d.TV();
      c.className = d.TV();
      c.dxfName = d.TV();
      c.wasZombie = d.B();
      // 0x1F2 marks a class of entities. Another value is taken as a class of plain objects, for
      // which encodeDwgClasses writes 0x1F3.
      int itemClass = static_cast<uint16_t>(d.BS());
      c.isEntity = itemClass == 0x1F2;
      if (rel >= DwgRelease::R2004) {
        c.instanceCount = d.BL();
        // The four numbers are dropped, but they have to be read so that the next class starts at
        // the right bit.
        d.BL();  // the release and maintenance release that made the class
        d.BL();
        d.BL();
        d.BL();
      }
      out.push_back(std::move(c));
    }
  } catch (const DwgReadError& e) {
    uint64_t at = st.data.position() / 8;
    // A class is added to the result after its last field has been read, so the one that was cut
    // short is left out and those before it remain.
    if (!audit) sectionFail(kName, at, OdString(e.what()));
    audit->errorsFound(1);
    audit->printError(OdString(kName) + L": " + OdString(e.what()), L"offset " + offsetText(at), OdString(),
                      L"the classes read so far kept");
    audit->errorsFixed(1);
  }
  return out;
}

// A large object map is decoded on several threads, each taking at least this many blocks.
constexpr size_t kMapBlocksPerThread = 16;

// Works in three steps: find the blocks by their sizes, decode them independently of one another,
// then join them in file order. Reports are made in the last step alone, so their order does not
// depend on the threads. workers is handed on to dwgForEachParallel when more than one thread is
// used.
std::vector<DwgMapEntry> decodeDwgObjectMap(const DwgSections& sections, OdDbAuditInfo* audit, DwgWorkers* workers) {
  std::vector<DwgMapEntry> out;
  const std::vector<uint8_t>& b = sections.handles;
  const wchar_t* kName = L"the object map";
  size_t pos = 0;
  // Raises an error when there is no audit, so the code after a call runs in recovery only.
  auto problem = [&](size_t at, const wchar_t* what) {
    if (!audit) sectionFail(kName, at, what);
    audit->errorsFound(1);
    audit->printError(OdString(kName) + L": " + what, L"offset " + offsetText(at), OdString(), L"the rest left out");
    audit->errorsFixed(1);
  };
  // Blocks of at most 2032 bytes: a big-endian size (counting itself), pairs of modular numbers
  // (handle step, offset step; each block starts again from 0), a big-endian CRC. A block of
  // size 2 ends the map. The blocks are found by their sizes, then checked and decoded (each on
  // its own, on several threads for a large map), then taken in order: what is wrong with them
  // is raised or reported as reading them in turn would.
  struct Block {
    // size is the number stored in the block: it counts its own two bytes but not the CRC, which
    // lies at pos + size.
    size_t pos = 0, size = 0;
    // Set while decoding and reported later, since decoding may run on a thread where neither the
    // audit nor the order of messages is under control.
    bool crcBad = false;
    std::vector<DwgMapEntry> entries;  // up to the damage, if any
    size_t damagedAt = SIZE_MAX;       // where its entries are damaged
    std::exception_ptr error;          // a failure of another kind
  };
  // Filled completely before decoding starts, because the threads hold references to its elements
  // and growing it would move them.
  std::vector<Block> blocks;
  size_t sizeProblemAt = SIZE_MAX;
  while (pos + 2 <= b.size()) {
    size_t size = (b[pos] << 8) | b[pos + 1];
    // A block of size 2 has room for nothing but its own size, so it is the end mark.
    if (size <= 2) break;
    // The limit of 2040 leaves a little more room than the 2032 bytes encodeDwgObjectMap fills.
    // The second test includes the two CRC bytes, so that decode can read them without a check.
    if (size > 2040 || pos + size + 2 > b.size()) {
      // Remembered and reported after the blocks before it have been taken, as it lies behind them
      // in the file.
      sizeProblemAt = pos;
      break;
    }
    Block block;
    block.pos = pos;
    block.size = size;
    blocks.push_back(std::move(block));
    // The stored size leaves out the CRC, so its two bytes are added to reach the next block.
    pos += size + 2;
  }
  // Writes to blocks[k] alone and reads the shared bytes, so several threads can run it without a
  // lock. It catches what goes wrong and stores it in the block, so that no exception leaves a
  // worker thread.
  auto decode = [&](size_t k, unsigned) {
    Block& block = blocks[k];
    try {
      // The CRC is big-endian here, the high byte first, unlike the one of the header and classes
      // sections.
      const uint16_t stored = static_cast<uint16_t>((b[block.pos + block.size] << 8) | b[block.pos + block.size + 1]);
      block.crcBad = DwgBitReader::crc8(0xC0C1, b.data() + block.pos, block.size) != stored;
      DwgBitReader r(b.data() + block.pos, block.size, sections.release);
      // Skips the block's size, which the CRC above covers but which is not an entry.
      r.seek(16);
      // Starting from zero in each block is what allows the blocks to be decoded in any order.
      uint64_t handle = 0;
      int64_t offset = 0;
      try {
        // Each entry takes at least two bytes.
        block.entries.reserve(block.size / 2);
        // Two modular numbers take at least one byte each, so with fewer than 16 bits left there
        // is no further entry.
        while (r.bitsLeft() >= 16) {
          uint64_t step = r.UMC();
          int64_t delta = r.MC();
          // Both numbers are steps from the entry before. Steps of 1 and +100, then 1 and -20,
          // give handle 1 at offset 100 and handle 2 at offset 80: the handle's step is unsigned,
          // while the offset's may go backwards.
          handle += step;
          offset += delta;
          if (offset < 0) throw DwgReadError("an object offset before the start of the objects");
          block.entries.push_back({handle, static_cast<uint64_t>(offset)});
        }
      } catch (const DwgReadError&) {
        // The entries decoded before the damage stay in the block. The position is turned into an
        // offset in the whole map, not in the block.
        block.damagedAt = block.pos + r.position() / 8;
      }
    } catch (...) {
      // Takes what is not a read error, such as running out of memory, and keeps it to be raised
      // again on the calling thread.
      block.error = std::current_exception();
    }
  };
  // 40 blocks ask for two threads. Fewer than 32 give one or none here, as starting threads would
  // cost more than so small a map gains.
  const unsigned threads = dwgPageThreads(blocks.size() / kMapBlocksPerThread);
  if (threads > 1) dwgForEachParallel(blocks.size(), threads, decode, workers);
  else for (size_t k = 0; k < blocks.size(); ++k) decode(k, 0);
  // Adding up the sizes first lets the result be allocated once, however many entries the blocks
  // hold.
  size_t total = 0;
  for (const Block& block : blocks) total += block.entries.size();
  out.reserve(total);
  for (Block& block : blocks) {
    // The blocks are visited in file order, so when several failed the first one in the file is
    // raised, whichever thread finished first.
    if (block.error) std::rethrow_exception(block.error);
    if (block.crcBad && sections.release != DwgRelease::R14) {
      // R14 writes blocks whose CRCs do not match; they are read all the same.
      problem(block.pos + block.size, L"a block's CRC does not match");
      if (!audit) break;
    }
    // In recovery the entries of a block with a wrong CRC or a damaged tail are taken too, as far
    // as they could be decoded.
    out.insert(out.end(), block.entries.begin(), block.entries.end());
    // Clearing would keep the memory; swapping with an empty vector frees it, so the blocks and
    // the result are not both held in full until the end.
    std::vector<DwgMapEntry>().swap(block.entries);
    if (block.damagedAt != SIZE_MAX) {
      problem(block.damagedAt, L"a block's entries are damaged");
      if (!audit) break;
    }
  }
  if (sizeProblemAt != SIZE_MAX) problem(sizeProblemAt, L"a block's size runs past the end of the map");
  return out;
}

// Turns the five-bit index stored in the header flags into the DXF line weight: index 7 gives 25,
// and 29 to 31 give -1 to -3. Indexes 24 to 28 have no weight of their own and give 0.
int dwgLineWeight(int index) {
  static const int kWeights[32] = {0,   5,   9,   13,  15,  18,  20,  25,  30,  35, 40, 50, 53, 60, 70, 80,
                                   90,  100, 106, 120, 140, 158, 200, 211, 0,   0,  0,  0,  0,  -1, -2, -3};
  // The mask keeps the index inside the 32 entries, whatever number is passed in.
  return kWeights[index & 31];
}

// The first match wins, so weight 0 gives index 0 and not one of the later zeros, and 25 gives 7.
int dwgLineWeightIndex(int lineWeight) {
  for (int i = 0; i < 32; ++i)
    if (dwgLineWeight(i) == lineWeight) return i;
  // A weight that is not in the table is written as index 29, which reads back as -1.
  return 29;
}

// ---- Writing ----------------------------------------------------------------------------------

namespace {

// frameSection writes it after the CRC, so it lies outside the bytes the CRC covers.
const uint8_t kHeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const uint8_t kClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                 0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

// The values a new drawing has for the variables a database may not name.
struct VarDefault {
  // A plain number uses x alone; y and z count for points. $PLIMMAX, for example, has the default
  // (12, 9, 0).
  const char* name;
  double x, y, z;
};
// Variables missing from this list get HeaderVar::def, which is 0 unless the entry says otherwise.
// A name listed here applies to its entries for all releases.
const VarDefault kVarDefaults[] = {
    {"$REGENMODE", 1, 0, 0}, {"$FILLMODE", 1, 0, 0}, {"$PSLTSCALE", 1, 0, 0}, {"$USRTIMER", 1, 0, 0},
    {"$TILEMODE", 1, 0, 0}, {"$VISRETAIN", 1, 0, 0}, {"$PROXYGRAPHICS", 1, 0, 0}, {"$TREEDEPTH", 3020, 0, 0},
    {"$LUNITS", 2, 0, 0}, {"$LUPREC", 4, 0, 0}, {"$ATTMODE", 1, 0, 0}, {"$SPLINESEGS", 8, 0, 0},
    {"$SURFU", 6, 0, 0}, {"$SURFV", 6, 0, 0}, {"$SURFTYPE", 6, 0, 0}, {"$SURFTAB1", 6, 0, 0},
    {"$SURFTAB2", 6, 0, 0}, {"$SPLINETYPE", 6, 0, 0}, {"$SHADEDGE", 3, 0, 0}, {"$SHADEDIF", 70, 0, 0},
    {"$MAXACTVP", 64, 0, 0}, {"$LTSCALE", 1, 0, 0}, {"$TEXTSIZE", 0.2, 0, 0}, {"$TRACEWID", 0.05, 0, 0},
    {"$SKETCHINC", 0.1, 0, 0}, {"$CMLSCALE", 1, 0, 0}, {"$CELTSCALE", 1, 0, 0}, {"$MENU", 0, 0, 0},
    {"$TDCREATE", 2451545, 0, 0}, {"$TDUPDATE", 2451545, 0, 0}, {"$CECOLOR", 256, 0, 0},
    {"$PLIMMAX", 12, 9, 0}, {"$LIMMAX", 12, 9, 0}, {"$PUCSXDIR", 1, 0, 0}, {"$PUCSYDIR", 0, 1, 0},
    {"$UCSXDIR", 1, 0, 0}, {"$UCSYDIR", 0, 1, 0}, {"$EXTMIN", 1e20, 1e20, 1e20}, {"$EXTMAX", -1e20, -1e20, -1e20},
    {"$PEXTMIN", 1e20, 1e20, 1e20}, {"$PEXTMAX", -1e20, -1e20, -1e20}, {"$DIMASO", 1, 0, 0}, {"$DIMSHO", 1, 0, 0},
    {"$DIMSCALE", 1, 0, 0}, {"$DIMASZ", 0.18, 0, 0}, {"$DIMEXO", 0.0625, 0, 0}, {"$DIMDLI", 0.38, 0, 0},
    {"$DIMEXE", 0.18, 0, 0}, {"$DIMTXT", 0.18, 0, 0}, {"$DIMCEN", 0.09, 0, 0}, {"$DIMALTF", 25.4, 0, 0},
    {"$DIMLFAC", 1, 0, 0}, {"$DIMTFAC", 1, 0, 0}, {"$DIMGAP", 0.09, 0, 0}, {"$DIMTIH", 1, 0, 0},
    {"$DIMTOH", 1, 0, 0}, {"$DIMALTD", 2, 0, 0}, {"$DIMDEC", 4, 0, 0}, {"$DIMTDEC", 4, 0, 0},
    {"$DIMALTU", 2, 0, 0}, {"$DIMALTTD", 2, 0, 0}, {"$DIMLUNIT", 2, 0, 0}, {"$DIMDSEP", 46, 0, 0},
    {"$DIMATFIT", 3, 0, 0}, {"$DIMLWD", -2, 0, 0}, {"$DIMLWE", -2, 0, 0}, {"$DIMFXL", 1, 0, 0},
    {"$DIMJOGANG", 0.7853981633974483, 0, 0}, {"$DIMALTMZF", 100, 0, 0}, {"$DIMMZF", 100, 0, 0},
    {"$SORTENTS", 127, 0, 0}, {"$HIDETEXT", 1, 0, 0}, {"$XCLIPFRAME", 2, 0, 0}, {"$DIMASSOC", 2, 0, 0},
    {"$OBSCOLOR", 257, 0, 0}, {"$INTERSECTIONCOLOR", 257, 0, 0}, {"$STEPSPERSEC", 2, 0, 0},
    {"$STEPSIZE", 6, 0, 0}, {"$3DDWFPREC", 2, 0, 0}, {"$LENSLENGTH", 50, 0, 0}, {"$PSOLWIDTH", 0.25, 0, 0},
    {"$PSOLHEIGHT", 4, 0, 0}, {"$LOFTANG1", 1.5707963267948966, 0, 0}, {"$LOFTANG2", 1.5707963267948966, 0, 0},
    {"$LOFTPARAM", 7, 0, 0}, {"$LOFTNORMALS", 1, 0, 0}, {"$LATITUDE", 37.795, 0, 0},
    {"$LONGITUDE", -122.394, 0, 0}, {"$TIMEZONE", -8000, 0, 0}, {"$LIGHTGLYPHDISPLAY", 1, 0, 0},
    {"$TILEMODELIGHTSYNCH", 1, 0, 0}, {"$INTERFERECOLOR", 1, 0, 0}, {"$REALWORLDSCALE", 1, 0, 0},
};

// The lookup table is built on the first call, and C++ guarantees that this happens once even with
// several threads. Its pointers lead into kVarDefaults, which lives as long as the program.
const VarDefault* varDefault(const char* name) {
  static const std::unordered_map<std::string, const VarDefault*> table = [] {
    std::unordered_map<std::string, const VarDefault*> t;
    for (const VarDefault& d : kVarDefaults) t.emplace(d.name, &d);
    return t;
  }();
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

// Gives null for a null name, for a variable the drawing does not have and for one without groups,
// so callers have a single test to make. The pointer leads into vars and is good while vars stays
// unchanged.
const OdDbDxfGroup* firstGroup(const OdDbHeaderVars& vars, const char* name) {
  const OdDbHeaderVars::Var* v = name ? vars.find(name) : nullptr;
  return v && !v->groups.empty() ? &v->groups.front() : nullptr;
}

// The drawing's own value comes first, then kVarDefaults, then the entry's def. A missing $LTSCALE
// is written as 1, and the unnamed entry marked FACETRES as its def of 0.5.
double varReal(const OdDbHeaderVars& vars, const HeaderVar& hv) {
  const VarDefault* d = hv.name ? varDefault(hv.name) : nullptr;
  double def = d ? d->x : hv.def;
  if (!hv.name) return def;
  return vars.getDouble(hv.name, def);
}

// Same order of choice as varReal; the defaults are kept as doubles and lose any fraction in the
// cast.
int64_t varInt(const OdDbHeaderVars& vars, const HeaderVar& hv) {
  const VarDefault* d = hv.name ? varDefault(hv.name) : nullptr;
  int64_t def = static_cast<int64_t>(d ? d->x : hv.def);
  if (!hv.name) return def;
  return vars.getInt(hv.name, def);
}

DwgPoint3 varPoint(const OdDbHeaderVars& vars, const HeaderVar& hv) {
  const VarDefault* d = hv.name ? varDefault(hv.name) : nullptr;
  // This default stands in for a variable that is missing altogether. One that is present falls
  // back to zeros instead: an $EXTMIN given without z must not pick up the 1e20 of a new drawing.
  OdGePoint3d def = d ? OdGePoint3d(d->x, d->y, d->z) : OdGePoint3d();
  // (A variable given without z, as 2D points of older files are, has z 0.)
  OdGePoint3d p = hv.name && vars.find(hv.name) ? vars.getPoint(hv.name, OdGePoint3d()) : def;
  return DwgPoint3{p.x, p.y, p.z};
}

std::string varText(const OdDbHeaderVars& vars, const HeaderVar& hv) {
  if (!hv.name) return std::string();
  const OdDbDxfGroup* g = firstGroup(vars, hv.name);
  // A group stored as something other than text is passed over, so a number under a text
  // variable's name is written as the default.
  if (g && g->storage() == OdDxfCode::kText) return g->text;
  if (std::strcmp(hv.name, "$MENU") == 0) return "acad";
  return std::string();
}

// Puts the section's data between its sentinels, with the size, the high size and the CRC.
std::vector<uint8_t> frameSection(const uint8_t* start, const uint8_t* end, const std::vector<uint8_t>& data,
                                  bool highSize) {
  std::vector<uint8_t> out(start, start + 16);
  // The size counts the data alone, without itself, the high size or the CRC, which is how
  // openFrame takes it.
  const uint32_t size = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  // The size above has 32 bits, so the upper half written for the newer releases is zero.
  if (highSize)
    for (int i = 0; i < 4; ++i) out.push_back(0);
  out.insert(out.end(), data.begin(), data.end());
  // Must be computed after the size and data are in place and before the CRC's own bytes are
  // added. It skips the 16 bytes of the sentinel.
  uint16_t crc = DwgBitReader::crc8(0xC0C1, out.data() + 16, out.size() - 16);
  // Low byte first, as openFrame reads it back.
  out.push_back(static_cast<uint8_t>(crc));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  out.insert(out.end(), end, end + 16);
  return out;
}

// Joins data, strings and handles as the sections and objects of R2007 and later keep them:
// the data start with a 32-bit bit size (counting from itself to the end of the strings).
std::vector<uint8_t> joinStreams(DwgBitWriter& data, const DwgBitWriter& strings, const DwgBitWriter* handles,
                                 bool unicode) {
  // The caller must have started data with 32 zero bits when unicode is set, because the size is
  // patched over them. Before R2007 the texts and handles are already among the data, and padding
  // to a full byte is what remains to be done.
  if (unicode) {
    const uint64_t n = strings.position();
    if (n) {
      data.append(strings);
      // A size that needs more than 15 bits takes two words, the upper part first, because the
      // reader meets them going backwards. 32773 bits become the words 1 and 0x8005, the top bit
      // of the second telling that another word lies before it.
      if (n >= 0x8000) {
        data.RS(static_cast<int16_t>(n >> 15));
        data.RS(static_cast<int16_t>((n & 0x7FFF) | 0x8000));
      } else {
        data.RS(static_cast<int16_t>(n));
      }
      // The flag has to be the last bit before the handles: dwgStringStreamBounds looks for it at
      // the bit size less one.
      data.B(true);
    } else {
      data.B(false);
    }
    // Taken before the handles are added, so that it marks the end of the strings and with it the
    // start of the handles.
    const uint64_t bitSize = data.position();
    // Fills in the size low byte first: 0x0123 gives the bytes 23, 01, 00, 00 in hexadecimal.
    for (int q = 0; q < 4; ++q) data.patch(8 * static_cast<uint64_t>(q), (bitSize >> (8 * q)) & 0xFF, 8);
  }
  if (handles) data.append(*handles);
  // Padding comes once, at the very end. Between the streams it would put bits where the reader
  // expects the next stream to start.
  data.alignToByte();
  return data.bytes();
}

}  // namespace

// Walks the same table in the same order as decodeDwgHeader, each case writing the bits its
// counterpart there reads. Texts and handles go to writers of their own from R2007 on and are
// joined at the end. src.vars must not be null.
std::vector<uint8_t> encodeDwgHeader(const DwgHeaderSource& src, DwgRelease rel, bool highSize) {
  const bool unicode = rel >= DwgRelease::R2007;
  DwgBitWriter d(rel, CP_UTF_8), strings(rel, CP_UTF_8), handles(rel, CP_UTF_8);
  // Before R2007 this is the data writer itself, so the handles fall between the other values in
  // table order.
  DwgBitWriter& h = unicode ? handles : d;
  auto tv = [&](const std::string& s) {
    if (unicode) strings.TU(s);
    else d.T(s);
  };
  if (unicode) d.RL(0);  // the bit size, filled in at the end
  const OdDbHeaderVars& vars = *src.vars;
  // Writes 0 in place of a handle that src.written turns down, so that the header does not point
  // at an object left out of the file. When src.written is not set, handles go through as they
  // are.
  auto ref = [&](uint64_t v) { h.H(5, src.written && !src.written(v) ? 0 : v); };
  // Plays the part of lastShort in the reader: it tells the PlotStyle entry whether a handle
  // follows.
  int64_t plotStyleType = 0;
  for (const HeaderVar& v : kHeaderVars) {
    if (rel < v.from || rel > v.to) continue;
    switch (v.type) {
      case Hv::B: d.B(varInt(vars, v) != 0); break;
      case Hv::BS: {
        int64_t x = varInt(vars, v);
        if (v.name && std::strcmp(v.name, "$CEPSNTYPE") == 0) plotStyleType = x;
        d.BS(static_cast<int16_t>(x));
        break;
      }
      case Hv::BL: d.BL(static_cast<int32_t>(varInt(vars, v))); break;
      case Hv::BD: d.BD(varReal(vars, v)); break;
      case Hv::RC: d.RC(static_cast<uint8_t>(varInt(vars, v))); break;
      case Hv::BLL: d.BLL(static_cast<uint64_t>(varInt(vars, v))); break;
      case Hv::TV:
        // The entry is recognised by its address as the sixth of the table, the first of the four
        // unnamed texts. An entry inserted before it would move the "m" to another variable, so
        // the index has to be moved along.
        if (!v.name && &v == &kHeaderVars[5]) tv("m");
        else tv(varText(vars, v));
        break;
      // The colour is written from its index alone, the same part that the reader keeps.
      case Hv::CMC: {
        DwgColor c;
        c.index = static_cast<int16_t>(varInt(vars, v));
        d.CMC(c);
        break;
      }
      case Hv::Time: {
        double t = varReal(vars, v);
        // A date that is negative, infinite or not a number has no meaning as a day count, and
        // converting it to an integer could be undefined, so it becomes 0.
        if (!std::isfinite(t) || t < 0) t = 0;
        double days = std::floor(t);
        d.BL(static_cast<int32_t>(days));
        // The reverse of julian(): 2451545.25 gives the day 2451545 and 21600000 ms. Rounding
        // makes up for fractions that a double cannot hold exactly.
        d.BL(static_cast<int32_t>(std::llround((t - days) * 86400000.0)));
        break;
      }
      case Hv::P3BD: d.P3BD(varPoint(vars, v)); break;
      case Hv::P2RD: d.P2RD(varPoint(vars, v)); break;
      // Goes to d in each release, as the reader expects, and past ref(), since the seed does not
      // name an object to look for in the file.
      case Hv::Seed: d.H(0, src.handseed); break;
      case Hv::Name: {
        const OdDbDxfGroup* g = firstGroup(vars, v.name);
        std::string name = g && g->storage() == OdDxfCode::kText ? g->text : std::string();
        // src.recordOf finds the handle of the record with this name; the variable's name is
        // passed along to tell which kind of record is meant. An empty name, or no lookup
        // function, gives the handle 0.
        ref(name.empty() || !src.recordOf ? 0 : src.recordOf(v.name, name));
        break;
      }
      case Hv::Handle: ref(vars.getHandle(v.name, 0)); break;
      case Hv::PlotStyle:
        // The condition has to match the reader's: a handle written for another type would shift
        // the ones after it.
        if (plotStyleType == 3) ref(vars.getHandle(v.name, 0));
        break;
      // Entries without a member still write a handle, 0, because the reader takes one for them.
      case Hv::Own: ref(v.own ? src.handles.*(v.own) : 0); break;
      case Hv::Flags: {
        // Packs what the reader's Flags case takes apart. A missing weight counts as -1, which has
        // index 29.
        int32_t f = dwgLineWeightIndex(static_cast<int>(vars.getInt("$CELWEIGHT", -1))) & 0x1F;
        // The mask keeps a value that is too large from spilling into the neighbouring bits; end
        // caps 2 gives 0x40.
        f |= static_cast<int32_t>((vars.getInt("$ENDCAPS", 0) & 3) << 5);
        f |= static_cast<int32_t>((vars.getInt("$JOINSTYLE", 0) & 3) << 7);
        // Here a set bit means off, so a drawing that does not name $LWDISPLAY gets the bit.
        if (!vars.getInt("$LWDISPLAY", 0)) f |= 0x200;
        if (!vars.getInt("$XEDIT", 1)) f |= 0x400;
        if (vars.getInt("$EXTNAMES", 1)) f |= 0x800;
        if (vars.getInt("$PSTYLEMODE", 1)) f |= 0x2000;
        if (vars.getInt("$OLESTARTUP", 0)) f |= 0x4000;
        d.BL(f);
        break;
      }
    }
  }
  // Before R2007 no handle writer is passed on, as the handles are already in d.
  std::vector<uint8_t> data = joinStreams(d, strings, unicode ? &handles : nullptr, unicode);
  return frameSection(kHeaderStart, kHeaderEnd, data, highSize);
}

// From R2004 on the reader works out the count as the highest number less 499, so the numbers must
// run from 500 without gaps: 500, 501 and 502 are read as three classes. With a gap it would look
// for more classes than are written.
std::vector<uint8_t> encodeDwgClasses(const std::vector<DwgClass>& classes, DwgRelease rel, bool highSize) {
  const bool unicode = rel >= DwgRelease::R2007;
  DwgBitWriter d(rel, CP_UTF_8), strings(rel, CP_UTF_8);
  auto tv = [&](const std::string& s) {
    if (unicode) strings.TU(s);
    else d.T(s);
  };
  if (unicode) d.RL(0);
  // Starting from 499 makes an empty list come out as a count of zero when read.
  int maxNumber = 499;
  for (const DwgClass& c : classes) maxNumber = std::max(maxNumber, c.number);
  if (rel >= DwgRelease::R2004) {
    // Numbers above 32767 keep their 16 bits in the cast, and the reader turns them back into
    // unsigned ones.
    d.BS(static_cast<int16_t>(maxNumber));
    d.RC(0);
    d.RC(0);
    d.B(true);
  }
  for (const DwgClass& c : classes) {
    d.BS(static_cast<int16_t>(c.number));
    d.BS(static_cast<int16_t>(c.proxyFlags));
    tv(c.appName);
    tv(c.className);
    tv(c.dxfName);
    d.B(c.wasZombie);
    // The reader tests for 0x1F2 to tell entities from other objects.
    d.BS(static_cast<int16_t>(c.isEntity ? 0x1F2 : 0x1F3));
    if (rel >= DwgRelease::R2004) {
      d.BL(c.instanceCount);
      // The four numbers that the reader skips are written as zeros; they must be there for the
      // next class to start at the right place.
      d.BL(0);
      d.BL(0);
      d.BL(0);
      d.BL(0);
    }
  }
  // The classes have no handles, so the section ends with the string stream and its flag.
  std::vector<uint8_t> data = joinStreams(d, strings, nullptr, unicode);
  return frameSection(kClassesStart, kClassesEnd, data, highSize);
}

// The entries must come in ascending order of handle, because the steps between them are written
// as unsigned numbers. Offsets may go up or down. An empty list gives just the end mark.
std::vector<uint8_t> encodeDwgObjectMap(const std::vector<DwgMapEntry>& entries) {
  std::vector<uint8_t> out;
  size_t i = 0;
  // Fills in the size, then adds the CRC. The order matters: the CRC covers the two size bytes,
  // and the size must not count the CRC.
  auto closeBlock = [&](size_t at) {
    const size_t size = out.size() - at;
    out[at] = static_cast<uint8_t>(size >> 8);
    out[at + 1] = static_cast<uint8_t>(size);
    uint16_t crc = DwgBitReader::crc8(0xC0C1, out.data() + at, size);
    out.push_back(static_cast<uint8_t>(crc >> 8));
    out.push_back(static_cast<uint8_t>(crc));
  };
  while (i < entries.size()) {
    const size_t at = out.size();
    // Two bytes hold the place of the block's size until closeBlock knows it.
    out.push_back(0);
    out.push_back(0);
    // Each block counts from zero again, as the reader decodes it without knowing the one before.
    uint64_t handle = 0;
    int64_t offset = 0;
    while (i < entries.size()) {
      // The entry goes into a writer of its own first, since the length of its modular numbers
      // must be known before deciding whether it still fits.
      DwgBitWriter w(DwgRelease::R2004);
      w.UMC(entries[i].handle - handle);
      w.MC(static_cast<int64_t>(entries[i].offset) - offset);
      // The 2032 bytes include the size field but not the CRC. An entry that does not fit is not
      // counted as done, and the next block encodes it again from zero. An empty block has room
      // for any entry, so the outer loop moves on each time.
      if (out.size() - at + w.bytes().size() > 2032) break;
      out.insert(out.end(), w.bytes().begin(), w.bytes().end());
      // The base for the next step changes only once the entry is in the block.
      handle = entries[i].handle;
      offset = static_cast<int64_t>(entries[i].offset);
      ++i;
    }
    closeBlock(at);
  }
  // A closing block without entries has size 2: the bytes 0 and 2, followed by its CRC. The reader
  // stops at it.
  const size_t at = out.size();
  out.push_back(0);
  out.push_back(0);
  closeBlock(at);
  return out;
}
