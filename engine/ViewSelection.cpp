// Choosing the views and layouts of a vector conversion, registering their files with the
// writer, and converting them one after the other.
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "device/DeviceState.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "svg/SvgShared.h"
#include "translate/TRANS_BASE2.h"

// Turns the requested space mode, the names and the drawing's contents into a list of views, then
// runs ProcessView for what is to be drawn. SetUpConversion fills a ConversionPlan, registers view
// and file names with the writer and hands the plan to RunConversionPasses, which makes either a
// series of outputs or a single one. The passes steer ProcessView through shared members such as
// m_spaceMode, m_layoutName and m_zoomExtents, so these are set before the calls.
// ReportWrittenPages has to run after the writer has finished, because it compares the files on
// disk with their state noted while the list was built.
struct CKv2017::ConversionPlan {
  bool convertModel = false;
  bool convertPaper = false;
  bool convertLastView = false;
  bool convertLayouts = false;
  bool convertViews = false;
  // When true, the convert flags no longer decide what is drawn: m_spaceMode, m_layoutName,
  // m_viewName and firstLayout pick the one view.
  bool singleOutput = false;
  // Model space was asked for by name or by mode 11; together with mode 1 this keeps the layouts
  // off the view list.
  bool modelByName = false;
  bool firstLayout = false;
  // One-shot request: the first layout that reaches the view list puts its name in m_layoutName
  // and clears this flag.
  bool takeFirstLayoutName = false;
  bool basicMode = false;
  bool unitsWereUnset = false;
  bool modelListed = false;
  // Used twice: while names are formed it gives the output's own name to the first entry, then the
  // several-outputs passes set it again to tell ProcessView which view comes first.
  bool firstOutput = true;
  int paperLayouts = 0;
  // Saved on entry.
  bool zoomExtents = false;
  OdInt64 width = 0, height = 0;
  int dpi = 0, alternateDpi = 0;
  // The last file name formed for the view list (before its second escaping).
  OdString lastFileName;
};

namespace {

bool IsModelName(const OdString& name) {
  // The whole name is compared without regard to case, so "MODEL" matches but "Model 2" is an
  // ordinary layout.
  return name.iCompare(L"Model") == 0 || name.iCompare(L"ModelSpace") == 0;
}

// The name of a layout id, or an empty text.
OdString LayoutNameOf(OdDbObjectId layoutId) {
  if (layoutId.isNull()) return OdString();
  // The cast gives null for an object that is not a layout, so the caller gets an empty name
  // instead of an error.
  OdDbLayoutPtr layout = OdDbLayout::cast(layoutId.openObject().get());
  return layout.isNull() ? OdString() : layout->getLayoutName();
}

// The output name in its file-name form: characters outside 32..127 as "_u" and four digits.
OdString FileForm(const OdString& name) { return OdString(ToAsciiString(name, OdString(L"_u"), OdString()).c_str()); }

// Whether the block of a layout holds any entity.
bool LayoutBlockHasEntities(const OdDbLayoutPtr& layout) {
  OdDbBlockTableRecordPtr block = layout->getBlockTableRecordId().safeOpenObject(OdDb::kForWrite);
  OdDbObjectIteratorPtr it = block->newIterator();
  return !it->done();
}

// Text after "/u" written as "\u", so that the escapes can be decoded later.
OdString SlashUToBackslashU(OdString name) {
  name.replace(L"/u", L"\\u");
  return name;
}

}  // namespace

