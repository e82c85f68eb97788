// The delivery journal, 发货进度.db: Quorvel's own SQLite file (not a record table) holding
// one row per order it took keys for, with the order's progress, and an event history per
// order. The allotment writes the first row in the same transaction that takes the keys
// (Allotment.h), so keys taken and "allotted" never disagree. Its states and events, and which
// event leads from which state to which, are in JournalStates.h.
//
// Every other call is one sequence: open, one transaction under the process-wide table lock,
// close. The file is never created except by CreateJournal / EnsureJournal, never deleted, and a
// file that is not ours is never written.
//
// Thread-safe: as Tables.
#pragma once

#include "data/JournalStates.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::data {

// Texts are GBK bytes, as in the tables. Times are seconds on the delivery clock.
struct JournalOrder {
    std::string orderNumber;
    std::string orderId;
    std::string itemTitle;
    std::string buyerNick;
    std::int32_t quantity = 0;
    JournalState state = JournalState::Allotted;
    std::int32_t attempts = 0;    // tries made (the first delivery counts)
    std::int64_t nextAttempt = 0; // not tried again before this time
    bool consigned = false;       // a consignment got a good answer
    std::int32_t absentReads = 0; // trusted list reads in a row without the order
    std::string lastError;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::string amount; // the order's amount as the list gave it, decimal; empty: not known
    bool operator==(const JournalOrder&) const = default;
};

struct JournalEvent {
    std::int64_t at = 0;
    JournalEventKind what = JournalEventKind::Allotted; // stored as its word (JournalEventKey)
    std::string detail;                                 // GBK text, may be empty
    bool operator==(const JournalEvent&) const = default;
};

// The first row of an order and its event, written with the allotment.
struct JournalEntry {
    JournalOrder order;
    JournalEvent event;
};

// 发货进度.db inside a data directory.
std::filesystem::path JournalFile(const std::filesystem::path& dataDirectory);

// Creates an empty journal; refuses an existing file.
bool CreateJournal(const std::filesystem::path& file, std::string* whyNot = nullptr);

// Why the journal cannot be used; empty when it can.
enum class JournalProblem { None, Missing, NotOurs, Damaged, ReadOnly };

struct JournalHealth {
    JournalProblem problem = JournalProblem::None;
    std::string reason; // short English words for diagnostics
    bool ok() const { return problem == JournalProblem::None; }
};

// The amounts of orders as the journal keeps them, in the order the rows were written.
struct JournalAmounts {
    std::vector<std::pair<std::string, std::string>> amounts; // order number, decimal text
    std::int64_t lastRow = 0;                                 // to ask again for what comes after
};

class DeliveryJournal {
  public:
    explicit DeliveryJournal(std::filesystem::path dataDirectory);

    const std::filesystem::path& File() const { return m_file; }

    // Opens the file and checks it is ours, whole and writable. Changes nothing.
    JournalHealth Check() const;
    // Creates the file where it is missing beside the four tables (an older data directory),
    // and checks it. Never touches a file that exists.
    JournalHealth EnsureExists();

    // Orders newest first (by creation, then order number); nullopt when the file is unusable.
    std::optional<std::vector<JournalOrder>> Orders() const;
    // Allotted and messaged orders, oldest first.
    std::optional<std::vector<JournalOrder>> Unfinished() const;
    // The order's row: outer nullopt on a file error, inner when there is no row.
    std::optional<std::optional<JournalOrder>> Find(std::string_view orderNumber) const;
    std::optional<std::vector<JournalEvent>> Events(std::string_view orderNumber) const;
    // The amounts of the orders written after row `afterRow` (0: all), so that the figures
    // read only what is new; orders without an amount are left out. nullopt when unusable.
    std::optional<JournalAmounts> AmountsAfter(std::int64_t afterRow) const;

    // Writes `after` and the events, only while the row is still as `before` left it (state,
    // attempts, next attempt, absent reads): two passes never both act on one step. Refused,
    // writing nothing, when the events do not lead from before's state to after's by the table
    // of JournalStates.h (no events: the state stays).
    bool Update(const JournalOrder& before, const JournalOrder& after,
                const std::vector<JournalEvent>& events);
    // An event in the order's history without a change of its row.
    bool AddEvent(std::string_view orderNumber, const JournalEvent& event);
    // A row for an order that has none (an order delivered before the journal existed).
    // False when a row exists already or the file is unusable.
    bool Adopt(const JournalOrder& order, const JournalEvent& event);

  private:
    std::filesystem::path m_file;
};

} // namespace quorvel::data
