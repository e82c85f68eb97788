#include "app/StatsPage.h"

#include "app/ShopStatus.h"
#include "catalogue/SalesBook.h"
#include "data/Tables.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvel::app {

namespace t = quorvel::text;
using ui::Tr;

namespace {

QString periodLine(const data::DayFigures& f) {
    return QStringLiteral("%1 %2    %3 %4\n%5 %6")
        .arg(Tr(t::kStatsOrders))
        .arg(f.orders)
        .arg(Tr(t::kStatsKeys))
        .arg(f.keys)
        .arg(Tr(t::kStatsTurnover))
        .arg(ShopStatus::AmountText(f.amount));
}

// A rounded-up axis top so the bars never touch the frame.
double axisTop(double value) {
    if (value <= 0) {
        return 5;
    }
    const double step = std::pow(10.0, std::floor(std::log10(value)));
    return std::ceil(value * 1.1 / step) * step;
}

} // namespace

StatsPage::StatsPage(QWidget* page, const catalogue::SalesBook& sales, data::Tables& tables,
                     QObject* parent)
    : QObject(parent), m_sales(sales), m_tables(tables) {
    build(page);
    connect(&sales, &catalogue::SalesBook::changed, this, &StatsPage::Reload);
    connect(m_item, &QComboBox::currentIndexChanged, this, [this] { showChart(); });
    Reload();
}

