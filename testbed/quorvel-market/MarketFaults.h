// Failures the simulated marketplace can be told to show, for tests and the crash harness:
// consignments of a chosen order that fail a number of times (a 500, the login page, or no
// answer at all), and a dropped session (every page answers as to a visitor until restored).
// One rule per line through POST /admin/faults; each kind keeps its own small state, so more
// kinds join as further rules.
//
// Thread-safe: every member locks.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace quorvel::market {

// How a consignment is made to fail.
enum class ConsignFault { None, ServerError, LoginPage, NoAnswer };

class MarketFaults {
  public:
    // "consign ORDER N 500|login|noanswer", "session drop", "session restore", "clear".
    // False, with the reason, for a line it does not understand; nothing changes then.
    bool Apply(std::string_view line, std::string* whyNot);

    // The fault for this consignment of the order (each call uses up one of its N).
    ConsignFault TakeConsignFault(const std::string& tradeId);
    bool SessionDropped() const;

  private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::pair<ConsignFault, int>> m_consign; // trade id -> fault, times left
    bool m_sessionDropped = false;
};

} // namespace quorvel::market
