// Sends the alerts of a pass through the seller's channels (AlertChannels.h) from a thread of
// its own behind a bounded queue, so that a slow or dead channel never holds up a delivery pass.
// One job is one pass's alerts and goes to each channel as one message. Each message is tried
// three times at most while the channel gives no answer or a server error (a refusal is final),
// each attempt limited to 10 seconds; then it is given up and the outcome says why. Each channel
// has its flood gate (20 a minute); what the gate holds goes later as one summary.
//
// Thread-safe: Enqueue may be called from any thread. The outcome callback runs on the
// sender's thread.
#pragma once

#include "delivery/AlertChannels.h"
#include "delivery/FetchPort.h"
#include "delivery/FloodGate.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel::delivery {

// The message as the group reads it, GBK: "Quorvel 提醒（卖家 <nick>）：<text>"; an empty nick
// reads "未知".
std::string AlertContent(std::string_view sellerNick, std::string_view text);

// A burst of alerts as one text: one per line.
std::string JoinAlertTexts(const std::vector<std::string>& texts);
// The text of a flood summary: "提醒发送过于频繁，以下 N 条提醒合并发送：" and the texts, the
// first 30 of them.
std::string FloodSummaryText(const std::vector<std::string>& texts);

struct WebhookJob {
    std::vector<AlertChannel> channels;
    std::vector<std::string> texts; // the alerts' texts, GBK
    bool test = false;              // the settings dialog's test or alert-test
};

// One channel's outcome for one message.
struct WebhookOutcome {
    bool delivered = false;
    bool test = false;
    int attempts = 0;
    std::string note;       // GBK: why it was given up; empty when delivered
    std::string channel;    // GBK: "提醒网址", "钉钉 1" ...; empty for a dropped job
    std::size_t index = 0;  // the channel's place in its job
    std::size_t merged = 0; // the texts a flood summary carried; 0 for a pass's message
};

// The name the seller reads for the channel at `index` of `channels` ("钉钉 2": the second kept
// channel, counting from 1; the 提醒网址 by its own name).
std::string ChannelName(const std::vector<AlertChannel>& channels, std::size_t index);

class WebhookSender {
  public:
    struct Options {
        Fetch fetch = DefaultFetch();
        std::function<web::MailResult(const web::MailRequest&)> mail = web::SendMail;
        // GBK to UTF-8; empty: data::GbkToUtf8Escaped.
        std::function<std::string(std::string_view)> toUtf8;
        // The wall clock in milliseconds: signatures and the flood gates; empty: the system's.
        std::function<std::int64_t()> nowMs;
        int perMinute = kAlertsPerMinute;
        // The shop's seller nick, asked on the sender's thread for each alert (it may fetch).
        std::function<std::string()> sellerNick;
        std::function<void(const WebhookOutcome&)> onOutcome;
        std::size_t capacity = 32;
        int attempts = 3;
        std::chrono::milliseconds retryPause{2000};
        std::int32_t timeoutSeconds = 10;
    };

    explicit WebhookSender(Options options);
    // Drops what is still queued and waits for an attempt under way (at most its time limit).
    ~WebhookSender();
    WebhookSender(const WebhookSender&) = delete;
    WebhookSender& operator=(const WebhookSender&) = delete;

    // Queues one pass's alerts and returns at once. A full queue drops its oldest job (reported
    // as given up) to make room: the newest state matters most.
    void Enqueue(WebhookJob job);

    // True while a job is queued or being sent (a held summary does not count).
    bool Busy() const;
    // Looks again at the held summaries (after an injected clock moved).
    void Wake();

  private:
    struct Held {
        AlertChannel channel;
        std::string name;
        FloodGate gate;
    };

    void run();
    std::int64_t now() const;
    std::optional<std::int64_t> nextDue() const; // m_mutex held
    void deliver(const WebhookJob& job);
    void sendDue();
    // Every attempt for one message to one channel.
    WebhookOutcome send(const AlertChannel& channel, const std::string& gbkText);
    void report(const WebhookOutcome& outcome);

    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<WebhookJob> m_queue;
    bool m_sending = false;
    bool m_stop = false;
    std::map<std::string, Held> m_gates; // by kind and address; the sender's thread (and nextDue)
    std::thread m_thread;                // last: starts once the members above exist
};

} // namespace quorvel::delivery
