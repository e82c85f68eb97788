#include "delivery/MarketAnswer.h"

#include "text/Gbk.h"
#include "text/Texts.h"
#include "web/Endpoints.h"
#include "web/LoginAnswer.h"

#include <algorithm>

namespace quorvel::delivery {

namespace {

bool onHost(const std::string& url, const std::string& host) {
    return !url.empty() && web::UrlHost(url, false) == host;
}

bool anyMatch(const PageReading& reading) {
    return std::any_of(reading.matches.begin(), reading.matches.end(),
                       [](const auto& list) { return !list.empty(); });
}

} // namespace

ListRead JudgeListRead(const web::HttpFetchResult& result, const PageReading& reading) {
    if (!result.Answered())
        return ListRead::FetchFailed;
    // A list that yields orders is the list even when it links to the login host.
    if (onHost(result.finalUrl, web::Hosts().login) ||
        (reading.orders.empty() && web::IsLoginAnswer(result)))
        return ListRead::LoginPage;
    if (!result.Succeeded() || !onHost(result.finalUrl, web::Hosts().logistics))
        return ListRead::FetchFailed;
    if (!reading.shortLists.empty() || reading.outOfOrder ||
        (reading.orders.empty() && anyMatch(reading)))
        return ListRead::Unreadable;
    return ListRead::Trusted;
}

ConsignVerdict JudgeConsignment(const web::HttpFetchResult& result) {
    if (!result.Answered())
        return {false, std::string(text::kJournalErrorConsignNoAnswer.gbk) + result.errorText};
    if (web::IsLoginAnswer(result))
        return {false, std::string(text::kJournalErrorConsignLogin.gbk)};
    if (!result.Succeeded())
        return {false,
                std::string(text::kJournalErrorConsignStatus.gbk) + std::to_string(result.status)};
    return {true, {}};
}

} // namespace quorvel::delivery
