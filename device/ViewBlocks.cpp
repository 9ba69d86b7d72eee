// Hyperlinks, block references, dimensions and attributes in the view's dispatch.
#include <algorithm>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbHyperlink.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "svg/DRAWSVG.h"
#include "device/DeviceState.h"
#include "device/DeviceSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "device/ExSimpleView.h"
#include "device/Extents.h"
#include "log/Messages.h"
#include "common/NameRoutines.h"
#include "common/RunOptions.h"
#include "common/StringUtils.h"
#include "translate/TRANS_BASE2.h"

namespace {

// Tags are written into the SVG output: the characters XML reserves are escaped.
std::string EscapeTag(std::string tag) {
  // A tag without any of the characters below (most tags) has nothing to escape.
  if (tag.find_first_of("&'\"<>+") == std::string::npos) return tag;
  ReplaceAll(tag, "&", "&amp;");
  ReplaceAll(tag, "'", "&apos;");
  ReplaceAll(tag, "\"", "&quot;");
  ReplaceAll(tag, "<", "&lt;");
  ReplaceAll(tag, ">", "&gt;");
  ReplaceAll(tag, "+", "&#43;");
  return tag;
}

// An attribute's tag as the block groups list it: its ASCII form, escaped for XML, read back. A tag
// of plain characters with nothing to escape is that already (and is handed back as it came).
OdString ListedTag(OdString tag) {
  if (IsPlainAscii(tag.str()) && tag.str().find_first_of(L"&'\"<>+") == std::wstring::npos) return tag;
  return OdString(EscapeTag(AsciiText(tag)).c_str());
}

// An attribute's value as the block groups list it: its ASCII form read back (a value of plain
// characters is that already, and is handed back as it came).
OdString ListedValue(OdString value) {
  if (IsPlainAscii(value.str())) return value;
  return OdString(AsciiText(value).c_str());
}

bool IsImageExtension(const OdString& extension) {
  return extension.iCompare(L"png") == 0 || extension.iCompare(L"gif") == 0 || extension.iCompare(L"jpg") == 0 ||
         extension.iCompare(L"svg") == 0;
}

ColorRecord ColorOf(const OdDbEntity* entity) {
  ColorRecord record;
  const OdCmEntityColor color = entity->entityColor();
  if (color.isByColor())
    record.SetRgb(color.red(), color.green(), color.blue());
  else
    record.SetColorIndex(color.colorIndex());
  return record;
}

}  // namespace

void ExSimpleView::ProcessHyperlinks(const OdDbEntity* entity, EntityClass& kind) {
  CurrentHyperlink.empty();
  CurrentHyperlinkText.empty();
  if (m_writer) m_writer->ClearHyperlink();
  m_state->Drawn->HyperlinkRoomId.clear();
  // The service depends on the entity's class only (its own extension or that of a parent class).
  if (!kind.HyperlinkServiceKnown) {
    kind.HyperlinkService = entity->queryX(OdDbEntityHyperlinkPE::desc());
    kind.HyperlinkServiceKnown = true;
  }
  auto* service = static_cast<OdDbEntityHyperlinkPE*>(kind.HyperlinkService);
  if (!service || !RunSettings().HyperlinksOn || !service->hasHyperlink(entity, true)) return;
  OdDbHyperlinkCollectionPtr links;
  service->getHyperlinkCollection(entity, links, false, true);
  if (links.isNull()) return;
  const OdString prefix = OdString(m_settings->ViewerLinkHost.c_str()) + L"/rltl?s=&id=";
  for (int i = 0; i < links->count(); ++i) {
    const OdDbHyperlink* link = links->item(i);
    const OdString address = link->name();
    const OdString description = link->description();
    const int idAt = address.find(L"&id=");
    if (address.find(prefix) >= 0 && idAt >= 0) {
      m_state->Drawn->HyperlinkRoomId = AsciiText(address.mid(idAt + 4));
      if (m_writer) m_writer->ClearHyperlink();
      CurrentHyperlink.empty();
      CurrentHyperlinkText.empty();
      return;
    }
    if (IsDebugLevel(0)) {
      WriteStdoutLine("  *****************  Hyperlink    " + AsciiText(address));
      WriteStdoutLine("  *****************  Description  " + AsciiText(description));
      WriteStdoutLine("  *****************  DisplayString  " + AsciiText(link->getDisplayString()));
    }
    if (address.find(L"handle:") < 0 && address != CurrentHyperlink) {
      OdString trimmed = address;
      trimmed.trimLeft(L' ');
      trimmed.trimRight(L' ');
      const int kind = entity->isA() == OdDbBlockReference::desc() ? 1 : 2;
      if (m_writer) m_writer->SetHyperlink(trimmed, description, kind);
      CurrentHyperlink = address;
      CurrentHyperlinkText = description;
    }
  }
}

