// Sends alerts to a group chat's robot: a POST of {"msgtype":"text","text":{"content":"..."}}
// in UTF-8 through HttpFetch, from a thread of its own behind a bounded queue, so that a slow
// or dead webhook never holds up a delivery pass. Each alert is tried three times at most
// (two retries), each attempt limited to 10 seconds; then it is given up and the outcome says
// why.
//
// Thread-safe: Enqueue may be called from any thread. The outcome callback runs on the
// sender's thread.
#pragma once

#include "delivery/FetchPort.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace quorvel::delivery {

// The JSON body for a UTF-8 content, with the string escaped as JSON requires.
std::string WebhookBody(std::string_view utf8Content);

// The message as the group reads it, GBK: "Quorvel 提醒（卖家 <nick>）：<text>"; an empty nick
// reads "未知".
std::string AlertContent(std::string_view sellerNick, std::string_view text);

// An http:// or https:// address with a host (letters of the scheme in any case).
bool IsWebAddress(std::string_view url);

struct WebhookJob {
    std::string url;
    std::string text;  // the alert's text, GBK
    bool test = false; // the settings dialog's "发送测试提醒"
};

struct WebhookOutcome {
    bool delivered = false;
    bool test = false;
    int attempts = 0;
    std::string note; // GBK: why it was given up; empty when delivered
};

class WebhookSender {
  public:
    struct Options {
        Fetch fetch = DefaultFetch();
        // GBK to UTF-8; the window hands in its own converter (the core does not convert).
        std::function<std::string(std::string_view)> toUtf8;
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

    // Queues one alert and returns at once. A full queue drops its oldest alert (reported as
    // given up) to make room: the newest state matters most.
    void Enqueue(WebhookJob job);

    // True while an alert is queued or being sent.
    bool Busy() const;

  private:
    void run();
    WebhookOutcome deliver(const WebhookJob& job);
    // One POST; empty when the robot took it, else the note for the seller.
    std::string attempt(const std::string& url, const std::string& body);
    void report(const WebhookOutcome& outcome);

    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<WebhookJob> m_queue;
    bool m_sending = false;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace quorvel::delivery
