#include "app/ShopStatus.h"

#include "app/FormWidgets.h"
#include "app/MainWindow.h"
#include "catalogue/SalesBook.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include <cmath>

namespace quorvel::app {

namespace t = quorvel::text;

ShopStatus::ShopStatus(const FormControls& controls, const catalogue::SalesBook& sales,
                       QObject* parent)
    : QObject(parent), m_sales(sales), m_tick(new QTimer(this)) {
    for (int i = 0; i < 6; ++i) {
        m_labels[i] = qobject_cast<QLabel*>(controls.statusBlock[i]);
    }
    m_started.start();
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, [this] {
        ShowRunTime(m_started.elapsed() / 1000);
        if (++m_ticks % 60 == 0) {
            ShowToday();
        }
    });
    connect(&sales, &catalogue::SalesBook::changed, this, &ShopStatus::ShowToday);
}

void ShopStatus::Show() {
    for (QLabel* label : m_labels) {
        if (label != nullptr) {
            label->show();
        }
    }
    ShowRunTime(m_started.elapsed() / 1000);
    ShowToday();
    m_tick->start();
}

QString ShopStatus::RunTimeText(qint64 seconds) {
    // Hours go on counting past a day, as a stop-watch does.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ShopStatus::DeliveredText(const data::DayFigures& today) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(today.keys)
        .arg(ui::Tr(t::kUnitKeys))
        .arg(today.orders)
        .arg(ui::Tr(t::kUnitOrders));
}

QString ShopStatus::AmountText(double yuan) {
    const double cents = std::round(yuan * 100);
    const QString number = std::fmod(cents, 100.0) == 0
                               ? QString::number(static_cast<qint64>(cents / 100))
                               : QString::number(cents / 100, 'f', 2);
    return number + QLatin1Char(' ') + ui::Tr(t::kUnitYuan);
}

void ShopStatus::ShowRunTime(qint64 seconds) {
    setValue(m_labels[1], RunTimeText(seconds));
}

void ShopStatus::ShowToday() {
    const data::CalendarDate today = m_sales.TodayDate();
    const data::DayFigures figures = m_sales.Figures().Between(today, today);
    setValue(m_labels[3], DeliveredText(figures));
    setValue(m_labels[5], AmountText(figures.amount));
}

// A value wider than the form's 64 pixels takes the room to its right up to the header's edge;
// past that its font gets smaller rather than the text being cut.
void ShopStatus::setValue(QLabel* label, const QString& text) {
    if (label == nullptr) {
        return;
    }
    label->setText(text);
    label->setFont(m_labels[0]->font());
    const int wanted = QFontMetrics(label->font()).horizontalAdvance(text) + 4;
    const int room = label->parentWidget()->width() - label->x() - 2;
    label->resize(std::max(64, std::min(wanted, room)), label->height());
    FitTextToWidth(label);
}

} // namespace quorvel::app
