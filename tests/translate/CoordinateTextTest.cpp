// The coordinate text of the writers: fixed notation with the writer's decimals, trailing zeros
// and a trailing point dropped, no minus sign on zero; always the text of the exactly rounded
// value, also where the quick scaled form is not used, and the same in the writers' appending forms
// (alone, after a letter, two with a separator).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "tests/translate/TestWriter.h"

namespace {

// The text as the exact conversion of the standard library gives it.
std::string Exact(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

TEST(CoordinateText, TableOfCases) {
  TestWriter w;
  struct Row {
    double value;
    int decimals;
    const char* text;
  };
  const Row rows[] = {{0.0, 2, "0"},       {-0.0, 2, "0"},       {-0.004, 2, "0"},     {12.5, 2, "12.5"},
                      {3.0, 2, "3"},       {0.125, 2, "0.12"},   {0.375, 2, "0.38"},   {-1.625, 2, "-1.62"},
                      {1.005, 2, "1"},     {2500.004, 2, "2500"}, {1e12, 2, "1000000000000"},
                      {123.456789, 0, "123"}, {0.5, 0, "0"},     {1.5, 0, "2"},        {7.25, 6, "7.25"},
                      {NAN, 2, "0"},       {INFINITY, 2, "0"}};
  for (const Row& row : rows) {
    w.SetCoordinateDecimals(row.decimals);
    EXPECT_EQ(std::string(w.p2x(row.value)), row.text) << row.value << " with " << row.decimals;
    // The writers' appending form gives the same text after what the string held.
    std::string appended = "M";
    w.AppendCoordinate(appended, row.value);
    EXPECT_EQ(appended, std::string("M") + row.text) << row.value << " with " << row.decimals;
    // After a letter, and in a pair with a value of every row (the common and the rare kinds).
    std::string lettered = "M";
    w.AppendCoordinate(lettered, 'h', row.value);
    EXPECT_EQ(lettered, std::string("Mh") + row.text) << row.value << " with " << row.decimals;
    for (const Row& other : rows) {
      std::string pair = "M";
      w.AppendCoordinates(pair, 'l', row.value, ',', other.value);
      EXPECT_EQ(pair, std::string("Ml") + row.text + "," + w.p2y(other.value))
          << row.value << ", " << other.value << " with " << row.decimals;
    }
  }
  w.SetCoordinateDecimals(2);
  EXPECT_EQ(std::string(w.p2x(-1e300)), Exact(-1e300, 2));
}

// Values at the edges of the digit writing (digit counts, carries into the next power of ten,
// leading and trailing zeros of the decimals, halves, the largest quick magnitudes) at every
// number of decimals, in every appending form.
TEST(CoordinateText, EdgeValuesAtEveryPrecision) {
  TestWriter w;
  const double values[] = {0.0,        -0.0,         1.0,           -1.0,         9.0,          10.0,
                           99.0,       100.0,        999.9999999,   1000.0,       12345.0,      99999.99995,
                           123456.0,   999999.0,     1000000.0,     9999999.5,    123456789.0,  0.5,
                           -0.5,       1.5,          2.5,           0.05,         0.005,        0.0005,
                           0.00005,    0.000005,     0.0000005,     0.1,          0.01,         0.001,
                           0.0001,     0.00001,      0.000001,      0.0000001,    0.120034,     -0.000450,
                           1.000001,   1.0000001,    9.9999999,     -9.9999994,   3.14159265,   -2.71828183,
                           1e10,       -1e10,        99999999999.0, 12345678901.2, 1e11,        -1e11,
                           1e15,       1e-300,       -1e-300,       123.456789,   0.125,        0.375,
                           -1.625,     1.005,        2500.004,      7.25,         0.0100000001, -0.0499999};
  for (int decimals = 0; decimals <= 8; ++decimals) {
    w.SetCoordinateDecimals(decimals);
    for (double value : values) {
      const std::string exact = Exact(value, decimals);
      EXPECT_EQ(std::string(w.p2x(value)), exact) << value << " with " << decimals;
      std::string appended = "M";
      w.AppendCoordinate(appended, value);
      EXPECT_EQ(appended, "M" + exact) << value << " with " << decimals;
      std::string lettered;
      w.AppendCoordinate(lettered, 'v', value);
      EXPECT_EQ(lettered, "v" + exact) << value << " with " << decimals;
      std::string pair;
      w.AppendCoordinates(pair, 'L', value, ' ', -value);
      EXPECT_EQ(pair, "L" + exact + " " + Exact(-value, decimals)) << value << " with " << decimals;
    }
  }
}

TEST(CoordinateText, AgreesWithTheExactConversion) {
  TestWriter w;
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> magnitude(-3, 12);
  std::uniform_int_distribution<int> halves(-100000, 100000);
  for (int decimals : {0, 1, 2, 3, 4, 5, 6, 8}) {
    w.SetCoordinateDecimals(decimals);
    for (int i = 0; i < 20000; ++i) {
      double value = std::pow(10.0, magnitude(rng)) * (i % 2 ? -1 : 1);
      // Every fourth value lies on or next to a half of the last decimal.
      if (i % 4 == 0) value = (halves(rng) + 0.5) / std::pow(10.0, decimals);
      if (i % 4 == 1) value = std::nextafter((halves(rng) + 0.5) / std::pow(10.0, decimals), 0.0);
      ASSERT_EQ(std::string(w.p2y(value)), Exact(value, decimals)) << value << " with " << decimals;
      std::string appended;
      w.AppendCoordinate(appended, value);
      ASSERT_EQ(appended, Exact(value, decimals)) << value << " with " << decimals << " (appended)";
      std::string pair;
      w.AppendCoordinates(pair, 'L', value, ',', -value / 3);
      ASSERT_EQ(pair, "L" + Exact(value, decimals) + "," + Exact(-value / 3, decimals)) << value << " with " << decimals;
    }
  }
}

}  // namespace
