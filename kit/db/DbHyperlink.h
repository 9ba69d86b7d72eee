// Hyperlinks of entities. The drawing formats keep an entity's hyperlink in its extended data
// (application "PE_URL": the address, then in braces the description and the sub-location).
#pragma once

#include "kit/db/DbEntity.h"

class OdDbHyperlink {
 public:
  OdString name() const { return m_name; }  // the address
  void setName(const OdString& name) { m_name = name; }
  OdString description() const { return m_description; }
  void setDescription(const OdString& description) { m_description = description; }
  OdString subLocation() const { return m_subLocation; }
  void setSubLocation(const OdString& subLocation) { m_subLocation = subLocation; }
  // What is shown: the description, or the address when there is none (with "#" and the
  // sub-location when there is one).
  OdString getDisplayString() const;
  bool isOutermostContainer() const { return true; }
  int getNestedLevel() const { return 0; }

 private:
  OdString m_name, m_description, m_subLocation;
};

class OdDbHyperlinkCollection : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbHyperlinkCollection)
  int count() const { return static_cast<int>(m_items.size()); }
  OdDbHyperlink* item(int index) const;
  void addHead(const OdString& name, const OdString& description, const OdString& subLocation = OdString());
  void addTail(const OdString& name, const OdString& description, const OdString& subLocation = OdString());
  void insertAt(int index, const OdString& name, const OdString& description, const OdString& subLocation = OdString());
  void removeHead();
  void removeTail();
  void removeAt(int index);

 private:
  std::vector<std::unique_ptr<OdDbHyperlink>> m_items;
};
using OdDbHyperlinkCollectionPtr = OdSmartPtr<OdDbHyperlinkCollection>;

// The hyperlink service of entities (a protocol extension of OdDbEntity, registered by the
// database: OdDbEntityHyperlinkPE::cast(entity->queryX(OdDbEntityHyperlinkPE::desc()))).
class OdDbEntityHyperlinkPE : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbEntityHyperlinkPE)
  // The entity's hyperlinks (the first only ones; block contents are not searched).
  virtual void getHyperlinkCollection(const OdRxObject* object, OdDbHyperlinkCollectionPtr& collection,
                                      bool oneOnly = false, bool ignoreBlockDefinition = true);
  // Stores the first hyperlink of the collection (an empty collection removes it); the
  // application "PE_URL" is registered in the database when needed.
  virtual void setHyperlinkCollection(OdRxObject* object, const OdDbHyperlinkCollection* collection);
  virtual OdUInt32 getHyperlinkCount(const OdRxObject* object, bool ignoreBlockDefinition = true);
  virtual bool hasHyperlink(const OdRxObject* object, bool ignoreBlockDefinition = true);
};
using OdDbEntityHyperlinkPEPtr = OdSmartPtr<OdDbEntityHyperlinkPE>;

// Registers the hyperlink service on OdDbEntity (done by odDbRegisterClasses).
void odDbRegisterHyperlinkPE();
