#include "app/JournalPage.h"

#include "data/DeliveryJournal.h"
#include "data/Tables.h"
#include "delivery/LocalClock.h"
#include "delivery/SellerActions.h"
#include "platform/Ports.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

#include <array>
#include <utility>

namespace quorvel::app {

namespace t = quorvel::text;
using data::JournalState;
using ui::Tr;

namespace {

// The filter's order of the states: the seller's worries first.
constexpr std::array kFilterStates{JournalState::Allotted,    JournalState::Messaged,
                                   JournalState::NeedsSeller, JournalState::Shipped,
                                   JournalState::LeftList,    JournalState::DoneByHand};
static_assert(
    [] {
        for (const JournalState state : data::kAllJournalStates) {
            bool listed = false;
            for (const JournalState shown : kFilterStates)
                listed = listed || shown == state;
            if (!listed)
                return false;
        }
        return kFilterStates.size() == data::kAllJournalStates.size();
    }(),
    "every state has its place in the filter");

// As eventText, for the states.
const t::FixedText& stateText(JournalState state) {
    switch (state) {
    case JournalState::Allotted:
        return t::kJournalStateAllotted;
    case JournalState::Messaged:
        return t::kJournalStateMessaged;
    case JournalState::NeedsSeller:
        return t::kJournalStateNeedsSeller;
    case JournalState::Shipped:
        return t::kJournalStateShipped;
    case JournalState::LeftList:
        return t::kJournalStateLeftList;
    case JournalState::DoneByHand:
        break;
    }
    return t::kJournalStateDoneByHand;
}

// Every event the journal knows has its words here: a new one that is left out does not compile
// cleanly (-Wswitch).
const t::FixedText& eventText(data::JournalEventKind event) {
    using E = data::JournalEventKind;
    switch (event) {
    case E::Allotted:
        return t::kJournalEventAllotted;
    case E::Attempt:
        return t::kJournalEventAttempt;
    case E::HandedOver:
        return t::kJournalEventHandedOver;
    case E::MessageFailed:
        return t::kJournalEventMessageFailed;
    case E::Consigned:
        return t::kJournalEventConsigned;
    case E::ConsignFailed:
        return t::kJournalEventConsignFailed;
    case E::Absent:
        return t::kJournalEventAbsent;
    case E::Shipped:
        return t::kJournalEventShipped;
    case E::LeftList:
        return t::kJournalEventLeftList;
    case E::NeedsSeller:
        return t::kJournalEventNeedsSeller;
    case E::BeforeJournal:
        return t::kJournalEventBeforeJournal;
    case E::ClockBack:
        return t::kJournalEventClockBack;
    case E::Resent:
        return t::kJournalEventResent;
    case E::ResendFailed:
        return t::kJournalResendFailed;
    case E::DoneByHand:
        return t::kJournalEventDoneByHand;
    case E::StillListed:
        break;
    }
    return t::kJournalEventStillListed;
}

QString stateWord(JournalState state) {
    return Tr(stateText(state));
}

QString eventWord(data::JournalEventKind what) {
    return Tr(eventText(what));
}

QString timeText(std::int64_t seconds) {
    const delivery::LocalTime t = delivery::ClockTime(seconds);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

std::int64_t now() {
    return delivery::ClockSeconds(delivery::SystemLocalTime());
}

// The filter's entries: all, unfinished (the seller's worry), then each state.
bool passesFilter(int index, JournalState state) {
    if (index <= 0)
        return true;
    if (index == 1)
        return data::IsUnfinished(state) || state == JournalState::NeedsSeller;
    return kFilterStates[static_cast<std::size_t>(index - 2)] == state;
}

template <class Widget>
Widget* place(QWidget* parent, const char* name, int x, int y, int width, int height) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

QPushButton* button(QWidget* page, const char* frameName, const char* name, int x,
                    const QString& text) {
    auto* frame = place<QFrame>(page, frameName, x, 383, 82, 22);
    frame->setProperty("role", "box");
    auto* b = place<QPushButton>(frame, name, 2, 1, 79, 20);
    b->setText(text);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

JournalPage::JournalPage(QWidget* page, data::Tables& tables, im::NotifierPort* notifier,
                         platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_tables(tables), m_notifier(notifier), m_dialogs(dialogs) {
    build(page);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &JournalPage::Reload);
    connect(m_resend, &QPushButton::clicked, this, &JournalPage::Resend);
    connect(m_done, &QPushButton::clicked, this, &JournalPage::MarkDone);
    connect(m_history, &QPushButton::clicked, this, &JournalPage::ShowHistory);
    connect(m_list, &QTreeView::doubleClicked, this, &JournalPage::ShowHistory);
    Reload();
}

JournalPage::~JournalPage() {
    if (m_resendThread.joinable())
        m_resendThread.join();
}

void JournalPage::build(QWidget* page) {
    auto* caption = place<QLabel>(page, "标签20", 9, 35, 70, 24);
    caption->setText(Tr(t::kJournalFilterLabel));
    m_filter = place<QComboBox>(page, "组合框3", 80, 38, 160, 20);
    m_filter->addItem(Tr(t::kJournalFilterAll));
    m_filter->addItem(Tr(t::kJournalFilterOpen));
    for (const JournalState state : kFilterStates)
        m_filter->addItem(stateWord(state));
    m_problem = place<QLabel>(page, "标签21", 250, 35, 538, 24);
    m_problem->setStyleSheet(QStringLiteral("color: #b3261e;"));

    auto* frame = place<QFrame>(page, "外形框30", 1, 64, 792, 314);
    frame->setProperty("role", "box");
    m_list = place<QTreeView>(frame, "超级列表框3", 1, 1, 790, 312);
    m_model = new QStandardItemModel(0, 8, m_list);
    m_model->setHorizontalHeaderLabels({Tr(t::kJournalColumnTime), Tr(t::kJournalColumnOrder),
                                        Tr(t::kJournalColumnItem), Tr(t::kJournalColumnBuyer),
                                        Tr(t::kJournalColumnQuantity), Tr(t::kJournalColumnState),
                                        Tr(t::kJournalColumnAttempts), Tr(t::kJournalColumnError)});
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(true);
    const int widths[] = {140, 90, 100, 70, 40, 130, 60};
    for (int column = 0; column < 7; ++column)
        m_list->setColumnWidth(column, widths[column]);

    m_resend = button(page, "外形框31", "超级按钮20", 532, Tr(t::kJournalResendButton));
    m_done = button(page, "外形框32", "超级按钮21", 621, Tr(t::kJournalDoneButton));
    m_history = button(page, "外形框33", "超级按钮22", 710, Tr(t::kJournalHistoryButton));
}

void JournalPage::Reload() {
    const std::string keep = selectedOrder();
    data::DeliveryJournal journal(m_tables.Directory());
    const data::JournalHealth health = journal.Check();
    m_problem->setText(
        health.ok() ? QString() : Tr(t::kJournalUnusable) + QString::fromStdString(health.reason));
    m_model->removeRows(0, m_model->rowCount());
    const auto orders = health.ok() ? journal.Orders() : std::nullopt;
    if (!orders)
        return;
    for (const data::JournalOrder& o : *orders) {
        if (!passesFilter(m_filter->currentIndex(), o.state))
            continue;
        QList<QStandardItem*> row{
            new QStandardItem(timeText(o.createdAt)),
            new QStandardItem(ui::FromGbk(o.orderNumber)),
            new QStandardItem(ui::FromGbk(o.itemTitle)),
            new QStandardItem(ui::FromGbk(o.buyerNick)),
            new QStandardItem(QString::number(o.quantity)),
            new QStandardItem(stateWord(o.state)),
            new QStandardItem(QString::number(o.attempts)),
            new QStandardItem(ui::FromGbk(o.lastError)),
        };
        if (o.state == JournalState::NeedsSeller)
            row[5]->setForeground(QColor(0xb3, 0x26, 0x1e));
        m_model->appendRow(row);
        if (o.orderNumber == keep)
            m_list->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0));
    }
}

std::string JournalPage::selectedOrder() const {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return {};
    return ui::ToGbk(m_model->item(current.row(), 1)->text());
}

void JournalPage::Resend() {
    const std::string order = selectedOrder();
    if (order.empty()) {
        m_dialogs.ShowMessage(t::kJournalNoSelection.gbk, t::kDeclinedTitle.gbk,
                              platform::DialogIcon::Information);
        return;
    }
    const QString buyer = m_model->item(m_list->currentIndex().row(), 3)->text();
    const std::string prompt = std::string(t::kJournalResendPrompt.gbk) + ui::ToGbk(buyer) +
                               std::string(t::kJournalResendPromptTail.gbk);
    if (m_resending || !m_dialogs.AskOkCancel(prompt, t::kJournalResendTitle.gbk))
        return;
    if (m_resendThread.joinable())
        m_resendThread.join();
    m_resending = true;
    m_resend->setEnabled(false);
    m_resendThread = std::thread([this, order] {
        const auto result =
            m_notifier != nullptr
                ? delivery::ResendRecordedKeys(m_tables, *m_notifier, order, now())
                : delivery::ResendResult{false, std::string(t::kJournalErrorHandover.gbk)};
        QMetaObject::invokeMethod(
            this, [this, result] { resendFinished(result.handedOver, result.error); },
            Qt::QueuedConnection);
    });
}

void JournalPage::resendFinished(bool handedOver, const std::string& error) {
    m_resending = false;
    m_resend->setEnabled(true);
    Reload();
    if (handedOver)
        m_dialogs.ShowMessage(t::kJournalResendDone.gbk, t::kJournalResendTitle.gbk,
                              platform::DialogIcon::Information);
    else
        m_dialogs.ShowMessage(std::string(t::kJournalResendFailed.gbk) + error,
                              t::kJournalResendTitle.gbk, platform::DialogIcon::Error);
}

void JournalPage::MarkDone() {
    const std::string order = selectedOrder();
    if (order.empty()) {
        m_dialogs.ShowMessage(t::kJournalNoSelection.gbk, t::kDeclinedTitle.gbk,
                              platform::DialogIcon::Information);
        return;
    }
    if (!m_dialogs.AskOkCancel(t::kJournalDonePrompt.gbk, t::kJournalDoneTitle.gbk))
        return;
    delivery::MarkDoneByHand(m_tables.Directory(), order, now());
    Reload();
}

void JournalPage::ShowHistory() {
    const std::string order = selectedOrder();
    if (order.empty()) {
        m_dialogs.ShowMessage(t::kJournalNoSelection.gbk, t::kDeclinedTitle.gbk,
                              platform::DialogIcon::Information);
        return;
    }
    const auto events = data::DeliveryJournal(m_tables.Directory()).Events(order);
    QString lines;
    for (const data::JournalEvent& e : events.value_or(std::vector<data::JournalEvent>{})) {
        lines += timeText(e.at) + QStringLiteral("  ") + eventWord(e.what);
        if (!e.detail.empty())
            lines += QStringLiteral("  ") + ui::FromGbk(e.detail);
        lines += QLatin1Char('\n');
    }
    m_dialogs.ShowMessage(ui::ToGbk(lines), std::string(t::kJournalHistoryTitle.gbk) + order,
                          platform::DialogIcon::Information);
}

} // namespace quorvel::app
