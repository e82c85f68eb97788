#include "delivery/WebhookSender.h"

#include "data/TextEncoding.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <algorithm>
#include <utility>

namespace quorvel::delivery {

namespace t = quorvel::text;

namespace {

constexpr std::size_t kSummaryTexts = 30;
constexpr std::chrono::milliseconds kLongestNap{1000};

} // namespace

std::string JoinAlertTexts(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += (joined.empty() ? "" : "\n") + text;
    }
    return joined;
}

std::string FloodSummaryText(const std::vector<std::string>& texts) {
    std::string summary = std::string(t::kFloodSummaryHead.gbk) +
                          t::IntToText(static_cast<std::int64_t>(texts.size())) +
                          std::string(t::kFloodSummaryTail.gbk);
    for (std::size_t i = 0; i < texts.size() && i < kSummaryTexts; ++i) {
        summary += "\n" + texts[i];
    }
    if (texts.size() > kSummaryTexts) {
        summary += "\n" + std::string(t::kFloodSummaryMore.gbk) +
                   t::IntToText(static_cast<std::int64_t>(texts.size() - kSummaryTexts)) +
                   std::string(t::kFloodSummaryMoreTail.gbk);
    }
    return summary;
}

std::string ChannelName(const std::vector<AlertChannel>& channels, std::size_t index) {
    if (index >= channels.size()) {
        return {};
    }
    if (channels[index].plain) {
        return std::string(t::kChannelLegacy.gbk);
    }
    std::int64_t number = 0;
    for (std::size_t i = 0; i <= index; ++i) {
        number += channels[i].plain ? 0 : 1;
    }
    return ChannelLabel(channels[index].kind) + " " + t::IntToText(number);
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

void WebhookSender::Wake() {
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
}

std::int64_t WebhookSender::now() const {
    if (m_options.nowMs) {
        return m_options.nowMs();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<std::int64_t> WebhookSender::nextDue() const {
    std::optional<std::int64_t> next;
    for (const auto& [key, held] : m_gates) {
        if (const auto due = held.gate.DueAt(); due && (!next || *due < *next)) {
            next = due;
        }
    }
    return next;
}

void WebhookSender::run() {
    for (;;) {
        std::optional<WebhookJob> job;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (m_stop) {
                    return;
                }
                if (!m_queue.empty()) {
                    break;
                }
                const auto due = nextDue();
                if (!due) {
                    m_wake.wait(lock);
                    continue;
                }
                const std::int64_t left = *due - now();
                if (left <= 0) {
                    break;
                }
                // Short naps: the clock may be one the tests move.
                m_wake.wait_for(lock, std::min(std::chrono::milliseconds(left), kLongestNap));
            }
            if (!m_queue.empty()) {
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_sending = true;
            }
        }
        if (job) {
            deliver(*job);
        }
        sendDue();
        std::lock_guard lock(m_mutex);
        m_sending = false;
    }
}

void WebhookSender::deliver(const WebhookJob& job) {
    const std::string text = JoinAlertTexts(job.texts);
    for (std::size_t i = 0; i < job.channels.size(); ++i) {
        const AlertChannel& channel = job.channels[i];
        const std::string name = ChannelName(job.channels, i);
        if (!job.test) {
            const std::string key = std::string(RowOf(channel.kind).name) + "|" + channel.address;
            auto [at, fresh] =
                m_gates.try_emplace(key, Held{channel, name, FloodGate(m_options.perMinute)});
            at->second.channel = channel;
            at->second.name = name;
            if (!at->second.gate.Admit(now(), job.texts)) {
                continue; // held: it goes with the summary
            }
        }
        WebhookOutcome outcome = send(channel, text);
        outcome.test = job.test;
        outcome.channel = name;
        outcome.index = i;
        report(outcome);
        std::lock_guard lock(m_mutex);
        if (m_stop) {
            return;
        }
    }
}

void WebhookSender::sendDue() {
    for (auto& [key, held] : m_gates) {
        auto texts = held.gate.TakeDue(now());
        if (!texts) {
            continue;
        }
        WebhookOutcome outcome = send(held.channel, FloodSummaryText(*texts));
        outcome.channel = held.name;
        outcome.merged = texts->size();
        report(outcome);
    }
}

WebhookOutcome WebhookSender::send(const AlertChannel& channel, const std::string& gbkText) {
    WebhookOutcome outcome;
    const std::string gbk =
        AlertContent(m_options.sellerNick ? m_options.sellerNick() : std::string(), gbkText);
    auto utf8 = [this](std::string_view text) {
        return m_options.toUtf8 ? m_options.toUtf8(text) : data::GbkToUtf8Escaped(text);
    };
    const ChannelMessage message{utf8(t::kAlertTrayTitle.gbk), utf8(gbk)};
    if (ChannelRequest formed = FormRequest(channel, message, now()); !formed.refusal.empty()) {
        outcome.note = std::move(formed.refusal);
        return outcome;
    }
    ChannelPorts ports;
    ports.fetch = m_options.fetch;
    ports.mail = m_options.mail;
    ports.nowMs = [this] { return now(); };
    ports.timeoutSeconds = m_options.timeoutSeconds;
    for (int i = 0; i < m_options.attempts; ++i) {
        if (i > 0) {
            std::unique_lock lock(m_mutex);
            // A pause between attempts that the destructor cuts short.
            if (m_wake.wait_for(lock, m_options.retryPause, [this] { return m_stop; })) {
                break;
            }
        }
        ++outcome.attempts;
        const ChannelVerdict verdict = SendThroughChannel(channel, message, ports);
        outcome.delivered = verdict.delivered;
        outcome.note = verdict.note;
        if (verdict.delivered || !verdict.worthRetry) {
            break;
        }
    }
    return outcome;
}

void WebhookSender::report(const WebhookOutcome& outcome) {
    if (m_options.onOutcome) {
        m_options.onOutcome(outcome);
    }
}

} // namespace quorvel::delivery
