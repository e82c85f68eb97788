// One delivery pass in the making: the journal's unfinished orders first, then the new orders
// of the list. Internal to the delivery library; RunDeliveryPass is its one user.
#pragma once

#include "data/DeliveryJournal.h"
#include "delivery/CardKeyAllotment.h"
#include "delivery/DeliveryCycle.h"

#include <set>
#include <string>

namespace quorvel::delivery {

class PassRun {
  public:
    explicit PassRun(const DeliveryPorts& ports);
    PassReport Run();

  private:
    struct Handover {
        bool ok = false;
        std::string error;
    };

    std::int64_t now() const;
    void resumeUnfinished(const ListReading& list);
    void resume(const data::JournalOrder& row, const ResumePlan& plan);
    void tryOrder(const data::JournalOrder& row, const ResumePlan& plan);
    void deliverNew(const ListReading& list);
    bool screenNew(const OrderEntry& order, bool trusted);
    void deliver(const OrderEntry& order);
    void adoptOlder(const OrderEntry& order);
    // Records the message step of a try (the row moves on); reports the order and answers
    // false when it stops here this pass.
    bool messageStep(data::JournalOrder& row, const Handover& given, OrderReport& entry);
    // Posts the consignment, records and reports it.
    void consignStep(data::JournalOrder& row, OrderReport& entry);
    // Reports an allotment that took nothing, from its outcome alone.
    void notAllotted(OrderReport entry, const data::AllotmentOutcome& allotment);
    void defer(const OrderEntry& order);
    std::string sellerNick(); // notes a login page in the report
    Handover handOver(std::string_view nick, std::string_view buyer, const std::string& message);
    bool write(const data::JournalOrder& before, const JournalStep& step);

    const DeliveryPorts& m_ports;
    data::DeliveryJournal m_journal;
    CardKeyAllotment m_allotment;
    PassReport m_report;
    std::set<std::string> m_handled; // journal orders this pass already reported
    bool m_imDown = false;           // a hand-over failed: no more waits on the IM client
    bool m_stopped = false;          // a table or the journal failed: nothing more this pass
};

OrderEntry EntryOfRow(const data::JournalOrder& row);

} // namespace quorvel::delivery
