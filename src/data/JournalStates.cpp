#include "data/JournalStates.h"

namespace quorvel::data {

using E = JournalEventKind;
using S = JournalState;

std::string_view JournalStateKey(JournalState state) {
    switch (state) {
    case S::Allotted:
        return "allotted";
    case S::Messaged:
        return "messaged";
    case S::Shipped:
        return "shipped";
    case S::LeftList:
        return "left-list";
    case S::NeedsSeller:
        return "needs-seller";
    case S::DoneByHand:
        return "done-by-hand";
    }
    return "?";
}

std::optional<JournalState> JournalStateFromKey(std::string_view key) {
    for (const JournalState state : kAllJournalStates) {
        if (JournalStateKey(state) == key) {
            return state;
        }
    }
    return std::nullopt;
}

std::string_view JournalEventKey(JournalEventKind event) {
    switch (event) {
    case E::Allotted:
        return "allotted";
    case E::BeforeJournal:
        return "before-journal";
    case E::Attempt:
        return "attempt";
    case E::StillListed:
        return "still-listed";
    case E::HandedOver:
        return "handed-over";
    case E::MessageFailed:
        return "message-failed";
    case E::Consigned:
        return "consigned";
    case E::ConsignFailed:
        return "consign-failed";
    case E::Absent:
        return "absent";
    case E::ClockBack:
        return "clock-back";
    case E::Shipped:
        return "shipped";
    case E::LeftList:
        return "left-list";
    case E::NeedsSeller:
        return "needs-seller";
    case E::Resent:
        return "resent";
    case E::ResendFailed:
        return "resend-failed";
    case E::DoneByHand:
        return "done-by-hand";
    }
    return "?";
}

std::optional<JournalEventKind> JournalEventFromKey(std::string_view key) {
    for (const JournalEventKind event : kAllJournalEvents) {
        if (JournalEventKey(event) == key) {
            return event;
        }
    }
    return std::nullopt;
}

std::optional<JournalState> JournalStateAfter(std::optional<JournalState> from,
                                              JournalEventKind event) {
    if (!from) {
        switch (event) {
        case E::Allotted:
            return S::Allotted;
        case E::BeforeJournal:
            return S::NeedsSeller;
        default:
            return std::nullopt;
        }
    }
    const JournalState state = *from;
    const bool allotted = state == S::Allotted;
    const bool messaged = state == S::Messaged;
    switch (event) {
    case E::Allotted:
    case E::BeforeJournal:
        return std::nullopt; // only a new row begins with these
    case E::Attempt:
    case E::Absent:
    case E::ClockBack:
        return allotted || messaged ? std::optional(state) : std::nullopt;
    case E::MessageFailed:
        return allotted ? std::optional(state) : std::nullopt;
    case E::HandedOver:
        return allotted ? std::optional(S::Messaged) : std::nullopt;
    case E::StillListed:
    case E::Consigned:
    case E::ConsignFailed:
        return messaged ? std::optional(state) : std::nullopt;
    case E::Shipped:
        return messaged ? std::optional(S::Shipped) : std::nullopt;
    case E::LeftList:
        return allotted || messaged ? std::optional(S::LeftList) : std::nullopt;
    case E::NeedsSeller:
        return allotted || messaged ? std::optional(S::NeedsSeller) : std::nullopt;
    case E::Resent:
    case E::ResendFailed:
        return state;
    case E::DoneByHand:
        return state != S::DoneByHand ? std::optional(S::DoneByHand) : std::nullopt;
    }
    return std::nullopt;
}

bool KeepsEveryState(JournalEventKind event) {
    for (const JournalState state : kAllJournalStates) {
        if (JournalStateAfter(state, event) != state) {
            return false;
        }
    }
    return true;
}

bool IsUnfinished(JournalState state) {
    switch (state) {
    case S::Allotted:
    case S::Messaged:
        return true;
    case S::Shipped:
    case S::LeftList:
    case S::NeedsSeller:
    case S::DoneByHand:
        return false;
    }
    return false;
}

std::string UnfinishedStateList() {
    std::string list;
    for (const JournalState state : kAllJournalStates) {
        if (IsUnfinished(state)) {
            list += list.empty() ? "(" : ", ";
            list += "'" + std::string(JournalStateKey(state)) + "'";
        }
    }
    return list.empty() ? "()" : list + ")";
}

} // namespace quorvel::data
