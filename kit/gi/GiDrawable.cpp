/*
 * Defines what ODRX_DECLARE_MEMBERS declares in OdGiDrawable, with OdRxObject as its base.
 */
#include "kit/gi/GiDrawable.h"

ODRX_DEFINE_MEMBERS(OdGiDrawable, OdRxObject, L"")
