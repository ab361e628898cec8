// The table model under every list window: the core's lines in their order,
// each with its key, the column headers and how a column's cells read (text
// to the left, amounts to the right in the money font), and the selection
// kept by key across a refill.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/money.h"
#include "store/regional.h"

class QTableView;

namespace tallyvane::gui {

// Money: right-aligned in the money font (amounts, prices, share counts);
// Mark: a narrow centred column (a tick, a split or cleared mark).
enum class CellLook { Text, Money, Mark };

struct KeyedColumn {
  QString header;
  CellLook look = CellLook::Text;
};

// The columns of a table: their headers and how their cells look. Models
// over rows they do not own (a review, a reconciliation) build on this.
class ColumnTableModel : public QAbstractTableModel {
 public:
  ColumnTableModel(std::vector<KeyedColumn> columns, QObject* parent);

  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 protected:
  [[nodiscard]] CellLook lookAt(int column) const;
  [[nodiscard]] bool isMoney(int column) const;
  // Alignment and font by the column's look; empty for other roles.
  [[nodiscard]] QVariant lookOf(int column, int role) const;
  // A header that changes with the rows shown.
  [[nodiscard]] virtual QString headerText(int section) const;
  // A header role other than the text and its alignment (a tool tip).
  [[nodiscard]] virtual QVariant headerExtra(int /*section*/, int /*role*/) const { return {}; }

 private:
  std::vector<KeyedColumn> columns_;
};

// The part of a keyed model that does not depend on the line type, so list
// windows can select by key through it.
class KeyedTableModel : public ColumnTableModel {
 public:
  using Key = int32_t;
  using ColumnTableModel::ColumnTableModel;

  // 0 outside the rows.
  [[nodiscard]] virtual Key keyAt(int row) const = 0;
  // -1 when no row has the key.
  [[nodiscard]] virtual int rowOfKey(Key key) const = 0;
};

template <typename Line>
class KeyedRowModel : public KeyedTableModel {
 public:
  using KeyedTableModel::KeyedTableModel;

  void setLines(std::vector<Line> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
  }
  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
  [[nodiscard]] const Line& lineAt(int row) const { return lines_[static_cast<std::size_t>(row)]; }

  [[nodiscard]] Key keyAt(int row) const override {
    return row >= 0 && row < rowCount() ? keyOf(lineAt(row)) : 0;
  }
  [[nodiscard]] int rowOfKey(Key key) const override {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (keyOf(lines_[i]) == key) return static_cast<int>(i);
    }
    return -1;
  }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Line& line = lineAt(index.row());
    if (role == Qt::DisplayRole) return display(line, index.column());
    if (QVariant value = extra(line, index.column(), role); value.isValid()) return value;
    return lookOf(index.column(), role);
  }

 protected:
  [[nodiscard]] virtual Key keyOf(const Line& line) const = 0;
  [[nodiscard]] virtual QVariant display(const Line& line, int column) const = 0;
  // Any other role (check state, colour, tool tip); before the look, so a
  // line may change its cells' look.
  [[nodiscard]] virtual QVariant extra(const Line& /*line*/, int /*column*/, int /*role*/) const { return {}; }

 private:
  std::vector<Line> lines_;
};

// The cells' texts in the book's regional settings; a date that is not one
// (an unset end) reads as stored.
[[nodiscard]] QString MoneyCell(const store::RegionalSettings& regional, store::Money amount);
[[nodiscard]] QString MoneyCell(const store::RegionalSettings& regional, const std::optional<store::Money>& amount);
[[nodiscard]] QString DateCell(const store::RegionalSettings& regional, const std::string& text);
// A negative amount's colour.
[[nodiscard]] QColor NegativeColor();

// A list's selection by key: the selected rows' keys in list order, one row
// made current, and a refill that keeps the selected keys (or selects
// `select`), falling back to the first row.
[[nodiscard]] std::vector<KeyedTableModel::Key> SelectedKeys(const QTableView& view, const KeyedTableModel& model);
void SelectKey(QTableView& view, const KeyedTableModel& model, KeyedTableModel::Key key);
void ReselectAfterRefill(QTableView& view, const KeyedTableModel& model,
                         const std::vector<KeyedTableModel::Key>& kept, std::optional<KeyedTableModel::Key> select);

template <typename Fill>
void RefillKeeping(QTableView& view, const KeyedTableModel& model, std::optional<KeyedTableModel::Key> select,
                   Fill fill) {
  const std::vector<KeyedTableModel::Key> kept = SelectedKeys(view, model);
  fill();
  ReselectAfterRefill(view, model, kept, select);
}

}  // namespace tallyvane::gui
