/*
 * Routes a core Status to the user through QtPrompter: a file error becomes a message box, a field
 * refusal becomes a balloon plus focus on the bound widget, and a find result becomes an
 * information box. It also derives display settings: DateFormat builds a Qt date pattern from the
 * regional settings, and MoneyFont and MoneyEdit give amounts their look.
 */
#include "gui/base/form_support.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QStringList>

namespace tallyvane::gui {

void ShowStatus(QtPrompter& prompter, const store::Status& status) {
  // A passing status and a declined question show nothing.
  if (status.ok() || status.declined()) return;
  if (status.fileError()) {
    prompter.message("Tallyvane", status.message, store::Icon::Error);
    return;
  }
  prompter.balloon(status.field, status.title, status.message);
  FocusRefusedField(prompter, status);
}

void FocusRefusedField(QtPrompter& prompter, const store::Status& status) {
  if (status.ok() || status.field.empty()) return;
  // Only a widget bound to the field's name gets the focus; an unbound name leaves the focus
  // alone.
  if (QWidget* field = prompter.boundWidget(status.field)) field->setFocus(Qt::OtherFocusReason);
}

void ShowSearchStatus(QtPrompter& prompter, const store::Status& status) {
  if (status.ok() || status.declined()) return;
  prompter.message(status.title, status.message, store::Icon::Information);
}

QString DateFormat(const store::RegionalSettings& regional) {
  const char mark = regional.effectiveDateSeparator();
  // A space separator is shown as '/'. For example, day-month-year with '.' gives "dd.MM.yyyy".
  const QString separator = QString(QLatin1Char(mark == ' ' ? '/' : mark));
  switch (regional.effectiveDateOrder()) {
    // effectiveDateOrder() returns an int, hence the casts. Any value other than these two cases
    // falls back to month-day-year.
    case static_cast<int>(store::DateOrder::DayMonthYear):
      return QStringList{QStringLiteral("dd"), QStringLiteral("MM"), QStringLiteral("yyyy")}.join(separator);
    case static_cast<int>(store::DateOrder::YearMonthDay):
      return QStringList{QStringLiteral("yyyy"), QStringLiteral("MM"), QStringLiteral("dd")}.join(separator);
    default:
      return QStringList{QStringLiteral("MM"), QStringLiteral("dd"), QStringLiteral("yyyy")}.join(separator);
  }
}

QFont MoneyFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The fixed-pitch system font, resized to the default font's point size so amounts match the
  // text around them.
  font.setPointSizeF(QFont().pointSizeF());
  return font;
}

QLineEdit* MoneyEdit(QWidget* parent, const char* name, const QString& text) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QLatin1String(name));
  edit->setAlignment(Qt::AlignRight);
  edit->setFont(MoneyFont());
  return edit;
}

}  // namespace tallyvane::gui
