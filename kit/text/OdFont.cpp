/*
 * Splits font paths into stem and lower-case extension, cutting at the last slash or backslash,
 * whichever comes later.
 */
#include "OdFont.h"

ODRX_DEFINE_MEMBERS(OdFont, OdRxObject, L"")

namespace {
int lastSeparator(const OdString& path) {
  int slash = path.reverseFind(L'/');
  int back = path.reverseFind(L'\\');
  return slash > back ? slash : back;
}
}  // namespace

OdString odFontFileStem(const OdString& path) {
  OdString name = path.mid(lastSeparator(path) + 1);
  int dot = name.reverseFind(L'.');
  // A leading dot is kept: ".shx" has the stem ".shx".
  if (dot > 0) name = name.left(dot);
  return name;
}

OdString odFontFileExtension(const OdString& path) {
  OdString name = path.mid(lastSeparator(path) + 1);
  int dot = name.reverseFind(L'.');
  if (dot < 0) return OdString();
  OdString ext = name.mid(dot + 1);
  ext.makeLower();
  return ext;
}
