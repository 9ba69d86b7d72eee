// Writers of test fixtures: W2D streams opcode by opcode (binary with relative points, or ASCII
// with absolute ones), ZIP archives (stored or deflated entries, optionally encrypted the
// traditional way) and whole DWF packages with their manifest and page descriptors.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dwftest {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits, low byte first, and drops the rest: 0x1234 goes out as 34 12.
inline void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Each writing method appends to out and returns the writer, so calls chain in stream order. The
// binary point methods share cx and cy, which must match the reader's current point or later
// relative points land elsewhere.
class W2dWriter {
 public:
  explicit W2dWriter(const std::string& header = "(W2D V06.00)") { putText(out, header); }

  Bytes out;

  // ASCII text leaves cx and cy alone, so absolute points written here do not shift the base of
  // the next binary point.
  W2dWriter& raw(const std::string& s) {
    putText(out, s);
    return *this;
  }
  W2dWriter& byte(uint8_t v) {
    out.push_back(v);
    return *this;
  }
  // Binary points are relative to the point written before.
  W2dWriter& rel32(int32_t x, int32_t y) {
    put32(out, static_cast<uint32_t>(x - cx));
    put32(out, static_cast<uint32_t>(y - cy));
    cx = x, cy = y;
    return *this;
  }
  // Each difference must fit a signed 16-bit number, since the casts keep only the low 16 bits.
  // From (100,200) to (300,-400) it writes 200 and -600.
  W2dWriter& rel16(int32_t x, int32_t y) {
    put16(out, static_cast<uint16_t>(static_cast<int16_t>(x - cx)));
    put16(out, static_cast<uint16_t>(static_cast<int16_t>(y - cy)));
    cx = x, cy = y;
    return *this;
  }
  // Counts from 1 to 255 take one byte. Larger ones take a zero byte and then n - 256 in 16 bits,
  // so 300 becomes 0 followed by 44, and 65791 is the largest that fits.
  W2dWriter& count(size_t n) {
    if (n >= 1 && n <= 255) {
      out.push_back(static_cast<uint8_t>(n));
    } else {
      out.push_back(0);
      put16(out, static_cast<uint32_t>(n - 256));
    }
    return *this;
  }
  // The second point is written relative to the first: line32(100, 200, 300, -400) on a new writer
  // stores 100, 200, 200, -600.
  W2dWriter& line32(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return byte('l').rel32(x1, y1).rel32(x2, y2); }
  W2dWriter& line16(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return byte(0x0C).rel16(x1, y1).rel16(x2, y2); }
  W2dWriter& poly32(const std::vector<std::pair<int32_t, int32_t>>& pts) {
    byte('p').count(pts.size());
    for (auto& p : pts) rel32(p.first, p.second);
    return *this;
  }
  W2dWriter& poly16(const std::vector<std::pair<int32_t, int32_t>>& pts) {
    byte(0x10).count(pts.size());
    for (auto& p : pts) rel16(p.first, p.second);
    return *this;
  }
  W2dWriter& circle32(int32_t x, int32_t y, int32_t r) {
    byte('r').rel32(x, y);
    put32(out, static_cast<uint32_t>(r));
    return *this;
  }
  W2dWriter& circle16(int32_t x, int32_t y, uint16_t r) {
    byte(0x12).rel16(x, y);
    put16(out, r);
    return *this;
  }
  // Angles in 65536ths of a turn.
  W2dWriter& arc32(int32_t x, int32_t y, int32_t r, uint16_t start, uint16_t end) {
    byte(0x92).rel32(x, y);
    put32(out, static_cast<uint32_t>(r));
    put16(out, start);
    put16(out, end);
    return *this;
  }
  W2dWriter& ellipse32(int32_t x, int32_t y, int32_t major, int32_t minor, uint16_t start, uint16_t end, uint16_t tilt) {
    byte('e').rel32(x, y);
    put32(out, static_cast<uint32_t>(major));
    put32(out, static_cast<uint32_t>(minor));
    put16(out, start);
    put16(out, end);
    put16(out, tilt);
    return *this;
  }
  W2dWriter& rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    byte(0x03);
    out.push_back(r), out.push_back(g), out.push_back(b), out.push_back(a);
    return *this;
  }
  W2dWriter& colorIndex(uint8_t i) { return byte('c').byte(i); }
  W2dWriter& lineWeight(int32_t w) {
    byte(0x17);
    put32(out, static_cast<uint32_t>(w));
    return *this;
  }
  W2dWriter& layerBinary(size_t n) { return byte(0xAC).count(n); }
  // A binary string: {count, UTF-16 units, }.
  W2dWriter& string16(const std::u16string& s) {
    byte('{');
    // The length counts UTF-16 units, not bytes or characters; a surrogate pair counts as two.
    put32(out, static_cast<uint32_t>(s.size()));
    for (char16_t c : s) put16(out, c);
    return byte('}');
  }
  W2dWriter& textBasic(int32_t x, int32_t y, const std::u16string& s) { return byte('x').rel32(x, y).string16(s); }
  // The complex form: overscore and underscore lists empty, the box, the reserved list empty.
  W2dWriter& textComplex(int32_t x, int32_t y, const std::u16string& s, const int32_t box[8]) {
    byte(0x18);
    int32_t px = cx, py = cy;
    put32(out, static_cast<uint32_t>(x - px));
    put32(out, static_cast<uint32_t>(y - py));
    string16(s);
    // An empty list goes out as 1, because a zero byte would start the long form of count().
    count(1).count(1);
    // The first corner is relative to the text position and each later one to the corner before.
    // For a text at (100,100) with corners (100,100), (500,100), (500,180), (100,180) the pairs
    // are 0,0, then 400,0, then 0,80, then -400,0.
    int32_t lx = x, ly = y;
    for (int i = 0; i < 4; ++i) {
      put32(out, static_cast<uint32_t>(box[2 * i] - lx));
      put32(out, static_cast<uint32_t>(box[2 * i + 1] - ly));
      lx = box[2 * i], ly = box[2 * i + 1];
    }
    // The last corner, not the text position, becomes the base for the next binary point.
    cx = lx, cy = ly;
    return count(1);
  }
  // Font: name (binary string), height, rotation.
  W2dWriter& font(const std::u16string& name, int32_t height, uint16_t rotation) {
    byte(0x06);
    put16(out, 0x0001 | 0x0020 | 0x0040);
    string16(name);
    put32(out, static_cast<uint32_t>(height));
    put16(out, rotation);
    return *this;
  }
  // An extended binary opcode: { size, opcode, data, }.
  W2dWriter& extended(uint16_t opcode, const Bytes& data) {
    byte('{');
    // The size covers the two opcode bytes, the data and the closing brace, but not itself: six
    // data bytes give 9.
    put32(out, static_cast<uint32_t>(data.size() + 3));
    put16(out, opcode);
    out.insert(out.end(), data.begin(), data.end());
    return byte('}');
  }
  // An image of a format (0x0006 RGB, 0x0007 RGBA, 0x000C PNG, 0x0008 JPEG) between two corners.
  W2dWriter& image(uint16_t opcode, uint16_t columns, uint16_t rows, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const Bytes& data) {
    byte('{');
    // Opcode, columns, rows, two points, identifier, data length, data and the brace: 31 bytes
    // plus the data, so 43 for a 2 by 2 RGB image.
    put32(out, static_cast<uint32_t>(2 + 2 + 2 + 16 + 4 + 4 + data.size() + 1));
    put16(out, opcode);
    put16(out, columns);
    put16(out, rows);
    // The corners are ordinary relative points, so the second becomes the base of what follows the
    // image.
    rel32(x1, y1);
    rel32(x2, y2);
    put32(out, 7);  // identifier
    put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return byte('}');
  }
  // What follows, compressed with zlib, then "}".
  W2dWriter& compressed(const Bytes& plain) {
    byte('{');
    put32(out, 0);
    put16(out, 0x0011);
    // compressBound gives the worst-case size; compress2 replaces it with the real length, and
    // only that many bytes are copied.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes z(size);
    compress2(z.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9);
    out.insert(out.end(), z.begin(), z.begin() + static_cast<long>(size));
    return byte('}');
  }

  // Both start at zero, so the first binary point is in effect absolute. compressed() does not
  // update them; set them by hand to the last point of the compressed part before writing more
  // binary points.
  int32_t cx = 0, cy = 0;
};

