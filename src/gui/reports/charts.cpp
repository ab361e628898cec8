/*
 * Builds Qt Charts pictures for the category, budget and net worth reports, and saves, prints or
 * paints them. Each Make function returns a new QChart whose title, animation and margins come
 * from NewChart, and money becomes an axis value only through Coordinate. NetWorthWindow works out
 * the months from the first net worth month up to the current local month, shows them with a
 * summary of the last month, and offers PNG saving and printing. ReportWindow uses SaveChartAs and
 * PaintChart for the chart it shows beside a report.
 */
#include "gui/reports/charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

#include "gui/base/form_support.h"
#include "gui/base/gui_context.h"
#include "gui/reports/report_window.h"

namespace tallyvane::gui {

namespace {

// Charts place points on a real axis; the amount itself stays integral in
// the core, and this is the only place it becomes a coordinate.
qreal Coordinate(store::Money amount, const store::RegionalSettings& regional) {
  // Example: 12345 minor units with 2 digits gives 12345 / 100 = 123.45.
  return static_cast<qreal>(amount.minorUnits()) / std::pow(10.0, regional.digits());
}

// With animation off, the chart is drawn in its final state as soon as it is shown. The legend
// sits at the bottom unless a maker moves it.
QChart* NewChart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  return chart;
}

}  // namespace

// The pie uses the slices that ShareSlices returns from each category's expense with the limit 8,
// not the raw figures. Labels are hidden on the pie itself, so each slice's name and formatted
// amount appear only in the legend, which is moved to the right.
QChart* MakeCategoryChart(const reports::CategoryReport& report) {
  const store::RegionalSettings& regional = report.owner().regional();
  std::vector<reports::ChartSlice> spent;
  for (const reports::CategoryFigure& figure : report.figures()) spent.push_back({figure.name, figure.expense});
  const std::vector<reports::ChartSlice> slices = reports::ShareSlices(std::move(spent), 8);
  QChart* chart = NewChart(QObject::tr("Expenses by Category"));
  auto* series = new QPieSeries;
  for (const reports::ChartSlice& slice : slices) {
    QPieSlice* piece = series->append(Q(slice.label) + QStringLiteral(": ") + Q(store::FormatMoney(regional, slice.amount)),
                                      Coordinate(slice.amount, regional));
    piece->setLabelVisible(false);
  }
  // The pie takes 0.8 of the chart's plot area.
  series->setPieSize(0.8);
  chart->addSeries(series);
  chart->legend()->setAlignment(Qt::AlignRight);
  return chart;
}

// The two bar sets grow in step with the category names, so bar i of each set sits over names[i].
QChart* MakeBudgetChart(const reports::BudgetReport& report) {
  const store::RegionalSettings& regional = report.owner().regional();
  QChart* chart = NewChart(QObject::tr("Budget and Actual"));
  auto* budget = new QBarSet(QObject::tr("Budget"));
  auto* actual = new QBarSet(QObject::tr("Actual"));
  QStringList names;
  for (const reports::BudgetFigure& figure : report.figures()) {
    names << Q(figure.name);
    *budget << Coordinate(figure.budget, regional);
    *actual << Coordinate(figure.actual, regional);
  }
  auto* series = new QBarSeries;
  series->append(budget);
  series->append(actual);
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(names);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis;
  y->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  // This runs after the axis is attached, so it rounds the range taken from the series' values.
  y->applyNiceNumbers();
  return chart;
}

// low and high start at 0, so the value axis always includes zero, even when every value is
// positive.
QChart* MakeNetWorthChart(const std::vector<reports::NetWorthMonth>& months, const store::RegionalSettings& regional) {
  QChart* chart = NewChart(Q(reports::kNetWorthTitle));
  auto* assets = new QLineSeries;
  assets->setName(QObject::tr("Assets"));
  auto* liabilities = new QLineSeries;
  liabilities->setName(QObject::tr("Liabilities"));
  auto* net = new QLineSeries;
  net->setName(QObject::tr("Net Worth"));
  QPen netPen(QColor(0x1a, 0x5f, 0xb4));
  netPen.setWidthF(2.5);
  net->setPen(netPen);
  qreal low = 0;
  qreal high = 0;
  for (const reports::NetWorthMonth& month : months) {
    // Each point's x is the first of its month at local midnight, in milliseconds since the epoch,
    // which is what QDateTimeAxis reads.
    const qreal at =
        static_cast<qreal>(QDateTime(QDate(month.month.year, month.month.month, 1), QTime(0, 0)).toMSecsSinceEpoch());
    const qreal values[] = {Coordinate(month.assets, regional), Coordinate(month.liabilities, regional),
                            Coordinate(month.netWorth(), regional)};
    assets->append(at, values[0]);
    liabilities->append(at, values[1]);
    net->append(at, values[2]);
    for (qreal v : values) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  auto* x = new QDateTimeAxis;
  x->setFormat(QStringLiteral("MMM yyyy"));
  // One tick per month, kept between 2 and 11: 1 month gives 2 ticks and 30 months give 11.
  x->setTickCount(std::clamp(static_cast<int>(months.size()), 2, 11));
  auto* y = new QValueAxis;
  y->setLabelFormat(QStringLiteral("%.0f"));
  // With no months, or with every value equal to low, high is not above low, so the range becomes
  // low to low + 1 to stay non-empty; all zero gives 0 to 1.
  y->setRange(low, high > low ? high : low + 1);
  y->applyNiceNumbers();
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // Each series is added first and then attached to both axes.
  for (QLineSeries* series : {assets, liabilities, net}) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
  }
  return chart;
}

