/*
 * Translates between the hyperlink objects a program works with and the PE_URL groups in an
 * object's extended data. getHyperlinkCollection builds at most one link from those groups,
 * setHyperlinkCollection writes the first link back, and the count and presence queries rest on
 * the read. A collection is a detached copy, so a change to it reaches the entity only through
 * setHyperlinkCollection. odDbRegisterHyperlinkPE has to run before an entity's queryX can find
 * the service.
 */
#include "kit/db/DbHyperlink.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbTables.h"

ODRX_DEFINE_MEMBERS(OdDbHyperlinkCollection, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdDbEntityHyperlinkPE, OdRxObject, L"")

OdString OdDbHyperlink::getDisplayString() const {
  if (!m_description.isEmpty()) return m_description;
  return m_subLocation.isEmpty() ? m_name : m_name + L"#" + m_subLocation;
}

// The collection keeps ownership: the pointer holds until the item is removed or the collection
// goes. Inserting other links does not move it, as each is held through its own unique_ptr.
OdDbHyperlink* OdDbHyperlinkCollection::item(int index) const {
  if (index < 0 || index >= count()) throw OdError(eInvalidIndex);
  return m_items[static_cast<size_t>(index)].get();
}

void OdDbHyperlinkCollection::insertAt(int index, const OdString& name, const OdString& description,
                                       const OdString& subLocation) {
  // An index equal to count() is valid here, unlike in item and removeAt: it appends, which
  // addTail relies on.
  if (index < 0 || index > count()) throw OdError(eInvalidIndex);
  auto link = std::make_unique<OdDbHyperlink>();
  link->setName(name);
  link->setDescription(description);
  link->setSubLocation(subLocation);
  m_items.insert(m_items.begin() + index, std::move(link));
}

void OdDbHyperlinkCollection::addHead(const OdString& n, const OdString& d, const OdString& s) { insertAt(0, n, d, s); }
void OdDbHyperlinkCollection::addTail(const OdString& n, const OdString& d, const OdString& s) { insertAt(count(), n, d, s); }

void OdDbHyperlinkCollection::removeAt(int index) {
  if (index < 0 || index >= count()) throw OdError(eInvalidIndex);
  m_items.erase(m_items.begin() + index);
}

void OdDbHyperlinkCollection::removeHead() { removeAt(0); }
// On an empty collection this passes -1, so removeAt raises eInvalidIndex.
void OdDbHyperlinkCollection::removeTail() { removeAt(count() - 1); }

void OdDbEntityHyperlinkPE::getHyperlinkCollection(const OdRxObject* object, OdDbHyperlinkCollectionPtr& collection,
                                                   bool, bool) {
  // Set before the early returns, so the caller gets an empty collection and getHyperlinkCount can
  // use it without a null test.
  collection = OdDbHyperlinkCollectionPtr(new OdDbHyperlinkCollection);
  const OdDbObject* obj = OdDbObject::cast(object).get();
  if (!obj) return;
  OdResBufPtr rb = obj->xData(L"PE_URL");
  if (rb.isNull()) return;
  // 1000 address, then (inside 1002 braces) 1000 description and 1000 sub-location.
  OdString texts[3];
  int n = 0, depth = 0;
  for (OdResBufPtr p = rb->next(); !p.isNull(); p = p->next()) {
    if (p->restype() == 1002) {
      depth += p->getString() == L"{" ? 1 : -1;
      continue;
    }
    // Texts are told apart by position alone: "a.dwg", {, "Plan", "View1", } fills all three in
    // order. Texts in deeper braces, or after the third, are passed over.
    if (p->restype() == 1000 && depth <= 1 && n < 3) texts[n++] = p->getString();
  }
  if (n > 0) collection->addTail(texts[0], texts[1], texts[2]);
}

void OdDbEntityHyperlinkPE::setHyperlinkCollection(OdRxObject* object, const OdDbHyperlinkCollection* collection) {
  OdDbObject* obj = OdDbObject::cast(object).get();
  if (!obj) throw OdError(eNotThatKindOfClass);
  OdResBufPtr head = OdResBuf::newRb(1001, OdString(L"PE_URL"));
  if (collection && collection->count() > 0) {
    const OdDbHyperlink* link = collection->item(0);
    OdResBufPtr tail = head;
    auto add = [&](int code, const OdString& text) {
      OdResBufPtr rb = OdResBuf::newRb(code, text);
      tail->setNext(rb);
      tail = rb;
    };
    add(1000, link->name());
    if (!link->description().isEmpty() || !link->subLocation().isEmpty()) {
      add(1002, L"{");
      // Written even when empty, to hold its place: otherwise the reader would take the
      // sub-location for the description.
      add(1000, link->description());
      if (!link->subLocation().isEmpty()) add(1000, link->subLocation());
      add(1002, L"}");
    }
    // The application must be registered for its extended data to be written.
    if (OdDbDatabase* db = obj->database()) {
      OdDbRegAppTablePtr apps = OdDbRegAppTable::cast(db->getRegAppTableId().openObject(OdDb::kForWrite).get());
      if (!apps.isNull() && !apps->has(L"PE_URL")) {
        OdDbRegAppTableRecordPtr app = OdDbRegAppTableRecord::createObject();
        app->setName(L"PE_URL");
        apps->add(app);
      }
    }
  }
  obj->setXData(head);
}

OdUInt32 OdDbEntityHyperlinkPE::getHyperlinkCount(const OdRxObject* object, bool ignoreBlockDefinition) {
  OdDbHyperlinkCollectionPtr c;
  getHyperlinkCollection(object, c, false, ignoreBlockDefinition);
  return static_cast<OdUInt32>(c->count());
}

bool OdDbEntityHyperlinkPE::hasHyperlink(const OdRxObject* object, bool ignoreBlockDefinition) {
  // Hyperlinks live in the extended data: an object without any has none, and no collection is
  // built to tell so (asked for every entity drawn).
  if (object && object->isKindOf(OdDbObject::desc())) {
    // Data of another application passes this test too, so the full read below still decides.
    const OdDbDxfGroupArray* xdata = static_cast<const OdDbObject*>(object)->xDataGroups();
    if (!xdata || xdata->empty()) return false;
  }
  return getHyperlinkCount(object, ignoreBlockDefinition) > 0;
}

void odDbRegisterHyperlinkPE() {
  static OdStaticRxObject<OdDbEntityHyperlinkPE> pe;
  OdDbEntity::desc()->addX(OdDbEntityHyperlinkPE::desc(), &pe);
}
