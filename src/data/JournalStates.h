// The delivery journal's states and events: their stored words and which event moves an order
// from which state to which. The one place that knows them: the journal refuses a write the
// table does not allow, the window names each through a switch and the query of unfinished
// orders is built from it, so a new state or event that one of them forgets does not compile
// cleanly (-Wswitch) or is refused at the first write.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::data {

enum class JournalState {
    Allotted,    // keys recorded, message not known to be handed over
    Messaged,    // handed over, shipment not yet confirmed
    Shipped,     // consigned and gone from two trusted list reads in a row
    LeftList,    // gone from the list before Quorvel confirmed shipping it
    NeedsSeller, // retries used up, or history unknown
    DoneByHand,  // the seller marked it handled
};

inline constexpr std::array kAllJournalStates{
    JournalState::Allotted, JournalState::Messaged,    JournalState::Shipped,
    JournalState::LeftList, JournalState::NeedsSeller, JournalState::DoneByHand,
};

enum class JournalEventKind {
    Allotted,      // keys taken: the order's first row
    BeforeJournal, // keys delivered before the journal existed: the row adopted
    Attempt,       // a try begins (detail: its number)
    StillListed,   // a consignment that was taken did not take: consigning again
    HandedOver,    // the IM client took the message
    MessageFailed, // it did not
    Consigned,     // the marketplace took the consignment
    ConsignFailed, // it did not
    Absent,        // a trusted list read without the order
    ClockBack,     // the next try's time pulled back after the clock went backwards
    Shipped,       // consigned and absent twice
    LeftList,      // absent twice, never consigned by us
    NeedsSeller,   // tries used up
    Resent,        // the seller sent the recorded keys again
    ResendFailed,  // ... and the IM client refused them
    DoneByHand,    // the seller took the order over
};
// from state       event                         -> to state
// (no row)         allotted                      -> allotted
// (no row)         before-journal                -> needs-seller
// allotted         attempt, absent, clock-back,
//                  message-failed                -> allotted
// allotted         handed-over                   -> messaged
// messaged         attempt, still-listed, absent,
//                  clock-back, consigned,
//                  consign-failed                -> messaged
// messaged         shipped                       -> shipped
// allotted         left-list                     -> left-list
// messaged         left-list                     -> left-list
// allotted         needs-seller                  -> needs-seller
// messaged         needs-seller                  -> needs-seller
// any state        resent, resend-failed         -> the same state
// any but done-by-hand  done-by-hand             -> done-by-hand
// Anything else is refused.

inline constexpr std::array kAllJournalEvents{
    JournalEventKind::Allotted,    JournalEventKind::BeforeJournal, JournalEventKind::Attempt,
    JournalEventKind::StillListed, JournalEventKind::HandedOver,    JournalEventKind::MessageFailed,
    JournalEventKind::Consigned,   JournalEventKind::ConsignFailed, JournalEventKind::Absent,
    JournalEventKind::ClockBack,   JournalEventKind::Shipped,       JournalEventKind::LeftList,
    JournalEventKind::NeedsSeller, JournalEventKind::Resent,        JournalEventKind::ResendFailed,
    JournalEventKind::DoneByHand,
};

// The stored words ("allotted", "left-list", ...) and back; nullopt for a word we do not know.
std::string_view JournalStateKey(JournalState state);
std::optional<JournalState> JournalStateFromKey(std::string_view key);
std::string_view JournalEventKey(JournalEventKind event);
std::optional<JournalEventKind> JournalEventFromKey(std::string_view key);

// The table above: the state after the event, from a state or from no row (nullopt); nullopt
// when the event cannot happen there.
std::optional<JournalState> JournalStateAfter(std::optional<JournalState> from,
                                              JournalEventKind event);
// Whether the event leaves every state as it is (an event added without touching the row).
bool KeepsEveryState(JournalEventKind event);

// Whether the delivery still works on an order in this state.
bool IsUnfinished(JournalState state);
// The stored words of the unfinished states as an SQL list: ('allotted', 'messaged').
std::string UnfinishedStateList();

} // namespace quorvel::data
