// The report windows driven offscreen: a report opened from its period
// dialog, a drill-down into a journal and back, the saved CSV and PDF, and
// the printed pages laid out alike on the QPainter canvas and in the PDF.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include "gui/base/date_field.h"
#include <QLabel>
#include <QPdfWriter>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QInputDialog>
#include <QProgressDialog>
#include <QTableView>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "dialogs_fixture.h"
#include "gui/reports/charts.h"
#include "gui/reports/painter_canvas.h"
#include "gui/reports/report_window.h"
#include "pdf/pdf_document.h"
#include "reports/activity_report.h"
#include "reports/category_report.h"
#include "reports/page_layout.h"
#include "reports/report_output.h"
#include "reports/smtp_mail.h"
#include "reports/smtp_sink.h"

namespace tallyvane::gui {
namespace {

using ledger::TransactionType;

// Passes every call on and keeps the text drawn on each page.
class RecordingCanvas final : public pdf::Canvas {
 public:
  // Holds a reference to the wrapped canvas, which must outlive the recorder.
  explicit RecordingCanvas(pdf::Canvas& inner) : inner_(inner) {}
  int pageWidth() const override { return inner_.pageWidth(); }
  int pageHeight() const override { return inner_.pageHeight(); }
  int resolution() const override { return inner_.resolution(); }
  pdf::PageOffset unprintableOffset() const override { return inner_.unprintableOffset(); }
  // A new recorded page is opened before the call is passed on, so text drawn next lands in the
  // right list.
  void beginPage() override {
    pages.emplace_back();
    inner_.beginPage();
  }
  void endPage() override { inner_.endPage(); }
  void selectFont(std::string_view face, double cellHeight, int weight, bool italic, bool underline) override {
    inner_.selectFont(face, cellHeight, weight, italic, underline);
  }
  double textWidth(std::string_view text) override { return inner_.textWidth(text); }
  double lineHeight() const override { return inner_.lineHeight(); }
  // Text is recorded with its position times 100, truncated toward zero: text at x = 12.345 reads
  // "@1234". Text drawn before any beginPage is passed on but not recorded.
  void drawText(std::string_view text, double x, double y) override {
    if (!pages.empty()) {
      std::ostringstream at;
      at << text << " @" << static_cast<long>(x * 100) << "," << static_cast<long>(y * 100);
      pages.back().push_back(at.str());
    }
    inner_.drawText(text, x, y);
  }
  void drawLine(double x1, double y1, double x2, double y2) override { inner_.drawLine(x1, y1, x2, y2); }

  // One list per page begun, with each text in drawing order and its scaled position. Two canvases
  // agree only if every text lands at the same position to within a hundredth of a unit.
  std::vector<std::vector<std::string>> pages;

 private:
  pdf::Canvas& inner_;
};

// Runs a shell command and returns all it wrote to standard output, read in 4096-byte chunks until
// fread yields 0. The exit status is not looked at, and an empty string comes back when popen
// fails.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    pclose(pipe);
  }
  return out;
}

