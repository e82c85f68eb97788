// The shop's figures as the window shows them (the header, 经营统计, the days of stock left):
// counted from the delivered records the grid holds and the amounts the journal keeps, afresh
// after every load that found new records, never kept in a counter of their own.
//
// UI thread only.
#pragma once

#include "data/SalesFigures.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::catalogue {

class SalesBook : public QObject {
    Q_OBJECT
  public:
    using Records = std::function<const std::vector<data::DeliveredRecord>&()>;
    // Order number -> amount text of every order the journal knows; empty when it cannot be read.
    using Amounts = std::function<std::map<std::string, std::string>()>;
    using Today = std::function<data::CalendarDate()>;

    SalesBook(Records records, Amounts amounts, Today today, QObject* parent);

    // Counts again and tells the pages.
    void Recount();
    // Another clock for "today" (tests fix the date).
    void SetToday(Today today) { m_today = std::move(today); }
    const data::SalesFigures& Figures() const { return m_figures; }
    data::CalendarDate TodayDate() const { return m_today(); }
    // Days the item's stock lasts at the rate of the last seven days.
    data::Runway RunwayOf(const std::string& item, std::int64_t inStock) const;

    // The local date now, on the machine's clock.
    static data::CalendarDate SystemToday();

  signals:
    void changed();

  private:
    Records m_records;
    Amounts m_amounts;
    Today m_today;
    data::SalesFigures m_figures;
};

// "约 2 天" / "不足 1 天" / "近 7 天无销量" for a runway; `longForm` gives "约 2 天后售罄".
QString RunwayText(const data::Runway& runway, bool longForm);

} // namespace quorvel::catalogue