// Renders at twice the view's size with a device pixel ratio of 2, so the PNG has twice the pixels
// in each direction but the same layout. The white fill gives an opaque background, and the
// painter is ended so all drawing is done before the image is written.
bool SaveChartPng(QChartView* view, const QString& path) {
  const qreal ratio = 2.0;
  QPixmap image(view->size() * ratio);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  view->render(&painter);
  painter.end();
  return image.save(path, "PNG");
}

// Does nothing for a null chart or one not yet in a scene. Otherwise the chart's rectangle in its
// scene is scaled into page with its aspect ratio kept.
void PaintChart(QChart* chart, QPainter& painter, const QRectF& page) {
  if (chart == nullptr || chart->scene() == nullptr) return;
  chart->scene()->render(&painter, page, chart->sceneBoundingRect(), Qt::KeepAspectRatio);
}

// Returns false when the save dialog gives an empty name; otherwise returns whether the PNG was
// written.
bool SaveChartAs(QChartView* view, QWidget* parent) {
  const QString file = ChooseSaveFileFor(parent, QObject::tr("Save Chart as PNG"), QStringLiteral("Chart.png"),
                                         QObject::tr("PNG Image (*.png)"));
  if (file.isEmpty()) return false;
  return SaveChartPng(view, file);
}

// ---------------------------------------------------------------- net worth

NetWorthWindow::NetWorthWindow(GuiContext& context, QWidget* parent) : QDialog(parent), context_(context) {
  // The window always covers the span from the first month that has net worth data up to the
  // current month.
  setObjectName(QStringLiteral("netWorthWindow"));
  setWindowTitle(Q(reports::kNetWorthTitle));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // The current month comes from the context's clock, read in local time. tm_year counts from 1900
  // and tm_mon from 0, hence the additions; for example tm_year 124 and tm_mon 0 give year 2024,
  // month 1.
  const std::time_t now = context.clock.now();
  std::tm local{};
  localtime_r(&now, &local);
  const reports::YearMonth current{local.tm_year + 1900, local.tm_mon + 1};
  // With no first month the span is just the current month.
  const reports::YearMonth first = reports::FirstNetWorthMonth(context.data).value_or(current);
  months_ = reports::NetWorthByMonth(context.data, first, current);

  view_ = new QChartView(MakeNetWorthChart(months_, context.data.regional()), this);
  view_->setObjectName(QStringLiteral("chart"));
  view_->setRenderHint(QPainter::Antialiasing);
  auto* summary = new QLabel(this);
  summary->setObjectName(QStringLiteral("summary"));
  // With no months the summary label stays empty.
  if (!months_.empty()) {
    const reports::NetWorthMonth& last = months_.back();
    const store::RegionalSettings& regional = context.data.regional();
    summary->setText(tr("Assets %1, liabilities %2, net worth %3")
                         .arg(Q(store::FormatMoney(regional, last.assets)), Q(store::FormatMoney(regional, last.liabilities)),
                              Q(store::FormatMoney(regional, last.netWorth()))));
  }
  auto* save = new QPushButton(tr("&Save as PNG..."), this);
  save->setObjectName(QStringLiteral("savePng"));
  save->setToolTip(tr("Save this chart as a PNG image"));
  auto* print = new QPushButton(tr("&Print..."), this);
  print->setObjectName(QStringLiteral("print"));
  print->setToolTip(tr("Print this chart"));
  auto* close = new QPushButton(tr("&Close"), this);
  close->setObjectName(QStringLiteral("close"));
  // Saving writes whatever the view shows at that moment.
  connect(save, &QPushButton::clicked, this, [this] { SaveChartAs(view_, this); });
  connect(print, &QPushButton::clicked, this, &NetWorthWindow::print);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(summary, 1);
  buttons->addWidget(save);
  buttons->addWidget(print);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);
  resize(900, 560);
}

// Prints the chart in landscape on a high-resolution printer after the print dialog. If the
// painter cannot begin on the printer, an error message is shown and nothing is drawn.
void NetWorthWindow::print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(QStringLiteral("Tallyvane Printing"));
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QPainter painter;
  if (!painter.begin(&printer)) {
    context_.prompter.message("Printing Error", "The chart could not be printed.", store::Icon::Error);
    return;
  }
  // The chart is scaled into the printer's whole viewport with its aspect ratio kept.
  PaintChart(view_->chart(), painter, QRectF(painter.viewport()));
  painter.end();
}

// Runs the window modally; net worth is only viewed here, so nothing is returned.
void RunNetWorth(GuiContext& context, QWidget* parent) {
  NetWorthWindow window(context, parent);
  window.exec();
}

}  // namespace tallyvane::gui
