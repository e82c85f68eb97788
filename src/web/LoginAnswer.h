// Whether an answer of the marketplace is its login page: the session has expired.
#pragma once

#include "web/HttpFetch.h"

namespace quorvel::web {

// The final address is on the login host, or the page sends the visitor there (a link or form
// to the login host).
bool IsLoginAnswer(const HttpFetchResult& result);

} // namespace quorvel::web