// The order matters: the mode is settled first, then the plan flags, then the view list, which
// needs both. A negative result comes from a failed view or an empty drawing; ConvertToVector
// still ends the output and closes the input afterwards.
int CKv2017::SetUpConversion() {
  TraceScope trace("SetUpConversion");
  m_pageLines.clear();
  VerboseMessage("Convert", m_spaceMode);
  OdDbDatabase* database = m_kit.Database.get();
  TRANS_BASE2* writer = m_writer;
  ConversionPlan plan;

  // Phase 1: what to convert.
  OdDbDictionaryPtr layouts = database->getLayoutDictionaryId(true).safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(OdRx::kDictSorted); !it->done(); it->next()) {
    const OdString name = it->name();
    // Empty layouts count too, so a number above zero does not promise that there is anything to
    // draw in paper space.
    if (name.iCompare(L"Model") != 0) ++plan.paperLayouts;
  }
  if (m_spaceMode == 11) {
    m_spaceMode = 1;
    plan.modelByName = true;
  }
  // Zooming to the extents of the last saved view needs a definite space: TILEMODE on means model
  // space, off means the active layout.
  if (m_spaceMode == 0 && m_zoomExtents) {
    plan.singleOutput = true;
    if (database->getTILEMODE()) {
      m_spaceMode = 1;
      // On an OdString, empty() clears the text; isEmpty() is the test.
      m_layoutName.empty();
    } else {
      m_layoutName = LayoutNameOf(database->findActiveLayout(false));
      m_spaceMode = 2;
    }
  }
  if (m_spaceMode == 2) {
    plan.singleOutput = true;
    if (!database->getTILEMODE() && m_layoutName.isEmpty()) {
      m_layoutName = LayoutNameOf(database->findActiveLayout(false));
      LogValue("Setting Paperspace to Active Layout", m_layoutName);
    }
  }
  // A layout name that means model space wins over the mode, so mode 2 with the name "Model" ends
  // as mode 1 with no layout name.
  if (IsModelName(m_layoutName)) {
    m_spaceMode = 1;
    plan.modelByName = true;
    m_layoutName.empty();
  }

  // These copies let the passes put back the caller's values, since one view after another works
  // on the same members.
  plan.zoomExtents = m_zoomExtents;
  plan.height = m_height;
  plan.width = m_width;
  plan.dpi = m_dpi;
  plan.alternateDpi = m_alternateDpi;
  plan.unitsWereUnset = m_units == 0;
  m_pageSizeSet = false;
  m_spaces.Clear();

  const bool modelEmpty = IsModelSpaceEmpty();
  const bool paperEmpty = IsPaperSpaceEmpty();
  // Fallback for modes 4 and 10 when there are no paper layouts. It changes m_spaceMode inside the
  // switch, which has already chosen its case, so the new mode takes effect only in the code after
  // the switch. False means that model space is empty as well.
  auto noPaperLayouts = [&]() -> bool {
    PrintMessage("No PaperSpace Layouts in Drawing, using ModelSpace instead");
    m_spaceMode = 1;
    plan.singleOutput = true;
    if (modelEmpty) {
      PrintMessage("ModelSpace is also empty - nothing to process");
      return false;
    }
    return true;
  };
  switch (m_spaceMode) {
    case 3:
      plan.convertModel = plan.convertViews = plan.convertPaper = plan.convertLastView = plan.convertLayouts = true;
      break;
    case 8:
      plan.convertModel = plan.convertViews = plan.convertPaper = plan.convertLayouts = true;
      break;
    case 4:
      if (plan.paperLayouts > 0) {
        plan.convertPaper = plan.convertLayouts = true;
      } else if (!noPaperLayouts()) {
        return kEngineNotReady;
      }
      break;
    case 5:
      if (m_inputType == FileFormat::Dwf) {
        PrintMessage("AllModel is not allowed with DWF files - Only Layouts are present, use LayoutOnly");
        return kEngineWriterRefused;
      }
      plan.convertModel = !modelEmpty;
      plan.convertViews = true;
      break;
    case 6:
      plan.convertLayouts = true;
      break;
    case 9:
      plan.convertModel = !modelEmpty;
      plan.convertLayouts = true;
      // Basic mode makes the model pass zoom to the extents, whatever the caller asked for.
      plan.basicMode = true;
      break;
    case 7:
      plan.convertViews = true;
      break;
    case 10:
      plan.singleOutput = true;
      // The layout named here is only provisional: the single-output branch later walks the
      // layouts again and takes the first one that holds entities.
      if (plan.paperLayouts > 0) {
        plan.takeFirstLayoutName = plan.firstLayout = true;
        if (!m_layoutName.isEmpty()) PrintMessage("Use of -first overrides Layout Name set using -layout");
        if (m_viewName.left(6) == L"*FIRST") m_viewName.empty();
        if (!m_viewName.isEmpty()) PrintMessage("Use of -first overrides View Name set using -view");
      } else if (!noPaperLayouts()) {
        return kEngineNotReady;
      }
      break;
    default:
      plan.singleOutput = true;
      // With nothing in model space, mode 1 turns into mode 0, so the last saved view is converted
      // instead.
      if (m_spaceMode == 1 && modelEmpty) m_spaceMode = 0;
      break;
  }
  if (modelEmpty) plan.convertModel = false;
  if (paperEmpty && m_spaceMode != 9) plan.convertPaper = false;

  // Phase 2: the view list.
  writer->FixOutputBaseName(m_outputName);
  // Listed files end in .svg or .svgz whatever the output format is, while the extension chosen
  // below is the one handed to StripExt. For PDF output, "plan.pdf" is thus listed as "plan.svg".
  const OdString svgEnd = m_options.OutputFormat == FileFormat::Svgz ? OdString(L".svgz") : OdString(L".svg");
  OdString extension;
  switch (m_options.OutputFormat) {
    case FileFormat::Dwf: extension = L".dwf"; break;
    case FileFormat::Pdf: extension = L".pdf"; break;
    case FileFormat::Svg: case FileFormat::Svgz: case FileFormat::SimpleSvg: extension = L".svg"; break;
    case FileFormat::ExtentsReport: extension = L".txt"; break;
    case FileFormat::JavaScript: extension = L".js"; break;
    case FileFormat::Jpeg: extension = L".jpg"; break;
    case FileFormat::Gif: extension = L".gif"; break;
    case FileFormat::Tiff: case FileFormat::Ccitt: extension = L".tif"; break;
    default: extension = L".png"; break;
  }
  // Also remembers the file name, because the last saved view and paper space passes take the last
  // one formed as their output name.
  auto register_ = [&](const OdString& viewName, const OdString& fileName) {
    plan.lastFileName = fileName;
    writer->AddViewToList(viewName, fileName);
  };

  if (m_inputType == FileFormat::Pdf) {
    writer->SetCurrentPage(m_pageNumber);
    for (int j = 1; j <= m_pageCount; ++j) {
      const OdString view = OdString(L"Page_") + OdString(std::to_string(j).c_str());
      OdString file;
      // Page 1 takes the output's own name, and so does the requested page when it was the only
      // one imported. With three imported pages and the base name "plan", the list is plan.svg,
      // plan_Page_2.svg and plan_Page_3.svg.
      if (j == 1 || (j == m_pageNumber && m_facts.ImportedPageCount == 1)) {
        file = m_outputName;
        StripExt(file, extension);
        plan.firstOutput = false;
      } else {
        file = m_outputBaseName + L"_" + view;
      }
      register_(view, file + svgEnd);
    }
  } else if (m_inputType == FileFormat::Dwf) {
    if (plan.singleOutput) {
      plan.convertModel = !modelEmpty;
      if (paperEmpty) plan.convertPaper = false;
      if (plan.convertModel && !plan.convertPaper) {
        // Once model space is listed for a single DWF output, this flag skips the whole layout
        // loop below.
        plan.modelListed = true;
        OdString file = FileForm(m_outputName);
        StripExt(file, extension);
        register_(OdString(L"ModelSpace"), file + svgEnd);
      }
    }
  } else {
    if (plan.convertModel || m_spaceMode == 1) {
      OdString file;
      if (plan.firstOutput || plan.singleOutput) {
        file = FileForm(m_outputName);
        StripExt(file, extension);
        plan.firstOutput = false;
      } else {
        file = m_outputBaseName + L"__ModelSpace";
      }
      register_(OdString(L"ModelSpace"), file + svgEnd);
    } else {
      // Model space is listed even when it is not converted, but under a suffixed name.
      // firstOutput stays true here, so the first layout can still take the output's own name.
      register_(OdString(L"ModelSpace"), m_outputBaseName + L"__ModelSpace" + svgEnd);
    }
    if (plan.paperLayouts == 0) {
      register_(OdString(L"Layout1"), m_outputBaseName + L"__Layout1" + svgEnd);
      register_(OdString(L"Layout2"), m_outputBaseName + L"__Layout2" + svgEnd);
    }
  }

  if (m_inputType != FileFormat::Pdf && !plan.modelListed) {
    if (m_inputType == FileFormat::Dwf && layouts->has(OdString(L"Model")) && plan.convertModel) {
      plan.firstOutput = false;
      if (plan.takeFirstLayoutName) {
        m_layoutName = L"Model";
        plan.takeFirstLayoutName = false;
      }
      OdString file = FileForm(m_outputName);
      StripExt(file, extension);
      register_(OdString(L"Model"), file + svgEnd);
    }
    if (!(m_spaceMode == 1 && plan.modelByName)) {
      for (OdDbDictionaryIteratorPtr it = layouts->newIterator(OdRx::kDictSorted); !it->done(); it->next()) {
        // Layouts go by their whole names: two layouts that differ only after a "<" get files
        // of their own.
        const OdString name = it->name();
        if (m_inputType == FileFormat::Dwf && IsLayoutEmpty(name)) continue;
        if (name.iCompare(L"Model") == 0 || name.iCompare(L"Modelspace") == 0 || name.iCompare(L"OLE") == 0) continue;
        OdString file = m_outputBaseName;
        bool ownName = false;
        // Two entries can get the output's own name. With layouts A and B, B requested as the
        // single output and model space not converted, A gets it as the first entry and B by its
        // matching name.
        if (plan.firstOutput || (plan.singleOutput && name.iCompare(m_layoutName) == 0)) {
          plan.firstOutput = false;
          ownName = true;
        } else {
          file += L"_Layout_";
          file += EscapeFileNamePart(name);
        }
        StripExt(file, extension);
        file += svgEnd;
        // This has to come before the written test below, which compares the name with
        // m_layoutName.
        if (plan.takeFirstLayoutName) {
          m_layoutName = name;
          plan.takeFirstLayoutName = false;
        }
        const OdString view = ViewNameEscape(name);
        // Kept without the FileForm step, unlike the name given to the writer; this is why
        // register_ is not used here.
        plan.lastFileName = file;
        const OdString listed = FileForm(file);
        // The line names a file the run writes: every layout's when layouts are converted one
        // by one, the output itself when one layout is.
        const bool written = plan.singleOutput ? (ownName && name.iCompare(m_layoutName) == 0) : plan.convertLayouts;
        if (written) {
          const std::string line = "LayoutName: " + ToAsciiString(view, OdString(L"\\u"), OdString()) +
                                   "   FileName: " + ToAsciiString(listed, OdString(L"\\u"), OdString());
          if (m_options.OutputFormat == FileFormat::Svg || m_options.OutputFormat == FileFormat::Svgz) {
            // An empty view writes no file: the line waits until the file is there.
            PageLine page;
            page.line = line;
            const std::filesystem::path output = SystemFileName(m_outputName);
            // The listed name is joined to the folder of the output, so the later check does not
            // depend on the current directory when the output has a full path.
            page.path = (output.parent_path() / SystemFileName(listed)).string();
            struct stat before {};
            page.existed = ::stat(page.path.c_str(), &before) == 0;
            // Means something only when existed is true; otherwise the zeroed struct gives 0 and
            // ReportWrittenPages does not look at it.
            page.inode = before.st_ino;
            m_pageLines.push_back(page);
          } else {
            WriteStdoutLine(line);
          }
        }
        writer->AddViewToList(view, listed);
      }
    }
  }

  return RunConversionPasses(plan);
}

