#include "web/MailSend.h"

#include "web/CurlSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quorvel::web {

namespace {

using detail::AppendLine;
using detail::EasyHandle;
using detail::Slist;

constexpr long kDefaultTimeoutSeconds = 30;

struct Reader {
    const std::string* message;
    std::size_t at = 0;
};

std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* reader = static_cast<Reader*>(user);
    const std::size_t n = std::min(size * count, reader->message->size() - reader->at);
    std::memcpy(buffer, reader->message->data() + reader->at, n);
    reader->at += n;
    return n;
}

MailResult failure(std::string text) {
    MailResult result;
    result.errorText = std::move(text);
    return result;
}

} // namespace

MailResult SendMail(const MailRequest& request) {
    const bool implicitTls = request.server.rfind("smtps://", 0) == 0;
    if (!implicitTls && request.server.rfind("smtp://", 0) != 0) {
        return failure("the mail server is not an smtp:// or smtps:// address");
    }
    detail::EnsureCurlReady();
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        return failure("libcurl could not make a handle");
    }
    Slist recipients;
    if (!AppendLine(recipients, ("<" + request.to + ">").c_str())) {
        return failure("out of memory for the recipient");
    }
    Reader reader{&request.message};
    const std::string from = "<" + request.from + ">";
    CURL* h = easy.get();
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request.server.c_str());
    set(CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // STARTTLS is required on smtp://: the password never crosses in the clear.
    set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!request.userName.empty()) {
        set(CURLOPT_USERNAME, request.userName.c_str());
        set(CURLOPT_PASSWORD, request.password.c_str());
    }
    set(CURLOPT_MAIL_FROM, from.c_str());
    set(CURLOPT_MAIL_RCPT, recipients.get());
    set(CURLOPT_READFUNCTION, &onRead);
    set(CURLOPT_READDATA, &reader);
    set(CURLOPT_UPLOAD, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROXY, "");
    const long timeout = request.timeoutSeconds > 0 ? static_cast<long>(request.timeoutSeconds)
                                                    : kDefaultTimeoutSeconds;
    set(CURLOPT_TIMEOUT, timeout);
    set(CURLOPT_CONNECTTIMEOUT, std::min(timeout, 10L));
    if (const char* ca = std::getenv("QUORVEL_CA_FILE"); ca != nullptr && *ca != '\0') {
        set(CURLOPT_CAINFO, ca);
    }
    if (!ok) {
        return failure("libcurl refused an option of the mail transfer");
    }
    const CURLcode code = curl_easy_perform(h);
    MailResult result;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.serverCode);
    if (code != CURLE_OK) {
        result.errorText = curl_easy_strerror(code);
        return result;
    }
    result.sent = true;
    return result;
}

} // namespace quorvel::web
