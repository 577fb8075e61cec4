#include "source_columns.h"

void end_cell(std::string& line, size_t from, size_t column) {
  fill_cell(line, from, source_columns[column].width, source_columns[column].alignment);
  line += column + 1 == std::size(source_columns) ? '\n' : ' ';
}

std::string heading_line() {
  std::string line;
  for (size_t column = 0; column < std::size(source_columns); ++column) {
    const size_t from = line.size();
    line += source_columns[column].heading;
    end_cell(line, from, column);
  }
  return line;
}