// Reads the whole file in binary mode; a missing file reads as empty.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses pdfinfo's "Pages:" line: the number starts 6 characters after the label's start, and atoi
// skips the spaces before it. Without pdfinfo or that line, the result is -1.
int PdfPages(const std::filesystem::path& path) {
  const std::string info = Shell("pdfinfo '" + path.string() + "' 2>/dev/null");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

class ReportWindowTest : public DialogTest {
 protected:
  // Clears any save-file chooser hook before and after each test.
  ReportWindowTest() { SetSaveFileChooser({}); }
  ~ReportWindowTest() override { SetSaveFileChooser({}); }

  // Enters one transaction through the ledger with a recording prompter. Returns its key, or 0
  // when none came back, after flagging a failed status with its message.
  ledger::TransactionKey Add(ledger::AccountKey account, const std::string& amount, const std::string& date,
                             TransactionType type, const std::string& payee, const std::string& category,
                             const std::string& note = {}) {
    ledger::EntryForm form;
    form.account = account;
    form.amountText = amount;
    form.date = date;
    form.type = type;
    form.payee = payee;
    form.category = category;
    form.note = note;
    tallyvane::testing::RecordingPrompter quiet;
    const ledger::EntryResult result = ledger::EnterTransaction(data(), form, quiet);
    EXPECT_TRUE(result.status.ok()) << result.status.message;
    return result.key.value_or(0);
  }

  // Three November 2026 entries on checking: a 1000.00 deposit as income and two purchases, 50.00
  // for groceries and 20.00 for dining out.
  void November() {
    Add(kChecking, "1000.00", "2026-11-02", TransactionType::Deposit, "Acme", "Income | Salary");
    Add(kChecking, "50.00", "2026-11-03", TransactionType::Purchase, "Market", "Food | Groceries");
    Add(kChecking, "20.00", "2026-11-04", TransactionType::Purchase, "Diner", "Food | Dining Out");
  }

  // Enough register lines for several printed pages, some of them long
  // enough to wrap.
  void ManyRows(int count) {
    // The day is 1 + i % 28, zero-padded: i = 0 gives "01", i = 27 gives "28", and i = 28 starts
    // again at "01". Amounts are i + 1 with .25, so i = 0 enters 1.25. Every seventh row (i = 0,
    // 7, 14, ...) gets the long payee, 23 of them for 160 rows.
    for (int i = 0; i < count; ++i) {
      const std::string day = std::to_string(1 + i % 28);
      Add(kChecking, std::to_string(1 + i) + ".25", "2026-11-" + (day.size() == 1 ? "0" + day : day),
          TransactionType::Purchase, i % 7 == 0 ? "A payee whose name is long enough to wrap in its column " +
                                                      std::to_string(i)
                                                : "Shop " + std::to_string(i),
          "Food | Groceries");
    }
  }

  // Index of the first row whose first cell, trimmed, equals the text; -1 when no row does.
  int RowOf(const ReportWindow& window, const std::string& firstCell) {
    auto* model = window.table()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      if (model->index(r, 0).data().toString().trimmed().toStdString() == firstCell) return r;
    }
    return -1;
  }

  // Builds the report before it is handed to a window.
  std::unique_ptr<reports::Report> Built(std::unique_ptr<reports::Report> report) {
    report->build();
    return report;
  }

  tallyvane::testing::TempDir out_;
};

TEST_F(ReportWindowTest, PeriodDialogOpensTheReportForTheChosenPeriod) {
  November();
  reports::PeriodMemory memory;
  bool sawReport = false;
  // The period dialog is the first modal. The hook registered inside it catches the next one: the
  // report window opened by the ok click.
  OnNextModal([&](QWidget* period) {
    auto* choice = period->findChild<QComboBox*>(QStringLiteral("period"));
    ASSERT_NE(choice, nullptr);
    choice->setCurrentIndex(static_cast<int>(reports::PeriodChoice::LastMonth));
    // Last month comes out as November 2026, so the fixture clock stands in December 2026.
    EXPECT_EQ(period->findChild<DateField*>(QStringLiteral("start"))->date(), QDate(2026, 11, 1));
    EXPECT_EQ(period->findChild<DateField*>(QStringLiteral("end"))->date(), QDate(2026, 11, 30));
    OnNextModal([&](QWidget* shown) {
      auto* window = qobject_cast<ReportWindow*>(shown);
      ASSERT_NE(window, nullptr);
      sawReport = true;
      EXPECT_EQ(window->windowTitle(), QStringLiteral("Report: Income/Expenses Report By Category"));
      EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("reportPeriod"))->text().toStdString(),
                window->report().periodText());
      EXPECT_GE(RowOf(*window, "Food | Groceries"), 0);
      // The hidden-width columns never show; the category report has three.
      EXPECT_EQ(window->table()->model()->columnCount(), 3);
      window->reject();
    });
    QTest::mouseClick(period->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
  });
  // Run without a parent; the hooks above do all the answering.
  EXPECT_FALSE(RunCategoryReport(context_, memory, nullptr));
  EXPECT_TRUE(sawReport);
  // The choice is remembered for the next dialog of the run.
  EXPECT_EQ(memory.opening(clock_.now()).choice, reports::PeriodChoice::LastMonth);
}