void StatsPage::build(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    // The tab strip is drawn over the top of every page.
    column->setContentsMargins(8, 32, 8, 6);
    column->setSpacing(6);

    auto* periods = new QHBoxLayout;
    const t::FixedText* names[] = {&t::kStatsToday, &t::kStatsWeek, &t::kStatsMonth};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QGroupBox(Tr(*names[i]), page);
        auto* inside = new QHBoxLayout(box);
        inside->setContentsMargins(8, 12, 8, 4);
        m_periods[i] = new QLabel(box);
        m_periods[i]->setObjectName(QStringLiteral("统计%1").arg(i + 1));
        inside->addWidget(m_periods[i]);
        periods->addWidget(box);
    }
    column->addLayout(periods);

    auto* chooserRow = new QHBoxLayout;
    chooserRow->addWidget(new QLabel(
        Tr(t::kStatsChartTitle) + QStringLiteral("    ") + Tr(t::kStatsItemLabel), page));
    m_item = new QComboBox(page);
    m_item->setObjectName(QStringLiteral("统计商品"));
    m_item->setMinimumWidth(260);
    chooserRow->addWidget(m_item);
    chooserRow->addStretch(1);
    column->addLayout(chooserRow);

    m_chart = new QChartView(page);
    m_chart->setObjectName(QStringLiteral("统计图表"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumHeight(170);
    column->addWidget(m_chart, 4);

    m_note = new QLabel(page);
    m_note->setObjectName(QStringLiteral("统计说明"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #6b5a00;"));
    column->addWidget(m_note);

    m_items = new QTreeWidget(page);
    m_items->setObjectName(QStringLiteral("统计商品表"));
    m_items->setRootIsDecorated(false);
    m_items->setHeaderLabels({Tr(t::kStatsColumnItem), Tr(t::kStatsToday), Tr(t::kStatsMonth),
                              Tr(t::kStatsColumnRate), Tr(t::kStatsColumnStock),
                              Tr(t::kStatsColumnRunway)});
    m_items->header()->setStretchLastSection(false);
    m_items->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_items->setMinimumHeight(64);
    column->addWidget(m_items, 1);
}

void StatsPage::Reload() {
    const data::SalesFigures& figures = m_sales.Figures();
    const data::CalendarDate today = m_sales.TodayDate();
    const data::CalendarDate from[] = {today, data::WeekStart(today), data::MonthStart(today)};
    for (int i = 0; i < 3; ++i) {
        m_periods[i]->setText(periodLine(figures.Between(from[i], today)));
    }

    QString note;
    if (figures.unknownTime.keys > 0) {
        note += Tr(t::kStatsUnknownNote).arg(figures.unknownTime.keys);
    }
    if (figures.amountsNotNumber > 0) {
        note += Tr(t::kStatsNotNumberNote).arg(figures.amountsNotNumber);
    }
    if (figures.amountsMissing > 0) {
        note += Tr(t::kStatsMissingNote).arg(figures.amountsMissing);
    }
    if (note.endsWith(QChar(0xFF1B))) { // the last full-width semicolon ends the note
        note.chop(1);
    }
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());

    // The chooser keeps the item chosen when it is still there.
    const QString chosen = m_item->currentIndex() > 0 ? m_item->currentText() : QString();
    {
        const QSignalBlocker quiet(m_item);
        m_item->clear();
        m_item->addItem(Tr(t::kStatsAllItems));
        for (const auto& [item, days] : figures.byItem) {
            m_item->addItem(ui::FromGbk(item));
        }
        const int again = chosen.isEmpty() ? 0 : m_item->findText(chosen);
        m_item->setCurrentIndex(std::max(again, 0));
    }
    showChart();

    const auto stock = m_tables.CountStockByItem();
    m_items->clear();
    const data::CalendarDate monthStart = data::MonthStart(today);
    for (const auto& [item, days] : figures.byItem) {
        const std::int64_t inStock =
            stock && stock->count(item) ? stock->at(item) : std::int64_t{0};
        const data::Runway runway = m_sales.RunwayOf(item, inStock);
        auto* row = new QTreeWidgetItem(m_items);
        row->setText(0, ui::FromGbk(item));
        row->setToolTip(0, ui::FromGbk(item));
        row->setText(1, QString::number(figures.Between(today, today, &item).keys));
        row->setText(2, QString::number(figures.Between(monthStart, today, &item).keys));
        row->setText(3, QString::number(runway.keysPerDay, 'f', 1));
        row->setText(4, stock ? QString::number(inStock) : QString());
        row->setText(5, catalogue::RunwayText(runway, true));
        for (int c = 1; c < 5; ++c) {
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void StatsPage::showChart() {
    const data::SalesFigures& figures = m_sales.Figures();
    const std::string item = m_item->currentIndex() > 0 ? ui::ToGbk(m_item->currentText()) : "";
    const std::string* only = item.empty() ? nullptr : &item;
    const std::int64_t last = data::DayNumber(m_sales.TodayDate());

    auto* orders = new QBarSet(Tr(t::kStatsOrders));
    auto* keys = new QBarSet(Tr(t::kStatsKeys));
    auto* amount = new QLineSeries;
    amount->setName(Tr(t::kStatsAmount));
    QStringList days;
    double countTop = 0;
    double amountTop = 0;
    for (int i = 0; i < kDays; ++i) {
        const data::CalendarDate day = data::DateOfDay(last - (kDays - 1) + i);
        const data::DayFigures f = figures.Between(day, day, only);
        *orders << static_cast<double>(f.orders);
        *keys << static_cast<double>(f.keys);
        amount->append(i, f.amount);
        countTop = std::max(countTop, static_cast<double>(std::max(f.orders, f.keys)));
        amountTop = std::max(amountTop, f.amount);
        // The day of the month, which fits a bar's width; categories must differ, so a day
        // number seen before in the window (after a short month) gets a blank after it.
        QString name = QString::number(day.day);
        while (days.contains(name)) {
            name += QLatin1Char(' ');
        }
        days << name;
    }
    auto* bars = new QBarSeries;
    bars->append(orders);
    bars->append(keys);

    auto chart = std::make_unique<QChart>();
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->addSeries(bars);
    chart->addSeries(amount);
    auto* axisDays = new QBarCategoryAxis;
    axisDays->append(days);
    QFont small = axisDays->labelsFont();
    small.setPixelSize(10);
    axisDays->setLabelsFont(small);
    auto* axisCounts = new QValueAxis;
    axisCounts->setRange(0, axisTop(countTop));
    axisCounts->applyNiceNumbers();
    axisCounts->setLabelFormat(QStringLiteral("%d"));
    auto* axisAmount = new QValueAxis;
    axisAmount->setRange(0, axisTop(amountTop));
    axisAmount->applyNiceNumbers();
    axisAmount->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisDays, Qt::AlignBottom);
    chart->addAxis(axisCounts, Qt::AlignLeft);
    chart->addAxis(axisAmount, Qt::AlignRight);
    bars->attachAxis(axisDays);
    bars->attachAxis(axisCounts);
    // The line's points sit on the bars' categories: x from -0.5 to 29.5 under the same axis.
    auto* axisLineX = new QValueAxis;
    axisLineX->setRange(-0.5, kDays - 0.5);
    axisLineX->setVisible(false);
    chart->addAxis(axisLineX, Qt::AlignBottom);
    amount->attachAxis(axisLineX);
    amount->attachAxis(axisAmount);
    // The view owns the new chart and gives up the old one, which goes at the end of this scope.
    const std::unique_ptr<QChart> previous(m_chart->chart());
    m_chart->setChart(chart.release());
}

QString StatsPage::PeriodText(int period) const {
    return m_periods[period]->text();
}

QString StatsPage::NoteText() const {
    return m_note->text();
}

} // namespace quorvel::app