// Prints the held-back layout lines for files that are really there. A page that existed before
// and still has the same inode was not replaced, so its line is dropped: inode 70 before and 70
// after prints nothing, 70 then 91 prints the line. The test relies on outputs being renamed into
// place, as a file rewritten in place keeps its inode.
void CKv2017::ReportWrittenPages() {
  // A file counts as written when it appeared or was replaced (outputs are renamed into place).
  for (const PageLine& page : m_pageLines) {
    struct stat after {};
    if (::stat(page.path.c_str(), &after) == 0 && (!page.existed || after.st_ino != page.inode))
      WriteStdoutLine(page.line);
  }
  m_pageLines.clear();
}

// Calls ProcessView once for each view of the plan. Its second argument tells the kind: 0 last
// saved view, 1 model space, 2 paper space or the single layout, 3 a layout in a series, 4 a named
// view. In a series the first negative result returns at once, which also skips the unified
// document at the end.
int CKv2017::RunConversionPasses(ConversionPlan& plan) {
  OdDbDatabase* database = m_kit.Database.get();
  TRANS_BASE2* writer = m_writer;
  int result = 0;
  // Covers width and height only; the resolution is put back separately after the named views.
  auto restoreSize = [&]() {
    m_width = plan.width;
    m_height = plan.height;
  };
  auto clearSpaces = [&]() {
    m_spaces.Clear();
  };
  // The work after each view of the several-outputs passes; false ends the passes.
  auto afterView = [&](int viewResult, bool layoutPass) -> bool {
    // Cleared even when the view failed, and the page size is marked unset only after success.
    // Zero and positive results both let the passes go on.
    plan.firstOutput = false;
    if (viewResult < 0) {
      if (layoutPass)
        PrintMessage("ERROR:  code ", viewResult);
      else
        VerboseMessage("ERROR:  code ", viewResult);
      result = viewResult;
      return false;
    }
    m_pageSizeSet = false;
    return true;
  };

  if (!plan.singleOutput) {
    // Phase 3a: several outputs, in a fixed order.
    m_layoutName.empty();
    m_viewName.empty();
    plan.firstOutput = true;

    // Only mode 3 asks for this pass, and it runs before the model pass.
    if (plan.convertLastView) {
      m_pageSizeSet = false;
      SetOutputName(plan.lastFileName);
      m_spaceMode = 0;
      if (database->getTILEMODE()) SetDPI(m_alternateDpi);
      clearSpaces();
      result = ProcessView(OdString(L"Last Saved View"), 0, plan.firstOutput);
      // Compressed like every later view: the plain file is a temporary one.
      if (!afterView(result, false)) return result;
    }
    // Uses mode 1 and leaves m_zoomExtents as it is unless basic mode turns it on; the later
    // passes set the flag for themselves.
    if (plan.convertModel && !IsModelSpaceEmpty()) {
      restoreSize();
      m_pageSizeSet = false;
      m_spaceMode = 1;
      if (plan.basicMode) m_zoomExtents = true;
      clearSpaces();
      result = ProcessView(OdString(L"ModelSpace"), 1, plan.firstOutput);
      if (!afterView(result, false)) return result;
    }
    if (plan.convertPaper) {
      SetOutputName(plan.lastFileName);
      restoreSize();
      m_pageSizeSet = false;
      m_spaceMode = 2;
      // Paper space follows the caller's zoom setting, which is then switched off so that it does
      // not carry over into the passes that follow.
      m_zoomExtents = plan.zoomExtents;
      // If the caller gave no units, they are set to 0 again so that a value left by an earlier
      // view is not taken for the caller's choice.
      if (plan.unitsWereUnset) SetUnits(0);
      clearSpaces();
      result = ProcessView(OdString(L"PaperSpace"), 2, plan.firstOutput);
      m_zoomExtents = false;
      if (!afterView(result, false)) return result;
    }
    const OdDbObjectId viewTableId = database->getViewTableId();
    if (plan.convertViews && !viewTableId.isNull()) {
      OdDbSymbolTablePtr views = viewTableId.safeOpenObject();
      m_spaceMode = 1;
      // An alternate resolution of 0 means none was given, so the normal one stays. After the loop
      // SetDPI puts back the saved value for the layouts.
      if (plan.alternateDpi != 0) m_dpi = plan.alternateDpi;
      for (OdDbSymbolTableIteratorPtr it = views->newIterator(); !it->done(); it->step()) {
        OdDbSymbolTableRecordPtr view = it->getRecordId().safeOpenObject();
        if (view->isErased()) continue;
        m_pageSizeSet = false;
        const OdString name = view->getName();
        m_viewName = name;
        OdString upper = name;
        upper.makeUpper();
        // Named views starting with "MODEL" in any case are passed over, so "Model-1" is not
        // converted; the OLE test further down is case-sensitive.
        if (upper.left(5) == L"MODEL") continue;
        SetViewName(name);
        restoreSize();
        m_zoomExtents = false;
        if (name.left(3) == L"OLE" || (m_inputType == FileFormat::Dwf && name.iCompare(L"INITIAL") == 0)) continue;
        if (plan.unitsWereUnset) SetUnits(0);
        LogValue("Converting View", name);
        clearSpaces();
        result = ProcessView(name, 4, plan.firstOutput);
        if (!afterView(result, false)) return result;
      }
      SetDPI(plan.dpi);
    }
    // The pages of a PDF input were listed in place of layouts, so this pass does not apply to
    // them.
    if (plan.convertLayouts && m_inputType != FileFormat::Pdf) {
      OdDbDictionaryPtr layouts = database->getLayoutDictionaryId(true).safeOpenObject();
      for (OdDbDictionaryIteratorPtr it = layouts->newIterator(OdRx::kDictSorted); !it->done(); it->next()) {
        const OdString name = it->name();
        // Names for model space and names starting with "OLE" bypass the emptiness test. The exact
        // names are dropped further down, just before the conversion.
        if (!IsModelName(name) && name.left(3) != L"OLE") {
          OdDbLayoutPtr layout = it->getObject();
          if (layout.isNull()) continue;
          OdDbBlockTableRecordPtr block = layout->getBlockTableRecordId().safeOpenObject(OdDb::kForWrite);
          if (block->newIterator()->done()) {
            if (m_inputType == FileFormat::Dwf) {
              writer->RemoveViewFromList(name);
              continue;
            }
            // An empty layout is converted only after InitializeView has been called for it;
            // otherwise it is passed over without ending the series.
            if (m_processUninitializedLayouts) {
              PrintMessage("Empty Layout, Creating Modelspace Viewport", name);
              InitializeView(layout.get(), block.get());
            } else {
              LogValue("Empty Layout", name);
              continue;
            }
          }
        }
        WriteStdoutLine("LayoutName: " + ToAsciiString(name, OdString(L"\\u"), OdString()));
        m_pageSizeSet = false;
        m_spaceMode = 2;
        SetLayoutName(name);
        restoreSize();
        m_zoomExtents = false;
        if (IsModelName(name) || name.iCompare(L"OLE") == 0) continue;
        if (plan.unitsWereUnset) SetUnits(0);
        LogValue("Converting Layout", name);
        clearSpaces();
        result = ProcessView(name, 3, plan.firstOutput);
        if (!afterView(result, true)) return result;
      }
    }
    m_pageSizeSet = false;
    m_zoomExtents = plan.zoomExtents;
  } else {
    // Phase 3b: one output.
    if (writer->GetViewCount() == 0) writer->AddViewToList(OdString(L"Default View"), m_outputName);
    if (m_spaceMode == 2 && IsPaperSpaceEmpty()) {
      if (IsModelSpaceEmpty()) {
        PrintMessage("Drawing is Empty, halting processing");
        // Negative, so ConvertToVector reports the run as failed.
        return -1;
      }
      PrintMessage("PaperSpace is Empty, using ModelSpace instead");
      m_spaceMode = 1;
    }
    if (!m_layoutName.isEmpty() || plan.firstLayout) {
      OdDbDictionaryPtr layouts = database->getLayoutDictionaryId(true).safeOpenObject();
      if (plan.firstLayout) {
        bool found = false;
        for (OdDbDictionaryIteratorPtr it = layouts->newIterator(OdRx::kDictSorted); !it->done(); it->next()) {
          const OdString name = it->name();
          // Assigned before the checks, so the name is meaningful only when found becomes true. If
          // Layout1 is empty and Layout2 holds entities, Layout1 is skipped and Layout2 is
          // converted.
          m_layoutName = name;
          if (IsModelName(name)) continue;
          OdDbLayoutPtr layout = it->getObject();
          if (layout.isNull()) continue;
          if (!LayoutBlockHasEntities(layout)) {
            PrintMessage("Skipping Empty Layout", name);
            continue;
          }
          PrintMessage("Processing First Layout", name);
          found = true;
          break;
        }
        if (!found) {
          PrintMessage("No Layouts Defined in file");
          return kEngineNoLayout;
        }
      }
      m_layoutName = SlashUToBackslashU(m_layoutName);
      const OdString key = DecodeUnicodeEscapes(m_layoutName);
      if (layouts->has(key)) {
        OdDbLayoutPtr layout = layouts->getAt(key).safeOpenObject(OdDb::kForWrite);
        OdDbBlockTableRecordPtr block = layout->getBlockTableRecordId().safeOpenObject(OdDb::kForWrite);
        bool convert = true;
        if (block->newIterator()->done()) {
          if (m_processUninitializedLayouts && m_inputType != FileFormat::Dwf) {
            PrintMessage("Empty Layout, Creating Modelspace Viewport", m_layoutName);
            InitializeView(layout.get(), block.get());
          } else {
            LogValue("Empty Layout", m_layoutName);
            // No view is processed in this case and result stays 0, so an empty layout does not
            // fail the run.
            convert = false;
          }
        }
        if (convert) {
          m_spaceMode = 2;
          m_layoutName = key;
          result = ProcessView(m_layoutName, 2, true);
        }
      } else {
        // An unknown layout name is not an error: the active layout is used, and if there is none,
        // model space with whatever view name is set.
        const OdDbObjectId active = database->findActiveLayout(false);
        if (!active.isNull()) {
          database->setCurrentLayout(active);
          m_spaceMode = 2;
          m_layoutName = LayoutNameOf(active);
          PrintMessage("Layout Listed in Parameter Does Not Exist in Drawing, Using Active Layout instead", m_layoutName);
          result = ProcessView(m_layoutName, 2, true);
        } else {
          PrintMessage("No Paperspace layouts in Drawing, Using Modelspace", m_layoutName);
          m_layoutName.empty();
          m_spaceMode = 1;
          result = ProcessView(m_viewName, 1, true);
        }
      }
    } else if (!m_viewName.isEmpty()) {
      m_spaceMode = 1;
      result = ProcessView(m_viewName, 1, true);
    } else {
      switch (m_spaceMode) {
        case 0:
          result = ProcessView(OdString(L"Last Saved View"), 0, true);
          break;
        case 1:
          result = ProcessView(OdString(L"ModelSpace"), 1, true);
          break;
        case 2:
          result = ProcessView(OdString(L"PaperSpace"), 2, true);
          break;
        // Any other mode value converts nothing and leaves result at 0.
        default:
          break;
      }
    }
  }

  // Phase 4: the unified document.
  if (GetUnified()) {
    writer->OutputEmptyDrawing();
    VerboseMessage("Garbage Collection");
    writer->GarbageCollection();
  }
  VerboseMessage(" Exit Convert", result);
  return result;
}
