// Decoding the header variables, the classes and the object map of a DWG file. The header
// variables are a table: each entry names the bit code, the DXF variable and group it becomes,
// and the releases that store it, so that a writer can walk the same table back.
#include "DwgHeader.h"

#include <cstring>

#include "DbHostAppServices.h"
#include "DwgSections.h"
#include "OdCharMapper.h"
#include "OdError.h"

namespace {

const uint8_t kHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                  0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                   0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

using R = DwgRelease;

// How a header variable is stored and what it becomes.
enum class Hv : uint8_t {
  B, BS, BL, BD, RC, BLL, TV, CMC, Time, P3BD, P2RD,
  Name,       // a handle: the variable is the name of the record it names
  Handle,     // a handle: the variable is the handle
  Own,        // a handle the reader itself needs
  Seed,       // the handle seed (in the data, not the handle stream)
  Flags,      // the flags of R2000 and later: several variables in one number
  PlotStyle,  // a handle present only when the plot style type before is 3
};

struct HeaderVar {
  Hv type;
  const char* name;  // null: read and not kept (not a DXF variable)
  int16_t code;
  R from, to;
  uint64_t DwgHeaderHandles::*own = nullptr;
};

constexpr R A = R::R13, Z = R::R2018;

// The variables in the order the header stores them.
const HeaderVar kHeaderVars[] = {
    {Hv::BLL, "$REQUIREDVERSIONS", 160, R::R2013, Z},
    {Hv::BD, nullptr, 0, A, Z}, {Hv::BD, nullptr, 0, A, Z}, {Hv::BD, nullptr, 0, A, Z}, {Hv::BD, nullptr, 0, A, Z},
    {Hv::TV, nullptr, 0, A, Z}, {Hv::TV, nullptr, 0, A, Z}, {Hv::TV, nullptr, 0, A, Z}, {Hv::TV, nullptr, 0, A, Z},
    {Hv::BL, nullptr, 0, A, Z}, {Hv::BL, nullptr, 0, A, Z},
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
    {Hv::BS, nullptr, 0, A, Z},  // ISOLINES
    {Hv::BS, "$CMLJUST", 70, A, Z},
    {Hv::BS, nullptr, 0, A, Z},  // TEXTQLTY
    {Hv::BD, "$LTSCALE", 40, A, Z}, {Hv::BD, "$TEXTSIZE", 40, A, Z}, {Hv::BD, "$TRACEWID", 40, A, Z},
    {Hv::BD, "$SKETCHINC", 40, A, Z}, {Hv::BD, "$FILLETRAD", 40, A, Z}, {Hv::BD, "$THICKNESS", 40, A, Z},
    {Hv::BD, "$ANGBASE", 50, A, Z}, {Hv::BD, "$PDSIZE", 40, A, Z}, {Hv::BD, "$PLINEWID", 40, A, Z},
    {Hv::BD, "$USERR1", 40, A, Z}, {Hv::BD, "$USERR2", 40, A, Z}, {Hv::BD, "$USERR3", 40, A, Z},
    {Hv::BD, "$USERR4", 40, A, Z}, {Hv::BD, "$USERR5", 40, A, Z},
    {Hv::BD, "$CHAMFERA", 40, A, Z}, {Hv::BD, "$CHAMFERB", 40, A, Z}, {Hv::BD, "$CHAMFERC", 40, A, Z},
    {Hv::BD, "$CHAMFERD", 40, A, Z},
    {Hv::BD, nullptr, 0, A, Z},  // FACETRES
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
    {Hv::BS, nullptr, 0, R::R2000, Z}, {Hv::BS, nullptr, 0, R::R2000, Z},  // TSTACKALIGN, TSTACKSIZE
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

std::string hexText(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof(buf), "%llX", static_cast<unsigned long long>(v));
  return buf;
}

OdString offsetText(uint64_t v) {
  OdString s;
  s.format(L"0x%llX", static_cast<unsigned long long>(v));
  return s;
}

OdDbDxfGroup handleGroup(int code, uint64_t h) {
  OdDbDxfGroup g = OdDbDxfGroup::ofHandle(code, h);
  g.text = hexText(h);
  return g;
}

OdDbDxfGroupArray point(int code, const DwgPoint3& p, bool is3d) {
  OdDbDxfGroupArray g{OdDbDxfGroup::ofDouble(code, p.x), OdDbDxfGroup::ofDouble(code + 10, p.y)};
  if (is3d) g.push_back(OdDbDxfGroup::ofDouble(code + 20, p.z));
  return g;
}

// The dates of the header: a Julian day and the milliseconds into it.
double julian(int32_t days, int32_t ms) { return days + ms / 86400000.0; }

bool hasHighSize(const DwgSections& s) {
  return (s.release >= DwgRelease::R2010 && s.maintenanceVersion > 3) || s.release >= DwgRelease::R2018;
}

[[noreturn]] void sectionFail(const wchar_t* section, uint64_t offset, const OdString& what) {
  throw OdError(eCorruptedFile, OdString(section) + L" (offset " + offsetText(offset) + L"): " + what);
}

// The frame of the header and classes sections: start sentinel, size, [high size], data, CRC,
// end sentinel. Returns the data's start byte and checks the CRC.
struct Frame {
  uint64_t dataStart = 0;  // byte after the size (and high size)
  uint64_t size = 0;       // bytes of data
};

Frame openFrame(const std::vector<uint8_t>& bytes, const uint8_t* sentinel, const DwgSections& s,
                const wchar_t* section, OdDbAuditInfo* audit) {
  if (bytes.size() < 16 + 4 + 2) sectionFail(section, 0, L"the section is too short");
  if (std::memcmp(bytes.data(), sentinel, 16) != 0) sectionFail(section, 0, L"its start sentinel is damaged");
  Frame f;
  f.size = bytes[16] | (bytes[17] << 8) | (bytes[18] << 16) | (static_cast<uint64_t>(bytes[19]) << 24);
  f.dataStart = 20;
  if (hasHighSize(s)) f.dataStart += 4;
  if (f.dataStart > bytes.size() || f.size > bytes.size() - f.dataStart)
    sectionFail(section, 16, L"its size runs past its end");
  // The CRC follows the data and covers them from the size on.
  uint64_t crcAt = f.dataStart + f.size;
  if (crcAt + 2 <= bytes.size()) {
    uint16_t stored = static_cast<uint16_t>(bytes[crcAt] | (bytes[crcAt + 1] << 8));
    uint16_t crc = DwgBitReader::crc8(0xC0C1, bytes.data() + 16, static_cast<size_t>(crcAt - 16));
    if (crc != stored) {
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

void dwgSplitSectionStreams(DwgSectionStreams& s, uint64_t sizeFieldBit, uint64_t endBit) {
  // Strings: a flag in the last bit of the data says whether the data end with a string stream;
  // its size (in bits) lies in the 16 bits before the flag (with 15 more bits before those when
  // the top bit is set).
  s.strings = s.data;
  s.handles = s.data;
  if (endBit > s.data.end() || endBit < sizeFieldBit) throw DwgReadError("the section's bit size is out of range");
  s.handles.setRange(endBit, s.data.end());
  uint64_t flagAt = endBit - 1;
  DwgBitReader probe = s.data;
  probe.setRange(0, endBit);
  probe.seek(flagAt);
  uint64_t dataEnd = endBit;
  if (probe.B()) {
    if (flagAt < 16) throw DwgReadError("a string stream size outside the data");
    uint64_t at = flagAt - 16;
    probe.seek(at);
    uint64_t size = static_cast<uint16_t>(probe.RS());
    if (size & 0x8000) {
      if (at < 16) throw DwgReadError("a string stream size outside the data");
      at -= 16;
      probe.seek(at);
      uint64_t hi = static_cast<uint16_t>(probe.RS());
      size = (size & 0x7FFF) | (hi << 15);
    }
    if (size > at) throw DwgReadError("a string stream larger than its data");
    s.strings.setRange(at - size, at);
    dataEnd = at - size;
  } else {
    s.strings.setRange(flagAt, flagAt);
    dataEnd = flagAt;
  }
  uint64_t start = s.data.position();
  if (start > dataEnd) throw DwgReadError("the data and the string stream overlap");
  s.data.setRange(start, dataEnd);
  s.data.setStringStream(&s.strings);
}

DwgHeader decodeDwgHeader(const DwgSections& sections, OdDbAuditInfo* audit) {
  const std::vector<uint8_t>& bytes = sections.header;
  const wchar_t* kName = L"the header variables";
  Frame frame = openFrame(bytes, kHeaderStart, sections, kName, audit);
  OdCodePageId cp = sections.codePage < CP_CNT ? static_cast<OdCodePageId>(sections.codePage) : CP_ANSI_1252;
  DwgSectionStreams st;
  st.data = DwgBitReader(bytes.data(), static_cast<size_t>(frame.dataStart + frame.size), sections.release, cp);
  st.data.seek(frame.dataStart * 8);
  DwgRelease rel = sections.release;
  if (rel >= DwgRelease::R2007) {
    // The bit size counts from its own field on.
    uint64_t sizeField = st.data.position();
    uint64_t bitSize = static_cast<uint32_t>(st.data.RL());
    dwgSplitSectionStreams(st, sizeField, sizeField + bitSize);
  } else {
    st.handles = st.data;
  }
  DwgBitReader& d = st.data;
  DwgBitReader& h = rel >= DwgRelease::R2007 ? st.handles : st.data;

  DwgHeader out;
  OdDbHeaderVars& vars = out.vars;
  vars.setString("$ACADVER", 1, OdString(dwgReleaseName(rel)));
  vars.setInt("$ACADMAINTVER", 70, sections.maintenanceVersion);
  OdString cpName = OdCharMapper::codepageIdToDesc(cp);
  vars.setString("$DWGCODEPAGE", 3, cpName.isEmpty() ? OdString(L"ANSI_1252") : cpName);

  int16_t lastShort = 0;
  try {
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
        case Hv::Time: {
          int32_t days = d.BL();
          int32_t ms = d.BL();
          g.push_back(OdDbDxfGroup::ofDouble(v.code, julian(days, ms)));
          break;
        }
        case Hv::P3BD: g = point(v.code, d.P3BD(), true); break;
        case Hv::P2RD: g = point(v.code, d.P2RD(), false); break;
        case Hv::Seed: {
          DwgHandleRef r = d.H();
          out.handseed = r.value;
          g.push_back(handleGroup(v.code, r.value));
          break;
        }
        case Hv::Name: {
          DwgHandleRef r = h.H();
          out.names.push_back({v.name, v.code, r.value});
          g.push_back(OdDbDxfGroup::ofText(v.code, std::string()));
          break;
        }
        case Hv::Handle: g.push_back(handleGroup(v.code, h.H().value)); break;
        case Hv::PlotStyle:
          if (lastShort != 3) continue;
          g.push_back(handleGroup(v.code, h.H().value));
          break;
        case Hv::Own: {
          uint64_t value = h.H().value;
          if (v.own) out.handles.*(v.own) = value;
          break;
        }
        case Hv::Flags: {
          int32_t f = d.BL();
          vars.setInt("$CELWEIGHT", 370, dwgLineWeight(f & 0x1F));
          vars.setInt("$ENDCAPS", 280, (f & 0x60) >> 5);
          vars.setInt("$JOINSTYLE", 280, (f & 0x180) >> 7);
          vars.setInt("$LWDISPLAY", 290, (f & 0x200) ? 0 : 1);
          vars.setInt("$XEDIT", 290, (f & 0x400) ? 0 : 1);
          vars.setInt("$EXTNAMES", 290, (f & 0x800) ? 1 : 0);
          vars.setInt("$PSTYLEMODE", 290, (f & 0x2000) ? 1 : 0);
          vars.setInt("$OLESTARTUP", 290, (f & 0x4000) ? 1 : 0);
          break;
        }
      }
      if (v.name && !g.empty()) vars.set(v.name, std::move(g));
    }
  } catch (const DwgReadError& e) {
    // The variables read so far are kept when recovering; the drawing needs the handles after
    // them, so a header cut short is damage that plain reading does not go past.
    uint64_t at = d.position() / 8;
    if (!audit) sectionFail(kName, at, OdString(e.what()));
    audit->errorsFound(1);
    audit->printError(OdString(kName) + L": " + OdString(e.what()), L"offset " + offsetText(at), OdString(),
                      L"the rest left at defaults");
    audit->errorsFixed(1);
  }
  // MEASUREMENT lives in the template section.
  if (const DwgSection* t = sections.find("AcDb:Template")) {
    const std::vector<uint8_t>& b = t->data;
    if (b.size() >= 4) {
      size_t n = b[0] | (b[1] << 8);
      if (2 + n + 2 <= b.size()) vars.setInt("$MEASUREMENT", 70, b[2 + n] | (b[3 + n] << 8));
    }
  }
  return out;
}

std::vector<DwgClass> decodeDwgClasses(const DwgSections& sections, OdDbAuditInfo* audit) {
  std::vector<DwgClass> out;
  const std::vector<uint8_t>& bytes = sections.classes;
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
    int count = -1;
    if (rel >= DwgRelease::R2004) {
      int maxNumber = static_cast<uint16_t>(d.BS());
      d.RC();
      d.RC();
      d.B();
      if (maxNumber < 499 || maxNumber > 499 + 65535) sectionFail(kName, frame.dataStart, L"an impossible class count");
      count = maxNumber - 499;
      // Each class takes at least 20 bits.
      d.require(static_cast<uint64_t>(count), 20, "more classes than the section holds");
    }
    for (int i = 0; count < 0 ? d.bitsLeft() >= 8 * 2 : i < count; ++i) {
      if (count < 0 && d.position() / 8 + 1 >= dataEnd) break;
      DwgClass c;
      c.number = static_cast<uint16_t>(d.BS());
      c.proxyFlags = static_cast<uint16_t>(d.BS());
      c.appName = d.TV();
      c.className = d.TV();
      c.dxfName = d.TV();
      c.wasZombie = d.B();
      int itemClass = static_cast<uint16_t>(d.BS());
      c.isEntity = itemClass == 0x1F2;
      if (rel >= DwgRelease::R2004) {
        c.instanceCount = d.BL();
        d.BL();  // the release and maintenance release that made the class
        d.BL();
        d.BL();
        d.BL();
      }
      out.push_back(std::move(c));
    }
  } catch (const DwgReadError& e) {
    uint64_t at = st.data.position() / 8;
    if (!audit) sectionFail(kName, at, OdString(e.what()));
    audit->errorsFound(1);
    audit->printError(OdString(kName) + L": " + OdString(e.what()), L"offset " + offsetText(at), OdString(),
                      L"the classes read so far kept");
    audit->errorsFixed(1);
  }
  return out;
}

std::vector<DwgMapEntry> decodeDwgObjectMap(const DwgSections& sections, OdDbAuditInfo* audit) {
  std::vector<DwgMapEntry> out;
  const std::vector<uint8_t>& b = sections.handles;
  const wchar_t* kName = L"the object map";
  size_t pos = 0;
  auto problem = [&](size_t at, const wchar_t* what) {
    if (!audit) sectionFail(kName, at, what);
    audit->errorsFound(1);
    audit->printError(OdString(kName) + L": " + what, L"offset " + offsetText(at), OdString(), L"the rest left out");
    audit->errorsFixed(1);
  };
  // Blocks of at most 2032 bytes: a big-endian size (counting itself), pairs of modular numbers
  // (handle step, offset step; each block starts again from 0), a big-endian CRC. A block of
  // size 2 ends the map.
  while (pos + 2 <= b.size()) {
    uint64_t handle = 0;
    int64_t offset = 0;
    size_t size = (b[pos] << 8) | b[pos + 1];
    if (size <= 2) break;
    if (size > 2040 || pos + size + 2 > b.size()) {
      problem(pos, L"a block's size runs past the end of the map");
      break;
    }
    uint16_t stored = static_cast<uint16_t>((b[pos + size] << 8) | b[pos + size + 1]);
    uint16_t crc = DwgBitReader::crc8(0xC0C1, b.data() + pos, size);
    if (crc != stored && sections.release != DwgRelease::R14) {
      // R14 writes blocks whose CRCs do not match; they are read all the same.
      problem(pos + size, L"a block's CRC does not match");
      if (!audit) break;
    }
    DwgBitReader r(b.data() + pos, size, sections.release);
    r.seek(16);
    try {
      while (r.bitsLeft() >= 16) {
        uint64_t step = r.UMC();
        int64_t delta = r.MC();
        handle += step;
        offset += delta;
        if (offset < 0) throw DwgReadError("an object offset before the start of the objects");
        out.push_back({handle, static_cast<uint64_t>(offset)});
      }
    } catch (const DwgReadError& e) {
      problem(pos + r.position() / 8, L"a block's entries are damaged");
      if (!audit) break;
    }
    pos += size + 2;
  }
  return out;
}

int dwgLineWeight(int index) {
  static const int kWeights[32] = {0,   5,   9,   13,  15,  18,  20,  25,  30,  35, 40, 50, 53, 60, 70, 80,
                                   90,  100, 106, 120, 140, 158, 200, 211, 0,   0,  0,  0,  0,  -1, -2, -3};
  return kWeights[index & 31];
}

int dwgLineWeightIndex(int lineWeight) {
  for (int i = 0; i < 32; ++i)
    if (dwgLineWeight(i) == lineWeight) return i;
  return 29;
}
