#include "delivery/FloodGate.h"

namespace quorvel::delivery {

FloodGate::FloodGate(int perWindow, std::int64_t windowMs)
    : m_perWindow(perWindow), m_windowMs(windowMs) {}

void FloodGate::forgetOld(std::int64_t nowMs) {
    while (!m_sent.empty() && m_sent.front() + m_windowMs <= nowMs) {
        m_sent.pop_front();
    }
}

bool FloodGate::Admit(std::int64_t nowMs, const std::vector<std::string>& texts) {
    forgetOld(nowMs);
    if (m_held.empty() && static_cast<int>(m_sent.size()) < m_perWindow) {
        m_sent.push_back(nowMs);
        return true;
    }
    m_held.insert(m_held.end(), texts.begin(), texts.end());
    return false;
}

std::optional<std::int64_t> FloodGate::DueAt() const {
    if (m_held.empty()) {
        return std::nullopt;
    }
    if (static_cast<int>(m_sent.size()) < m_perWindow) {
        return m_sent.empty() ? 0 : m_sent.back();
    }
    // The window lets one more through once the oldest of the last `perWindow` has left it.
    return m_sent[m_sent.size() - static_cast<std::size_t>(m_perWindow)] + m_windowMs;
}

std::optional<std::vector<std::string>> FloodGate::TakeDue(std::int64_t nowMs) {
    forgetOld(nowMs);
    const auto due = DueAt();
    if (!due || *due > nowMs) {
        return std::nullopt;
    }
    m_sent.push_back(nowMs);
    std::vector<std::string> held;
    held.swap(m_held);
    return held;
}

} // namespace quorvel::delivery
