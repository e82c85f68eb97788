#include "delivery/WebhookSender.h"

#include "text/Gbk.h"
#include "text/Texts.h"

#include <cstdio>
#include <utility>

namespace quorvel::delivery {

namespace t = quorvel::text;

namespace {

constexpr std::string_view kJsonContentType = "Content-Type: application/json\r\n";

// A robot answers 2xx with {"errcode":N,...}; N other than 0 means it refused the message.
// Answers the refusing code, or 0.
long refusedCode(std::string_view body) {
    const std::size_t key = body.find("\"errcode\"");
    if (key == std::string_view::npos) {
        return 0;
    }
    std::size_t at = key + 9;
    while (at < body.size() && (body[at] == ' ' || body[at] == ':' || body[at] == '\t')) {
        ++at;
    }
    if (at >= body.size()) {
        return 0;
    }
    const std::int32_t code = t::TextToInt(body.substr(at, 12));
    return code;
}

} // namespace

std::string WebhookBody(std::string_view utf8Content) {
    std::string body = R"({"msgtype":"text","text":{"content":")";
    for (const char c : utf8Content) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            body += "\\\"";
            break;
        case '\\':
            body += "\\\\";
            break;
        case '\n':
            body += "\\n";
            break;
        case '\r':
            body += "\\r";
            break;
        case '\t':
            body += "\\t";
            break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                body += escaped;
            } else {
                body += c;
            }
        }
    }
    body += "\"}}";
    return body;
}

std::string AlertContent(std::string_view sellerNick, std::string_view text) {
    std::string content(t::kAlertContentHead.gbk);
    content.append(sellerNick.empty() ? t::kAlertUnknownNick.gbk : sellerNick);
    content.append(t::kAlertContentMiddle.gbk).append(text);
    return content;
}

bool IsWebAddress(std::string_view url) {
    const std::string lower = t::ToLowerAscii(url.substr(0, 8));
    std::size_t hostAt = 0;
    if (lower.rfind("http://", 0) == 0) {
        hostAt = 7;
    } else if (lower.rfind("https://", 0) == 0) {
        hostAt = 8;
    } else {
        return false;
    }
    if (url.find_first_of(" \t\r\n") != std::string_view::npos) {
        return false;
    }
    return hostAt < url.size() && url[hostAt] != '/' && url[hostAt] != '?' && url[hostAt] != '#';
}

WebhookSender::WebhookSender(Options options)
    : m_options(std::move(options)), m_thread([this] { run(); }) {}

WebhookSender::~WebhookSender() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void WebhookSender::Enqueue(WebhookJob job) {
    WebhookOutcome dropped;
    bool dropping = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) {
            return;
        }
        if (m_queue.size() >= m_options.capacity && !m_queue.empty()) {
            dropped.test = m_queue.front().test;
            dropped.note = std::string(t::kWebhookQueueFull.gbk);
            m_queue.pop_front();
            dropping = true;
        }
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_all();
    if (dropping) {
        report(dropped);
    }
}

bool WebhookSender::Busy() const {
    std::lock_guard lock(m_mutex);
    return m_sending || !m_queue.empty();
}

void WebhookSender::run() {
    for (;;) {
        WebhookJob job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) {
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_sending = true;
        }
        const WebhookOutcome outcome = deliver(job);
        {
            std::lock_guard lock(m_mutex);
            m_sending = false;
        }
        report(outcome);
    }
}

WebhookOutcome WebhookSender::deliver(const WebhookJob& job) {
    WebhookOutcome outcome;
    outcome.test = job.test;
    if (!IsWebAddress(job.url)) {
        outcome.note = std::string(t::kWebhookBadUrl.gbk);
        return outcome;
    }
    const std::string gbk =
        AlertContent(m_options.sellerNick ? m_options.sellerNick() : std::string(), job.text);
    const std::string content = m_options.toUtf8 ? m_options.toUtf8(gbk) : gbk;
    const std::string body = WebhookBody(content);
    for (int i = 0; i < m_options.attempts; ++i) {
        if (i > 0) {
            std::unique_lock lock(m_mutex);
            // A pause between attempts that the destructor cuts short.
            if (m_wake.wait_for(lock, m_options.retryPause, [this] { return m_stop; })) {
                break;
            }
        }
        ++outcome.attempts;
        outcome.note = attempt(job.url, body);
        if (outcome.note.empty()) {
            outcome.delivered = true;
            return outcome;
        }
    }
    return outcome;
}

std::string WebhookSender::attempt(const std::string& url, const std::string& body) {
    web::HttpFetchRequest request;
    request.url = url;
    request.method = "POST";
    request.postData = body;
    request.extraHeaders = std::string(kJsonContentType);
    request.timeoutSeconds = m_options.timeoutSeconds;
    const web::HttpFetchResult result = m_options.fetch(request);
    if (!result.Answered()) {
        return std::string(t::kWebhookNoAnswer.gbk);
    }
    if (!result.Succeeded()) {
        return std::string(t::kWebhookBadStatus.gbk) + t::IntToText(result.status);
    }
    if (const long code = refusedCode(result.body); code != 0) {
        return std::string(t::kWebhookRefused.gbk) + "errcode " + t::IntToText(code);
    }
    return {};
}

void WebhookSender::report(const WebhookOutcome& outcome) {
    if (m_options.onOutcome) {
        m_options.onOutcome(outcome);
    }
}

} // namespace quorvel::delivery
