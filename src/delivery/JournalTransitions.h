// Every change of a delivery journal row, and what a pass does with an unfinished order. Pure
// functions over the row, the order, the list read and the clock: no I/O, so every case is a
// line of a table test. Each change answers the row after it and the events that lead there by
// the table of data/JournalStates.h (the journal refuses any other write).
#pragma once

#include "data/DeliveryJournal.h"
#include "delivery/OrderEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::delivery {

// Waits after the 1st, 2nd, ... failed try; a failure after the last one leaves the order to
// the seller. So an order gets delays.size() + 1 tries in all.
struct RetrySchedule {
    std::vector<std::int64_t> delays{60, 300, 900, 3600};

    // "1,5,15": seconds, comma separated, each 0 or more. nullopt for anything else.
    static std::optional<RetrySchedule> FromText(std::string_view text);
    // QUORVEL_RETRY_SECONDS when set and well formed, else the standard schedule.
    static RetrySchedule FromEnvironment();

    // The wait after try number `tries` (1-based) failed; the last delay beyond the list.
    std::int64_t DelayAfter(std::int32_t tries) const;
    bool TriesLeft(std::int32_t triesMade) const;
};

// The to-ship list as one pass read it, for one order.
struct ListSight {
    bool trusted = false; // the read was the marketplace's word
    bool onList = false;  // the order is on it (meaningless when not trusted)
    // The read showed at least one order. An empty page is weaker evidence: it counts as an
    // absence only for an order whose consignment was taken.
    bool listShowsOrders = true;
};

enum class ResumeAction {
    Nothing,      // not due, or nothing can be concluded
    SendMessage,  // allotted: message from the recorded keys, then consign
    Consign,      // messaged: consign only, the buyer is not messaged again
    MarkShipped,  // gone from two trusted reads after a good consignment
    MarkLeftList, // gone from two trusted reads, never consigned by us
};

struct ResumePlan {
    ResumeAction action = ResumeAction::Nothing;
    // The row after this read's bookkeeping (absence count, a retry time pulled back after
    // the clock went backwards), before any step; equal to the input when nothing changed.
    data::JournalOrder row;
    bool clockWentBack = false;
};

ResumePlan PlanResumption(const data::JournalOrder& row, ListSight sight, std::int64_t now,
                          const RetrySchedule& schedule);

// A change of a journal row: the row after it and the events that say why, in order.
struct JournalStep {
    data::JournalOrder after;
    std::vector<data::JournalEvent> events;
};

// An order's first row, written with the allotment: its first try is under way.
JournalStep FirstRow(const OrderEntry& order, std::int64_t now, const RetrySchedule& schedule);
// Keys recorded before the journal existed: what reached the buyer is unknown, so the seller
// decides.
JournalStep AdoptedRow(const OrderEntry& order, std::int64_t now, std::string_view why);

// Before a try: one more try counted, and the next one not before its delay, so that a try cut
// short by a crash is retried on the schedule and two programs never try one order at once.
// stillListed: a consignment that was taken left the order on the list.
JournalStep ClaimTry(const data::JournalOrder& row, bool stillListed, std::int64_t now,
                     const RetrySchedule& schedule);
// After the message step of a try; the last failed try leaves the order to the seller.
JournalStep AfterMessage(const data::JournalOrder& claimed, bool handedOver, std::string_view error,
                         std::int64_t now, const RetrySchedule& schedule);
// After the consignment step of a try.
JournalStep AfterConsign(const data::JournalOrder& row, bool confirmed, std::string_view error,
                         std::int64_t now, const RetrySchedule& schedule);
// Gone from two trusted reads: shipped after a good consignment, else left the list.
JournalStep OffTheList(const data::JournalOrder& row, bool shipped, std::int64_t now);
// A pass's bookkeeping on a row that is not tried (plan.action Nothing): the absence counted or
// the retry time pulled back. No events when neither.
JournalStep Bookkeeping(const data::JournalOrder& row, const ResumePlan& plan, std::int64_t now);
// The seller takes the order over; nullopt when it is done by hand already.
std::optional<JournalStep> DoneByHand(const data::JournalOrder& row, std::int64_t now);
// The seller sent the recorded keys again: an event only, the row stays.
data::JournalEvent ResendEvent(bool handedOver, std::string_view error, std::int64_t now);

} // namespace quorvel::delivery
