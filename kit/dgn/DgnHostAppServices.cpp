// The kit's DGN host services (see DgnHostAppServices.h).
#include "kit/dgn/DgnHostAppServices.h"

ODRX_DEFINE_MEMBERS(OdDgHostAppServices, OdDbBaseHostAppServices, L"")

OdString OdDgHostAppServices::findFile(const OdString& fileName, OdDbBaseDatabase* database, FindFileHint hint) {
  return OdDbBaseHostAppServices::findFile(fileName, database, hint);
}
