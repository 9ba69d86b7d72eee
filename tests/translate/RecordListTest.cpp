// The record lists of the drawing model: whatever their length (inside the growing first block, at
// a block's end, over many blocks), they give back the records appended, in order, by index and by
// walking; copies and moves keep them; a record appended from the list itself while the first
// block grows is copied whole; giving back room changes no record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translate/DrawingModel.h"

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
