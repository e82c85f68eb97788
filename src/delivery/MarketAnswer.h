// How the delivery judges the marketplace's answers: whether a to-ship list read is the
// marketplace's word, and whether a consignment was taken.
#pragma once

#include "delivery/OrderListReader.h"
#include "web/HttpFetch.h"

#include <string>

namespace quorvel::delivery {

// Trusted only for a 2xx answer whose final address is the list's own host, that is not the
// login page and that the reader did not refuse (short lists, pieces out of order, or order
// markup that yields no order).
ListRead JudgeListRead(const web::HttpFetchResult& result, const PageReading& reading);

struct ConsignVerdict {
    bool confirmed = false;
    std::string error; // GBK, for the journal; empty when confirmed
};

// No answer, a status other than 2xx, or the login page is a failure.
ConsignVerdict JudgeConsignment(const web::HttpFetchResult& result);

} // namespace quorvel::delivery
