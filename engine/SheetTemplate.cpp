// DGN sheet templates: the pen widths of a template and the figure border (A to D size) that
// frames an imported drawing, which sets the output drawing size.
#include <iostream>

#include "engine/Kv2017.h"
#include "engine/PreprocessSteps.h"
#include "device/Extents.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbTables.h"
#include "kit/ge/GeMatrix.h"
#include "log/Messages.h"
#include "translate/TransDatabase.h"

namespace {

// Row 0 serves templates 1 and 2, row 1 serves templates 3 and 4. The column is the index into the
// engine's 32 pen widths, so entry 0 is 0.025 for template 2 and 0.2 for template 3.
const double kTemplatePenWidths[2][32] = {
    {0.025, 0.075, 0.125, 0.175, 0.225, 0.275, 0.325, 0.375, 0.425, 0.475, 0.525, 0.575, 0.625, 0.675, 0.725, 0.775,
     2.25,  2.375, 2.5,   2.625, 2.75,  2.875, 3.0,   3.125, 3.25,  3.375, 3.5,   3.625, 3.75,  3.875, 4.0,   4.125},
    {0.2, 0.3, 0.4,   0.6,  0.7,   0.8, 1.0,   1.1,  1.2,   1.4, 1.5,   1.6,  2.0,   2.1, 2.2,   2.3,
     2.4, 2.5, 2.5,   2.625, 2.75, 2.875, 3.0, 3.125, 3.25, 3.375, 3.5, 3.625, 3.75, 3.875, 4.0, 4.125}};

// The border layers as the DGN import names them: A, plot A, B, plot B, C, plot C, D, plot D.
const wchar_t* const kBorderLayers[8] = {L"oldref|A size Border", L"oldref|Plot shape A", L"oldref|B size Border",
                                         L"oldref|Plot shape B",  L"oldref|C size Border", L"oldref|Plot shape C",
                                         L"oldref|D size Border", L"oldref|Plot shape"};

// The text to print when a border size is chosen, and the drawing width and height set with it.
struct BorderSize {
  const char* message;
  OdInt64 width, height;
};

// Used to keep the frame out of the measured content; the comparison ignores case.
bool IsBorderOrMarkerLayer(const OdString& layer) {
  for (const wchar_t* border : kBorderLayers)
    if (layer.iCompare(border) == 0) return true;
  return layer.iCompare(L"oldref|0") == 0 || layer.iCompare(L"oldre_0") == 0;
}

void PrintBox(const char* label, const OdGeExtents3d& box) {
  std::cout << label << box.minPoint().x << "/" << box.minPoint().y << "   " << box.maxPoint().x << "/"
            << box.maxPoint().y << "\n";
}

}  // namespace

