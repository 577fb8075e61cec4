#include "cell_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Each cell is laid out as printf fills a "%-*s" or "%*s", also where the
// line holds other cells before it, where the text is as wide as its column
// or wider, and whether the line ends where the cell begins or holds blanks
// beyond it, which stay.
TEST(CellFill, CellsFillAsPrintfFillsThem) {
  const struct {
    const char* before;
    const char* text;
    int width;
    cell_alignment alignment;
  } cases[] = {
      {"", "", 0, cell_alignment::left},
      {"", "", 3, cell_alignment::right},
      {"ab ", "xyz", 7, cell_alignment::left},
      {"ab ", "xyz", 7, cell_alignment::right},
      {"ab ", "xyz", 3, cell_alignment::left},
      {"ab ", "xyz", 3, cell_alignment::right},
      {"ab ", "xyz", 2, cell_alignment::left},
      {"ab ", "xyz", 2, cell_alignment::right},
      {"a ", "caf\u00e9", 6, cell_alignment::left},
      {"a ", "caf\u00e9", 6, cell_alignment::right},
  };
  for (const auto& c : cases) {
    for (const size_t blanks_beyond : {size_t{0}, size_t{1}, size_t{5}, size_t{12}}) {
      SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width) + ", blanks " +
                   std::to_string(blanks_beyond));
      char filled[64];
      const int length =
          c.alignment == cell_alignment::left
              ? std::snprintf(filled, sizeof filled, "%s%-*s", c.before, c.width, c.text)
              : std::snprintf(filled, sizeof filled, "%s%*s", c.before, c.width, c.text);
      const std::string expected(filled, static_cast<size_t>(length));
      const size_t at = std::string(c.before).size();
      std::string line = std::string(c.before) + std::string(blanks_beyond, ' ');
      const size_t end = put_cell(line, at, static_cast<size_t>(c.width), c.alignment, c.text);
      EXPECT_EQ(end, expected.size());
      EXPECT_EQ(line.substr(0, end), expected);
      EXPECT_EQ(line.substr(end), std::string(line.size() - end, ' '));
      EXPECT_EQ(line.size(), std::max(end, at + blanks_beyond));
    }
  }
}

}  // namespace
