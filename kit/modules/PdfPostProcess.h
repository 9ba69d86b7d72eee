// The second pass over a PDF that cairo wrote, with qpdf: what cairo's PDF surface has no words
// for. Layers become optional content groups (cairo drew each run of one layer's primitives on a
// page of its own; the runs of a sheet are put back together on one page, each inside the
// marked content of its layer's group), hyperlinks become link annotations, pages carry their
// scale for measuring, and the file can be linearized or written with uncompressed streams.
#pragma once

#include <string>
#include <vector>

struct OdPdfLayer {
  std::string name;  // UTF-8
  bool on = true;    // shown when the document opens
};

struct OdPdfLink {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // PDF user space (points, y up)
  std::string uri;                        // an absolute URI (http, https, ftp, mailto)
};

// One page of the finished document.
struct OdPdfPagePlan {
  // The pages of cairo's document that make it, in drawing order, each with the layer (index
  // into the layer list) its content lies on, or -1. Without layers a page is one source page.
  struct Run {
    int sourcePage = 0;
    int layer = -1;
  };
  std::vector<Run> runs;
  std::vector<OdPdfLink> links;
  // The page's scale for measuring: drawing units per point and their name (none when 0).
  double unitsPerPoint = 0;
  std::string units;
};

struct OdPdfPostOptions {
  bool layers = false;      // the runs are combined; otherwise source page i is page i
  bool linearize = false;   // a linearized ("fast web view") file
  bool compress = true;     // streams stay Flate-compressed; false writes them uncompressed
  bool measure = false;     // pages carry their scale, so that viewers measure in drawing units
};

// The rewritten document. Raises OdError(eInvalidInput) when qpdf can't read the input or write
// the result.
std::string odPdfPostProcess(const std::string& pdf, const std::vector<OdPdfLayer>& layers,
                             const std::vector<OdPdfPagePlan>& pages, const OdPdfPostOptions& options);

// The URI of a link annotation for a hyperlink (UTF-8): only absolute addresses of the web or
// mail (http, https, ftp, mailto) become links, with blanks, quotes, backslashes, angle brackets
// and bytes beyond ASCII percent-encoded. False for any other address (a file, a script).
bool odPdfLinkUri(const std::string& url, std::string& uri);
