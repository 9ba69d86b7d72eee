/*
 * Creates a layout's device wrapper and runs its placement callback around the forwarded update
 * and resize calls.
 */
#include "kit/gs/GsLayoutHelper.h"

ODRX_DEFINE_MEMBERS(OdGsLayoutHelper, OdGsDevice, L"")

OdSmartPtr<OdGsLayoutHelper> OdGsLayoutHelper::create(OdGsDevice* underlying, OdDbStub* layoutId) {
  if (!underlying) throw OdError(eNullObjectPointer, L"A layout needs a device");
  OdSmartPtr<OdGsLayoutHelper> h(new OdGsLayoutHelper);
  h->m_device = underlying;
  h->m_layoutId = layoutId;
  return h;
}

void OdGsLayoutHelper::update(OdGsDCRect* pUpdatedRect) {
  if (m_placement) m_placement(*this);
  m_device->update(pUpdatedRect);
}

void OdGsLayoutHelper::onSize(const OdGsDCRect& outputRect) {
  m_device->onSize(outputRect);
  // Runs after the resize, so that a placement asking for the size reaches a device already told
  // the new one.
  if (m_placement) m_placement(*this);
}
