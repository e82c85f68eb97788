// What a pass does with an unfinished order of the delivery journal, and how each try changes
// the order's row. Pure functions over the row, the list read and the clock: no I/O, so every
// case is a line of a table test.
#pragma once

#include "data/DeliveryJournal.h"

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

// Before a try: one more try counted, and the next one not before its delay, so that a try cut
// short by a crash is retried on the schedule and two programs never try one order at once.
data::JournalOrder ClaimTry(const data::JournalOrder& row, std::int64_t now,
                            const RetrySchedule& schedule);

// After the message step of a try.
data::JournalOrder AfterMessage(const data::JournalOrder& claimed, bool handedOver,
                                std::string_view error, std::int64_t now,
                                const RetrySchedule& schedule);
// After the consignment step of a try.
data::JournalOrder AfterConsign(const data::JournalOrder& row, bool confirmed,
                                std::string_view error, std::int64_t now,
                                const RetrySchedule& schedule);

} // namespace quorvel::delivery