TEST_F(ReportWindowTest, IncludeTransfersBoxDecidesWhetherTransfersCount) {
  November();
  {
    // A 200.00 transfer from checking to savings, with no category.
    ledger::EntryForm form;
    form.account = kChecking;
    form.type = TransactionType::Transfer;
    form.transferAccount = kSavings;
    form.amountText = "200.00";
    form.date = "2026-11-06";
    tallyvane::testing::RecordingPrompter quiet;
    ASSERT_TRUE(ledger::EnterTransaction(data(), form, quiet).status.ok());
  }
  // A fresh memory each pass, so the box starts unticked both times.
  for (const bool tick : {false, true}) {
    reports::PeriodMemory memory;
    bool sawReport = false;
    OnNextModal([&](QWidget* period) {
      period->findChild<QComboBox*>(QStringLiteral("period"))
          ->setCurrentIndex(static_cast<int>(reports::PeriodChoice::LastMonth));
      auto* box = period->findChild<QCheckBox*>(QStringLiteral("includeTransfers"));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QStringLiteral("Include transfers between accounts"));
      EXPECT_FALSE(box->isChecked());
      // Ticked by a real click, on the second pass only.
      if (tick) QTest::mouseClick(box, Qt::LeftButton);
      EXPECT_EQ(box->isChecked(), tick);
      OnNextModal([&](QWidget* shown) {
        auto* window = qobject_cast<ReportWindow*>(shown);
        ASSERT_NE(window, nullptr);
        sawReport = true;
        // The transfer has no category: only counted does it show, as
        // "Not categorized" income into savings and expense out of checking.
        EXPECT_EQ(RowOf(*window, "Not categorized") >= 0, tick);
        window->reject();
      });
      QTest::mouseClick(period->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    EXPECT_FALSE(RunCategoryReport(context_, memory, nullptr));
    EXPECT_TRUE(sawReport) << tick;
    // The box is remembered for the run, as the period is.
    EXPECT_EQ(memory.includeTransfers(), tick);
  }
}

TEST_F(ReportWindowTest, BudgetReportDialogOffersTheTransfersBox) {
  // Only the box is checked here; no report is run.
  BudgetPeriodWindow window(context_, nullptr);
  Show(window);
  auto* box = window.findChild<QCheckBox*>(QStringLiteral("includeTransfers"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("Include transfers between accounts"));
  EXPECT_FALSE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->isChecked());
}

TEST_F(ReportWindowTest, EndBeforeStartIsRefusedAtTheEndDate) {
  reports::PeriodMemory memory;
  PeriodWindow window(context_, memory, QStringLiteral("Report"), false, false, nullptr);
  Show(window);
  window.findChild<DateField*>(QStringLiteral("start"))->setDate(QDate(2026, 11, 20));
  window.findChild<DateField*>(QStringLiteral("end"))->setDate(QDate(2026, 11, 10));
  // Editing a date turns the choice into "Select".
  EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("period"))->currentIndex(), 0);
  Click(window, "ok");
  EXPECT_TRUE(window.isVisible());
  // The refusal is shown as a balloon on the end field: the field name, "||", then the message.
  EXPECT_EQ(Balloon(), "end||" + std::string(reports::kInvalidEndDate));
}

TEST_F(ReportWindowTest, NothingFoundShowsTheRefusalInsteadOfAWindow) {
  // Starts true so the test can see ShowReport set it back; the 2020 period holds none of the
  // fixture's entries.
  bool changed = true;
  EXPECT_FALSE(ShowReport(context_,
                          std::make_unique<reports::CategoryReport>(data(), reports::PeriodBetween("2020-01-01", "2020-01-31")),
                          nullptr, &changed));
  ASSERT_EQ(prompter_.messages.size(), 1U);
  EXPECT_EQ(prompter_.messages[0].text, reports::kNoInformation);
  EXPECT_FALSE(changed);
}

