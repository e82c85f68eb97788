// The header's status block: 运行时间 since the program started, 成功发货 today (keys and
// orders) and 交易金额 today (the orders' amounts), from the shop's figures. The running time
// ticks each second; today's figures follow every recount (after each pass that delivered) and
// are read again each minute, so they turn over at midnight.
//
// UI thread only.
#pragma once

#include "data/SalesFigures.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QLabel;
class QTimer;

namespace quorvel::catalogue {
class SalesBook;
}

namespace quorvel::app {

struct FormControls;

class ShopStatus : public QObject {
    Q_OBJECT
  public:
    // REQUIRES: the window's controls and sales outlive this object.
    ShopStatus(const FormControls& controls, const catalogue::SalesBook& sales, QObject* parent);

    // Shows the block with the figures of now.
    void Show();
    void ShowRunTime(qint64 seconds);
    void ShowToday();

    static QString RunTimeText(qint64 seconds);
    static QString DeliveredText(const data::DayFigures& today);
    static QString AmountText(double yuan);

  private:
    void setValue(QLabel* label, const QString& text);

    QLabel* m_labels[6] = {};
    const catalogue::SalesBook& m_sales;
    QElapsedTimer m_started;
    QTimer* m_tick;
    int m_ticks = 0;
};

} // namespace quorvel::app
