/*
 * Keeps one QDate behind a line edit and an optional calendar button. display() writes a date in
 * format_ and clears edited_, and take() does the same but emits dateChanged only when the day
 * really changes. commit() reads typed text through the store's date reader and either refuses it
 * with a balloon or takes the day. An event filter on the line edit drives all of this: Tab,
 * Return and Enter commit, "+", "-" and the arrow keys step by a day, and leaving the field
 * commits edited text. minimum_ and maximum_ bound every day taken, and CommitDateFields runs
 * commit() over a whole form before it is saved.
 */
#include "gui/base/date_field.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <algorithm>

#include "gui/base/balloon.h"

namespace tallyvane::gui {
namespace {

// The days a data file can store.
const QDate kFirstStorable(1970, 1, 1);
// The default range; setMinimumDate and setMaximumDate may replace either bound.
const QDate kLastStorable(2038, 12, 31);

}  // namespace

// Delegates with 1 January 2000, which lies inside the default range, so a new field always shows
// a day.
DateField::DateField(QWidget* parent) : DateField(QDate(2000, 1, 1), parent) {}

DateField::DateField(const QDate& date, QWidget* parent)
    : QWidget(parent),
      format_(QStringLiteral("MM/dd/yyyy")),
      minimum_(kFirstStorable),
      maximum_(kLastStorable),
      edit_(new QLineEdit(this)),
      button_(new QToolButton(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  // The edit is at least as wide as the sample text in the current font, plus 12 pixels of margin.
  edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
  button_->setArrowType(Qt::DownArrow);
  // The button never takes the focus, so pressing it does not move the focus off the line edit.
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setToolTip(tr("Choose the date on a calendar"));
  // Hidden until setCalendarPopup(true) is called.
  button_->setVisible(false);
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(edit_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The filter sees the edit's keys and focus changes before QLineEdit does (see eventFilter).
  edit_->installEventFilter(this);
  // textEdited fires only on the user's typing, never on setText, so display() clearing edited_ is
  // not undone by its own text change.
  connect(edit_, &QLineEdit::textEdited, this, [this] { edited_ = true; });
  connect(button_, &QToolButton::clicked, this, &DateField::openCalendar);
  // display() rather than take(), so constructing the field emits no dateChanged; an invalid start
  // date falls back to the minimum.
  display(date.isValid() ? std::clamp(date, minimum_, maximum_) : minimum_);
}

// An invalid date is ignored. With the default range, setDate(2040-05-01) is clamped and shows
// 12/31/2038, emitting only if that differs from the current day.
void DateField::setDate(const QDate& date) {
  if (!date.isValid()) return;
  take(std::clamp(date, minimum_, maximum_));
}

// An empty format is ignored. Text still being typed is left in place, and commit() later reads it
// in the new format's order.
void DateField::setDisplayFormat(const QString& format) {
  if (format.isEmpty()) return;
  format_ = format;
  if (!edited_) display(date_);
}

void DateField::setCalendarPopup(bool enable) { button_->setVisible(enable); }

// A minimum above the maximum pulls the maximum up to it, and a current day below the new minimum
// is taken up to it. For example, with 1990-06-01 shown, setMinimumDate(2000-01-01) takes
// 2000-01-01 and emits dateChanged.
void DateField::setMinimumDate(const QDate& date) {
  if (!date.isValid()) return;
  minimum_ = date;
  if (maximum_ < minimum_) maximum_ = minimum_;
  if (date_ < minimum_) take(minimum_);
}

// Mirrors setMinimumDate: a maximum below the minimum pulls the minimum down, and a later current
// day is taken down to it.
void DateField::setMaximumDate(const QDate& date) {
  if (!date.isValid()) return;
  maximum_ = date;
  if (minimum_ > maximum_) minimum_ = maximum_;
  if (date_ > maximum_) take(maximum_);
}

// Decided by the first index of 'd', 'M' and 'y'. Year comes first only when it precedes both
// others; otherwise day before month gives day-month-year, and anything else, including a format
// lacking a letter, is month-day-year. For example, "yyyy-MM-dd" (y=0, M=5, d=8) gives
// YearMonthDay, and "dd.MM.yyyy" (d=0, M=3) gives DayMonthYear.
store::DateOrder DateField::order() const {
  const qsizetype day = format_.indexOf(QLatin1Char('d'));
  const qsizetype month = format_.indexOf(QLatin1Char('M'));
  const qsizetype year = format_.indexOf(QLatin1Char('y'));
  if (year >= 0 && year < day && year < month) return store::DateOrder::YearMonthDay;
  if (day >= 0 && day < month) return store::DateOrder::DayMonthYear;
  return store::DateOrder::MonthDayYear;
}

// The first non-letter character of the format, so "dd.MM.yyyy" gives '.'. A character outside
// Latin-1 (toLatin1() gives 0), or a format with no separator at all, gives '/'.
char DateField::separator() const {
  for (const QChar c : format_) {
    if (!c.isLetter()) return c.toLatin1() != 0 ? c.toLatin1() : '/';
  }
  return '/';
}

// The C locale keeps the text independent of the system locale, so it matches what the store's
// reader expects.
void DateField::display(const QDate& date) {
  date_ = date;
  edit_->setText(QLocale::c().toString(date, format_));
  edited_ = false;
}

// The comparison has to happen before display() overwrites date_.
void DateField::take(const QDate& date) {
  const bool changed = date != date_;
  display(date);
  if (changed) emit dateChanged(date_);
}

// With nothing typed since the last display, the shown text already is date_. Otherwise
// ReadTypedDate reads the text in order(), given date_'s year (or the current year when date_ is
// invalid), and returns an ISO date or nothing. For example, with the range 1970-01-01 to
// 2038-12-31 in MM/dd/yyyy, typing 01/05/2040 reads as a day but is refused with a message quoting
// 01/01/1970 and 12/31/2038.
bool DateField::commit() {
  if (!edited_) return true;
  const int year = date_.isValid() ? date_.year() : QDate::currentDate().year();
  const std::optional<std::string> read =
      store::ReadTypedDate(edit_->text().toUtf8().toStdString(), order(), year);
  if (!read) {
    refuse(QString::fromStdString(store::TypedDateRefusal(order(), separator())));
    return false;
  }
  // A reader result that QDate cannot parse is refused with the range message too.
  const QDate day = QDate::fromString(QString::fromStdString(*read), Qt::ISODate);
  if (!day.isValid() || day < minimum_ || day > maximum_) {
    const QLocale c = QLocale::c();
    refuse(QString::fromStdString(store::TypedDateRangeRefusal(c.toString(minimum_, format_).toStdString(),
                                                               c.toString(maximum_, format_).toStdString())));
    return false;
  }
  take(day);
  return true;
}

void DateField::refuse(const QString& text) {
  // The typed text stays for the user to put right.
  ShowBalloon(this, QString::fromUtf8(store::kTypedDateTitle.data(), static_cast<qsizetype>(store::kTypedDateTitle.size())),
              text);
  // Selecting all lets the next keystroke replace the refused text.
  edit_->selectAll();
}

// Typed text is committed first, and a refusal cancels the step. The result is clamped, so at a
// bound of 12/31/2038, "+" leaves the day unchanged and emits nothing.
void DateField::step(int days) {
  if (edited_ && !commit()) return;
  take(std::clamp(date_.addDays(days), minimum_, maximum_));
  edit_->selectAll();
}

void DateField::openCalendar() {
  // calendar_ is a QPointer, so it becomes null once the WA_DeleteOnClose popup is deleted; only
  // one calendar is open at a time.
  if (calendar_) return;
  calendar_ = new QCalendarWidget(this);
  calendar_->setWindowFlags(Qt::Popup);
  calendar_->setAttribute(Qt::WA_DeleteOnClose);
  calendar_->setObjectName(QStringLiteral("calendar"));
  calendar_->setDateRange(minimum_, maximum_);
  calendar_->setSelectedDate(date_);
  // A single click and activation both pick the day, which setDate clamps. PopupFocusReason keeps
  // the FocusIn branch from selecting, so the text is selected here instead.
  auto picked = [this](const QDate& date) {
    setDate(date);
    if (calendar_) calendar_->close();
    edit_->setFocus(Qt::PopupFocusReason);
    edit_->selectAll();
  };
  connect(calendar_, &QCalendarWidget::clicked, this, picked);
  connect(calendar_, &QCalendarWidget::activated, this, picked);
  calendar_->adjustSize();
  // Opens just below the field, in global coordinates, because a Qt::Popup is a top-level window.
  calendar_->move(mapToGlobal(QPoint(0, height())));
  calendar_->show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag are ignored, so "+" typed with Shift or on the keypad still steps.
    // Any other modifier lets the key through to the edit untouched.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods != Qt::NoModifier) return false;
    switch (key->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // A refusal keeps the user in the field; otherwise the key goes on.
        return !commit();
      case Qt::Key_Plus:
        step(1);
        return true;
      case Qt::Key_Minus:
        // While a date is typed with "-" between its parts, "-" is typed.
        if (edited_ && separator() == '-') return false;
        step(-1);
        return true;
      // The arrow keys step even while a date is typed with "-" between its parts.
      case Qt::Key_Up:
        step(1);
        return true;
      case Qt::Key_Down:
        step(-1);
        return true;
      default:
        return false;
    }
  }
  if (event->type() == QEvent::FocusIn) {
    // Coming to the field by keyboard or with its window, typing replaces
    // the date shown; a click puts the cursor where it lands.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Text that is still being typed is never selected, so coming back to it keeps the user's
    // edit.
    if (!edited_ && reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason) edit_->selectAll();
  }
  if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // A popup (the calendar, a balloon) or another window is no leaving.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && edited_) commit();
  }
  return false;
}

// A null form passes. Disabled and hidden fields are skipped. The loop stops at the first refusal
// and focuses that field, leaving any later fields uncommitted.
bool CommitDateFields(QWidget* form) {
  if (form == nullptr) return true;
  for (DateField* field : form->findChildren<DateField*>()) {
    if (!field->isEnabled() || !field->isVisibleTo(form)) continue;
    if (!field->commit()) {
      field->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
  return true;
}

}  // namespace tallyvane::gui
