/*
 * Attaches the drawing extensions to their classes and remembers each pair in a list so that they
 * can be removed again; a shared flag makes repeated initialize or uninitialize calls do nothing.
 */
#include <vector>

#include "kit/gs/GsAbstractViewPE.h"
#include "kit/gs/GsDbDraw.h"

namespace {

struct Attached {
  OdRxClass* cls;
  OdDbGiDrawPE* pe;
};

std::vector<Attached>& attachedList() {
  static std::vector<Attached> list;
  return list;
}

bool& initialized() {
  static bool done = false;
  return done;
}

}  // namespace

namespace OdGsDbDraw {

void attach(OdRxClass* cls, OdDbGiDrawPE* pe) {
  cls->addX(OdDbGiDrawPE::desc(), pe);
  attachedList().push_back({cls, pe});
}

void detachAll() {
  // An extension is removed only while it is still the one attached here; a replacement set by
  // other code stays in place.
  for (const Attached& a : attachedList())
    if (a.cls->getX(OdDbGiDrawPE::desc()).get() == a.pe) a.cls->delX(OdDbGiDrawPE::desc());
  attachedList().clear();
}

}  // namespace OdGsDbDraw

void odgsInitialize() {
  if (initialized()) return;
  initialized() = true;
  OdGsDbDraw::registerCurves();
  OdGsDbDraw::registerBlocks();
  OdGsDbDraw::registerTexts();
  OdGsDbDraw::registerOthers();
  OdGsDbDraw::registerProxies();
  odgsRegisterAbstractViews();
}

void odgsUninitialize() {
  if (!initialized()) return;
  OdGsDbDraw::detachAll();
  initialized() = false;
}