TEST_F(ReportWindowTest, DrillDownDeletesInTheJournalAndTheReportIsRebuilt) {
  November();
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  Show(window);
  const int groceries = RowOf(window, "Food | Groceries");
  ASSERT_GE(groceries, 0);
  // Queues the answer to the delete question the journal will ask.
  prompter_.answer("Delete");
  OnNextModal([&](QWidget* shown) {
    auto* journal = qobject_cast<JournalWindow*>(shown);
    ASSERT_NE(journal, nullptr);
    // Groceries holds one transaction, the 50.00 purchase.
    ASSERT_EQ(journal->table()->model()->rowCount(), 1);
    auto* remove = journal->findChild<QAction*>(QStringLiteral("delete"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip().toStdString(), "Delete this transaction");
    EXPECT_EQ(journal->findChild<QAction*>(QStringLiteral("edit"))->toolTip().toStdString(), "Edit transaction");
    // Delete stays disabled until a row is selected.
    EXPECT_FALSE(remove->isEnabled());
    journal->table()->selectRow(0);
    EXPECT_TRUE(remove->isEnabled());
    // The Delete key of the list, as the toolbar and the context menu do.
    QApplication::setActiveWindow(journal);
    journal->table()->setFocus();
    QTest::keyClick(journal->table(), Qt::Key_Delete);
    EXPECT_EQ(journal->table()->model()->rowCount(), 0);
    journal->accept();
  });
  window.drillDown(groceries);
  ASSERT_FALSE(prompter_.asked.empty());
  EXPECT_EQ(prompter_.asked.back().text, reports::kDeleteTransactionsQuestion);
  // The report learns of the change and rebuilds: the groceries line is gone while dining out
  // remains.
  EXPECT_TRUE(window.changed());
  EXPECT_EQ(RowOf(window, "Food | Groceries"), -1);
  EXPECT_GE(RowOf(window, "Food | Dining Out"), 0);
}

// A reconciled row moved past the account's last reconciliation is refused
// in the register but not from a report's list.
TEST_F(ReportWindowTest, JournalEditOpensTheFormAsFromAReport) {
  November();
  // The 2026-11-03 purchase is marked reconciled, and the account's last reconciliation is set
  // before the date it will be moved to.
  ASSERT_TRUE(db().exec("UPDATE Transactions SET Reconciled = 1 WHERE TransactionDate LIKE '2026-11-03%'"));
  ASSERT_TRUE(db().exec("UPDATE Accounts SET LastReconciled = '2026-11-10' WHERE ID = 1"));
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  Show(window);
  std::string balloon = "not shown";
  // The journal hook opens the edit form with Return. The nested hook moves the date to 2026-11-20
  // and records the balloon left after ok.
  OnNextModal([&](QWidget* shown) {
    auto* journal = qobject_cast<JournalWindow*>(shown);
    ASSERT_NE(journal, nullptr);
    journal->table()->selectRow(0);
    OnNextModal([&](QWidget* form) {
      Field<DateField>(*form, "date")->setDate(QDate(2026, 11, 20));
      Click(*form, "ok");
      balloon = Balloon();
      // A form that refused stays open and is rejected so the flow can end.
      if (form->isVisible()) qobject_cast<QDialog*>(form)->reject();
    });
    QApplication::setActiveWindow(journal);
    journal->table()->setFocus();
    QTest::keyClick(journal->table(), Qt::Key_Return);
    journal->accept();
  });
  window.drillDown(RowOf(window, "Food | Groceries"));
  // No balloon means no refusal, and the moved row is found on its new date.
  EXPECT_EQ(balloon, "");
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Transactions WHERE TransactionDate LIKE '2026-11-20%' AND Deleted = 0"), 1);
}

TEST_F(ReportWindowTest, ClosingAnUnchangedJournalLeavesTheReportAlone) {
  November();
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  Show(window);
  const int rows = window.table()->model()->rowCount();
  // The journal is accepted with no change made.
  OnNextModal([](QWidget* journal) { qobject_cast<QDialog*>(journal)->accept(); });
  // Enter on a line opens its journal, as a double click does.
  window.table()->setFocus();
  window.table()->setCurrentIndex(window.table()->model()->index(RowOf(window, "Income | Salary"), 0));
  QTest::keyClick(window.table(), Qt::Key_Return);
  EXPECT_FALSE(window.changed());
  EXPECT_EQ(window.table()->model()->rowCount(), rows);
}

TEST_F(ReportWindowTest, SavesCsvAndPdfFilesThatCheckOut) {
  November();
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  const std::filesystem::path csv = out_.path() / "report.csv";
  // The PDF goes into its own subfolder, so the remembered start folder can be told apart from
  // out_.
  const std::filesystem::path pdf = out_.path() / "sub" / "report.pdf";
  std::filesystem::create_directories(pdf.parent_path());
  std::vector<QString> titles;
  SetSaveFileChooser([&](const QString& title, const QString&, const QString& filter) {
    titles.push_back(title + QLatin1Char('|') + filter);
    // The CSV path goes back for the CSV filter and the PDF path for any other, one call per save.
    return QString::fromStdString(filter.startsWith(QStringLiteral("CSV")) ? csv.string() : pdf.string());
  });
  window.saveAsCsv();
  window.saveAsPdf();
  ASSERT_EQ(titles.size(), 2U);
  EXPECT_EQ(titles[0], QStringLiteral("Save to CSV|CSV File (*.csv)"));
  EXPECT_EQ(titles[1], QStringLiteral("Save As PDF|PDF File (*.pdf)"));

  const std::string text = ReadFile(csv);
  // rfind at position 0 checks that the file starts with the quoted header row and its CRLF.
  EXPECT_EQ(text.rfind("\"Category\",\"Expense\",\"Income\"\r\n", 0), 0U) << text;
  EXPECT_NE(text.find("Groceries"), std::string::npos);

  ASSERT_TRUE(std::filesystem::exists(pdf));
  // qpdf prints this phrase only when the file parses without errors.
  EXPECT_NE(Shell("qpdf --check '" + pdf.string() + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::string pdfText = Shell("pdftotext '" + pdf.string() + "' - 2>/dev/null");
  EXPECT_NE(pdfText.find("Income/Expenses Report By Category"), std::string::npos) << pdfText;
  EXPECT_NE(pdfText.find("Groceries"), std::string::npos);
  // The next dialog starts where this file went.
  EXPECT_EQ(reports::SavePdfStartFolder(context_.settings), pdf.parent_path());
}

TEST_F(ReportWindowTest, CancelledSaveWritesNothing) {
  November();
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  // The chooser answers with a null string, as a cancelled dialog does.
  SetSaveFileChooser([](const QString&, const QString&, const QString&) { return QString(); });
  window.saveAsCsv();
  window.saveAsPdf();
  EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
  // With nothing saved, the start folder stays the documents folder.
  EXPECT_EQ(reports::SavePdfStartFolder(context_.settings), reports::DocumentsFolder());
}

TEST_F(ReportWindowTest, PainterPagesBreakExactlyAsThePdfPages) {
  // 160 rows on checking fill several pages of the activity report.
  ManyRows(160);
  reports::AccountActivityReport report(data(), reports::MonthPeriod(2026, 11), kChecking);
  report.build();
  const reports::PageMargins margins = reports::MarginsOf(data().regional());

  const std::filesystem::path pdfPath = out_.path() / "pages.pdf";
  std::vector<std::vector<std::string>> pdfPages;
  {
    // First pass: the PDF document's own canvas, on the paper size from the regional settings.
    pdf::PdfDocument document(pdfPath, static_cast<int>(pdf::PaperFromOption(data().regional().paperSize)));
    RecordingCanvas recorder(document);
    const int pages = reports::LayoutReport(report, recorder, margins);
    // LayoutReport's page count must equal the number of pages begun.
    EXPECT_EQ(pages, static_cast<int>(recorder.pages.size()));
    ASSERT_TRUE(document.finish());
    pdfPages = recorder.pages;
  }
  // At least three pages, so page breaks are really exercised.
  ASSERT_GE(pdfPages.size(), 3U);

  // The painter canvas on a paged device of another resolution.
  QPdfWriter writer(QString::fromStdString((out_.path() / "painted.pdf").string()));
  // 600 dpi A4 with no margins, so the painter canvas works at a different resolution from the PDF
  // document.
  writer.setResolution(600);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&writer);
  std::vector<std::vector<std::string>> painted;
  {
    // Scoped so the canvas and recorder are gone before painter.end() closes the file.
    PainterCanvas canvas(painter, &writer, ReportPageSize(report));
    RecordingCanvas recorder(canvas);
    EXPECT_EQ(reports::LayoutReport(report, recorder, margins), static_cast<int>(pdfPages.size()));
    painted = recorder.pages;
  }
  painter.end();
  ASSERT_EQ(painted.size(), pdfPages.size());
  // Page by page, every text and its position to a hundredth must match the PDF pass.
  for (std::size_t page = 0; page < painted.size(); ++page) {
    EXPECT_EQ(painted[page], pdfPages[page]) << "page " << page + 1;
  }
  // The painted file really holds that many pages.
  EXPECT_EQ(PdfPages(out_.path() / "painted.pdf"), static_cast<int>(pdfPages.size()));
}

TEST_F(ReportWindowTest, PrintPreviewShowsAsManyPagesAsThePdf) {
  ManyRows(160);
  ReportWindow window(context_,
                      Built(std::make_unique<reports::AccountActivityReport>(data(), reports::MonthPeriod(2026, 11),
                                                                            kChecking)),
                      nullptr);
  const std::filesystem::path pdf = out_.path() / "preview.pdf";
  // The PDF's page count is the reference for the preview.
  ASSERT_TRUE(reports::WriteReportPdf(window.report(), pdf));
  const int pdfPages = PdfPages(pdf);
  ASSERT_GE(pdfPages, 3);
  int previewPages = -1;
  OnNextModal([&](QWidget* shown) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(shown);
    ASSERT_NE(preview, nullptr);
    auto* widget = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    // The preview builds its pages after opening; QTRY_VERIFY keeps the event loop running until
    // there is at least one.
    QTRY_VERIFY(widget->pageCount() > 0);
    previewPages = widget->pageCount();
    preview->reject();
  });
  window.printPreview();
  EXPECT_EQ(previewPages, pdfPages);
}


TEST_F(ReportWindowTest, CategoryReportHasItsChartWhichSavesAsPngAndPrintsAfterThePages) {
  November();
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  Show(window);
  ASSERT_NE(window.chart(), nullptr);
  // The first series of the chart is the pie.
  auto* pie = qobject_cast<QPieSeries*>(window.chart()->chart()->series().value(0));
  ASSERT_NE(pie, nullptr);
  // Expenses only, largest first.
  ASSERT_EQ(pie->count(), 2);
  EXPECT_TRUE(pie->slices()[0]->label().startsWith(QStringLiteral("Food | Groceries")));
  EXPECT_DOUBLE_EQ(pie->slices()[0]->value(), 50.0);

  const std::filesystem::path png = out_.path() / "chart.png";
  // Every save dialog answers with the PNG path.
  SetSaveFileChooser([&](const QString&, const QString&, const QString&) { return QString::fromStdString(png.string()); });
  window.saveChart();
  QImage saved(QString::fromStdString(png.string()));
  EXPECT_FALSE(saved.isNull());
  // Loaded back, the image is real and wider than 100 pixels.
  EXPECT_GT(saved.width(), 100);

  // The chart follows the report when a drill-down changes it.
  prompter_.answer("Delete");
  // Deletes the only groceries entry through the journal's delete action; the queued "Delete"
  // answers the question.
  OnNextModal([](QWidget* shown) {
    auto* journal = qobject_cast<JournalWindow*>(shown);
    journal->table()->selectRow(0);
    journal->findChild<QAction*>(QStringLiteral("delete"))->trigger();
    journal->accept();
  });
  window.drillDown(RowOf(window, "Food | Groceries"));
  // The series is fetched again: the pie is rebuilt with only dining out.
  pie = qobject_cast<QPieSeries*>(window.chart()->chart()->series().value(0));
  ASSERT_NE(pie, nullptr);
  EXPECT_EQ(pie->count(), 1);

  // Printed, the chart is one page after the report's.
  const std::filesystem::path pdf = out_.path() / "report.pdf";
  // The PDF holds only the report's pages; the preview must show one more, the chart page.
  ASSERT_TRUE(reports::WriteReportPdf(window.report(), pdf));
  int previewPages = -1;
  OnNextModal([&](QWidget* shown) {
    auto* widget = shown->findChild<QPrintPreviewWidget*>();
    QTRY_VERIFY(widget->pageCount() > 0);
    previewPages = widget->pageCount();
    qobject_cast<QDialog*>(shown)->reject();
  });
  window.printPreview();
  EXPECT_EQ(previewPages, PdfPages(pdf) + 1);
}

TEST_F(ReportWindowTest, ActivityReportHasNoChart) {
  November();
  ReportWindow window(context_,
                      Built(std::make_unique<reports::AccountActivityReport>(data(), reports::MonthPeriod(2026, 11),
                                                                            kChecking)),
                      nullptr);
  // No chart widget and no save-chart action for this report.
  EXPECT_EQ(window.chart(), nullptr);
  EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("saveChart")), nullptr);
}

