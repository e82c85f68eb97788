#include "delivery/PassRun.h"

#include "delivery/SellerActions.h"
#include "text/Texts.h"

#include <utility>

namespace quorvel::delivery {

using data::JournalOrder;
using data::JournalState;

namespace {

std::string gbk(const text::FixedText& fixed) {
    return std::string(fixed.gbk);
}

OrderOutcome failureOutcome(const OrderReport& entry, const JournalOrder& after,
                            OrderOutcome forNewOrder) {
    if (after.state == JournalState::NeedsSeller)
        return OrderOutcome::NeedsSeller;
    return entry.outcome == OrderOutcome::Delivered ? forNewOrder : OrderOutcome::RetryFailed;
}

} // namespace

OrderEntry EntryOfRow(const JournalOrder& row) {
    OrderEntry entry;
    entry.orderNumber = row.orderNumber;
    entry.itemTitle = row.itemTitle;
    entry.quantity = row.quantity;
    entry.status = 2;
    entry.buyerNick = row.buyerNick;
    entry.orderId = row.orderId;
    return entry;
}

PassRun::PassRun(const DeliveryPorts& ports)
    : m_ports(ports), m_journal(ports.tables->Directory()),
      m_allotment(*ports.tables, ports.clock) {}

std::int64_t PassRun::now() const {
    return ClockSeconds(m_ports.clock());
}

PassReport PassRun::Run() {
    m_report.startedAt = now();
    const ListReading list = m_ports.readList();
    m_report.listRead = list.read;
    const data::JournalHealth health = m_journal.Check();
    if (!health.ok()) {
        // Fail closed, as without 已发卡密: no order can be known unfinished or new.
        m_report.journalProblem = health.reason;
        for (const OrderEntry& order : list.orders)
            m_report.orders.push_back({order, OrderOutcome::JournalUnavailable});
        return m_report;
    }
    resumeUnfinished(list);
    if (!m_stopped)
        deliverNew(list);
    return m_report;
}

void PassRun::resumeUnfinished(const ListReading& list) {
    const auto rows = m_journal.Unfinished();
    if (!rows) {
        m_report.journalProblem = "cannot read the journal";
        m_stopped = true;
        return;
    }
    std::set<std::string> listed;
    for (const OrderEntry& order : list.orders)
        listed.insert(order.orderNumber);
    const bool trusted = list.read == ListRead::Trusted;
    for (const JournalOrder& row : *rows) {
        const ListSight sight{trusted, listed.count(row.orderNumber) > 0, !listed.empty()};
        resume(row, PlanResumption(row, sight, now(), m_ports.retry));
    }
}

void PassRun::resume(const JournalOrder& row, const ResumePlan& plan) {
    m_handled.insert(row.orderNumber);
    OrderReport entry{EntryOfRow(row), OrderOutcome::Waiting};
    switch (plan.action) {
    case ResumeAction::SendMessage:
    case ResumeAction::Consign:
        tryOrder(row, plan);
        return;
    case ResumeAction::MarkShipped:
    case ResumeAction::MarkLeftList: {
        const bool shipped = plan.action == ResumeAction::MarkShipped;
        if (write(row, OffTheList(plan.row, shipped, now())))
            entry.outcome = shipped ? OrderOutcome::Shipped : OrderOutcome::LeftList;
        break;
    }
    case ResumeAction::Nothing:
        if (!(plan.row == row))
            write(row, Bookkeeping(row, plan, now()));
        break;
    }
    m_report.orders.push_back(std::move(entry));
}

void PassRun::tryOrder(const JournalOrder& row, const ResumePlan& plan) {
    const bool resend = plan.action == ResumeAction::SendMessage;
    if (resend && m_imDown) {
        defer(EntryOfRow(row));
        return;
    }
    OrderReport entry{EntryOfRow(row),
                      resend ? OrderOutcome::Resumed : OrderOutcome::ConsignRetried};
    // Still on the list after a consignment that was taken: it did not take after all.
    const bool stillListed = !resend && row.consigned;
    const JournalStep claim = ClaimTry(plan.row, stillListed, now(), m_ports.retry);
    JournalOrder current = claim.after;
    if (!write(row, claim)) {
        entry.outcome = OrderOutcome::Waiting; // another program holds this try
        m_report.orders.push_back(std::move(entry));
        return;
    }
    if (resend) {
        const auto message = RecordedDeliveryMessage(*m_ports.tables, row.orderNumber);
        const std::string nick = message ? sellerNick() : std::string();
        const Handover given = !message       ? Handover{false, gbk(text::kJournalErrorNoRecords)}
                               : nick.empty() ? Handover{false, gbk(text::kJournalErrorNick)}
                                              : handOver(nick, row.buyerNick, *message);
        if (!messageStep(current, given, entry))
            return;
    }
    consignStep(current, entry);
}

void PassRun::deliverNew(const ListReading& list) {
    const bool trusted = list.read == ListRead::Trusted;
    for (const OrderEntry& order : list.orders) {
        if (m_stopped)
            break;
        if (screenNew(order, trusted))
            deliver(order);
    }
}

// The tests before anything is fetched or taken, in their fixed order; reports the order
// when it is not due.
bool PassRun::screenNew(const OrderEntry& order, bool trusted) {
    OrderReport entry{order, OrderOutcome::Delivered};
    const auto skip = [&](OrderOutcome outcome) {
        entry.outcome = outcome;
        m_report.orders.push_back(entry);
        return false;
    };
    if (order.status != 2)
        return skip(OrderOutcome::NotWaiting);
    const auto known = m_journal.Find(order.orderNumber);
    if (!known) {
        m_report.journalProblem = "cannot read the journal";
        m_stopped = true;
        return skip(OrderOutcome::JournalUnavailable);
    }
    if (*known)
        return m_handled.count(order.orderNumber) > 0 ? false
                                                      : skip(OrderOutcome::AlreadyDelivered);
    const std::optional<bool> delivered = m_ports.tables->IsOrderDelivered(order.orderNumber);
    if (!delivered) {
        // Without 已发卡密 no order can be known undelivered: deliver nothing at all.
        m_stopped = true;
        return skip(OrderOutcome::DeliveredTableUnavailable);
    }
    if (*delivered) {
        if (trusted)
            adoptOlder(order);
        else
            skip(OrderOutcome::AlreadyDelivered);
        return false;
    }
    if (m_ports.tables->IsItemWatched(order.itemTitle).value_or(false) == false)
        return skip(OrderOutcome::NotWatched);
    if (order.quantity < 1)
        return skip(OrderOutcome::BadQuantity);
    return true;
}

void PassRun::deliver(const OrderEntry& order) {
    if (m_imDown) {
        defer(order);
        return;
    }
    OrderReport entry{order, OrderOutcome::Delivered};
    const std::string nick = sellerNick();
    if (nick.empty()) {
        entry.outcome = OrderOutcome::NoSellerNick;
        m_report.orders.push_back(std::move(entry));
        return;
    }
    const JournalStep first = FirstRow(order, now(), m_ports.retry);
    const ComposedDelivery delivery =
        m_allotment.ComposeDelivery({first.after, first.events.front()});
    if (!delivery.allotment.taken()) {
        notAllotted(std::move(entry), delivery.allotment);
        return;
    }
    m_report.tablesChanged = true;
    m_report.journalChanged = true;
    JournalOrder row = first.after;
    if (messageStep(row, handOver(nick, order.buyerNick, DeliveryMessage(delivery.text)), entry))
        consignStep(row, entry);
}

void PassRun::notAllotted(OrderReport entry, const data::AllotmentOutcome& allotment) {
    using R = data::AllotmentResult;
    entry.outcome = OrderOutcome::NotAllotted;
    switch (allotment.result) {
    case R::Taken:
        return;
    case R::ShortStock:
        m_report.shortages.push_back(
            {entry.order.itemTitle, entry.order.quantity, allotment.inStock});
        break;
    case R::AlreadyDelivered:
        entry.outcome = OrderOutcome::AlreadyDelivered; // another program was first
        break;
    case R::JournalUnusable:
        // As when the journal fails its check: nothing more this pass.
        entry.outcome = OrderOutcome::JournalUnavailable;
        m_report.journalProblem = data::Describe(allotment);
        m_stopped = true;
        break;
    case R::TablesUnusable:
    case R::WriteFailed:
        if (!m_report.allotmentProblem)
            m_report.allotmentProblem = allotment;
        break;
    case R::DoesNotFit:
    case R::NothingAsked:
        break;
    }
    entry.allotment = allotment;
    m_report.orders.push_back(std::move(entry));
}

// Records with keys but no journal row: delivered before the journal existed. What reached the
// buyer is unknown, so the seller decides; nothing is sent.
void PassRun::adoptOlder(const OrderEntry& order) {
    const JournalStep adopted = AdoptedRow(order, now(), gbk(text::kJournalErrorBeforeJournal));
    const JournalOrder& row = adopted.after;
    OrderReport entry{order, OrderOutcome::AlreadyDelivered};
    if (m_journal.Adopt(row, adopted.events.front())) {
        entry.outcome = OrderOutcome::NeedsSeller;
        entry.error = row.lastError;
        m_report.needsSeller.push_back(order.orderNumber);
        m_report.journalChanged = true;
    }
    m_report.orders.push_back(std::move(entry));
}

bool PassRun::messageStep(JournalOrder& row, const Handover& given, OrderReport& entry) {
    const JournalStep step = AfterMessage(row, given.ok, given.error, now(), m_ports.retry);
    const JournalOrder& after = step.after;
    const bool written = write(row, step);
    if (!given.ok) {
        entry.outcome = failureOutcome(entry, after, OrderOutcome::MessageFailed);
        entry.error = given.error;
        ++m_report.failed;
        m_report.orders.push_back(std::move(entry));
        return false;
    }
    if (!written) {
        // Handed over but not recorded: consigning now could not be recorded either. The next
        // pass sends the message again (the one case a buyer may get it twice).
        entry.outcome = OrderOutcome::RetryFailed;
        ++m_report.failed;
        m_report.orders.push_back(std::move(entry));
        return false;
    }
    row = after;
    return true;
}

void PassRun::consignStep(JournalOrder& row, OrderReport& entry) {
    const ConsignVerdict verdict = m_ports.confirmShipment(EntryOfRow(row));
    const JournalStep step =
        AfterConsign(row, verdict.confirmed, verdict.error, now(), m_ports.retry);
    const JournalOrder after = step.after;
    write(row, step);
    row = after;
    entry.shipmentAnswered = verdict.confirmed;
    if (!verdict.confirmed) {
        entry.outcome = failureOutcome(entry, after, OrderOutcome::ConsignmentFailed);
        entry.error = verdict.error;
        ++m_report.failed;
    } else if (entry.outcome == OrderOutcome::Delivered) {
        ++m_report.delivered;
    }
    m_report.orders.push_back(std::move(entry));
}

// Once a hand-over failed, the IM client is taken to be down for the rest of the pass: later
// orders that need a message wait for the next pass (no keys taken, no try used), so a pass waits
// on the client's bounds once, not once per order, and one order the client keeps refusing
// holds the others up for one pass at most.
void PassRun::defer(const OrderEntry& order) {
    OrderReport entry{order, OrderOutcome::Deferred};
    entry.error = gbk(text::kJournalErrorImDown);
    m_report.orders.push_back(std::move(entry));
}

PassRun::Handover PassRun::handOver(std::string_view nick, std::string_view buyer,
                                    const std::string& message) {
    if (m_imDown)
        return {false, gbk(text::kJournalErrorImDown)};
    std::unique_lock lock(HandOverLock());
    const bool ok = m_ports.notifier->SendChatMessage(nick, buyer, message);
    lock.unlock();
    m_report.messageHandovers.push_back(ok);
    m_imDown = !ok;
    return {ok, ok ? std::string() : gbk(text::kJournalErrorHandover)};
}

std::string PassRun::sellerNick() {
    std::string nick = m_ports.notifier->FetchSellerNick();
    m_report.nickLoginPage = m_report.nickLoginPage || m_ports.notifier->NickPageWasLoginPage();
    return nick;
}

bool PassRun::write(const JournalOrder& before, const JournalStep& step) {
    if (!m_journal.Update(before, step.after, step.events))
        return false;
    m_report.journalChanged = true;
    if (step.after.state == JournalState::NeedsSeller && before.state != JournalState::NeedsSeller)
        m_report.needsSeller.push_back(step.after.orderNumber);
    return true;
}

} // namespace quorvel::delivery
