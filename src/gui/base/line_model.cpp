/*
 * Makes a keyed model of plain text rows. Each header becomes a Text column, and each line pairs a
 * key with its cell strings, shown column by column.
 */
#include "gui/base/line_model.h"

namespace tallyvane::gui {
namespace {

std::vector<KeyedColumn> TextColumns(const QStringList& headers) {
  std::vector<KeyedColumn> columns;
  for (const QString& header : headers) columns.push_back({header});
  return columns;
}

}  // namespace

LineModel::LineModel(const QStringList& headers, QObject* parent) : KeyedRowModel(TextColumns(headers), parent) {}

void LineModel::setLines(std::vector<int32_t> keys, std::vector<QStringList> cells) {
  std::vector<KeyedTexts> lines;
  lines.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The keys set the row count: a key without cells gets an empty row, and cells beyond the last
    // key are dropped.
    lines.push_back({keys[i], i < cells.size() ? std::move(cells[i]) : QStringList()});
  }
  KeyedRowModel::setLines(std::move(lines));
}

QVariant LineModel::display(const KeyedTexts& line, int column) const {
  // A column past a line's cells shows empty.
  return column < line.cells.size() ? line.cells[column] : QString();
}

}  // namespace tallyvane::gui