// Every cell reads whole; spare width goes to the stretch columns in
// proportion to their widths; a width the person sets is kept for the next
// showing of that report.
TEST_F(ReportWindowTest, ActivityColumnsFitTheirCellsShareSpareWidthAndKeepAChosenWidth) {
  November();
  auto open = [&] {
    return std::make_unique<ReportWindow>(
        context_, Built(std::make_unique<reports::AccountActivityReport>(data(), reports::MonthPeriod(2026, 11), kChecking)),
        nullptr);
  };
  std::unique_ptr<ReportWindow> window = open();
  // Wide enough that every cell fits and width is left over to share.
  window->resize(1400, 600);
  Show(*window);
  QTableView* table = window->table();
  QAbstractItemModel* model = table->model();
  const QFontMetrics metrics = table->fontMetrics();
  for (int column = 0; column < model->columnCount(); ++column) {
    for (int row = 0; row < model->rowCount(); ++row) {
      const QString cell = model->index(row, column).data().toString();
      // Each column must be at least as wide as the advance of every one of its cells in the
      // table's font.
      EXPECT_GE(table->columnWidth(column), metrics.horizontalAdvance(cell)) << cell.toStdString();
    }
  }
  int total = 0;
  for (int column = 0; column < model->columnCount(); ++column) total += table->columnWidth(column);
  // The column widths add up to the viewport width exactly, leaving no gap and no scroll.
  EXPECT_EQ(total, table->viewport()->width()) << "the spare width is shared out";
  // Payee (20) and Category (13) share it in proportion.
  int payee = -1;
  int category = -1;
  for (int column = 0; column < model->columnCount(); ++column) {
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    if (title == QStringLiteral("Payee")) payee = column;
    if (title == QStringLiteral("Category")) category = column;
  }
  ASSERT_GE(payee, 0);
  ASSERT_GE(category, 0);
  // Payee ends up wider than category, as its larger share says.
  EXPECT_GT(table->columnWidth(payee), table->columnWidth(category));

  // Set as a person dragging the header would.
  table->horizontalHeader()->resizeSection(category, 333);
  window->resize(1500, 600);
  // Lets the resize's pending layout run before the width is read.
  QTest::qWait(10);
  EXPECT_EQ(table->columnWidth(category), 333) << "the chosen width stays as the window grows";
  // The first window is destroyed before the second opens, so the width can only come from the
  // settings.
  window.reset();
  window = open();
  Show(*window);
  EXPECT_EQ(window->table()->columnWidth(category), 333) << "and for the next showing";
  // Stored under "ReportColumns " plus the report title, with the key "Col" and the column number
  // counted from 1: column index 3 is kept as "Col4".
  EXPECT_EQ(context_.settings.readInt("ReportColumns " + window->report().title(), "Col" + std::to_string(category + 1), 0),
            333);
}

