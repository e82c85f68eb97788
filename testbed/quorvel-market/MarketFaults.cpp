#include "MarketFaults.h"

#include <sstream>
#include <vector>

namespace quorvel::market {

namespace {

std::vector<std::string> words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

bool fail(std::string* whyNot, std::string why) {
    if (whyNot != nullptr)
        *whyNot = std::move(why);
    return false;
}

} // namespace

bool MarketFaults::Apply(std::string_view line, std::string* whyNot) {
    const std::vector<std::string> w = words(line);
    std::lock_guard lock(m_mutex);
    if (w.size() == 1 && w[0] == "clear") {
        m_consign.clear();
        m_sessionDropped = false;
        return true;
    }
    if (w.size() == 2 && w[0] == "session" && (w[1] == "drop" || w[1] == "restore")) {
        m_sessionDropped = w[1] == "drop";
        return true;
    }
    if (w.size() == 4 && w[0] == "consign") {
        const ConsignFault fault = w[3] == "500"        ? ConsignFault::ServerError
                                   : w[3] == "login"    ? ConsignFault::LoginPage
                                   : w[3] == "noanswer" ? ConsignFault::NoAnswer
                                                        : ConsignFault::None;
        if (fault == ConsignFault::None)
            return fail(whyNot, "unknown consignment fault: " + w[3]);
        try {
            const int times = std::stoi(w[2]);
            if (times < 0)
                return fail(whyNot, "negative count");
            m_consign[w[1]] = {fault, times};
        } catch (const std::exception&) {
            return fail(whyNot, "bad count: " + w[2]);
        }
        return true;
    }
    return fail(whyNot, "unknown fault rule: " + std::string(line));
}

ConsignFault MarketFaults::TakeConsignFault(const std::string& tradeId) {
    std::lock_guard lock(m_mutex);
    const auto it = m_consign.find(tradeId);
    if (it == m_consign.end() || it->second.second == 0)
        return ConsignFault::None;
    --it->second.second;
    return it->second.first;
}

bool MarketFaults::SessionDropped() const {
    std::lock_guard lock(m_mutex);
    return m_sessionDropped;
}

} // namespace quorvel::market
