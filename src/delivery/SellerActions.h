// What the seller does to a journal order from the page 发货日志: send its recorded keys to the
// buyer again, or mark it handled so that no retry touches it.
#pragma once

#include "data/DeliveryJournal.h"
#include "data/Tables.h"
#include "im/NotifierPort.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace quorvel::delivery {

// Held around every chat hand-over, by the pass and by a resend, so that the IM client handles
// one chat command line at a time.
std::mutex& HandOverLock();

struct ResendResult {
    bool handedOver = false;
    std::string error; // GBK, empty when handed over
};

// The order's recorded keys (its records in 已发卡密, never new keys) to its buyer now; the
// journal gets a "resent" event either way. Blocks for the IM client's bounds: call it off the
// UI thread.
ResendResult ResendRecordedKeys(const data::Tables& tables, im::NotifierPort& notifier,
                                std::string_view orderNumber, std::int64_t now);

// Stops retries: the order becomes "done by hand". False when it has no row, is done by hand
// already, or the journal cannot be written.
bool MarkDoneByHand(const std::filesystem::path& dataDirectory, std::string_view orderNumber,
                    std::int64_t now);

} // namespace quorvel::delivery
