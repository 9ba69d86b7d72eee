/*
 * Defines the class members of OdDbGiDrawPE, a child of OdRxObject.
 */
#include "kit/db/DbGiHooks.h"

ODRX_DEFINE_MEMBERS(OdDbGiDrawPE, OdRxObject, L"")