const ExSimpleView::BlockFacts& ExSimpleView::BlockFactsOf(const OdDbObjectId& id) {
  const OdDbStub* stub = id.stub();
  const AnonymousBlockNameMap& names = m_state->Facts->AnonymousBlockNames;
  if (stub) {
    auto known = m_blockFacts.find(stub);
    if (known != m_blockFacts.end()) {
      const BlockFacts& facts = *known->second;
      if (stub->object == facts.Object && stub->object && !(stub->flags & OdDbStub::kErased) &&
          stub->object->isA() == facts.Class && facts.Names == &names)
        return facts;
    }
  }
  BlockFacts& facts = m_blockFactStore.emplace_back();
  OdDbObjectPtr blockObject = id.openObject();
  const auto* block = odDynamicCast<const OdDbBlockTableRecord>(blockObject.get());
  facts.Anonymous = block && block->isAnonymous();
  facts.External = block && block->isFromExternalReference();
  facts.Plain.Name = getBlockName(block, names);
  facts.Upper.Name = facts.Plain.Name;
  facts.Upper.Name.makeUpper();
  for (BlockFacts::Named* named : {&facts.Plain, &facts.Upper}) {
    named->Viewport = named->Name.find(L"Viewport") >= 0;
    named->AnonymousCell = named->Name.find(L"AnonymusCell") >= 0;
    named->RoomLabel = named->Name.iCompare(L"QELM_Mark_RoomLabel") == 0;
  }
  facts.Names = &names;
  // (Kept for a record that opens; one that does not is read again at its next reference.)
  if (stub && stub->object && block) {
    facts.Object = stub->object;
    facts.Class = stub->object->isA();
    m_blockFacts[stub] = &facts;
  }
  return facts;
}

