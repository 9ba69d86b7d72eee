/*
 * Reads a plot style table into style records and finds them by colour index or by name. load()
 * checks the header and inflates the body; parse() then has parseTree() build a tree of Node from
 * the text and copies the known keys into the table. A missing or unreadable value falls back to a
 * default instead of raising an error. Line weights are read before the styles, because a style
 * refers to them by index.
 */
#include "kit/gs/PsPlotStyles.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// One entry of the parsed text: a value line or a block with children. Lookup returns the first
// match, so an earlier duplicate hides later ones, and the pointer from child() is good only while
// the tree lives.
struct Node {
  std::string name, value;
  std::vector<Node> children;
  const Node* child(const char* n) const {
    for (const auto& c : children)
      if (c.name == n) return &c;
    return nullptr;
  }
  std::string get(const char* n, const std::string& dflt = std::string()) const {
    const Node* c = child(n);
    return c ? c->value : dflt;
  }
};

// Removing the carriage return lets text with Windows line ends parse the same way, as the caller
// splits at the newline alone.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The table's text: "name=value" lines and "name{" ... "}" blocks.
Node parseTree(const std::string& text) {
  Node root;
  // The open blocks, outermost first, with the root at the bottom. The pointers stay valid because
  // children are added only to the innermost open node, so no vector holding an open node can
  // grow.
  std::vector<Node*> stack{&root};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty()) continue;
    if (line.back() == '{') {
      Node n;
      n.name = trim(line.substr(0, line.size() - 1));
      stack.back()->children.push_back(std::move(n));
      // The root counts as one level, so 16 nested blocks are accepted and the 17th raises the
      // error.
      if (stack.size() > 16) throw OdError(eInvalidInput, L"Plot style table nested too deeply");
      stack.push_back(&stack.back()->children.back());
      continue;
    }
    // A closing brace with no open block is ignored, and a block still open at the end of the text
    // is accepted.
    if (line == "}") {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    size_t eq = line.find('=');
    Node n;
    if (eq == std::string::npos) {
      n.name = line;
    } else {
      n.name = trim(line.substr(0, eq));
      std::string v = line.substr(eq + 1);
      // Each end loses at most one quote, independently of the other, so a value whose closing
      // quote is missing keeps its text. The split is at the first equals sign; later ones stay in
      // the value.
      if (!v.empty() && v.front() == '"') v.erase(0, 1);
      if (!v.empty() && v.back() == '"') v.pop_back();
      n.value = v;
    }
    stack.back()->children.push_back(std::move(n));
  }
  return root;
}

// A leading number is enough: 12abc gives 12. Empty text, text without a number and out-of-range
// values make stoll throw, which yields dflt.
long long toInt(const std::string& s, long long dflt) {
  try {
    size_t used = 0;
    long long v = std::stoll(s, &used);
    return used ? v : dflt;
  } catch (...) {
    return dflt;
  }
}

double toDouble(const std::string& s, double dflt) {
  try {
    size_t used = 0;
    double v = std::stod(s, &used);
    return used ? v : dflt;
  } catch (...) {
    return dflt;
  }
}

bool toBool(const std::string& s, bool dflt) {
  std::string u = s;
  std::transform(u.begin(), u.end(), u.begin(), ::toupper);
  if (u == "TRUE") return true;
  if (u == "FALSE") return false;
  return dflt;
}

OdString wide(const std::string& s) { return OdString(s); }

}  // namespace

OdSmartPtr<OdPsPlotStyleTable> OdPsPlotStyleTable::load(OdStreamBuf* stream) {
  if (!stream) throw OdError(eNullObjectPointer);
  OdUInt64 len = stream->length();
  // The minimum is the 60-byte header plus one byte of body. The 256 MB maximum also keeps the
  // narrowing casts of the length below lossless.
  if (len < 61 || len > (OdUInt64(256) << 20)) throw OdError(eInvalidInput, L"Not a plot style table");
  std::vector<unsigned char> data(static_cast<size_t>(len));
  stream->rewind();
  stream->getBytes(data.data(), static_cast<OdUInt32>(len));
  if (std::memcmp(data.data(), "PIAFILEVERSION", 14) != 0) throw OdError(eInvalidInput, L"Not a plot style table");
  // The body after the 60-byte header is a zlib stream of the table's text.
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw OdError(eOutOfMemory);
  zs.next_in = data.data() + 60;
  zs.avail_in = static_cast<uInt>(data.size() - 60);
  std::string text;
  char buf[16384];
  int rc = Z_OK;
  // Each pass reuses buf and appends just the bytes produced. Complete data ends the loop with
  // Z_STREAM_END; truncated data ends it with Z_BUF_ERROR, once inflate() can make no progress.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof(buf);
    rc = inflate(&zs, Z_NO_FLUSH);
    text.append(buf, sizeof(buf) - zs.avail_out);
    // Caps the expanded text at 64 MB; the changed code makes the check after the loop reject it.
    if (text.size() > (size_t(64) << 20)) rc = Z_MEM_ERROR;
  }
  // Must come before the check that can throw, or zlib's state would leak.
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) throw OdError(eInvalidInput, L"Plot style table data is damaged");
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return parse(text);
}

