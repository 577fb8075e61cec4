#include "source_columns.h"

void fill_cell(std::string& line, size_t from, size_t width, cell_alignment alignment) {
  const size_t written = line.size() - from;
  if (written >= width) return;
  // A right-aligned cell's text is the last thing in the line, so moving it
  // behind its fill costs no more than the cell.
  if (alignment == cell_alignment::left)
    line.append(width - written, ' ');
  else
    line.insert(from, width - written, ' ');
}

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
