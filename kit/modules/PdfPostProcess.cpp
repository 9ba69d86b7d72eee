// Layers, links, linearization and stream compression put into a cairo PDF with qpdf.
#include "kit/modules/PdfPostProcess.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>

#include "kit/kernel/OdCharMapper.h"
#include "kit/kernel/OdError.h"

namespace {

// Rewrites a finished PDF held in memory and returns the new bytes. With layers on, the source
// pages named by a plan's runs become forms on one new page, each wrapped in its layer's optional
// content group, and the new pages replace the old page tree; otherwise the existing pages stay
// and only receive their links and measure. Link addresses are checked and encoded by a separate
// function, while page numbers are checked before any page is built, since the page builder relies
// on them. Reals made by this first helper carry at most four decimals.
QPDFObjectHandle number(double v) { return QPDFObjectHandle::newReal(v, 4, true); }

// Accepts any two opposite corners and writes the smaller coordinates first: (50, 80) and (10, 20)
// give [10 20 50 80].
QPDFObjectHandle rect(double x0, double y0, double x1, double y1) {
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  a.appendItem(number(std::min(x0, x1)));
  a.appendItem(number(std::min(y0, y1)));
  a.appendItem(number(std::max(x0, x1)));
  a.appendItem(number(std::max(y0, y1)));
  return a;
}

QPDFObjectHandle linkAnnotation(const OdPdfLink& link) {
  QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
  action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
  action.replaceKey("/URI", QPDFObjectHandle::newString(link.uri));
  QPDFObjectHandle border = QPDFObjectHandle::newArray();
  // Three zeros mean no corner rounding and zero width, so viewers draw no frame around the link.
  for (int i = 0; i < 3; ++i) border.appendItem(QPDFObjectHandle::newInteger(0));
  QPDFObjectHandle annot = QPDFObjectHandle::newDictionary();
  annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  annot.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
  annot.replaceKey("/Rect", rect(link.x0, link.y0, link.x1, link.y1));
  annot.replaceKey("/Border", border);
  annot.replaceKey("/A", action);
  return annot;
}

// A viewport over the whole page whose measure converts points into drawing units (PDF's
// rectilinear measure), so that a viewer's measuring tools read lengths and areas of the drawing.
void addMeasure(QPDFObjectHandle page, const OdPdfPagePlan& plan) {
  // Written as a negated comparison so that NaN is turned away too; infinity is caught by the
  // second test. The page then simply gets no measure.
  if (!(plan.unitsPerPoint > 0) || !std::isfinite(plan.unitsPerPoint)) return;
  QPDFObjectHandle box = page.getKey("/MediaBox");
  if (!box.isArray() || box.getArrayNItems() != 4) return;
  auto format = [](const std::string& unit, double factor) {
    QPDFObjectHandle f = QPDFObjectHandle::newDictionary();
    f.replaceKey("/Type", QPDFObjectHandle::newName("/NumberFormat"));
    f.replaceKey("/U", QPDFObjectHandle::newUnicodeString(unit));
    f.replaceKey("/C", QPDFObjectHandle::newReal(factor, 12, true));
    // Shows fractions to a thousandth of the unit.
    f.replaceKey("/D", QPDFObjectHandle::newInteger(1000));
    QPDFObjectHandle a = QPDFObjectHandle::newArray();
    a.appendItem(f);
    return a;
  };
  char ratio[96];
  std::snprintf(ratio, sizeof ratio, "1 pt = %.6g %s", plan.unitsPerPoint, plan.units.c_str());
  QPDFObjectHandle measure = QPDFObjectHandle::newDictionary();
  measure.replaceKey("/Type", QPDFObjectHandle::newName("/Measure"));
  measure.replaceKey("/Subtype", QPDFObjectHandle::newName("/RL"));
  measure.replaceKey("/R", QPDFObjectHandle::newUnicodeString(ratio));
  // With 0.5 mm per point, a line of 72 points is first converted to 36 mm; the factors of 1 below
  // then leave that length, and areas built from it, as they are.
  measure.replaceKey("/X", format(plan.units, plan.unitsPerPoint));
  // Distances and areas are given in the units of X.
  measure.replaceKey("/D", format(plan.units, 1.0));
  measure.replaceKey("/A", format("sq " + plan.units, 1.0));
  QPDFObjectHandle vp = QPDFObjectHandle::newDictionary();
  vp.replaceKey("/Type", QPDFObjectHandle::newName("/Viewport"));
  // A copy, so the viewport and the page do not share one array that a later change to either
  // would alter in both.
  vp.replaceKey("/BBox", box.shallowCopy());
  vp.replaceKey("/Name", QPDFObjectHandle::newUnicodeString("Drawing"));
  vp.replaceKey("/Measure", measure);
  QPDFObjectHandle list = QPDFObjectHandle::newArray();
  list.appendItem(vp);
  page.replaceKey("/VP", list);
}

void addLinks(QPDF& pdf, QPDFObjectHandle page, const std::vector<OdPdfLink>& links) {
  if (links.empty()) return;
  QPDFObjectHandle annots = page.getKey("/Annots");
  // The new array is attached before it is filled; handles refer to the same object, so the links
  // appended below reach the page. Annotations already present are kept.
  if (!annots.isArray()) {
    annots = QPDFObjectHandle::newArray();
    page.replaceKey("/Annots", annots);
  }
  for (const OdPdfLink& l : links) annots.appendItem(pdf.makeIndirectObject(linkAnnotation(l)));
}

// A form that a layer group became is painted opaquely with the normal blend mode, where a
// transparency group changes nothing but costs viewers an offscreen picture per form: the
// group entry goes, from the form and the forms it paints.
void dropTransparencyGroups(QPDFObjectHandle form, int depth = 0) {
  // The depth limit ends the recursion even if forms refer to each other in a circle; the form
  // itself and four levels below it are handled.
  if (!form.isStream() || depth > 4) return;
  QPDFObjectHandle dict = form.getDict();
  dict.removeKey("/Group");
  QPDFObjectHandle xobjects = dict.getKey("/Resources").getKey("/XObject");
  if (!xobjects.isDictionary()) return;
  for (const std::string& key : xobjects.getKeys()) {
    QPDFObjectHandle x = xobjects.getKey(key);
    if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form")) dropTransparencyGroups(x, depth + 1);
  }
}

// The layer runs of one sheet drawn on one new page, each run's page as a form inside the marked
// content of its layer's group.
QPDFObjectHandle combinedPage(QPDF& pdf, std::vector<QPDFPageObjectHelper>& source, const OdPdfPagePlan& plan,
                              const std::vector<QPDFObjectHandle>& groups) {
  // Needs at least one run and valid page numbers, both checked by the caller. The first run's
  // page sets the paper size for the whole sheet.
  QPDFObjectHandle first = source.at(static_cast<size_t>(plan.runs.front().sourcePage)).getObjectHandle();
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
  std::string content;
  for (size_t i = 0; i < plan.runs.size(); ++i) {
    const OdPdfPagePlan::Run& run = plan.runs[i];
    // The form carries the page's content and resources with it, so it stays usable after the
    // source page has left the page tree.
    QPDFObjectHandle form = source.at(static_cast<size_t>(run.sourcePage)).getFormXObjectForPage();
    dropTransparencyGroups(form);
    std::string name = "/Fr" + std::to_string(i);
    xobjects.replaceKey(name, form);
    // A run whose layer is negative or beyond the groups is painted without a group and is
    // therefore visible whatever layers are switched off.
    if (run.layer >= 0 && static_cast<size_t>(run.layer) < groups.size()) {
      std::string tag = "/oc" + std::to_string(run.layer);
      properties.replaceKey(tag, groups[static_cast<size_t>(run.layer)]);
      // Run 2 on layer 5 gives "/OC /oc5 BDC /Fr2 Do EMC". Runs are painted in plan order, so
      // later ones cover earlier ones, and a layer may return in several runs under the same tag.
      content += "/OC " + tag + " BDC " + name + " Do EMC\n";
    } else {
      content += name + " Do\n";
    }
  }
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  if (!properties.getKeys().empty()) resources.replaceKey("/Properties", properties);
  QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
  page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  page.replaceKey("/MediaBox", first.getKey("/MediaBox").shallowCopy());
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  return pdf.makeIndirectObject(page);
}

}  // namespace

