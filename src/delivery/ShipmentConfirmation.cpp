#include "delivery/ShipmentConfirmation.h"

#include "text/Texts.h"
#include "web/Endpoints.h"

namespace quorvel::delivery {

namespace {

web::HttpFetchResult postConsignment(const OrderEntry& order, const Fetch& fetch) {
    web::HttpFetchRequest request;
    request.url = web::ConsignUrl(order.orderNumber, order.orderId);
    request.method = "POST";
    request.postData = std::string(text::kConsignBody.gbk);
    request.cookieText = web::SessionCookies();
    request.wantHeaders = true; // only to tell an answer from no answer
    return fetch(request);
}

} // namespace

bool ShipmentConfirmation(const OrderEntry& order, const Fetch& fetch) {
    const web::HttpFetchResult result = postConsignment(order, fetch);
    return !result.responseHeaders.empty() || !result.body.empty();
}

ConsignVerdict ConfirmShipment(const OrderEntry& order, const Fetch& fetch) {
    return JudgeConsignment(postConsignment(order, fetch));
}

} // namespace quorvel::delivery
