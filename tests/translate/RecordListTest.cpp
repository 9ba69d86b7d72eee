// The record lists of the drawing model: whatever their length (inside the growing first block, at
// a block's end, over many blocks), they give back the records appended, in order, by index and by
// walking; copies and moves keep them; a record appended from the list itself while the first
// block grows is copied whole; giving back room changes no record. Lines filed under layers and
// colours in any order land under their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "translate/DrawingModel.h"

namespace {

// While `on`, the blocks of record lists (allocated with an alignment) come from the top of this
// arena downwards, each right below the one before, as an allocator may place them.
struct DescendingArena {
  alignas(64) static inline unsigned char bytes[1 << 20];
  static inline std::size_t top = sizeof bytes;
  static inline bool on = false;
  static bool Holds(const void* p) { return p >= bytes && p < bytes + sizeof bytes; }
};

}  // namespace

void* operator new(std::size_t size, std::align_val_t align) {
  const std::size_t alignment = std::max(static_cast<std::size_t>(align), sizeof(void*));
  if (DescendingArena::on && size <= DescendingArena::top) {
    DescendingArena::top = (DescendingArena::top - size) & ~(alignment - 1);
    return DescendingArena::bytes + DescendingArena::top;
  }
  void* p = nullptr;
  if (posix_memalign(&p, alignment, size ? size : 1) != 0) throw std::bad_alloc();
  return p;
}
void operator delete(void* p, std::align_val_t) noexcept {
  if (!DescendingArena::Holds(p)) std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  if (!DescendingArena::Holds(p)) std::free(p);
}

namespace {

LineRecord Numbered(int n) {
  LineRecord line;
  line.Start.set(n, -n);
  line.End.set(n + 0.5, n);
  line.Handle = std::to_string(n + 1);
  line.EntityClass = std::string("AcDbLine");
  return line;
}

// The numbers of the records, walked in order and read by index.
std::vector<int> Walked(const LineList& list) {
  std::vector<int> numbers;
  for (const LineRecord& line : list) numbers.push_back(static_cast<int>(line.Start.x));
  return numbers;
}

std::vector<int> Indexed(const LineList& list) {
  std::vector<int> numbers;
  for (std::size_t i = 0; i < list.size(); ++i) numbers.push_back(static_cast<int>(list[i].Start.x));
  return numbers;
}

TEST(RecordList, KeepsEveryLengthInOrder) {
  // A block holds 512 line records.
  for (int length : {0, 1, 2, 3, 7, 511, 512, 513, 1024, 3 * 512 + 5}) {
    LineList list;
    std::vector<int> expected;
    for (int n = 0; n < length; ++n) {
      list.push_back(Numbered(n));
      expected.push_back(n);
    }
    ASSERT_EQ(list.size(), static_cast<std::size_t>(length));
    EXPECT_EQ(list.empty(), length == 0);
    EXPECT_EQ(Walked(list), expected) << length;
    EXPECT_EQ(Indexed(list), expected) << length;
    if (length > 0) {
      EXPECT_EQ(list.back().Handle.str(), std::to_string(length));
      EXPECT_EQ(list.front().EntityClass.get(), "AcDbLine");
    }
    const LineList copy = list;
    EXPECT_EQ(Walked(copy), expected) << length;
    LineList moved = std::move(list);
    EXPECT_EQ(Walked(moved), expected) << length;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    moved.shrink_to_fit();
    EXPECT_EQ(Walked(moved), expected) << length;
    moved.push_back(Numbered(length));
    expected.push_back(length);
    EXPECT_EQ(Indexed(moved), expected) << length;
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(Walked(moved), std::vector<int>());
  }
}

// The end of a list whose last block is full lies just past that block: when the block lies right
// below the first one, the end's address is the beginning's, and the walk must still go through
// every record.
TEST(RecordList, WalksEveryRecordWhenTheLastBlockEndsWhereTheFirstBegins) {
  for (int length : {1024, 3 * 512}) {
    DescendingArena::top = sizeof DescendingArena::bytes;
    DescendingArena::on = true;
    LineList list;
    std::vector<int> expected;
    for (int n = 0; n < length; ++n) {
      list.push_back(Numbered(n));
      expected.push_back(n);
    }
    DescendingArena::on = false;
    EXPECT_EQ(Walked(list), expected) << length;
    EXPECT_EQ(std::distance(list.begin(), list.end()), length);
  }
}

TEST(RecordList, AppendsOneOfItsOwnRecordsWhileGrowing) {
  LineList list{Numbered(7)};
  for (int i = 0; i < 600; ++i) list.push_back(list[0]);
  ASSERT_EQ(list.size(), 601u);
  for (const LineRecord& line : list) {
    EXPECT_EQ(line.Start.x, 7);
    EXPECT_EQ(line.Handle.str(), "8");
  }
}

}  // namespace

