// Branches whose entity classes the kit does not have yet: the entities take the generic path.
#include "ExSimpleView.h"

bool ExSimpleView::ProcessHatch(const OdDbEntity*) { return true; }
bool ExSimpleView::ProcessRasterImage(const OdDbEntity*) { return true; }
bool ExSimpleView::ProcessOleFrame(const OdDbEntity*) { return true; }