TEST_F(ReportWindowTest, NetWorthWindowDrawsEveryMonthFromTheFirstCachedOne) {
  November();
  NetWorthWindow window(context_, nullptr);
  Show(window);
  // November and December 2026.
  ASSERT_EQ(window.months().size(), 2U);
  const auto series = window.view()->chart()->series();
  // Three line series, each with one point per month.
  ASSERT_EQ(series.size(), 3);
  for (QAbstractSeries* s : series) EXPECT_EQ(qobject_cast<QLineSeries*>(s)->count(), 2) << s->name().toStdString();
  EXPECT_EQ(series[2]->name(), QStringLiteral("Net Worth"));
  // The last Net Worth point is the last month's net worth in minor units divided by 100: 123456
  // reads 1234.56.
  EXPECT_DOUBLE_EQ(qobject_cast<QLineSeries*>(series[2])->at(1).y(),
                   static_cast<double>(window.months().back().netWorth().minorUnits()) / 100.0);
}


// The mail transport pointed at a loopback sink, without TLS.
bool MailThrough(const tallyvane::testing::SmtpSink& sink, store::Settings& settings) {
  reports::MailSettings mail;
  mail.server = "127.0.0.1";
  mail.port = sink.port();
  mail.security = reports::MailSecurity::None;
  mail.from = "me@example.org";
  mail.timeoutSeconds = 10;
  return reports::WriteMailSettings(settings, mail);
}

