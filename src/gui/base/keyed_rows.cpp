/*
 * Implements the column side of the list models and the helpers around them. ColumnTableModel
 * answers header and column-look queries from its KeyedColumn list, and MoneyCell and DateCell
 * format cell text with the book's regional settings. The selection helpers record the selected
 * rows as keys before a model refill and restore them afterwards, since row numbers change when
 * lines are replaced. RefillKeeping calls SelectedKeys, then the fill, then ReselectAfterRefill,
 * in that order.
 */
#include "gui/base/keyed_rows.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

#include "gui/base/form_support.h"
#include "store/dates.h"

namespace tallyvane::gui {

ColumnTableModel::ColumnTableModel(std::vector<KeyedColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

int ColumnTableModel::columnCount(const QModelIndex& parent) const {
  // A flat table: a valid parent has no columns.
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

bool ColumnTableModel::isMoney(int column) const { return lookAt(column) == CellLook::Money; }

CellLook ColumnTableModel::lookAt(int column) const {
  // An out-of-range column reads as Text, so lookOf never indexes past columns_.
  return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(column)].look
                                                                     : CellLook::Text;
}

QVariant ColumnTableModel::lookOf(int column, int role) const {
  switch (role) {
    case Qt::TextAlignmentRole:
      switch (lookAt(column)) {
        case CellLook::Money:
          return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case CellLook::Mark:
          return QVariant::fromValue(Qt::AlignCenter);
        case CellLook::Text:
          break;
      }
      // Text columns are left-aligned and vertically centred.
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
      // Only money columns set a font; the others return nothing, so the view keeps its own.
      if (isMoney(column)) return MoneyFont();
      return {};
    default:
      return {};
  }
}

QVariant ColumnTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and out-of-range sections return an empty QVariant, and the view falls back
  // to its defaults.
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(isMoney(section) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  }
  // The text goes through the virtual headerText(); any other role goes to headerExtra().
  if (role == Qt::DisplayRole) return headerText(section);
  return headerExtra(section, role);
}

// No range check here: headerData checks the section before calling.
QString ColumnTableModel::headerText(int section) const { return columns_[static_cast<std::size_t>(section)].header; }

QString MoneyCell(const store::RegionalSettings& regional, store::Money amount) {
  return Q(store::FormatMoney(regional, amount));
}

QString MoneyCell(const store::RegionalSettings& regional, const std::optional<store::Money>& amount) {
  // No amount gives an empty cell, not a zero.
  return amount ? MoneyCell(regional, *amount) : QString();
}

QString DateCell(const store::RegionalSettings& regional, const std::string& text) {
  // Only the first ten characters are checked as a date, but the whole text goes to PrintedDate.
  // Text that fails the check is shown as stored.
  return store::IsValidDateText(text.substr(0, 10)) ? Q(store::PrintedDate(regional, text)) : Q(text);
}

QColor NegativeColor() { return {0xc0, 0x1c, 0x28}; }

std::vector<KeyedTableModel::Key> SelectedKeys(const QTableView& view, const KeyedTableModel& model) {
  // In list order, as the commands work on the rows one after another.
  std::vector<int> rows;
  for (const QModelIndex& index : view.selectionModel()->selectedRows()) rows.push_back(index.row());
  // selectedRows() follows selection order, so sorting puts the keys in row order. For example,
  // picking row 5 and then row 2 gives the key of row 2 first.
  std::sort(rows.begin(), rows.end());
  std::vector<KeyedTableModel::Key> keys;
  for (int row : rows) keys.push_back(model.keyAt(row));
  return keys;
}

void SelectKey(QTableView& view, const KeyedTableModel& model, KeyedTableModel::Key key) {
  const int row = model.rowOfKey(key);
  if (row < 0) return;
  // ClearAndSelect with Rows replaces any selection with this whole row and makes it current; an
  // unknown key changes nothing.
  view.selectionModel()->setCurrentIndex(model.index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ReselectAfterRefill(QTableView& view, const KeyedTableModel& model,
                         const std::vector<KeyedTableModel::Key>& kept, std::optional<KeyedTableModel::Key> select) {
  // An explicit key takes precedence over the kept selection.
  if (select) {
    SelectKey(view, model, *select);
  } else {
    for (KeyedTableModel::Key key : kept) {
      if (const int row = model.rowOfKey(key); row >= 0) {
        // Each kept key still present is added to the selection; keys whose lines are gone are
        // skipped.
        view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
    }
  }
  // When nothing was selected again, the first row is chosen, so a list with rows never ends up
  // without a selection.
  if (view.selectionModel()->selectedRows().isEmpty() && model.rowCount() > 0) SelectKey(view, model, model.keyAt(0));
}

}  // namespace tallyvane::gui
