// The kinds of file the program writes and reads, in the numbering of its output formats: the
// output format of a run (-F=), the kind of the input drawing, and the kind an input is treated
// as (-TREATAS).
#pragma once

enum class FileFormat : int {
  ListShown = -1,  // -F=? printed the list of formats; the run ends
  None = 0,
  // The older numbers of the raster formats, each written exactly as its current number.
  OldJpeg = 9,
  OldGif = 10,
  OldPng = 11,
  OldTiff = 12,
  OldCcitt = 13,
  OldCcittFax = 14,
  Dwf = 1000,
  Svf = 1001,
  Wmf = 1003,
  Ai = 1004,
  Eps = 1005,
  Ps = 1006,
  Pdf = 1007,
  Plt = 1008,
  Hp2 = 1009,
  Iges = 1010,
  Cdl = 1011,
  Cgm = 1012,
  Dwg = 1013,
  Dxf = 1014,
  BinaryDxf = 1015,
  Svg = 1016,
  Svgz = 1017,
  SimpleSvg = 1018,
  ExtentsReport = 1019,
  Text = 1020,
  Dgn = 1021,
  Swf = 1022,
  JavaScript = 1023,
  Jpeg = 2000,
  Png = 2001,
  Gif = 2002,
  Tiff = 2003,
  RasterWmf = 2004,
  Psd = 2005,
  Tga = 2006,
  RasterEps = 2007,
  SunRaster = 2008,
  Wpg = 2009,
  Pict = 2010,
  Gem = 2011,
  MacPaint = 2012,
  Pcx = 2013,
  Bmp = 2014,
  RasterPdf = 2017,
  RasterSvg = 2018,
  RasterSvgz = 2019,
  JsonRaster = 2020,
  Awd = 2100,
  Cals = 2101,
  G4 = 2102,
  Ccitt = 2103,
  Fax = 2105,
  Ioca = 2106,
  IocaMono = 2107,
  WinFax = 2108,
};

// The number of a format as the run statistics and messages show it.
constexpr int FormatNumber(FileFormat format) { return static_cast<int>(format); }

// The current number of a raster format given by its older number (9 JPEG, 10 GIF, 11 PNG,
// 12 TIFF, 13 and 14 CCITT group 4 TIFF); any other format as it is.
constexpr FileFormat CurrentFormatNumber(FileFormat format) {
  switch (format) {
    case FileFormat::OldJpeg: return FileFormat::Jpeg;
    case FileFormat::OldGif: return FileFormat::Gif;
    case FileFormat::OldPng: return FileFormat::Png;
    case FileFormat::OldTiff: return FileFormat::Tiff;
    case FileFormat::OldCcitt:
    case FileFormat::OldCcittFax: return FileFormat::Ccitt;
    default: return format;
  }
}

// SVG or compressed SVG: the formats the SVG writer writes.
constexpr bool IsSvgFormat(FileFormat format) { return format == FileFormat::Svg || format == FileFormat::Svgz; }

// The raster image formats, numbered from 2000 on.
constexpr bool IsImageFormat(FileFormat format) { return FormatNumber(format) >= 2000; }
