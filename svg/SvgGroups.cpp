// DRAWSVG: block groups with their attribute lists, room nodes, hyperlink areas and the class
// names of compared entities.
#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"
#include "common/RunLimits.h"

namespace {

// Writes the group elements around block content, with their attribute lists, and the room nodes
// and hyperlink areas that go with them. BeginGroup and EndGroup work as a pair over the stack of
// open elements: the first pushes one end tag, possibly empty, and the second pops it. BeginGroup
// also leaves the block id, attribute set id, attribute count and room name in members, which
// OutputRoomNode reads, so a room node describes the group begun last. OutputHyperlinks uses the
// same stack for its layer and its anchors.
bool InKeyList(const OdStringArray& keys, const OdString& tag) {
  for (const OdString& key : keys)
    if (key.iCompare(tag) == 0) return true;
  return false;
}

// Compares exactly, while InKeyList ignores case.
bool InList(const OdStringArray& list, const OdString& name) {
  for (const OdString& entry : list)
    if (entry == name) return true;
  return false;
}

}  // namespace

// Each name carries a trailing blank as separator, and the last one is trimmed: Layer and Text
// give "cmpLayer cmpText". With no flag set the result is empty, and OutputFill then writes no
// pwjs:compare attribute.
std::string DRAWSVG::GetCompareClasses(CompareFlags flags) {
  std::string classes;
  if (flags.Layer) classes += "cmpLayer ";
  if (flags.Color) classes += "cmpColor ";
  if (flags.LineWeight) classes += "cmpLW ";
  if (flags.LineStyle) classes += "cmpLS ";
  if (flags.Coordinates) classes += "cmpCoord ";
  if (flags.Size) classes += "cmpSize ";
  if (flags.Style) classes += "cmpStyle ";
  if (flags.Text) classes += "cmpText ";
  if (flags.Angle) classes += "cmpAngle ";
  if (flags.Parameter) classes += "cmpParam ";
  return Trim(classes);
}