// ---- ZIP archives ----------------------------------------------------------------------------

struct ZipItem {
  std::string name;
  Bytes data;
  bool deflate = true;
  std::string password;  // traditional encryption when not empty
};

// The key state depends on the password and on every plain byte so far, so each entry needs a
// fresh object and its bytes in order.
class ZipCrypt {
 public:
  explicit ZipCrypt(const std::string& password) {
    for (char c : password) update(static_cast<uint8_t>(c));
  }
  uint8_t encrypt(uint8_t plain) {
    uint32_t t = (keys[2] & 0xFFFF) | 2;
    uint8_t c = static_cast<uint8_t>(plain ^ ((t * (t ^ 1)) >> 8));
    // Stepping with the plain byte lets a decrypting reader, which recovers that byte, keep its
    // keys in step.
    update(plain);
    return c;
  }

 private:
  // The order matters: the second and third keys are computed from the new value of the one
  // before.
  void update(uint8_t c) {
    keys[0] = crc(keys[0], c);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = crc(keys[2], static_cast<uint8_t>(keys[1] >> 24));
  }
  static uint32_t crc(uint32_t c, uint8_t b) { return get_crc_table()[(c ^ b) & 0xFF] ^ (c >> 8); }
  uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// An archive; prefix goes before it (the 12-byte header of a DWF package), and the offsets
// count from the archive's own start, as DWF writers make them.
inline Bytes zip(const std::vector<ZipItem>& items, const std::string& prefix = "") {
  Bytes out, central;
  putText(out, prefix);
  // Offsets leave out the prefix: behind a 12-byte header the first entry still has offset 0.
  size_t base = out.size();
  for (const ZipItem& it : items) {
    uint32_t crc = static_cast<uint32_t>(crc32(0, it.data.data(), static_cast<uInt>(it.data.size())));
    Bytes body = it.data;
    if (it.deflate) {
      z_stream z{};
      // Negative window bits give raw deflate data without the zlib header and checksum, as ZIP
      // entries need.
      deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      // Room for the worst case, so the single Z_FINISH call below can complete.
      Bytes d(deflateBound(&z, static_cast<uLong>(it.data.size())) + 16);
      z.next_in = const_cast<Bytef*>(it.data.data());
      z.avail_in = static_cast<uInt>(it.data.size());
      z.next_out = d.data();
      z.avail_out = static_cast<uInt>(d.size());
      deflate(&z, Z_FINISH);
      d.resize(z.total_out);
      deflateEnd(&z);
      body = d;
    }
    uint16_t flags = 0;
    if (!it.password.empty()) {
      flags = 1;
      ZipCrypt c(it.password);
      Bytes enc;
      // Twelve encrypted bytes go before the body: eleven fixed fillers, and the top byte of the
      // CRC, by which a reader can check the password.
      for (int i = 0; i < 11; ++i) enc.push_back(c.encrypt(static_cast<uint8_t>(i * 37 + 5)));
      enc.push_back(c.encrypt(static_cast<uint8_t>(crc >> 24)));
      for (uint8_t b : body) enc.push_back(c.encrypt(b));
      body = enc;
    }
    size_t offset = out.size() - base;
    put32(out, 0x04034b50);
    put16(out, 20), put16(out, flags), put16(out, it.deflate ? 8 : 0), put16(out, 0), put16(out, 0);
    // The CRC and the last size describe the plain data; the first size is that of the body as
    // written, including the twelve encryption bytes.
    put32(out, crc), put32(out, static_cast<uint32_t>(body.size())), put32(out, static_cast<uint32_t>(it.data.size()));
    put16(out, static_cast<uint32_t>(it.name.size())), put16(out, 0);
    putText(out, it.name);
    out.insert(out.end(), body.begin(), body.end());
    put32(central, 0x02014b50);
    put16(central, 20), put16(central, 20), put16(central, flags), put16(central, it.deflate ? 8 : 0);
    put16(central, 0), put16(central, 0);
    put32(central, crc), put32(central, static_cast<uint32_t>(body.size())), put32(central, static_cast<uint32_t>(it.data.size()));
    put16(central, static_cast<uint32_t>(it.name.size())), put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0);
    put32(central, 0), put32(central, static_cast<uint32_t>(offset));
    putText(central, it.name);
  }
  size_t cdOffset = out.size() - base;
  out.insert(out.end(), central.begin(), central.end());
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0), put16(out, static_cast<uint32_t>(items.size())), put16(out, static_cast<uint32_t>(items.size()));
  put32(out, static_cast<uint32_t>(central.size())), put32(out, static_cast<uint32_t>(cdOffset)), put16(out, 0);
  return out;
}

