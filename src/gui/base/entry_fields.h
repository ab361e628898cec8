// The fields the transaction form and the schedule form lay out alike: the
// payee line (the payee list, or for a transfer the account list in the
// same place under "Account:"), the category and subcategory line, and the
// payee list's filling.
#pragma once

#include <QString>

#include "store/data_context.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;

namespace tallyvane::gui {

// A label whose mnemonic moves to `buddy`.
[[nodiscard]] QLabel* BuddyLabel(QWidget* parent, const QString& text, QWidget* buddy);

struct PayeeLine {
  QLabel* label;
  QComboBox* payee;
  QComboBox* transferAccount;

  // The label in the first column, either list across the other three.
  void place(QGridLayout& grid, int row) const;
  void showTransfer(bool transfer) const;
};

// "Category:" and "Subcategory:" with their lists across one grid row.
void PlaceCategoryLine(QGridLayout& grid, int row, QComboBox* category, QComboBox* subcategory);

// The book's payees by name, case aside; the typed text stays.
void FillPayees(QComboBox& payee, store::DataContext& data);

}  // namespace tallyvane::gui