int DRAWSVG::BeginGroup(const OdString& name, const OdString& hyperlink, const OdString& thirdName,
                        const std::string& handle, bool hasOrigin, double x, double y) {
  // The group's end tag is pushed as soon as its start tag is written; a group that writes no
  // element pushes an empty end, so that EndGroup stays in step with it.
  bool pushed = false;
  // Remembered so that a failure before the end tag is pushed can remove everything the group
  // wrote.
  const std::streamoff start = OutputStream ? OutputStream->Position() : 0;
  try {
    if (FailureHook) FailureHook("BeginGroup");
    // Cleared before the early exits, so that a text node or link group does not pass the ids of
    // an earlier block on to OutputRoomNode.
    BlockIdText.clear();
    AttributeIdText.clear();
    AttributeCount = 0;
    AttributeIdMap.clear();
    if (name.find(L"TEXTNODE") >= 0) {
      PushElement(std::string());
      pushed = true;
      return 0;
    }
    BlockGroupName = name;
    GroupNameSet = true;
    DocumentStream& os = *OutputStream;

    if (!hyperlink.isEmpty()) {
      OdString link(hyperlink);
      link.replace(L"&", L"&amp;");
      link.replace(L"&amp;amp;", L"&amp;");
      bool accepted = true;
      const std::string href = LinkAttr(Ascii(link), accepted);
      if (accepted) {
        os << "<a href=\"" << href << "\" target=\"_blank\">\n";
        PushElement("</a>\n");
      } else {
        // A rejected link still gets a plain group, so its content stays together and EndGroup has
        // an end tag to write.
        os << "<g>\n";
        PushElement("</g>\n");
      }
      pushed = true;
    } else {
      std::string classText = Ascii(name);
      for (char& c : classText)
        if (c == '\'' || c == '"') c = '_';
      // The counter runs over all blocks, not per name, which keeps ids apart when a block is
      // inserted repeatedly: "Window" followed by "Door" can give "Window_1" and "Door_2".
      ++BlockGroupCounter;
      BlockIdText = classText + "_" + std::to_string(BlockGroupCounter);

      // The name as the block name list holds it (made only when there is a list).
      auto listedName = [&]() {
        OdString key(name);
        key.replace(L"_2D_", L"-");
        key.replace(L"_2d_", L"-");
        return ContainsNoCase(BlockNameList, Ascii(key));
      };

      // Attributes are listed when all keys are wanted, when the block is a text-only block, when
      // its name is in the block name list, or when one of its tags is in the key list. Only the
      // last two cases look for a room name tag, and if several tags match, the last one wins.
      bool listing = AllAttributeKeys;
      RoomNameTag.clear();
      const BlockAttributeSet* set = nullptr;
      if (InList(Facts().TextOnlyBlocks, name)) {
        listing = true;
      } else if (!BlockNameList.empty() && listedName()) {
        listing = true;
        set = FindBlockAttributeSet(Findings.FoundBlockAttributes, handle);
        if (set) {
          if (!Facts().AttributeKeyList.isEmpty())
            for (const BlockAttributeEntry& entry : set->Attributes)
              if (InKeyList(Facts().AttributeKeyList, entry.Tag)) RoomNameTag = OdStringToUtf8(entry.Tag);
        }
      } else if (!listing) {
        set = FindBlockAttributeSet(Findings.FoundBlockAttributes, handle);
        if (set) {
          for (const BlockAttributeEntry& entry : set->Attributes) {
            if (InKeyList(Facts().AttributeKeyList, entry.Tag)) {
              RoomNameTag = OdStringToUtf8(entry.Tag);
              listing = true;
            }
          }
        }
      }
      if (listing) {
        ListedBlockHandle = handle;
        // The cases decided without the attributes have not looked up the set yet. If there is
        // none, the handle is cleared again and the group is written without a list.
        if (!set) set = FindBlockAttributeSet(Findings.FoundBlockAttributes, ListedBlockHandle);
        if (set) {
          RoomNodePending = true;
          RoomNodeBox.Clear();
          AttributeIdText = set->SetId;
          AttributeCount = static_cast<int>(set->Attributes.size());
        } else {
          ListedBlockHandle.clear();
        }
      } else {
        RoomNodePending = false;
        ListedBlockHandle.clear();
      }

      const std::string postfix = Postfix();
      if ((!handle.empty() && HandleLayer) || !ListedBlockHandle.empty()) {
        os << "<g class=\"" << XmlAttr(classText) << " pwjs_block AcDbBlockReference\" pwjs:handle='"
           << XmlAttr(handle) << "' id=\"pw_Block_" << postfix << XmlAttr(BlockIdText) << "\"";
      } else {
        os << "<g class=\"" << XmlAttr(classText) << "\" id=\"pw_Block_" << postfix << XmlAttr(BlockIdText)
           << "\"";
      }
      // SVG counts y downwards, so the origin is measured from the top edge of the extents.
      if (hasOrigin) {
        const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
        os << " pwjs:origin_x='" << X(x - minX) << "' pwjs:origin_y='" << Y(maxY - y) << "'";
      }
      // The attribId written here is the id of the pwjs:attributes element below, which ties the
      // group to its list.
      if (!BlockIdText.empty() && !AttributeIdText.empty() && AttributeCount >= 1)
        os << " pwjs:block='" << XmlAttr(BlockIdText) << "' pwjs:attribId='" << XmlAttr(AttributeIdText)
           << "' pwjs:attribCount=\"" << AttributeCount << "\" ";
      os << ">\n";
      PushElement("</g>\n");
      pushed = true;

      if (!ListedBlockHandle.empty() && set) {
        os << "<pwjs:attributes " << " id=\"" << XmlAttr(set->SetId) << "\" >\n";
        for (const BlockAttributeEntry& entry : set->Attributes) {
          const std::string tagText = PwjsAttributeText(entry.Tag);
          const std::string valueText = PwjsAttributeText(entry.Value);
          // Kept until the next OutputRoomNode, which uses the name once and clears it.
          if (!RoomNameTag.empty() && EqualsNoCase(OdStringToUtf8(entry.Tag), RoomNameTag))
            PendingRoomName = valueText;
          os << "<pwjs:attribute " << " id=\"" << XmlAttr(entry.ElementId) << "\" pwjs:tag=\"" << tagText
             << "\" pwjs:value=\"" << valueText << "\" />\n";
          AttributeIdMap[tagText] = entry.ElementId;
        }
        os << "</pwjs:attributes>\n";
        // The list is complete only here; a mark set inside the loop could let a later failure
        // keep half of it.
        MarkSafePoint();
      }
    }
    // Only a name that starts with "NODE_" counts. EndGroup tests its own name argument, so it
    // must be given the same name to reset the flag.
    if (name.find(L"NODE_") == 0) InsideNodeGroup = true;
  } catch (...) {
    RethrowRunFailure();
    // The failure ends here and the call returns normally, so the caller still has to call
    // EndGroup; both branches below leave the stack ready for that.
    PrintMessage("Error in BeginGroup", OdStringToUtf8(name));
    if (OutputStream) {
      if (pushed) {
        // The group stays open with what was complete of its start; EndGroup closes it.
        TruncateStream(SafePosition);
        if (OpenElements.size() > SafeDepth) OpenElements.resize(SafeDepth);
      } else {
        // Nothing of the group is kept, and EndGroup has nothing to close.
        TruncateStream(start);
        PushElement(std::string());
      }
    }
  }
  return 0;
}