TEST_F(ReportWindowTest, EmailRefusesABadAddressThenSendsTheReportAsPdf) {
  November();
  // The sink keeps in its data what the report mail delivers.
  tallyvane::testing::SmtpSink sink({});
  ASSERT_TRUE(MailThrough(sink, context_.settings));
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  bool closed = false;
  OnNextModal([&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Email Address"));
    auto* to = dialog->findChild<QLineEdit*>(QStringLiteral("recipients"));
    auto* send = dialog->findChild<QPushButton*>(QStringLiteral("send"));
    // One good and one bad address in the same field: the whole send is refused.
    to->setText(QStringLiteral("you@example.org, not an address"));
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(Balloon(), "recipients||Please enter a valid email address");
    EXPECT_TRUE(dialog->isVisible());
    to->setText(QStringLiteral("you@example.org"));
    // Ticked so the address is kept for the next email form.
    dialog->findChild<QCheckBox*>(QStringLiteral("remember"))->setChecked(true);
    QTest::mouseClick(send, Qt::LeftButton);
    closed = !dialog->isVisible();
  });
  window.email();
  EXPECT_TRUE(closed);
  // The mail carries the report title as its subject and a PDF attachment.
  EXPECT_NE(sink.data.find("Subject: Income/Expenses Report By Category"), std::string::npos) << sink.data;
  EXPECT_NE(sink.data.find("application/pdf"), std::string::npos);
  EXPECT_EQ(reports::OpenEmailForm(context_.settings).recipients, "you@example.org");
}

