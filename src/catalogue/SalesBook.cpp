#include "catalogue/SalesBook.h"

#include "text/Texts.h"
#include "ui/QtText.h"

#include <QDate>

#include <cmath>
#include <utility>

namespace quorvel::catalogue {

SalesBook::SalesBook(Records records, Amounts amounts, Today today, QObject* parent)
    : QObject(parent), m_records(std::move(records)), m_amounts(std::move(amounts)),
      m_today(std::move(today)) {}

void SalesBook::Recount() {
    m_figures = data::CountSales(m_records(),
                                 m_amounts ? m_amounts() : std::map<std::string, std::string>{});
    emit changed();
}

data::Runway SalesBook::RunwayOf(const std::string& item, std::int64_t inStock) const {
    return data::StockRunway(m_figures, item, inStock, m_today());
}

data::CalendarDate SalesBook::SystemToday() {
    const QDate today = QDate::currentDate();
    return data::CalendarDate{today.year(), today.month(), today.day()};
}

QString RunwayText(const data::Runway& runway, bool longForm) {
    if (!runway.daysLeft) {
        return ui::Tr(text::kRunwayNoSales);
    }
    if (longForm) {
        return ui::FromGbk(data::RunwayText(runway));
    }
    if (*runway.daysLeft < 1) {
        return ui::Tr(text::kRunwayUnderADay);
    }
    const auto days = static_cast<long long>(std::floor(*runway.daysLeft));
    return ui::Tr(text::kRunwayShortDays).arg(days);
}

} // namespace quorvel::catalogue