// Must be called once for each BeginGroup, text nodes and failed groups included, because it pops
// one entry whatever the name is.
int DRAWSVG::EndGroup(const OdString& name, int) {
  try {
    if (name.find(L"NODE_") == 0) InsideNodeGroup = false;
    if (GroupNameSet) {
      BlockGroupName.empty();
      GroupNameSet = false;
    }
    // The end tag that matches what BeginGroup wrote ("</a>", "</g>" or nothing).
    PopElement();
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in EndGroup", OdStringToUtf8(name));
  }
  return 0;
}

void DRAWSVG::OutputRoomNode(std::string roomId, BoundingBox box) {
  DocumentStream& os = *OutputStream;
  const double minX = DrawingExtents.minPoint().x, maxY = DrawingExtents.maxPoint().y;
  os << "<path id=\"" << NextId() << "\" class = \"ZW pwjs_nodes\" ";
  os << "pwjs:node='NODE_" << Postfix() << ++NodeCounter << "' pwjs:roomName='";
  // A name found among the block's attributes goes to one node only; without one, the room id
  // serves as the name.
  if (!PendingRoomName.empty()) {
    os << XmlAttr(PendingRoomName);
    PendingRoomName.clear();
  } else {
    os << XmlAttr(roomId);
  }
  os << "' pwjs:roomId='" << XmlAttr(roomId) << "' ";
  if (!BlockIdText.empty() && !AttributeIdText.empty() && AttributeCount >= 1)
    os << "pwjs:block='" << XmlAttr(BlockIdText) << "' pwjs:attribId='" << XmlAttr(AttributeIdText)
       << "' pwjs:attribCount=\"" << AttributeCount << "\" ";
  // The rectangle starts at its upper left corner and runs clockwise. With extents from x 0 and up
  // to y 100, a box from (10,40) to (30,60) starts at (10,40) and goes 20 right, 20 down, 20 left
  // and 20 up. The transparent fill, unlike "none", lets the area react to the pointer.
  const double w = box.Width(), h = box.Height();
  os << "fill=\"transparent\" stroke=\"none\" d=\"M" << X(box.MinX - minX) << "," << Y(maxY - box.MaxY) << "h" << w
     << "v" << h << "h" << -w << "v" << -h << "\" />\n";
}

int DRAWSVG::OutputHyperlinks(int) {
  if (HyperlinkAreas.empty()) return 0;
  DocumentStream& os = *OutputStream;
  os << "<g id=\"layer_" << Postfix() << "URLs\">\n";
  PushElement("</g>\n");
  auto isBlockLink = [](const HyperlinkArea& area, const std::string& address) {
    // Several outlines in one area are enough to make it a block link, even without the marker in
    // the address or the kind.
    return address.find("var_eq_eq_id") != std::string::npos || area.Kind == 1 || area.Outlines.size() > 1;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (HyperlinkArea& area : HyperlinkAreas) {
      std::string address = Ascii(area.Address);
      ReplaceAll(address, "&", "&amp;");
      std::string id = Ascii(area.Id);
      // XmlAttr resolves references before it escapes, so the raw "&" is escaped here first;
      // otherwise an id containing "&lt;" literally would be changed to "<".
      ReplaceAll(id, "&", "&amp;");
      const bool block = isBlockLink(area, address);
      // The first pass skips block links and the second writes only those. As SVG paints later
      // elements on top, block links lie above the others where areas overlap.
      if ((pass == 0) == block) continue;
      if (!area.Outlines.empty()) OutputPath(area.Outlines, true, false);
      if (!area.Ellipses.empty()) OutputEllipses(area.Ellipses, 0);
      bool accepted = true;
      const std::string href = LinkAttr(address, accepted);
      if (!accepted) continue;  // the areas stay, without their link
      os << "<a xlink:href=\"" << href << "\"";
      if (block) os << " class=\"hyperlink pw-block\"";
      else if (address.find("var_rm_rm_id") != std::string::npos || area.Kind == 2)
        os << " class=\"hyperlink pw-area\"";
      else os << " class=\"hyperlink\"";
      if (!id.empty()) os << " id=\"" << XmlAttr(id) << "\"";
      os << " data-uri=\"..\" target=\"_blank\">\n";
      PushElement("</a>\n");
      if (!area.Outlines.empty()) OutputFill(area.Outlines);
      if (!area.Ellipses.empty()) OutputEllipses(area.Ellipses, 0.01);
      // Closes the anchor of this area; the layer group stays open until both passes are done.
      PopElement();
    }
  }
  PopElement();
  return 0;
}