// Accepts only addresses that begin with one of four schemes, in any letter case, and writes them
// as plain ASCII. The output is meaningful only when the result is true: a refused scheme leaves
// it untouched, a control character leaves it partly filled.
bool odPdfLinkUri(const std::string& url, std::string& uri) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("ftp://", 0) == 0 ||
             lower.rfind("mailto:", 0) == 0;
  if (!web) return false;
  uri.clear();
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return false;
    // Bytes are escaped one by one, so a space becomes %20 and a UTF-8 é (C3 A9) becomes %C3%A9. A
    // percent sign passes unchanged, which keeps existing escapes from being encoded twice.
    if (c >= 0x80 || c == ' ' || c == '"' || c == '\\' || c == '<' || c == '>') {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return true;
}

std::string odPdfPostProcess(const std::string& input, const std::vector<OdPdfLayer>& layers,
                             const std::vector<OdPdfPagePlan>& plans, const OdPdfPostOptions& options) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf reads from the caller's buffer without copying it, so the input must outlive the pdf
    // object; both last for this call.
    pdf.processMemoryFile("pdf", input.data(), input.size());
    QPDFPageDocumentHelper doc(pdf);
    std::vector<QPDFPageObjectHelper> source = doc.getAllPages();
    // Checked for all plans up front, so the page builder can index the source pages directly.
    for (const OdPdfPagePlan& plan : plans)
      for (const OdPdfPagePlan::Run& run : plan.runs)
        if (run.sourcePage < 0 || static_cast<size_t>(run.sourcePage) >= source.size())
          throw OdError(eInvalidInput, L"a page of the drawing is missing from the PDF");

    if (options.layers) {
      // One group per layer, in the order the layers were met.
      std::vector<QPDFObjectHandle> groups;
      QPDFObjectHandle all = QPDFObjectHandle::newArray(), on = QPDFObjectHandle::newArray(),
                       off = QPDFObjectHandle::newArray();
      for (const OdPdfLayer& l : layers) {
        QPDFObjectHandle g = QPDFObjectHandle::newDictionary();
        g.replaceKey("/Type", QPDFObjectHandle::newName("/OCG"));
        g.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(l.name));
        // Made indirect because a group is recognised by its object identity: page properties, the
        // group list and the on and off lists must all refer to the same object.
        g = pdf.makeIndirectObject(g);
        // The position here equals the layer's index, which is what each run's layer number refers
        // to.
        groups.push_back(g);
        all.appendItem(g);
        (l.on ? on : off).appendItem(g);
      }
      std::vector<QPDFObjectHandle> pages;
      for (const OdPdfPagePlan& plan : plans) {
        if (plan.runs.empty()) throw OdError(eInvalidInput, L"a page without content");
        QPDFObjectHandle page = combinedPage(pdf, source, plan, groups);
        addLinks(pdf, page, plan.links);
        if (options.measure) addMeasure(page, plan);
        pages.push_back(page);
      }
      // The new pages replace the old ones in the page tree (in one step: removing pages one at
      // a time takes time that grows with the square of their number).
      QPDFObjectHandle tree = pdf.getRoot().getKey("/Pages");
      QPDFObjectHandle kids = QPDFObjectHandle::newArray();
      for (QPDFObjectHandle& p : pages) {
        // The tree is made flat, with every new page directly under the root node, so each must
        // name that node as its parent.
        p.replaceKey("/Parent", tree);
        kids.appendItem(p);
      }
      tree.replaceKey("/Kids", kids);
      tree.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
      // The tree was edited behind qpdf's back; its cached page list has to be rebuilt before the
      // writer uses it.
      pdf.updateAllPagesCache();
      if (!layers.empty()) {
        QPDFObjectHandle config = QPDFObjectHandle::newDictionary();
        config.replaceKey("/Name", QPDFObjectHandle::newUnicodeString("Layers"));
        config.replaceKey("/Order", all);
        config.replaceKey("/ON", on);
        // The on and off lists set the state in which a viewer first shows each layer.
        config.replaceKey("/OFF", off);
        QPDFObjectHandle props = QPDFObjectHandle::newDictionary();
        props.replaceKey("/OCGs", all);
        props.replaceKey("/D", config);
        pdf.getRoot().replaceKey("/OCProperties", props);
      }
    } else {
      // Here plans match pages by position, plan 0 with page 0, and the loop ends with the shorter
      // list.
      for (size_t i = 0; i < plans.size() && i < source.size(); ++i) {
        addLinks(pdf, source[i].getObjectHandle(), plans[i].links);
        if (options.measure) addMeasure(source[i].getObjectHandle(), plans[i]);
      }
    }

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // The file identifier is derived from the content instead of the time, so equal input and
    // options give equal bytes.
    writer.setDeterministicID(true);
    if (options.linearize) writer.setLinearization(true);
    if (!options.compress) {
      writer.setCompressStreams(false);
      // Streams that arrive compressed are decoded as well, for general filters such as Flate;
      // JPEG image data keeps its encoding.
      writer.setDecodeLevel(qpdf_dl_generalized);
    }
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // The length is passed explicitly because PDF data may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const OdError&) {
    // Errors raised above keep their own code and text; other standard exceptions, qpdf's
    // included, are turned into an OdError below, so callers have one type to handle.
    throw;
  } catch (const std::exception& e) {
    throw OdError(eInvalidInput, L"the PDF could not be completed: " + OdCharMapper::utf8ToWide(e.what()));
  }
}
