#include "RowSort.h"

#include <algorithm>

namespace kestrin::sim {

int CompareRows(const Row& a, const Row& b, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    const int c = SortCompare(a[i], b[i]);
    if (c != 0) {
      return c;
    }
  }
  return 0;
}

void SortUnique(std::vector<Row>& rows) {
  if (rows.empty()) {
    return;
  }
  const std::size_t width = rows[0].size();
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return CompareRows(a, b, width) < 0; });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [&](const Row& a, const Row& b) { return CompareRows(a, b, width) == 0; }),
             rows.end());
}

bool ContainsRow(const std::vector<Row>& sorted, const Row& row) {
  return std::binary_search(sorted.begin(), sorted.end(), row, [&](const Row& a, const Row& b) {
    return CompareRows(a, b, row.size()) < 0;
  });
}

}  // namespace kestrin::sim