// Sets the pen widths, then finds the figure border and takes the drawing size from it. With at
// most one border found the layer status decides; with several, the border whose box holds the
// centre of the content does. A missing border or an unknown size still returns 0 and leaves the
// drawing size alone; only a missing Default block or an improper reference to it returns a
// negative code.
int CKv2017::ProcessSheetTemplate() {
  TraceScope trace("ProcessSheetTemplate");
  VerboseMessage("TvlnType", m_options.SheetTemplate);
  if (m_options.SheetTemplate == 0) {
    PrintMessage("No Pen Table Defined, defaulting to 1.00 increment for all lines");
    m_dgnPenWidths[0] = 0.5;
    // Each width equals its index, so entry 5 is 5; entry 0 is set apart because its index would
    // give a width of zero.
    for (int i = 1; i < 32; ++i) m_dgnPenWidths[i] = i;
    return 0;
  }
  // Without an open drawing, or with a template outside 1 to 4, even the pen widths stay as they
  // were.
  if (m_options.SheetTemplate < 1 || m_options.SheetTemplate > 4 || m_kit.Database.isNull()) return 0;
  VerboseMessage("Set Pen Table");
  for (int i = 0; i < 32; ++i) m_dgnPenWidths[i] = kTemplatePenWidths[m_options.SheetTemplate <= 2 ? 0 : 1][i];
  if (m_options.SheetTemplate == 1) SetBlackWhite(1);

  OdDbDatabase* database = m_kit.Database.get();
  OdDbLayerTablePtr layers = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  layers->generateUsageData();
  VerboseMessage("Figure Border Layers");
  auto has = [&](const wchar_t* name) { return layers->has(OdString(name)); };

  // None of these marker layers means no border to measure, so the function ends here; only the
  // border2 or border_0 layers still set a size, the same one as for the D border.
  if (!has(L"oldref|0") && !has(L"oldref_0") && !has(L"oldre_0")) {
    if (has(L"tdbdiag|0") || has(L"tdbdiag")) return 0;
    if (has(L"border2|0") || has(L"border_0")) {
      SetDrawingWidth(2592);
      SetDrawingHeight(1728);
    } else {
      PrintMessage("No Border Layer Found");
    }
    return 0;
  }

  OdDbBlockTablePtr blocks = database->getBlockTableId().safeOpenObject();
  if (!blocks->has(OdString(L"Default"))) {
    PrintMessage("Unable to Find Block: 'Default'");
    return -665;
  }
  for (const wchar_t* border : kBorderLayers) SetLayerStatus(OdString(border), true);
  OdDbBlockTableRecordPtr defaultBlock = blocks->getAt(OdString(L"Default")).safeOpenObject();
  bool found[4] = {false, false, false, false};
  OdGeExtents3d boxes[4];
  const int count = CalculateBorderExtents(defaultBlock.get(), found[0], boxes[0], found[1], boxes[1], found[2],
                                           boxes[2], found[3], boxes[3]);
  VerboseMessage("Number of Border Layers", count);

  OdDbObjectIdArray references;
  defaultBlock->getBlockReferenceIds(references, true);
  // The boxes are measured inside the block and moved by the placement of its reference. That
  // needs exactly one reference: none gives no position, and two would be ambiguous.
  if (references.size() != 1) {
    PrintMessage("Improper Border Reference");
    return -668;
  }
  OdDbObjectPtr object = references[0].safeOpenObject();
  auto* reference = dynamic_cast<OdDbBlockReference*>(object.get());
  if (!reference) {
    PrintMessage("Improper Border Reference");
    return -669;
  }
  // The rightmost factor applies first, so points are scaled and then moved. With scale 2 and
  // position (10,5), the point (3,4) becomes (6,8) and then (16,13).
  const OdGeMatrix3d transform = OdGeMatrix3d::translation(reference->position().asVector()) *
                                 OdGeMatrix3d::scaling(reference->scaleFactors());
  for (OdGeExtents3d& box : boxes)
    if (box.isValidExtents()) box.transformBy(transform);

  const char* const borderLayers[4] = {"oldref|A size Border", "oldref|B size Border", "oldref|C size Border",
                                       "oldref|D size Border"};
  if (count <= 1) {
    const BorderSize sizes[4] = {
        {"A Size Border", 650, 865}, {"B Size Border", 1295, 865}, {"C Size Border", 1728, 1295}, {"D Size Border", 2592, 1728}};
    for (int i = 0; i < 4; ++i) {
      // Sizes are tried from A to D, and the first whose layer status is set wins.
      if (!GetLayerStatus(OdString(borderLayers[i]))) continue;
      PrintMessage(sizes[i].message);
      SetDrawingWidth(sizes[i].width);
      SetDrawingHeight(sizes[i].height);
      break;
    }
    return 0;
  }

  OdGeExtents3d content;
  OdDbBlockTableRecordPtr modelSpace = OpenModelSpace(database, OdDb::kForRead);
  ForEveryEntity(modelSpace.get(), OdDb::kForRead, [&](OdDbEntity* entity) {
    // The frame and all block references are left out, the Default block among them; otherwise the
    // border itself would shift the centre used to choose between borders.
    if (IsBorderOrMarkerLayer(entity->layer()) || entity->isKindOf(OdDbBlockReference::desc())) return;
    OdGeExtents3d extents;
    if (entity->getGeomExtents(extents) != eOk) return;
    OdGeExtents3d box;
    if (GetEntityExtents(entity, box, true, m_options, m_facts.AnonymousBlockNames) && box.isValidExtents())
      content.addExt(box);
  });
  SetLayerStatus(OdString(L"0"), true);

  // Midpoint of the content box: from (100,50) to (300,250) it is (200,150).
  const OdGePoint3d centre = content.minPoint() + (content.maxPoint() - content.minPoint()) / 2.0;
  const BorderSize sizes[4] = {{"oldref|A Size Border", 649, 865},
                               {"B Size Border", 1295, 865},
                               {"C Size Border", 1728, 1295},
                               {"D Size Border", 2592, 1728}};
  for (int i = 0; i < 4; ++i) {
    // Boxes are tried from A to D, so when borders overlap and both A and B contain the centre, A
    // is taken.
    if (!boxes[i].contains(centre)) continue;
    PrintMessage(sizes[i].message);
    // Every other border layer is switched off, the plot shapes included, so that only the chosen
    // frame remains visible.
    for (const wchar_t* layer : kBorderLayers)
      if (OdString(layer).iCompare(OdString(borderLayers[i])) != 0) SetLayerStatus(OdString(layer), false);
    SetLayerStatus(OdString(L"oldref|0"), false);
    SetLayerStatus(OdString(L"oldre_0"), false);
    SetLayerStatus(OdString(borderLayers[i]), true);
    SetDrawingWidth(sizes[i].width);
    SetDrawingHeight(sizes[i].height);
    return 0;
  }
  // Reached when no box contains the centre. The drawing size is unchanged, and the boxes are
  // printed so that the mismatch can be seen.
  PrintMessage("Unknown Border Size");
  const char* labels[4] = {"Border A - ", "Border B - ", "Border C - ", "Border D - "};
  for (int i = 0; i < 4; ++i) PrintBox(labels[i], boxes[i]);
  PrintBox("NonBorder - ", content);
  std::cout.flush();
  return 0;
}
