/*
 * Builds the shell's settings dialogs (options, email, fax, back up, restore and first-run set-up)
 * as Qt widgets that copy stored values in and copy edited values back out to app-layer forms.
 * Each Run* entry point creates its dialog on the stack and runs it modally with exec(). Each
 * accept() override gathers the widgets, calls the app operation, and reaches QDialog::accept()
 * only when that operation succeeds, so a refusal leaves the dialog open with the user's edits.
 * FieldBindings tie the names the prompter's balloons use, such as "from", to widgets. Every
 * folder pick goes through ChooseFolder, which an installed FolderChooser can replace.
 */
#include "gui/settings/settings_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/base/qt_progress.h"
#include "reports/report_output.h"
#include "reports/smtp_mail.h"
#include "store/regional.h"
#include "store/secure.h"

namespace tallyvane::gui {

namespace {

// A function-local static, so SetFolderChooser and ChooseFolder share one chooser that exists from
// first use, whatever the order of static initialisation.
FolderChooser& Chooser() {
  static FolderChooser chooser;
  return chooser;
}

// An empty std::function tests false, so Qt's directory dialog is used unless a chooser was
// installed. Either way an empty QString means the user cancelled.
QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
  HideProgressWindows();
  if (Chooser()) return Chooser()(title, start);
  return QFileDialog::getExistingDirectory(parent, title, start);
}

// QDialog::accept is virtual, so connecting accepted to it runs a subclass's accept() override
// when OK is pressed. The fixed object names let the buttons be found by name.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// A maxLength of zero or less leaves Qt's own limit in place. For example, passing 1 for the
// decimal symbol caps the field at one character.
QLineEdit* Edit(QWidget* parent, const char* name, const std::string& text, int maxLength = 0) {
  auto* edit = new QLineEdit(Q(text), parent);
  edit->setObjectName(QLatin1String(name));
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

}  // namespace

// Passing an empty function brings back the Qt directory dialog.
void SetFolderChooser(FolderChooser chooser) { Chooser() = std::move(chooser); }

// ---------------------------------------------------------------- options

OptionsSheetWindow::OptionsSheetWindow(GuiContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      bindings_(context.prompter, this),
      sheet_(app::OpenOptionsSheet(context.data, context.settings)) {
  // sheet_ is filled in the initialiser list from the data and settings, so every widget below can
  // read its starting value from it.
  setObjectName(QStringLiteral("optionsSheet"));
  setWindowTitle(tr("Tallyvane Options"));
  const store::RegionalSettings& regional = sheet_.regional;

  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("tabs"));

  // Regional.
  auto* regionalTab = new QWidget(tabs);
  auto* group = new QGroupBox(tr("Regional Format Settings"), regionalTab);
  symbol_ = Edit(group, "currencySymbol", regional.currencySymbol, 5);
  name_ = Edit(group, "currencyName", regional.currencyName, 30);
  order_ = new QComboBox(group);
  order_->setObjectName(QStringLiteral("currencyOrder"));
  for (std::string_view text : store::kCurrencyOrderChoices) order_->addItem(Q(text));
  // Clamping maps a stored order outside 0..1 onto a valid entry. For example, a stored 5 selects
  // index 1 and a stored -3 selects index 0.
  order_->setCurrentIndex(std::clamp(regional.currencyOrder, 0, 1));
  digits_ = new QComboBox(group);
  digits_->setObjectName(QStringLiteral("currencyDigits"));
  for (std::string_view text : store::kDigitsChoices) digits_->addItem(Q(text));
  digits_->setCurrentIndex(regional.digits());
  decimal_ = Edit(group, "decimalSymbol", regional.decimalSymbol, 1);
  thousands_ = Edit(group, "thousandsSymbol", regional.thousandsSymbol, 1);
  date_ = new QComboBox(group);
  date_->setObjectName(QStringLiteral("dateFormat"));
  for (const store::DateChoice& choice : store::kDateChoices) date_->addItem(Q(choice.text));
  // DateChoiceIndex turns the stored format, order and separator into a list position.
  // gatherRegional reverses this through the chosen kDateChoices entry.
  date_->setCurrentIndex(static_cast<int>(store::DateChoiceIndex(regional)));
  paper_ = new QComboBox(group);
  paper_->setObjectName(QStringLiteral("paperSize"));
  for (std::string_view text : store::kPaperChoices) paper_->addItem(Q(text));
  // A stored paper size outside 0..2 is clamped the same way, so -1 shows the first entry.
  paper_->setCurrentIndex(std::clamp(regional.paperSize, 0, 2));
  bom_ = new QCheckBox(tr("Start CSV files with a byte-order mark"), group);
  bom_->setObjectName(QStringLiteral("csvBom"));
  bom_->setChecked(regional.csvBom);
  auto* form = new QFormLayout(group);
  form->addRow(tr("Currency &symbol:"), symbol_);
  form->addRow(tr("Currency &name:"), name_);
  form->addRow(tr("Symbol &order:"), order_);
  form->addRow(tr("&Digits:"), digits_);
  form->addRow(tr("D&ecimal symbol:"), decimal_);
  form->addRow(tr("&Thousands symbol:"), thousands_);
  form->addRow(tr("&Printed date format:"), date_);
  form->addRow(tr("Paper si&ze:"), paper_);
  // The empty label puts the checkbox in the field column, under the other inputs.
  form->addRow(QString(), bom_);
  (new QVBoxLayout(regionalTab))->addWidget(group);
  tabs->addTab(regionalTab, tr("Regional"));

  // Security.
  auto* securityTab = new QWidget(tabs);
  auto* passwordGroup = new QGroupBox(tr("Password"), securityTab);
  password_ = new QCheckBox(tr("Password protect access to Tallyvane"), passwordGroup);
  password_->setObjectName(QStringLiteral("passwordProtected"));
  change_ = new QPushButton(tr("&Change Your Password"), passwordGroup);
  change_->setObjectName(QStringLiteral("changePassword"));
  remove_ = new QPushButton(tr("&Remove Your Password"), passwordGroup);
  remove_->setObjectName(QStringLiteral("removePassword"));
  auto* passwordLayout = new QVBoxLayout(passwordGroup);
  passwordLayout->addWidget(password_);
  auto* passwordButtons = new QHBoxLayout;
  passwordButtons->addWidget(change_);
  passwordButtons->addWidget(remove_);
  passwordButtons->addStretch();
  passwordLayout->addLayout(passwordButtons);
  auto* startGroup = new QGroupBox(tr("Start Up"), securityTab);
  antivirus_ = new QCheckBox(tr("Check antivirus status on start up"), startGroup);
  antivirus_->setObjectName(QStringLiteral("checkForAntivirus"));
  antivirus_->setChecked(sheet_.checkForAntivirus);
  auto* note = new QLabel(tr("We strongly recommend installing and checking for antivirus to prevent malware."),
                          startGroup);
  note->setWordWrap(true);
  auto* startLayout = new QVBoxLayout(startGroup);
  startLayout->addWidget(antivirus_);
  startLayout->addWidget(note);
  auto* securityLayout = new QVBoxLayout(securityTab);
  securityLayout->addWidget(passwordGroup);
  securityLayout->addWidget(startGroup);
  securityLayout->addStretch();
  tabs->addTab(securityTab, tr("Security"));

  // Other.
  auto* otherTab = new QWidget(tabs);
  auto* sendGroup = new QGroupBox(tr("Send Settings"), otherTab);
  auto* mail = new QPushButton(tr("&Email Settings..."), sendGroup);
  mail->setObjectName(QStringLiteral("emailSettings"));
  auto* fax = new QPushButton(tr("&Fax Settings..."), sendGroup);
  fax->setObjectName(QStringLiteral("faxSettings"));
  auto* sendLayout = new QHBoxLayout(sendGroup);
  sendLayout->addWidget(mail);
  sendLayout->addWidget(fax);
  sendLayout->addStretch();
  auto* otherLayout = new QVBoxLayout(otherTab);
  otherLayout->addWidget(sendGroup);
  otherLayout->addStretch();
  tabs->addTab(otherTab, tr("Other"));

  // clicked fires only on user clicks, not on setChecked, so showPasswordState can reset the box
  // without running this handler again. SetPasswordBox receives *this as the PasswordDialogs and
  // calls back into changePassword or removePassword. Afterwards the box is redrawn from sheet_,
  // so a refused or cancelled change shows the real state.
  connect(password_, &QCheckBox::clicked, this, [this](bool ticked) {
    app::SetPasswordBox(sheet_, ticked, context_.data.db(), *this);
    showPasswordState();
  });
  connect(change_, &QPushButton::clicked, this, [this] {
    app::ChangePasswordButton(sheet_, context_.data.db(), *this);
    showPasswordState();
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    app::RemovePasswordButton(sheet_, context_.data.db(), *this);
    showPasswordState();
  });
  // Both of these dialogs write to the settings at their own OK. What they save stays saved even
  // if this options sheet is then cancelled.
  connect(mail, &QPushButton::clicked, this, [this] { RunMailSettings(context_, this); });
  connect(fax, &QPushButton::clicked, this, [this] { RunFaxSettings(context_, this); });
  // Sets the password box and buttons at start-up, because the box was never given a value from
  // sheet_ above.
  showPasswordState();

  // Only these two fields are bound, so balloons from ConfirmOptions can point only at "digits"
  // and "decimal" on this sheet.
  bindings_.bind("digits", digits_);
  bindings_.bind("decimal", decimal_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(OkCancel(this));
}

// These are the PasswordDialogs callbacks that app code invokes. The addForm flag is ignored, and
// both forward to the shared window set with this sheet as parent.
bool OptionsSheetWindow::changePassword(bool) { return context_.windows.changePassword(context_, this); }
bool OptionsSheetWindow::removePassword() { return context_.windows.removePassword(context_, this); }

// Both buttons follow the same sheet rule, so they are always enabled or disabled together.
void OptionsSheetWindow::showPasswordState() {
  password_->setChecked(sheet_.passwordProtected);
  change_->setEnabled(sheet_.passwordButtonsEnabled());
  remove_->setEnabled(sheet_.passwordButtonsEnabled());
}

// Copies every control back into sheet_, including the antivirus box, which is not part of the
// regional settings.
void OptionsSheetWindow::gatherRegional() {
  store::RegionalSettings& r = sheet_.regional;
  r.currencySymbol = S(symbol_->text());
  r.currencyName = S(name_->text());
  r.currencyOrder = order_->currentIndex();
  r.currencyDigits = digits_->currentIndex();
  r.decimalSymbol = S(decimal_->text());
  r.thousandsSymbol = S(thousands_->text());
  // currentIndex() is -1 on an empty combo box. max turns that into 0 before the cast to size_t,
  // instead of a huge index.
  const store::DateChoice& date = store::kDateChoices[static_cast<std::size_t>(std::max(0, date_->currentIndex()))];
  r.printedDateFormat = date.format;
  r.printedDateOrder = date.order;
  r.printedDateSeparator = std::string(1, date.separator);
  r.paperSize = paper_->currentIndex();
  r.csvBom = bom_->isChecked();
  sheet_.checkForAntivirus = antivirus_->isChecked();
}

// The fields are gathered first so ConfirmOptions sees the edits. On failure the status is shown
// and the sheet stays open.
void OptionsSheetWindow::accept() {
  gatherRegional();
  const store::Status status = app::ConfirmOptions(context_.data, context_.settings, sheet_, context_.prompter);
  if (!status) {
    ShowStatus(context_.prompter, status);
    return;
  }
  QDialog::accept();
}

// ---------------------------------------------------------------- mail settings

MailSettingsWindow::MailSettingsWindow(GuiContext& context, QWidget* parent)
    : QDialog(parent), context_(context), bindings_(context.prompter, this) {
  setObjectName(QStringLiteral("mailSettings"));
  setWindowTitle(tr("Email Settings"));
  // Read once, only to fill the widgets. gather reads the settings again.
  const reports::MailSettings mail = reports::ReadMailSettings(context.settings);
  server_ = Edit(this, "server", mail.server);
  port_ = new QSpinBox(this);
  port_->setObjectName(QStringLiteral("port"));
  port_->setRange(0, 65535);
  port_->setSpecialValueText(tr("Default"));
  // The spin box shows "Default" at its minimum, so a stored port of 0 reads as "Default" rather
  // than a number.
  port_->setValue(mail.port);
  security_ = new QComboBox(this);
  security_->setObjectName(QStringLiteral("security"));
  security_->addItems({tr("None"), tr("STARTTLS"), tr("TLS")});
  // Combo box positions are cast straight to and from MailSecurity, so the item order None,
  // STARTTLS, TLS must match the enum's values.
  security_->setCurrentIndex(static_cast<int>(mail.security));
  user_ = Edit(this, "user", mail.user);
  password_ = Edit(this, "password", mail.password);
  password_->setEchoMode(QLineEdit::Password);
  from_ = Edit(this, "from", mail.from);
  bindings_.bind("server", server_);
  bindings_.bind("from", from_);
  auto* test = new QPushButton(tr("Send &test message"), this);
  test->setObjectName(QStringLiteral("sendTest"));
  connect(test, &QPushButton::clicked, this, &MailSettingsWindow::sendTest);
  auto* form = new QFormLayout;
  form->addRow(tr("&Server:"), server_);
  form->addRow(tr("&Port:"), port_);
  form->addRow(tr("Se&curity:"), security_);
  form->addRow(tr("&User name:"), user_);
  form->addRow(tr("Pass&word:"), password_);
  form->addRow(tr("&From address:"), from_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(test, 0, Qt::AlignLeft);
  layout->addWidget(OkCancel(this));
}

bool MailSettingsWindow::gather() {
  // Starts from the stored settings, so any MailSettings field this window does not edit keeps its
  // saved value when written back.
  reports::MailSettings mail = reports::ReadMailSettings(context_.settings);
  mail.server = S(server_->text().trimmed());
  mail.port = port_->value();
  mail.security = static_cast<reports::MailSecurity>(security_->currentIndex());
  mail.user = S(user_->text());
  mail.password = S(password_->text());
  mail.from = S(from_->text().trimmed());
  // An empty From address may be saved. A non-empty invalid one is refused with a balloon on the
  // bound "from" field, focus moves there, and nothing is written.
  if (!mail.from.empty() && !reports::IsValidEmailAddress(mail.from)) {
    context_.prompter.balloon("from", "", reports::kInvalidEmail);
    from_->setFocus();
    return false;
  }
  // A failed write returns false, so neither OK nor the test proceeds.
  return reports::WriteMailSettings(context_.settings, mail);
}

// The test saves the fields first. The settings therefore stay written even if the dialog is
// cancelled after a test.
void MailSettingsWindow::sendTest() {
  if (!gather()) return;
  // The test message goes to the From address itself. An empty From passes gather but is refused
  // here.
  const std::string to = S(from_->text().trimmed());
  if (to.empty()) {
    context_.prompter.balloon("from", "", reports::kInvalidEmail);
    return;
  }
  QtProgress progress(this);
  progress.setTitle(reports::kSendingEmail);
  // The transport is built from settings read back after gather's write, so it uses exactly what
  // was just saved. Progress can cancel the send, and a cancelled send shows no message.
  reports::SmtpMailTransport transport(reports::ReadMailSettings(context_.settings), &progress);
  switch (transport.send(reports::TestMailMessage(to))) {
    case store::MailOutcome::Sent:
      context_.prompter.message("Email Settings", "The test message was sent.", store::Icon::Information);
      break;
    case store::MailOutcome::Failed:
      context_.prompter.message("Email Settings", "The test message could not be sent: " + transport.lastError(),
                                store::Icon::Error);
      break;
    case store::MailOutcome::Cancelled:
      break;
  }
}

// The dialog closes only when the address is valid and the write succeeds.
void MailSettingsWindow::accept() {
  if (gather()) QDialog::accept();
}

// Mail settings are saved inside the dialog, so this returns nothing.
void RunMailSettings(GuiContext& context, QWidget* parent) {
  MailSettingsWindow window(context, parent);
  window.exec();
}

// If the user cancels, ok stays false and the stored gateway is left as it was. On OK the trimmed
// text is written, even when it is empty.
void RunFaxSettings(GuiContext& context, QWidget* parent) {
  bool ok = false;
  const QString current = Q(context.settings.readString(reports::kSettingsSection, reports::kFaxGatewayKey));
  const QString gateway = QInputDialog::getText(parent, QObject::tr("Fax Settings"),
                                                QObject::tr("The domain of your e-mail-to-fax gateway:"),
                                                QLineEdit::Normal, current, &ok);
  if (ok) context.settings.writeString(reports::kSettingsSection, reports::kFaxGatewayKey, S(gateway.trimmed()));
}

// ---------------------------------------------------------------- back up

BackupWindow::BackupWindow(GuiContext& context, QWidget* parent)
    : QDialog(parent), context_(context), bindings_(context.prompter, this) {
  setObjectName(QStringLiteral("backupWindow"));
  setWindowTitle(tr("Back Up Data"));
  // Any kind other than Drive starts with the folder option checked.
  const app::BackupForm opened = app::OpenBackupForm(context.settings);
  folderKind_ = new QRadioButton(tr("Back up to a &folder"), this);
  folderKind_->setObjectName(QStringLiteral("kindFolder"));
  driveKind_ = new QRadioButton(tr("Back up to a &drive"), this);
  driveKind_->setObjectName(QStringLiteral("kindDrive"));
  (opened.kind == app::BackupKind::Drive ? driveKind_ : folderKind_)->setChecked(true);
  folder_ = Edit(this, "folder", opened.folder);
  drive_ = Edit(this, "drive", opened.drive);
  browseFolder_ = new QPushButton(tr("&Browse..."), this);
  browseFolder_->setObjectName(QStringLiteral("browseFolder"));
  browseDrive_ = new QPushButton(tr("B&rowse..."), this);
  browseDrive_->setObjectName(QStringLiteral("browseDrive"));
  bindings_.bind("folder", folder_);
  bindings_.bind("drive", drive_);
  // An empty answer is a cancel, so the field keeps its text.
  connect(browseFolder_, &QPushButton::clicked, this, [this] {
    const QString chosen = ChooseFolder(this, tr("Select Backup Folder"), folder_->text());
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });
  connect(browseDrive_, &QPushButton::clicked, this, [this] {
    const QString chosen = ChooseFolder(this, tr("Select Backup Drive"), drive_->text());
    if (!chosen.isEmpty()) drive_->setText(chosen);
  });
  // Only folderKind_ is connected. Both radio buttons share this parent and are auto-exclusive, so
  // choosing either one toggles folderKind_ and runs updateKind.
  connect(folderKind_, &QRadioButton::toggled, this, &BackupWindow::updateKind);

  auto* grid = new QGridLayout;
  grid->addWidget(folderKind_, 0, 0, 1, 2);
  grid->addWidget(folder_, 1, 0);
  grid->addWidget(browseFolder_, 1, 1);
  grid->addWidget(driveKind_, 2, 0, 1, 2);
  grid->addWidget(drive_, 3, 0);
  grid->addWidget(browseDrive_, 3, 1);
  grid->setColumnMinimumWidth(0, 320);
  // The Back Up button reaches accept only through its clicked signal, because the box's accepted
  // signal is never connected. accept therefore runs once per click.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  QPushButton* backUp = buttons->addButton(tr("Back &Up"), QDialogButtonBox::AcceptRole);
  backUp->setObjectName(QStringLiteral("backUp"));
  backUp->setDefault(true);
  connect(backUp, &QPushButton::clicked, this, &BackupWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Choose where the copy of your data goes. A folder named after today's date is "
                                  "made there."),
                               this));
  layout->addLayout(grid);
  layout->addWidget(buttons);
  // The radio was checked before updateKind was connected, so the enabled state is set here once.
  updateKind();
}

// Disabled fields keep their text. accept reads both paths whichever kind is chosen.
void BackupWindow::updateKind() {
  const bool folder = folderKind_->isChecked();
  folder_->setEnabled(folder);
  browseFolder_->setEnabled(folder);
  drive_->setEnabled(!folder);
  browseDrive_->setEnabled(!folder);
}

// The form is built fresh from the widgets, with both paths trimmed. BackUpData decides which path
// applies from form.kind.
void BackupWindow::accept() {
  app::BackupForm form;
  form.kind = driveKind_->isChecked() ? app::BackupKind::Drive : app::BackupKind::Folder;
  form.folder = S(folder_->text().trimmed());
  form.drive = S(drive_->text().trimmed());
  QtProgress progress(this);
  const app::BackupResult result = app::BackUpData(context_.data.paths(), context_.settings, context_.clock,
                                                   context_.prompter, progress, form);
  // The operation showed its own balloons and messages. A backup made whose
  // settings could not be saved is still made: the window's work is done.
  if (!result.status && result.folder.empty()) {
    // Moves focus to the field the failed status names. The dialog stays open so the path can be
    // corrected.
    FocusRefusedField(context_.prompter, result.status);
    return;
  }
  QDialog::accept();
}

// ---------------------------------------------------------------- first run

bool FirstRunWindows::accountForm(std::optional<ledger::AccountKey> account) {
  // Forwards to the shared window set, using the parent given to the first-run set-up.
  return context_.windows.accountForm(context_, parent_, account, 0);
}

// addPasswordDialog returns nothing, so the outcome of the password dialog is dropped here.
void FirstRunWindows::addPasswordDialog() { context_.windows.changePassword(context_, parent_); }

// ---------------------------------------------------------------- entry points

bool RunOptions(GuiContext& context, QWidget* parent) {
  // exec() returns Accepted only after accept() has passed ConfirmOptions.
  OptionsSheetWindow window(context, parent);
  return window.exec() == QDialog::Accepted;
}

bool RunBackUpData(GuiContext& context, QWidget* parent) {
  BackupWindow window(context, parent);
  return window.exec() == QDialog::Accepted;
}

// The progress window is parented to the caller's widget, since restore has no dialog of its own.
bool RunRestoreData(GuiContext& context, QWidget* parent) {
  QtProgress progress(parent);
  // The picker passes an empty start folder. An empty answer becomes nullopt, which tells
  // RestoreData the user cancelled.
  const app::FolderPicker pick = [parent](std::string_view title) -> std::optional<std::filesystem::path> {
    const QString chosen = ChooseFolder(parent, Q(title), QString());
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(S(chosen));
  };
  const store::Status status =
      app::RestoreData(context.data.paths(), context.clock, context.prompter, progress, pick, &context.data);
  // Any failing status, cancellation included, reports that nothing changed.
  return status.ok();
}

bool RunFirstRun(GuiContext& context, QWidget* parent) {
  // forms lives only for this call. RunFirstRunSetup calls back into it for the account and
  // password dialogs.
  FirstRunWindows forms(context, parent);
  return app::RunFirstRunSetup(context.data, context.prompter, forms);
}

}  // namespace tallyvane::gui
