// The table model behind the list windows: one row per core line, already
// turned into display texts, with the line's key kept beside it so
// selections survive a refill.
#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

#include "gui/base/keyed_rows.h"

namespace tallyvane::gui {

struct KeyedTexts {
  int32_t key = 0;
  QStringList cells;
};

class LineModel final : public KeyedRowModel<KeyedTexts> {
 public:
  explicit LineModel(const QStringList& headers, QObject* parent = nullptr);

  void setLines(std::vector<int32_t> keys, std::vector<QStringList> cells);

 private:
  [[nodiscard]] Key keyOf(const KeyedTexts& line) const override { return line.key; }
  [[nodiscard]] QVariant display(const KeyedTexts& line, int column) const override;
};

}  // namespace tallyvane::gui
