// Splitting a design file into elements and grouping complex elements with their components.
#include "kit/dgn/DgnElements.h"

namespace OdDgnV7 {

namespace {

bool IsType(int type, ElementType t) { return type == static_cast<int>(t); }

}  // namespace

bool IsComplexHeader(int type) {
  switch (static_cast<ElementType>(type)) {
    case ElementType::kCellHeader:
    case ElementType::kComplexChain:
    case ElementType::kComplexShape:
    case ElementType::kTextNode:
    case ElementType::kSurface:
    case ElementType::kSolid:
    case ElementType::kBsplineCurve:
    case ElementType::kBsplineSurface:
    case ElementType::kSharedCellDefinition:
      return true;
    default:
      return false;
  }
}

ElementList::ElementList(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
  size_t offset = 0;
  while (size - offset >= 4) {
    const uint8_t* p = data + offset;
    // The end-of-design marker, or the zeros that pad a file after its last element.
    if (p[0] == 0xFF && p[1] == 0xFF) break;
    if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) break;
    const size_t bytes = 4 + 2 * static_cast<size_t>(p[2] | (p[3] << 8));
    if (bytes > size - offset) {
      m_truncated = true;
      break;
    }
    ElementRef e;
    e.offset = offset;
    e.size = bytes;
    e.level = p[0] & 0x3F;
    e.complex = (p[0] & 0x80) != 0;
    e.type = p[1] & 0x7F;
    e.deleted = (p[1] & 0x80) != 0;
    m_elements.push_back(e);
    offset += bytes;
  }
}

size_t ElementList::spanEnd(size_t index) const {
  const ElementRef& e = m_elements[index];
  const ElementBytes b = bytes(index);
  if (!b.has(36, 2)) return 0;
  // The word at 36 counts the words from byte 38 to the end of the last component.
  return e.offset + 38 + 2 * static_cast<size_t>(b.u16(36));
}

size_t ElementList::collect(size_t index, int depth, int maxDepth, ElementNode& node, int& damaged) const {
  node.index = index;
  const ElementRef& head = m_elements[index];
  const size_t count = m_elements.size();
  if (!IsComplexHeader(head.type) || depth >= maxDepth) return index + 1;

  // B-spline components follow in a fixed order: knots, poles, weights for a curve; knots,
  // boundaries, then rows of poles (each with its weights) for a surface.
  if (IsType(head.type, ElementType::kBsplineCurve) || IsType(head.type, ElementType::kBsplineSurface)) {
    const bool surface = IsType(head.type, ElementType::kBsplineSurface);
    size_t j = index + 1;
    bool poles = false, knots = false;
    while (j < count) {
      const int t = m_elements[j].type;
      bool take = false;
      if (IsType(t, ElementType::kBsplineKnot)) take = !knots && !poles;
      else if (IsType(t, ElementType::kBsplinePole)) take = surface || !poles;
      else if (IsType(t, ElementType::kBsplineWeights)) take = poles;
      else if (IsType(t, ElementType::kBsplineBoundary)) take = surface && !poles;
      if (!take) break;
      knots = knots || IsType(t, ElementType::kBsplineKnot);
      poles = poles || IsType(t, ElementType::kBsplinePole);
      ElementNode child;
      child.index = j;
      node.children.push_back(std::move(child));
      ++j;
    }
    return j;
  }

  // The components: the elements marked as components that start before the end of the
  // header's stated extent. When the extent is missing or absurd, the header's count of
  // components (where it has one) or the component marks alone decide.
  const size_t headerEnd = head.offset + head.size;
  size_t end = spanEnd(index);
  bool spanUsable = end >= headerEnd;
  if (!spanUsable) ++damaged;
  if (end > m_size) {
    ++damaged;
    end = m_size;
  }
  long limit = -1;
  if (!spanUsable && !IsType(head.type, ElementType::kCellHeader) &&
      !IsType(head.type, ElementType::kSharedCellDefinition)) {
    const ElementBytes b = bytes(index);
    if (b.has(38, 2)) limit = b.u16(38);
  }
  size_t j = index + 1;
  while (j < count) {
    const ElementRef& e = m_elements[j];
    if (!e.complex) break;
    if (spanUsable && e.offset >= end) break;
    if (limit >= 0 && static_cast<long>(node.children.size()) >= limit) break;
    ElementNode child;
    j = collect(j, depth + 1, maxDepth, child, damaged);
    node.children.push_back(std::move(child));
  }
  return j;
}

std::vector<ElementNode> ElementList::buildTree(int maxDepth, int& damaged) const {
  std::vector<ElementNode> roots;
  size_t i = 0;
  while (i < m_elements.size()) {
    ElementNode node;
    i = collect(i, 0, maxDepth, node, damaged);
    roots.push_back(std::move(node));
  }
  return roots;
}

}  // namespace OdDgnV7
