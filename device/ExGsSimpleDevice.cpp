// The device, its creation, its views' creation and the list of line types met.
#include "device/ExGsSimpleDevice.h"

#include "kit/db/DbDatabase.h"
#include "kit/text/OdMTextLayoutMemo.h"
#include "kit/text/OdTextLayout.h"
#include "device/DeviceState.h"
#include "device/ExSimpleView.h"
#include "log/Messages.h"
#include "common/StringUtils.h"
#include "translate/TRANS_BASE2.h"

// Sets up the vectorizing device and connects its parts, so that what the views draw arrives at
// the writer. CreateSimpleDevice builds the device, points its state at the writer's own objects
// and creates the geometry sink; it has to finish before createView, which passes the writer and
// sink on to each view. Views, sink and device share one state, one set of traits and one pending
// record through plain pointers. The writer and any given SpaceExtents must therefore outlive the
// device's use of them. An update ends by dropping the measurements kept for it.
ExGsSimpleDevice::ExGsSimpleDevice()
    : m_textBoxes(std::make_unique<OdTextBoxMemo>()), m_mtextLayouts(std::make_unique<OdMTextLayoutMemo>()) {
  setLogicalPalette(odcmAcadDarkPalette(), 256);
  onSize(OdGsDCRect(0, 100, 0, 100));
  m_traits.DefaultTrueColor = 0xffffff;
}

// Views are reference-counted and may live on elsewhere, while their pointers lead to members that
// die here. Any new pointer that createView gives to a view must be cleared here as well.
ExGsSimpleDevice::~ExGsSimpleDevice() {
  // Views that outlive the device no longer reach its state.
  for (const OdGsViewPtr& view : m_views)
    if (auto* simple = dynamic_cast<ExSimpleView*>(view.get())) {
      simple->SetDeviceState(nullptr, nullptr);
      simple->setTextBoxMemo(nullptr);
      simple->setMTextLayoutMemo(nullptr, false);
    }
  if (m_state.CurrentView) {
    m_state.CurrentView->SetDeviceState(nullptr, nullptr);
    m_state.CurrentView->setTextBoxMemo(nullptr);
    m_state.CurrentView->setMTextLayoutMemo(nullptr, false);
  }
}

void ExGsSimpleDevice::update(OdGsDCRect* pUpdatedRect) {
  // The destructor of this local guard runs when the base update returns and also when it throws,
  // so the box and both memos do not carry over into the next update.
  struct Forget {
    ModelSpaceBox& box;
    OdTextBoxMemo& textBoxes;
    OdMTextLayoutMemo& mtextLayouts;
    ~Forget() {
      box = ModelSpaceBox();
      textBoxes.clear();
      mtextLayouts.clear();
    }
  } forget{m_modelSpace, *m_textBoxes, *m_mtextLayouts};
  OdGsBaseVectorizeDevice::update(pUpdatedRect);
}

// Hands out the stored box at most once, since it is cleared whether or not it fits. It counts
// only for the same drawing with an unchanged handle seed: adding an object raises the seed, so a
// box measured before that is refused. On false the caller's box is untouched.
bool ExGsSimpleDevice::TakeModelSpaceExtents(const OdDbDatabase* drawing, OdGeExtents3d& box) {
  const bool holds =
      drawing && drawing == m_modelSpace.drawing && drawing->handseed().value() == m_modelSpace.handseed;
  if (holds) box = m_modelSpace.box;
  m_modelSpace = ModelSpaceBox();
  return holds;
}

