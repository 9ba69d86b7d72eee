// The element structure of a V7 design file: the file split into its elements, and the
// complex elements (cells, complex chains and shapes, text nodes, B-spline curves, surfaces)
// with the components that belong to each. Both are bounded by the file: nothing is read past
// its end, nesting is limited, and damage is counted rather than followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/dgn/DgnFormat.h"

namespace OdDgnV7 {

// Where one element lies in the file.
struct ElementRef {
  size_t offset = 0;
  size_t size = 0;  // bytes, header included
  int type = 0;
  int level = 0;
  bool complex = false;  // a component of the complex element before it
  bool deleted = false;
};

// An element and the components that belong to it (empty for a simple element).
struct ElementNode {
  size_t index = 0;  // into the element list
  std::vector<ElementNode> children;
};

class ElementList {
 public:
  // Splits the bytes of a whole file into elements. The list ends at the end-of-design marker
  // (0xFFFF), at the end of the bytes, or at an element that runs past them (a truncated file:
  // truncated() then says so).
  ElementList(const uint8_t* data, size_t size);

  const std::vector<ElementRef>& elements() const { return m_elements; }
  ElementBytes bytes(size_t index) const {
    const ElementRef& e = m_elements[index];
    return ElementBytes(m_data + e.offset, e.size);
  }
  bool truncated() const { return m_truncated; }

  // The elements of the file as a forest: every element that is not a component of a complex
  // element before it is a root; the components of a complex element are its children. A
  // component whose header is missing stands as a root of its own. Complex elements nested
  // deeper than maxDepth keep their components as roots. damaged counts complex headers whose
  // stated extent did not agree with the file.
  std::vector<ElementNode> buildTree(int maxDepth, int& damaged) const;

 private:
  // The index just past the components of the complex element at index (its children filled
  // into node when depth allows).
  size_t collect(size_t index, int depth, int maxDepth, ElementNode& node, int& damaged) const;
  // The file offset where the components of a complex header end, or 0 when the header does
  // not say.
  size_t spanEnd(size_t index) const;

  const uint8_t* m_data;
  size_t m_size;
  std::vector<ElementRef> m_elements;
  bool m_truncated = false;
};

// Whether an element type is the header of a complex element.
bool IsComplexHeader(int type);

}  // namespace OdDgnV7