// Send with no mail set up says so and offers the mail settings; a server
// that refuses the message is told in its words.
TEST_F(ReportWindowTest, EmailWithoutAMailServerOffersTheSettingsAndAFailureIsTold) {
  November();
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  // Answers the set-up question with the mail-settings button, so the settings dialog opens.
  prompter_.answer(std::string(reports::kMailSettingsButton));
  QString settingsTitle;
  OnNextModal([&](QWidget* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("recipients"))->setText(QStringLiteral("you@example.org"));
    // Catches the mail settings dialog opened from the question and records its title.
    OnNextModal([&](QWidget* settings) {
      settingsTitle = settings->windowTitle();
      qobject_cast<QDialog*>(settings)->reject();
    });
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("send")), Qt::LeftButton);
    // With no server, nothing is sent and the address dialog stays open.
    EXPECT_TRUE(dialog->isVisible()) << "nothing was sent";
    qobject_cast<QDialog*>(dialog)->reject();
  });
  window.email();
  ASSERT_EQ(prompter_.asked.size(), 1u);
  // The question joins the no-server text and the shared set-up question.
  EXPECT_EQ(prompter_.asked[0].text,
            "No valid mail server is set up. " + std::string(reports::kMailSetUpQuestion));
  EXPECT_EQ(prompter_.asked[0].buttons, (std::vector<std::string>{"Email Settings", "Cancel"}));
  EXPECT_EQ(settingsTitle, QStringLiteral("Email Settings"));

  // A second sink, configured to refuse; the settings now point at it.
  tallyvane::testing::SmtpSink refusing({false, 550});
  ASSERT_TRUE(MailThrough(refusing, context_.settings));
  // Cleared so only this send's message is counted.
  prompter_.messages.clear();
  OnNextModal([&](QWidget* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("recipients"))->setText(QStringLiteral("you@example.org"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("send")), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    qobject_cast<QDialog*>(dialog)->reject();
  });
  window.email();
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].title, "Email");
  // The failure message starts with a fixed lead; the rest is the server's words.
  EXPECT_TRUE(prompter_.messages[0].text.starts_with("The report could not be sent: ")) << prompter_.messages[0].text;
}

// The first fax asks for the gateway on top of the fax dialog, with no
// progress window over either, and then sends to number@gateway.
TEST_F(ReportWindowTest, FirstFaxAsksForItsGatewayOnTopThenSends) {
  November();
  tallyvane::testing::SmtpSink sink({});
  ASSERT_TRUE(MailThrough(sink, context_.settings));
  ReportWindow window(context_, Built(std::make_unique<reports::CategoryReport>(data(), reports::MonthPeriod(2026, 11))),
                      nullptr);
  // True when any top-level QProgressDialog is visible.
  auto progressShowing = [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<QProgressDialog*>(top) != nullptr && top->isVisible()) return true;
    }
    return false;
  };
  bool gatewayOnTop = false;
  bool sent = false;
  OnNextModal([&](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), QStringLiteral("faxDialog"));
    dialog->findChild<QLineEdit*>(QStringLiteral("number"))->setText(QStringLiteral("5551234"));
    OnNextModal([&](QWidget* asked) {
      auto* gateway = qobject_cast<QInputDialog*>(asked);
      ASSERT_NE(gateway, nullptr) << asked->metaObject()->className();
      // 700 ms outlasts a progress window's show delay, so one due over the question would be
      // showing by now.
      QTest::qWait(700);  // longer than a progress window waits to show
      gatewayOnTop = QApplication::activeModalWidget() == gateway && !progressShowing();
      gateway->setTextValue(QStringLiteral("fax.example.org"));
      gateway->accept();
    });
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("send")), Qt::LeftButton);
    // The fax dialog closed after send, which is taken as sent.
    sent = !dialog->isVisible();
  });
  window.fax();
  EXPECT_TRUE(gatewayOnTop) << "the gateway question is under a progress window";
  EXPECT_TRUE(sent);
  // The number and the entered gateway were joined into the address the sink received.
  EXPECT_NE(sink.data.find("5551234@fax.example.org"), std::string::npos) << sink.data;
  EXPECT_FALSE(progressShowing());
}

}  // namespace
}  // namespace tallyvane::gui
