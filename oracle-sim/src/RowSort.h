// Orders rows as Oracle's sorts do (value by value, NULLs last) and removes
// duplicates, for DISTINCT, UNION, MINUS, INTERSECT and unique-key checks.
#pragma once

#include <cstddef>
#include <vector>

#include "Value.h"

namespace kestrin::sim {

// Compares the first `width` values of two rows: negative, zero or positive.
int CompareRows(const Row& a, const Row& b, std::size_t width);

// Sorts the rows and keeps one of each run of equal rows.
void SortUnique(std::vector<Row>& rows);

// True when `sorted` (as SortUnique leaves it) holds a row equal to `row`.
bool ContainsRow(const std::vector<Row>& sorted, const Row& row);

}  // namespace kestrin::sim