OdSmartPtr<OdPsPlotStyleTable> OdPsPlotStyleTable::parse(const std::string& text) {
  Node root = parseTree(text);
  OdSmartPtr<OdPsPlotStyleTable> t(new OdPsPlotStyleTable);
  t->m_description = wide(root.get("description"));
  t->m_aciTable = toBool(root.get("aci_table_available"), false);
  t->m_scaleFactor = toDouble(root.get("scale_factor"), 1.0);
  t->m_applyFactor = toBool(root.get("apply_factor"), false);
  if (const Node* lw = root.child("custom_lineweight_table")) {
    std::vector<std::pair<long long, double>> entries;
    for (const auto& c : lw->children) entries.emplace_back(toInt(c.name, -1), toDouble(c.value, 0.0));
    // Sorting by index, then weight, means the largest of duplicate entries is written last and
    // wins. Unreadable keys became -1 and are skipped below. Gaps hold 0.0: indices 0 and 3 alone
    // give four elements.
    std::sort(entries.begin(), entries.end());
    for (const auto& [i, v] : entries)
      if (i >= 0 && i < 1024) {
        if (t->m_lineweights.size() <= static_cast<size_t>(i)) t->m_lineweights.resize(static_cast<size_t>(i) + 1, 0.0);
        t->m_lineweights[static_cast<size_t>(i)] = v;
      }
  }
  if (const Node* styles = root.child("plot_style")) {
    std::vector<std::pair<long long, const Node*>> order;
    for (const auto& c : styles->children) order.emplace_back(toInt(c.name, 0), &c);
    // Sorting by number puts 10 after 9, which text order would not. styleForColorIndex() relies
    // on the resulting positions, and equal numbers keep their file order.
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& [idx, n] : order) {
      OdPsPlotStyleData d;
      d.name = wide(n->get("name"));
      d.localizedName = wide(n->get("localized_name"));
      d.description = wide(n->get("description"));
      std::string colorText = n->get("mode_color", n->get("color", "-1"));
      long long c = toInt(colorText, -1);
      // Keeps the low 32 bits, so a negative number unpacks correctly: -1023410176 becomes
      // 0xC3000000, with kind byte 0xC3 and red, green and blue all 0.
      OdUInt32 u = static_cast<OdUInt32>(c & 0xFFFFFFFF);
      OdUInt8 type = static_cast<OdUInt8>(u >> 24);
      // Low bytes of 0xFFFFFF mean the entity's colour whatever the kind byte is. A kind matching
      // neither test leaves the default, which also keeps the entity's colour.
      if (c == -1 || (u & 0xFFFFFF) == 0xFFFFFF) {
        d.m_useObjectColor = true;
      } else if (type == OdCmEntityColor::kByColor || type == OdCmEntityColor::kByACI) {
        // Either kind carries the plot colour's red, green and blue.
        d.m_useObjectColor = false;
        d.m_color.setRGB(static_cast<OdUInt8>(u >> 16), static_cast<OdUInt8>(u >> 8), static_cast<OdUInt8>(u));
      }
      d.m_colorPolicy = static_cast<int>(toInt(n->get("color_policy"), OdPs::kDithering));
      d.m_physicalPen = static_cast<int>(toInt(n->get("physical_pen_number"), 0));
      d.m_virtualPen = static_cast<int>(toInt(n->get("virtual_pen_number"), 0));
      // Clamped before the narrowing cast: 250 becomes 100 and -5 becomes 0.
      d.m_screening = static_cast<int>(std::clamp<long long>(toInt(n->get("screen"), 100), 0, 100));
      d.m_linePatternSize = toDouble(n->get("linepattern_size"), 0.5);
      d.m_linetype = static_cast<int>(toInt(n->get("linetype"), OdPs::kLtpUseObject));
      d.m_adaptive = toBool(n->get("adaptive_linetype"), true);
      long long lwIndex = toInt(n->get("lineweight"), 0);
      // An index outside the table and a stored weight of zero both end as -1.0, the mark for
      // keeping the entity's weight.
      double lw = (lwIndex >= 0 && static_cast<size_t>(lwIndex) < t->m_lineweights.size())
                      ? t->m_lineweights[static_cast<size_t>(lwIndex)]
                      : 0.0;
      d.m_lineweight = lw > 0 ? lw : -1.0;
      d.m_endStyle = static_cast<int>(toInt(n->get("end_style"), OdPs::kLesUseObject));
      d.m_joinStyle = static_cast<int>(toInt(n->get("join_style"), OdPs::kLjsUseObject));
      d.m_fillStyle = static_cast<int>(toInt(n->get("fill_style"), OdPs::kFsUseObject));
      t->m_styles.push_back(std::move(d));
    }
  }
  return t;
}

// Index 1 is the style at position 0 and 255 the one at 254. The pointer refers into the table, so
// the table must stay alive while it is used.
const OdPsPlotStyleData* OdPsPlotStyleTable::styleForColorIndex(int colorIndex) const {
  if (!m_aciTable || colorIndex < 1 || colorIndex > 255) return nullptr;
  size_t i = static_cast<size_t>(colorIndex - 1);
  return i < m_styles.size() ? &m_styles[i] : nullptr;
}

const OdPsPlotStyleData* OdPsPlotStyleTable::styleNamed(const OdString& name) const {
  for (const auto& s : m_styles)
    if (s.name.iCompare(name) == 0) return &s;
  return nullptr;
}