OdGsDevicePtr CreateSimpleDevice(int mode, TRANS_BASE2* writer, const DeviceSettings& settings,
                                 SpaceExtents* spaces) {
  TraceScope trace("CreateSimpleDevice");
  OdGsDevicePtr device = OdRxObjectImpl<ExGsSimpleDevice, OdGsDevice>::createObject();
  auto* simple = static_cast<ExGsSimpleDevice*>(device.get());
  simple->m_mode = mode;
  simple->m_writer = writer;
  simple->m_settings = settings;
  simple->m_state.MinimumLineWeight = settings.MinimumLineWeight;
  // Without spaces from the caller, the state goes on using its own, as it does for the three
  // writer objects below.
  if (spaces) simple->m_state.Spaces = spaces;
  if (writer) {
    simple->m_state.Drawn = &writer->Drawn;
    simple->m_state.Findings = &writer->Findings;
    simple->m_state.Facts = &writer->EditFacts();
  }
  // A writer that swaps black and white draws on a light background.
  if (writer && writer->GetSwapBlackWhite()) simple->setLogicalPalette(odcmAcadLightPalette(), 256);
  simple->m_dumper = OdGiDumperImpl::createObject(writer);
  // Created after the dumper it takes, and given the addresses of device members, so it must not
  // be used once the device is gone.
  simple->m_sink = OdGiConveyorGeometryDumper::createObject(simple->m_dumper.get(), writer, &simple->m_pending,
                                                            &simple->m_traits, &simple->m_state);
  int count = 0;
  const ODCOLORREF* palette = simple->getLogicalPalette(count);
  if (writer && palette) {
    for (int i = 0; i < 256 && i < count; ++i) {
      const ODCOLORREF c = palette[i];
      // Red is the lowest byte of the colour value: 0xFF8040 is passed on as 64, 128, 255.
      writer->SetColorTableEntry(i, c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    }
  }
  // The model's values that each conversion starts from.
  simple->m_state.Drawn->TextMode = false;
  // Comes after the pointers were redirected, so with a writer it is the writer's list that is
  // cleared.
  simple->m_state.Findings->FoundBlockAttributes.Clear();
  return device;
}

// Wires a new view to the shared parts and then resets the values that belong to one view. The
// counters and the list of viewports already scaled are left alone, so they run on from view to
// view.
OdGsViewPtr ExGsSimpleDevice::createView(const OdGsClientViewInfo* pInfo, bool enableLayerVisibilityPerView) {
  TraceScope trace("createView");
  OdGsViewPtr view = CreateExSimpleView();
  auto* simple = static_cast<ExSimpleView*>(view.get());
  m_state.CurrentView = simple;
  simple->init(this, pInfo, enableLayerVisibilityPerView);
  simple->SetDeviceState(&m_state, &m_settings);
  simple->setTextBoxMemo(m_textBoxes.get());
  simple->setMTextLayoutMemo(m_mtextLayouts.get(), false);
  simple->SetWriter(m_writer);
  simple->SetPointListMeaning(&m_pending);
  simple->SetTraits(&m_traits);
  m_traits.FillOn = false;          // a new view starts unfilled
  m_pending.HatchBoundary = false;  // a new view draws no hatch boundary yet
  if (m_sink.get()) simple->output().setDestGeometry(*m_sink);
  simple->BlocksOn = m_writer && m_writer->GetBlocksOn();
  simple->CurrentHyperlink.empty();
  simple->CurrentHyperlinkText.empty();
  m_state.LastViewportId = -1;

  OdDbDatabase* db = nullptr;
  // With no context, or a database of another type, the drawing is null; the line type id and
  // global scale then keep their earlier values.
  if (OdGiContext* ctx = simple->userGiContext()) db = dynamic_cast<OdDbDatabase*>(ctx->database());
  m_state.Database = db;
  if (db) {
    m_state.ContinuousLineTypeId = db->getLinetypeContinuousId();
    m_traits.LineTypeGlobalScale = db->getLTSCALE();
    if (IsDebugLevel(0)) WriteStdoutLine("LTSCALE: " + FormatNumber(m_traits.LineTypeGlobalScale));
  }
  simple->ResetViewMembers();
  // Leaves the database and CONTINUOUS id set above in place, but empties the attribute sets found
  // so far, including those of an earlier view.
  m_state.ResetForView();
  return view;
}

// ---- Line types --------------------------------------------------------------------------------

void AddLineTypeName(DeviceFindings& findings, const OdString& name) {
  if (name.isEmpty()) return;
  // These three names are skipped in any letter case: one is the plain solid line, and the other
  // two only refer to the block's or layer's line type.
  if (name.iCompare(L"CONTINUOUS") == 0 || name.iCompare(L"BYBLOCK") == 0 || name.iCompare(L"BYLAYER") == 0) return;
  if (!findings.UsedLineTypeNames.contains(name)) findings.UsedLineTypeNames.append(name);
}