// ---- DWF packages ------------------------------------------------------------------------------

struct PageSpec {
  // Goes unescaped into XML attributes, so it must hold no double quotes, ampersands or less-than
  // signs.
  std::string title;
  Bytes w2d;
  double paperWidth = 11, paperHeight = 8.5;  // inches
  double scale = 0.001;                        // logical units to inches
  int plotOrder = 1;
};

inline Bytes dwfPackage(const std::vector<PageSpec>& pages, const std::string& password = "", bool with3d = false) {
  std::vector<ZipItem> items;
  std::string sections;
  for (size_t i = 0; i < pages.size(); ++i) {
    const PageSpec& p = pages[i];
    std::string folder = "com.autodesk.dwf.ePlot_" + std::to_string(i);
    // The same strings name the archive entries and fill the hrefs; the two must match for a
    // reader to find the page.
    std::string w2d = folder + "\\page.w2d", descriptor = folder + "\\descriptor.xml";
    sections += "<dwf:Section type=\"com.autodesk.dwf.ePlot\" name=\"" + folder + "\" title=\"" + p.title +
                "\"><dwf:Toc><dwf:Resource role=\"2d streaming graphics\" mime=\"application/x-w2d\" href=\"" + w2d +
                "\"/><dwf:Resource role=\"descriptor\" mime=\"text/xml\" href=\"" + descriptor + "\"/></dwf:Toc></dwf:Section>";
    // to_string keeps six decimals, so 0.001 becomes "0.001000" and a much smaller scale loses
    // digits.
    std::string s = std::to_string(p.scale);
    std::string d = "<ePlot:Page xmlns:ePlot=\"DWF-ePlot:1.2\" version=\"1.2\" name=\"" + p.title + "\" plotOrder=\"" +
                    std::to_string(p.plotOrder) + "\"><ePlot:Paper units=\"in\" width=\"" + std::to_string(p.paperWidth) +
                    "\" height=\"" + std::to_string(p.paperHeight) +
                    "\" color=\"255 255 255\"/><ePlot:Resources><ePlot:GraphicResource role=\"2d streaming graphics\" "
                    "mime=\"application/x-w2d\" href=\"" + w2d + "\" transform=\"" + s + " 0 0 0 0 " + s +
                    " 0 0 0 0 1 0 0 0 0 1\"/></ePlot:Resources></ePlot:Page>";
    items.push_back({descriptor, Bytes(d.begin(), d.end()), true, password});
    items.push_back({w2d, p.w2d, true, password});
  }
  // Only the manifest gains a section; no model entry is added to the archive.
  if (with3d)
    sections += "<dwf:Section type=\"com.autodesk.dwf.eModel\" name=\"m\" title=\"3D\"><dwf:Toc><dwf:Resource role=\"3d "
                "streaming graphics\" mime=\"application/x-w3d\" href=\"m\\model.w3d\"/></dwf:Toc></dwf:Section>";
  std::string manifest = "<dwf:Manifest xmlns:dwf=\"DWF-Manifest:6.0\" version=\"6.0\"><dwf:Sections>" + sections +
                         "</dwf:Sections></dwf:Manifest>";
  // Built after the loop, when the sections are known, but placed first in the archive.
  items.insert(items.begin(), ZipItem{"manifest.xml", Bytes(manifest.begin(), manifest.end()), true, password});
  return zip(items, "(DWF V06.00)");
}

}  // namespace dwftest
