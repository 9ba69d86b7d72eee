// Setting the kit up for one view (the drawing's line types, model or paper space, the layout
// helper) and sizing the view's page.
#include <cmath>

#include "engine/Kv2017.h"
#include "device/DeviceState.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/gs/GsDbLayout.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "svg/SvgShared.h"
#include "translate/DrawnEntity.h"
#include "translate/TRANS_BASE2.h"

namespace {

// Prepares the kit for one view and works out its page size. SetView records the drawing's line
// types, picks paper or model space from the layout name, else the view name, else the space mode,
// and on the paths that do not return early builds the layout helper. SetPageSize turns the view's
// extents into a page size, from the resolution if one is set and otherwise from the requested
// width and height. The two share state through the converter's members, and line types gather in
// m_facts from view to view.
bool HasDefinition(const std::vector<LineTypeDefinition>& definitions, const OdString& upperName) {
  for (const LineTypeDefinition& definition : definitions)
    if (definition.Name.iCompare(upperName) == 0) return true;
  return false;
}

// Records the drawing's line types in the conversion's lists (each line type once per run).
void RecordLineTypes(OdDbDatabase* database, ConversionFacts& facts) {
  OdDbSymbolTablePtr table = database->getLinetypeTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    OdDbLinetypeTableRecordPtr record = it->getRecordId().safeOpenObject();
    OdString name = record->getName();
    name.makeUpper();
    // A name in either list was handled by an earlier view, so its record is not read again.
    if (facts.SolidLineTypes.contains(name) || HasDefinition(facts.LineTypeDefinitions, name)) continue;
    const int dashes = record->numDashes();
    bool solid = false;
    // One shape or piece of text anywhere in the pattern makes the line type count as solid; the
    // loop stops at the first one found.
    if (dashes > 1)
      for (int i = 0; i < dashes && !solid; ++i)
        solid = record->shapeNumberAt(i) != 0 || !record->textAt(i).isEmpty();
    if (solid) {
      if (!facts.SolidLineTypes.contains(name)) facts.SolidLineTypes.append(name);
      // A solid line type gets no definition, only its name in the list.
      continue;
    }
    LineTypeDefinition definition;
    definition.Name = name;
    definition.Continuous = dashes <= 1;
    // Holds until a dash longer than zero turns up: lengths 0, -0.25 keep it true, while 0.5,
    // -0.25 clear it. A record with at most one dash skips the loop and keeps it, so its name
    // joins the dot list too.
    definition.NoPositiveDash = true;
    if (dashes > 1) {
      for (int i = 0; i < dashes; ++i) {
        const double length = record->dashLengthAt(i);
        definition.Dashes.push_back(length);
        if (length > 0.0) definition.NoPositiveDash = false;
      }
    }
    if (definition.NoPositiveDash && !facts.DotLineTypes.contains(name)) facts.DotLineTypes.append(name);
    facts.LineTypeDefinitions.push_back(definition);
  }
}

}  // namespace


// The branches differ in how they end: model space chosen by view name or space mode returns at
// once, while the others, including the fallback to model space, go on to the layout helper. The
// result is 0 on every path.
int CKv2017::SetView() {
  TraceScope trace("SetView");
  LogValue("In SetView", m_layoutName);
  m_layoutName.replace(L"/u", L"\\u");
  OdDbDatabase* database = m_kit.Database.get();
  RecordLineTypes(database, m_facts);

  VerboseMessage("Check LayoutName");
  OdDbDictionaryPtr layouts = database->getLayoutDictionaryId(true).safeOpenObject();
  // Both flags are reset first so that a value left by the preceding view does not carry over.
  SetInModelSpace(false);
  if (ExGsSimpleDevice* device = m_kit.ProgramDevice()) device->SetViewIsModelSpace(false);

  if (!m_layoutName.isEmpty()) {
    if (layouts->has(m_layoutName)) {
      OdDbLayoutPtr layout = layouts->getAt(m_layoutName).safeOpenObject(OdDb::kForWrite);
      OdDbBlockTableRecordPtr block = layout->getBlockTableRecordId().safeOpenObject(OdDb::kForWrite);
      bool setUp = true;
      // An iterator that is done at once means that the layout's block holds no entities.
      if (block->newIterator()->done()) {
        if (m_inputType == FileFormat::Dwf) {
          m_writer->RemoveViewFromList(m_layoutName);
          // Skips only ProcessPaperSpace; the layout helper is still set up.
          setUp = false;
        } else if (m_processUninitializedLayouts) {
          PrintMessage("Empty Layout, Creating Modelspace Viewport", m_layoutName);
          InitializeView(layout.get(), block.get());
        } else {
          LogValue("Empty Layout", m_layoutName);
          setUp = false;
        }
      }
      if (setUp) {
        LogValue("Process PaperSpace", m_layoutName);
        ProcessPaperSpace(m_layoutName);
      }
    } else {
      const OdDbObjectId active = database->findActiveLayout(false);
      if (!active.isNull()) {
        PrintMessage("Layout Does Not Exist in Drawing, Using Active Layout", m_layoutName);
        database->setCurrentLayout(active);
        OdDbLayoutPtr layout = active.safeOpenObject();
        // Uses the active layout's own name, as the requested one has no entry in the dictionary.
        ProcessPaperSpace(layout->getLayoutName());
      } else {
        PrintMessage("No Paperspace layouts in Drawing, Using Modelspace", m_layoutName);
        m_layoutName.empty();
        ProcessModelSpace(OdString());
      }
    }
  } else if (!m_viewName.isEmpty()) {
    LogValue("Process ModelSpace", m_viewName);
    ProcessModelSpace(m_viewName);
    return 0;
  } else {
    // 0 follows the drawing's TILEMODE, 1 forces model space and 2 paper space. Another value
    // processes neither but still reaches the layout helper.
    switch (m_spaceMode) {
      case 0:
        if (database->getTILEMODE()) {
          VerboseMessage("Process ModelSpace");
          ProcessModelSpace(OdString());
          return 0;
        }
        VerboseMessage("Process PaperSpace");
        ProcessPaperSpace(OdString());
        break;
      case 1:
        VerboseMessage("Process ModelSpace");
        ProcessModelSpace(OdString());
        return 0;
      case 2:
        VerboseMessage("Process PaperSpace");
        ProcessPaperSpace(OdString());
        break;
      default:
        break;
    }
  }

  VerboseMessage("Create pLayoutHelper");
  // The display context of the conversion is kept: it holds the plot style table.
  if (m_kit.Context.isNull() || m_kit.Context->getDatabase() != database) {
    m_kit.Context = OdGiContextForDbDatabase::createObject();
    m_kit.Context->setDatabase(database, true);
  }
  // Works on the active layout, so it has to follow the steps above that may switch it.
  m_kit.Layout = OdDbGsManager::setupActiveLayoutViews(m_kit.Device.get(), m_kit.Context.get());
  return 0;
}

