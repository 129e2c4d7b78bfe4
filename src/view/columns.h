// The catalogue of the 74 list columns: names, widths, alignment, sorting, categories, and
// the stored form of a chosen column list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class ColumnAlignment { Left, Right, Centre };

namespace ColumnCatalogue {

constexpr int kColumnCount = 74;
constexpr int kCategoryCount = 8;
constexpr int kAllColumnsCategory = 7;

// Every lookup treats an id outside 0..73 as no column: empty texts, width 0, left, not sortable.
bool isValidColumn(int id);
std::string columnName(int id);
std::string columnDescription(int id);
int columnWidth(int id);
ColumnAlignment columnAlignment(int id);
bool isSortableColumn(int id);
// False for the columns whose first header click sorts descending.
bool ascendingFirst(int id);
// Compared by cell text rather than by sort value.
bool isTextColumn(int id);

std::string categoryName(int index);
std::vector<int> categoryColumns(int index);

std::vector<int> defaultColumns(bool heldView);
// "0,1,3": plain decimal ids joined by single commas.
std::string formatColumnList(const std::vector<int>& ids);
// The stored form back into ids; an unusable or empty result gives the view's default set.
std::vector<int> parseColumnList(std::string_view text, bool heldView);

} // namespace ColumnCatalogue
