// Flood control for one channel: at most `perWindow` messages in any window (20 a minute, as the
// group robots allow before they ban a sender for minutes). A message beyond that is held, and
// everything held goes as one summary as soon as the window lets one more through.
//
// Pure logic on the times it is given (milliseconds, never falling). Thread-safe: no.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::delivery {

inline constexpr int kAlertsPerMinute = 20;

class FloodGate {
  public:
    explicit FloodGate(int perWindow = kAlertsPerMinute, std::int64_t windowMs = 60000);

    // True: send the message now (it is counted). False: it was held for the summary. While a
    // summary is waiting every new message joins it, so the order stays as raised.
    bool Admit(std::int64_t nowMs, const std::vector<std::string>& texts);
    // When the held summary may go; nullopt when nothing is held.
    std::optional<std::int64_t> DueAt() const;
    // The held texts when their time has come (counted as one message), else nullopt.
    std::optional<std::vector<std::string>> TakeDue(std::int64_t nowMs);

  private:
    void forgetOld(std::int64_t nowMs);

    int m_perWindow;
    std::int64_t m_windowMs;
    std::deque<std::int64_t> m_sent; // times of the messages inside the window
    std::vector<std::string> m_held;
};

} // namespace quorvel::delivery