bool ExSimpleView::ProcessBlockReference(const OdDbEntity* entity, Pushed& pushed, bool& insideBlockReference) {
  static const OdString kLayerZero(L"0"), kByLayer(L"ByLayer");
  const auto* ref = static_cast<const OdDbBlockReference*>(entity);
  insideBlockReference = true;
  // The reference's layer name as layer() gives it, read once per vectorization.
  const OdString& layerName = SymbolName(ref->layerId(), kLayerZero);
  const BlockFacts& block = BlockFactsOf(ref->blockTableRecord());
  const bool anonymous = block.Anonymous;
  const bool external = block.External;
  // While blocks are mapped to images, the name is used in upper case from here on.
  const bool mapping = !RunSettings().BlockNameMap.empty();
  const BlockFacts::Named& named = mapping ? block.Upper : block.Plain;
  const OdString& blockName = named.Name;

  // A block mapped to an image is drawn as that image over the reference's extents.
  if (mapping) {
    auto hit = RunSettings().BlockNameMap.find(blockName);
    if (hit == RunSettings().BlockNameMap.end()) {
      for (auto it = RunSettings().BlockNameMap.begin(); it != RunSettings().BlockNameMap.end(); ++it)
        if (it->first.iCompare(blockName) == 0) hit = it;
    }
    if (hit != RunSettings().BlockNameMap.end() && IsImageExtension(GetExtension(hit->second))) {
      OdGeExtents3d box;
      if (ref->getGeomExtents(box) == eOk && box.isValidExtents()) {
        Meaning().ImageFile = OdStringToUtf8(hit->second);
        Meaning().ImageRotation = ref->rotation();
        // The closed frame reaches the point-list output as the five points of its rectangle.
        OdSmartPtr<OdDbPolyline> frame = OdDbPolyline::createObject();
        frame->setPropertiesFrom(ref, true);
        frame->addVertexAt(0, OdGePoint2d(box.minPoint().x, box.maxPoint().y));
        frame->addVertexAt(1, OdGePoint2d(box.maxPoint().x, box.maxPoint().y));
        frame->addVertexAt(2, OdGePoint2d(box.maxPoint().x, box.minPoint().y));
        frame->addVertexAt(3, OdGePoint2d(box.minPoint().x, box.minPoint().y));
        frame->setClosed(true);
        addLayer(ref->database(), layerName);
        Traits().FillForced = false;
        DrawThroughKit(frame.get());
        return false;
      }
    }
  }

  if (ref->visibility() == OdDb::kInvisible) {
    m_state->BlockReferenceVisible = false;
    return false;
  }
  m_state->BlockReferenceVisible = true;

  // The attributes of the reference, for the writer's block groups.
  std::string referenceHandle = HandleText(ref);
  {
    if (m_writer) m_writer->BeginAttributeSet();
    std::string setId = "pw_Attrib_";
    if (m_writer && m_writer->GetPostfix()) setId += m_writer->IdPostfixText();
    setId += std::to_string(++m_state->AttributeSetCounter);
    const bool invisibleToo = m_writer && m_writer->GetInvisibleAttributesMode();
    int k = 0;
    for (OdDbStub* stub : ref->attributeIds()) {
      OdDbObjectPtr object = OdDbObjectId(stub).openObject();
      const auto* attribute = odDynamicCast<const OdDbAttribute>(object.get());
      if (!attribute) continue;
      OdString attributeTag = attribute->tag();
      if (attributeTag.isEmpty()) continue;
      ++k;
      const bool visible = !attribute->isInvisible() && attribute->visibility() != OdDb::kInvisible;
      if (!visible && !invisibleToo) continue;
      // The element id "<set id>_<k>" built in one piece; the tag and value texts move on into the
      // set (no copy of either).
      std::string elementId;
      elementId.reserve(setId.size() + 12);
      elementId.append(setId).append(1, '_').append(std::to_string(k));
      m_state->Findings->FoundBlockAttributes.AddAttribute(referenceHandle, setId, ListedTag(std::move(attributeTag)),
                                                           ListedValue(attribute->textString()), std::move(elementId),
                                                           visible ? 1 : 0);
    }
  }

  if (IsInList(m_settings->BlocksOff, blockName)) return false;

  if (!anonymous && m_state->Spaces->Current >= 0 && CollectingExtents()) {
    try {
      OdGeExtents3d box;
      if (CalculateEntityExtents(this, ref, box)) m_state->Spaces->Add(box);
    } catch (...) {
      RethrowRunFailure();
      PrintMessage("Error getting extents");
    }
  }

  m_state->CurrentLayerName = layerName;
  Traits().ColorRefreshPending = true;
  const ColorRecord color = ColorOf(ref);
  // The reference's line type name, read once: it becomes the line type of its by-block content.
  // (Continuous, by block and by layer are no line types of their own.)
  const NamedLineType referenceLinetype = LineTypeName(ref->linetypeId(), {&kByLayer, LineTypeWord::ByLayer});
  if (referenceLinetype.Word == LineTypeWord::Other) AddLineTypeName(*m_state->Findings, *referenceLinetype.Name);
  if (m_writer) {
    m_writer->SetCurrentLayerName(layerName);
    m_writer->SetLayerColor(color);
    m_writer->SetCurrentEntityId(ref->getDbHandle().value());
  }

  m_state->BlockColorOverride = layerName != L"0" && !external;
  BlockLineType = *referenceLinetype.Name;  // (already among the names used, or not a line type's own)
  m_state->PreviousBlockColorIndex = ref->colorIndex();
  if (m_state->PreviousBlockColorIndex == 256) {
    OdSmartPtr<OdDbLayerTableRecord> layer = LayerOf(ref);
    m_state->PreviousBlockColorIndex = layer.get() ? layer->colorIndex() : 7;
  }

  // Room labels.
  m_state->RoomLabelText.empty();
  const bool textLayer = m_writer && m_writer->IsTextLayer(layerName);
  if (textLayer) {
    if (named.RoomLabel) {
      OdString fl, sr, no;
      for (OdDbStub* stub : ref->attributeIds()) {
        OdDbObjectPtr object = OdDbObjectId(stub).openObject();
        const auto* attribute = odDynamicCast<const OdDbAttribute>(object.get());
        if (!attribute) continue;
        if (attribute->tag().iCompare(L"1FL") == 0) fl = attribute->textString();
        else if (attribute->tag().iCompare(L"2SR") == 0) sr = attribute->textString();
        else if (attribute->tag().iCompare(L"3NO") == 0) no = attribute->textString();
      }
      m_state->RoomLabelText = fl + L"_" + sr + L"_" + no;
    } else {
      for (OdDbStub* stub : ref->attributeIds()) {
        OdDbObjectPtr object = OdDbObjectId(stub).openObject();
        const auto* attribute = odDynamicCast<const OdDbAttribute>(object.get());
        if (!attribute) continue;
        m_state->RoomLabelText = attribute->textString();
        m_state->RoomLabelFound = true;
      }
    }
  }

  const bool viewportBlock = named.Viewport;
  if (viewportBlock && !m_state->Facts->DwfInput) {
    if (!CurrentHyperlink.isEmpty()) {
      if (m_writer) m_writer->ClearHyperlink();
      CurrentHyperlink.empty();
      CurrentHyperlinkText.empty();
    } else {
      Meaning().SkipFrame = true;
      OdGeExtents3d box;
      if (ref->getGeomExtents(box) == eOk) m_state->Spaces->Add(box);
    }
  } else if (BlockNameStack.empty() && !viewportBlock) {
    BlockHandleStack.push_back(std::move(referenceHandle));
    pushed.handle = true;
    if (BlocksOn && !named.AnonymousCell && m_writer) {
      m_writer->SetCurrentEntityHandleFromId(ref->getDbHandle().value());
      m_writer->BeginGroup(blockName, external);
    }
    pushed.group = &named;
    BlockLayerStack.push_back(&layerName);
    pushed.layer = true;
    BlockNameStack.push_back(&blockName);
    pushed.name = true;
    CurrentTransform = ref->blockTransform();
    if (!TransformStack.empty()) CurrentTransform = CurrentTransform * TransformStack.back();
    TransformStack.push_back(CurrentTransform);
    pushed.transform = true;
  }

  if (IsInList(m_settings->BlockLayers, layerName) && m_state->SymbolBlocks.insert(blockName).second)
    PrintMessage("Create Symbol for ", AsciiText(blockName));
  return true;
}

