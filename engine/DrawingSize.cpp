// Counting the primitives a drawing's spaces draw, from its block structure.
#include "engine/DrawingSize.h"

#include <algorithm>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbSymbolTable.h"

double DrawingSizeEstimate::BlockPrimitives(OdDbStub* blockId) {
  if (!blockId) return 0;
  if (auto known = m_counts.find(blockId); known != m_counts.end()) return known->second;
  if (!m_counting.insert(blockId).second) return 0;  // drawn again inside itself: drawing stops there
  double count = 0;
  OdDbObjectPtr object = OdDbObjectId(blockId).openObject();
  if (const auto* block = dynamic_cast<const OdDbBlockTableRecord*>(object.get())) {
    // A copy: counting opens objects, which must not disturb the list being walked.
    const std::vector<OdDbStub*> entities = block->entityIds();
    for (OdDbStub* entity : entities) count += EntityPrimitives(entity);
  }
  m_counting.erase(blockId);
  m_counts.emplace(blockId, count);
  return count;
}

double DrawingSizeEstimate::EntityPrimitives(OdDbStub* entityId) {
  OdDbObjectPtr object = OdDbObjectId(entityId).openObject();
  if (!object.get()) return 0;
  // The class tests walk the class chain before a cast: a failing dynamic_cast compares type
  // names, and most entities are neither references nor dimensions.
  if (!object->isKindOf(OdDbBlockReference::desc()) && !object->isKindOf(OdDbDimension::desc())) return 1;
  if (const auto* reference = odDynamicCast<const OdDbBlockReference>(object.get())) {
    double cells = 1;
    const auto* array =
        reference->isKindOf(OdDbMInsertBlock::desc()) ? dynamic_cast<const OdDbMInsertBlock*>(reference) : nullptr;
    if (array) {
      cells = std::max<double>(1, array->rows()) * std::max<double>(1, array->columns());
      // The kit draws an array of more than 100,000 cells once.
      if (cells > 100000) cells = 1;
    }
    const double attributes = static_cast<double>(reference->attributeIds().size());
    return 1 + cells * (BlockPrimitives(reference->blockTableRecord().stub()) + attributes);
  }
  if (const auto* dimension = dynamic_cast<const OdDbDimension*>(object.get()))
    return 1 + BlockPrimitives(dimension->dimBlockId().stub());
  return 1;
}

double DrawingSizeEstimate::LargestSpacePrimitives() {
  double largest = 0;
  if (!m_database) return largest;
  OdDbObjectPtr object = m_database->getBlockTableId().openObject();
  const auto* table = dynamic_cast<const OdDbSymbolTable*>(object.get());
  if (!table) return largest;
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr record = it->getRecordId().openObject();
    const auto* block = dynamic_cast<const OdDbBlockTableRecord*>(record.get());
    if (block && block->isLayout()) largest = std::max(largest, BlockPrimitives(it->getRecordId().stub()));
  }
  return largest;
}
