#include "cell_fill.h"

#include "config_reading.h"
#include "output.h"
#include "text_escape.h"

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

void append_text(std::string& line, const json_t* value) {
  append_escaped(line, shown(as_text(value)), c0_controls::escaped);
}