void ExSimpleView::ProcessDimension(const OdDbEntity* entity, Pushed& pushed, bool& insideBlockReference) {
  static const OdString kLayerZero(L"0");
  // The dimension's layer name as layer() gives it, read once per vectorization.
  const OdString& layerName = SymbolName(entity->layerId(), kLayerZero);
  BlockLayer = layerName;
  BlockLayerStack.push_back(&layerName);
  pushed.layer = true;
  CurrentTransform = TransformStack.empty() ? OdGeMatrix3d() : OdGeMatrix3d() * TransformStack.back();
  const ColorRecord color = ColorOf(entity);
  BlockHandleStack.push_back(HandleText(entity));
  pushed.handle = true;
  AddLineTypeName(*m_state->Findings, entity->linetype());
  if (m_writer) {
    m_writer->SetCurrentLayerName(layerName);
    m_writer->SetLayerColor(color);
    m_writer->SetCurrentEntityId(0);
  }
  TransformStack.push_back(CurrentTransform);
  pushed.transform = true;
  m_state->BlockColorOverride = layerName != L"0";
  BlockLineType = entity->linetype();
  m_state->PreviousBlockColorIndex = entity->colorIndex();
  if (m_state->PreviousBlockColorIndex == 256) {
    OdSmartPtr<OdDbLayerTableRecord> layer = EntityLayer(entity);
    m_state->PreviousBlockColorIndex = layer.get() ? layer->colorIndex() : 7;
  }
  insideBlockReference = true;
}