// The result overwrites m_width and m_height, which the branch without a resolution reads as the
// request. A second call therefore starts from the first one's result unless they are set again.
void CKv2017::SetPageSize(double dx, double dy) {
  TraceScope trace("SetPageSize");
  // A view without height (or width) is sized as a square.
  const double r = (dx > 0 && dy > 0) ? dx / dy : 1.0;
  double viewWidth = 0, viewHeight = 0;
  const double limit = static_cast<double>(m_maximumSize);
  if (m_dpi != 0) {
    if (m_units == 0) {
      const int code = UnitsCodeOfInsunits(m_kit.Database->getINSUNITS());
      SetUnits(code < 0 ? 0 : code);
    }
    // Dots per drawing unit: 300 dpi at 10 units per inch gives 30, so a dx of 100 becomes 3000.
    // Without a units figure, one unit counts as one inch.
    const double rat = m_unitsPerInch > 0 ? m_dpi / m_unitsPerInch : static_cast<double>(m_dpi);
    double width = dx * rat, height = dy * rat;
    WriteStdoutLine("DPI: " + std::to_string(m_dpi) + "   dx: " + std::to_string(dx) + "   dy: " + std::to_string(dy));
    WriteStdoutLine("rat: " + std::to_string(rat) + "   width: " + std::to_string(width) +
                    "   height: " + std::to_string(height));
    if (m_options.OutputFormat == FileFormat::Cals) {
      const long d = static_cast<long>(std::fmod(width, 8.0));
      // Widens the page to the next multiple of 8 by whole dots: 1001 leaves 1, adds 7 and gives
      // 1008.
      if (d != 0) width += 8 - d;
    }
    if (!std::isfinite(width) || !std::isfinite(height) || width > limit || height > limit) {
      if (r > 1) {
        viewWidth = limit;
        // The longer side takes the limit and the shorter follows the ratio. Adding 0.999 before
        // floor rounds up all but tiny fractions: limit 1000 with r = 3 gives 333.33, then 334.
        viewHeight = std::floor(0.999 + limit / r);
      } else {
        viewWidth = std::floor(0.999 + limit * r);
        viewHeight = limit;
      }
    } else {
      viewWidth = width;
      viewHeight = height;
    }
  } else {
    double width = static_cast<double>(m_width), height = static_cast<double>(m_height);
    if (width > limit || height > limit) width = height = limit;
    // Equal sides are a box to fit the view into: 800 x 800 with r = 1.6 becomes 800 x 500.
    // Unequal sides are kept as requested, whatever the view's ratio.
    if (width == height) {
      if (r > 1)
        height = std::floor(0.999 + width / r);
      else
        width = std::floor(0.999 + height * r);
    }
    viewWidth = width;
    viewHeight = height;
  }
  m_viewWidth = viewWidth;
  m_viewHeight = viewHeight;
  VerboseMessage("ViewWidth", viewWidth);
  VerboseMessage("ViewHeight", viewHeight);
  // The cast drops the fraction, which m_viewHeight and m_viewWidth keep.
  m_height = static_cast<OdInt64>(viewHeight);
  m_width = static_cast<OdInt64>(viewWidth);
  m_pageSizeSet = true;
}