// Lines filed under layer names and colours in turns that revisit them (more of them than the
// model remembers answers for, in a view and in a block group, and again in a second view) land
// in the first layer record of their name and its one colour group of their colour, and layers
// and colour groups come in the order they were first filed under.
TEST(DrawingModelFiling, LinesLandUnderTheirLayerAndColourWhateverTheOrder) {
  struct Case {
    const char* name;
    int layers;
    int colors;
    int step;  // the next filing's place in the turn of (layer, colour) pairs
  };
  const Case cases[] = {{"one pair", 1, 1, 1},       {"two layers in turn", 2, 1, 1},
                        {"ten layers in turn", 10, 1, 1}, {"ten layers, three colours", 10, 3, 7},
                        {"twenty layers", 20, 1, 1},   {"forty pairs jumping", 20, 2, 13}};
  for (const Case& c : cases) {
    DrawingModel model;
    const int pairs = c.layers * c.colors;
    auto layerName = [](int i) { return OdString((L"L" + std::to_wstring(i)).c_str()); };
    auto fill = [&](const char* where) {
      for (int n = 0; n < 3 * pairs; ++n) {
        const int pair = (n * c.step) % pairs;
        const int layer = pair % c.layers, color = 1 + pair / c.layers;
        ASSERT_TRUE(model.FileUnder(layerName(layer), color, [&]() {
          LayerRecord record;
          record.Name = layerName(layer);
          return record;
        })) << c.name << " " << where;
        LineRecord line;
        line.Start = OdGePoint2d(layer, color);
        line.End = OdGePoint2d(n, 0);
        model.AddLine(line);
      }
    };
    auto check = [&](const std::list<LayerRecord>& layers, const char* where) {
      EXPECT_EQ(layers.size(), static_cast<size_t>(c.layers)) << c.name << " " << where;
      size_t lines = 0;
      for (const LayerRecord& layer : layers) {
        std::set<int> colors;
        for (const ColorGroupRecord& group : layer.ColorGroups) {
          EXPECT_TRUE(colors.insert(group.ColorIndex).second) << c.name << " " << where;
          for (const LineRecord& line : group.Lines) {
            EXPECT_EQ(layerName(static_cast<int>(line.Start.x)), layer.Name) << c.name << " " << where;
            EXPECT_EQ(static_cast<int>(line.Start.y), group.ColorIndex) << c.name << " " << where;
            ++lines;
          }
        }
        EXPECT_EQ(colors.size(), static_cast<size_t>(c.colors)) << c.name << " " << where;
      }
      EXPECT_EQ(lines, static_cast<size_t>(3 * pairs)) << c.name << " " << where;
      // The first filings name the layers in their order.
      std::vector<OdString> firstOrder;
      for (int n = 0; n < 3 * pairs; ++n) {
        const OdString name = layerName(((n * c.step) % pairs) % c.layers);
        if (std::find(firstOrder.begin(), firstOrder.end(), name) == firstOrder.end()) firstOrder.push_back(name);
      }
      size_t i = 0;
      for (const LayerRecord& layer : layers) {
        ASSERT_LT(i, firstOrder.size());
        EXPECT_EQ(layer.Name, firstOrder[i++]) << c.name << " " << where;
      }
    };
    model.AddView(OdString("First"), 1, 1);
    fill("view");
    GroupRecord group;
    group.Name = OdString("Block");
    ASSERT_TRUE(model.BeginGroup(group));
    fill("group");
    model.EndGroup();
    model.AddView(OdString("Second"), 1, 2);
    fill("second view");
    ASSERT_EQ(model.Views().size(), 2u);
    check(model.Views()[0].Layers, "view");
    ASSERT_EQ(model.Views()[0].Groups.size(), 1u);
    check(model.Views()[0].Groups.front().Layers, "group");
    check(model.Views()[1].Layers, "second view");
  }
}