void ExSimpleView::ProcessEntityLayer(const OdDbEntity* entity, const SymbolRecordName* layerEntry) {
  static const OdString kLayerZero(L"0");
  // The entity's own layer, or inside a block reference on a layer other than "0" the
  // reference's layer.
  const OdString& own = layerEntry ? layerEntry->Name : kLayerZero;
  const OdString& layer =
      !BlockLayerStack.empty() && *BlockLayerStack.back() != kLayerZero ? *BlockLayerStack.back() : own;
  // The writer's current layer as GetCurrentLayerName gives it ("0" for none), read in place and
  // compared before it is copied: a name that differs is replaced by the layer's at once.
  if (m_writer && m_writer->CurrentLayerName.isEmpty()) m_writer->CurrentLayerName = OdString("0");
  const OdString& current = m_writer ? m_writer->CurrentLayerName : own;
  // (Names equal as they are, the usual case, need no comparison ignoring case.)
  if (current != layer && current.iCompare(layer) != 0) {
    m_state->CurrentLayerName = layer;
    Traits().ColorRefreshPending = true;
    if (m_writer) {
      m_writer->SetCurrentLayerName(layer);
      m_writer->SetCurrentEntityId(entity->getDbHandle().value());
    }
  } else {
    m_state->CurrentLayerName = current;
    Traits().ColorRefreshPending = false;
  }
}

bool ExSimpleView::ProcessAttribute(const OdDbEntity* entity) {
  const auto* attribute = static_cast<const OdDbAttribute*>(entity);
  const OdString tag = attribute->tag();
  if (tag.isEmpty() || attribute->textString().isEmpty()) return false;
  const OdString nameOption = m_writer ? m_writer->GetAttributeName() : OdString();
  const bool matches = !nameOption.isEmpty() && (tag.iCompare(nameOption) == 0 || nameOption == L"*");
  if (m_state->BlockReferenceVisible) {
    m_state->RoomLabelFound = false;
    if (tag == L"1FL") {
      m_state->RoomLabelFound = true;
    } else if (matches) {
      PrintMessage("Found Block Attribute", AsciiText(attribute->textString()));
      m_state->RoomLabelFound = true;
    }
    if (attribute->isInvisible() && m_writer && m_writer->GetOutputFormat() == FileFormat::Pdf) return false;
    if (m_state->CurrentLayerName == L"0" && !BlockLayer.isEmpty()) {
      m_state->CurrentLayerName = BlockLayer;
      {
        if (OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity); writable.get()) {
          try {
            writable->setLayer(BlockLayer, true);
          } catch (const OdError&) {
          }
        }
      }
      if (m_writer) m_writer->SetCurrentLayerName(m_state->CurrentLayerName);
    }
    if (m_writer)
      m_writer->SetCurrentAttributeTag(tag, attribute->isInvisible() || attribute->visibility() == OdDb::kInvisible);
  } else if (!nameOption.isEmpty()) {
    if (matches) {
      PrintMessage("Found Block Attribute", AsciiText(attribute->textString()));
      m_state->RoomLabelFound = true;
    } else if (m_writer) {
      m_writer->ClearCurrentAttributeTag();
    }
  }
  return true;
}
