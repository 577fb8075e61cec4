/*
 * Chains put_column over the headings, each cell starting where the last call returned.
 */
#include "source_columns.h"

std::string heading_line() {
  std::string line;
  size_t at = 0;
  for (size_t column = 0; column < std::size(source_columns); ++column)
    at = put_column(line, at, column, source_columns[column].heading);
  return line;
}
