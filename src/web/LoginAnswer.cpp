#include "web/LoginAnswer.h"

#include "text/Gbk.h"
#include "web/Endpoints.h"

namespace quorvel::web {

bool IsLoginAnswer(const HttpFetchResult& result) {
    const std::string& login = Hosts().login;
    if (!result.finalUrl.empty() && UrlHost(result.finalUrl, false) == login)
        return true;
    return text::Find(text::UpToNul(result.body), "//" + login) != text::npos;
}

} // namespace quorvel::web
