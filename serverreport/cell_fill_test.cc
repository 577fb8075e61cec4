#include "cell_fill.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Each cell is filled as printf fills a "%-*s" or "%*s", also where the
// line holds other cells before it and where the text is as wide as its
// column or wider.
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
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    char filled[64];
    const int length =
        c.alignment == cell_alignment::left
            ? std::snprintf(filled, sizeof filled, "%s%-*s", c.before, c.width, c.text)
            : std::snprintf(filled, sizeof filled, "%s%*s", c.before, c.width, c.text);
    std::string line = std::string(c.before) + c.text;
    fill_cell(line, std::string(c.before).size(), static_cast<size_t>(c.width), c.alignment);
    EXPECT_EQ(line, std::string(filled, static_cast<size_t>(length)));
  }
}

}  // namespace
