/*
 * Builds the rows that the transaction and schedule forms share on a caller's QGridLayout.
 * PayeeLine puts the payee list and the transfer-account list in the same cells and switches
 * between them, PlaceCategoryLine adds the labelled category lists, and FillPayees refills the
 * payee list from the book.
 */
#include "gui/base/entry_fields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "gui/base/form_support.h"
#include "ledger/payees.h"

namespace tallyvane::gui {

QLabel* BuddyLabel(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

void PayeeLine::place(QGridLayout& grid, int row) const {
  grid.addWidget(label, row, 0);
  grid.addWidget(payee, row, 1, 1, 3);
  // Both lists take the same cells; showTransfer() keeps only one of them visible.
  grid.addWidget(transferAccount, row, 1, 1, 3);
}

void PayeeLine::showTransfer(bool transfer) const {
  label->setText(transfer ? QObject::tr("Accou&nt:") : QObject::tr("&Payee:"));
  // The label's mnemonic follows whichever list is visible.
  label->setBuddy(transfer ? static_cast<QWidget*>(transferAccount) : static_cast<QWidget*>(payee));
  payee->setVisible(!transfer);
  transferAccount->setVisible(transfer);
}

void PlaceCategoryLine(QGridLayout& grid, int row, QComboBox* category, QComboBox* subcategory) {
  QWidget* parent = category->parentWidget();
  grid.addWidget(BuddyLabel(parent, QObject::tr("Cate&gory:"), category), row, 0);
  grid.addWidget(category, row, 1);
  grid.addWidget(BuddyLabel(parent, QObject::tr("Su&bcategory:"), subcategory), row, 2);
  grid.addWidget(subcategory, row, 3);
}

void FillPayees(QComboBox& payee, store::DataContext& data) {
  // Saved before clear(), so the user's typing survives the refill.
  const QString keep = payee.currentText();
  std::vector<ledger::PayeeLine> lines = ledger::PayeeWindowLines(data);
  // Names are compared without regard to case; stable_sort keeps the core's order among names that
  // compare equal.
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
    return Q(a.name).compare(Q(b.name), Qt::CaseInsensitive) < 0;
  });
  // Blocks the combo box's signals while it is emptied and refilled.
  const QSignalBlocker block(&payee);
  payee.clear();
  for (const ledger::PayeeLine& line : lines) payee.addItem(Q(line.name), line.key);
  // Index -1 leaves no payee chosen; the kept text then goes back into the edit line.
  payee.setCurrentIndex(-1);
  payee.setCurrentText(keep);
}

}  // namespace tallyvane::gui
