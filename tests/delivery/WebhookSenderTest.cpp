// The webhook sender against a loopback server: the 提醒网址's request byte for byte, the retries
// and the give-up notes, and that queuing never waits for the network.
#include "delivery/WebhookSender.h"

#include "text/Texts.h"
#include "web/LoopbackServer.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <condition_variable>
#include <mutex>

namespace quorvel::delivery {
namespace {

using testing::LoopbackConnection;
using testing::LoopbackServer;
namespace t = quorvel::text;

std::string convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    std::size_t srcLeft = in.size();
    std::size_t dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}
std::string gbkToUtf8(std::string_view gbk) {
    return convert("UTF-8", "GBK", gbk);
}

const std::string kOk = LoopbackServer::Response(
    "HTTP/1.1 200 OK", "Content-Type: application/json\r\n", R"({"errcode":0,"errmsg":"ok"})");

struct Outcomes {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<WebhookOutcome> list;

    std::function<void(const WebhookOutcome&)> sink() {
        return [this](const WebhookOutcome& o) {
            std::lock_guard lock(mutex);
            list.push_back(o);
            arrived.notify_all();
        };
    }
    std::vector<WebhookOutcome> waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(60), [&] { return list.size() >= count; });
        return list;
    }
};

WebhookSender::Options options(Outcomes& outcomes) {
    WebhookSender::Options o;
    o.toUtf8 = gbkToUtf8;
    o.sellerNick = [] { return convert("GBK", "UTF-8", "掌柜小明"); };
    o.onOutcome = outcomes.sink();
    o.retryPause = std::chrono::milliseconds(10);
    return o;
}

// The 提醒网址 as a job's only channel.
std::vector<AlertChannel> legacy(std::string url) {
    AlertChannel channel{ChannelKind::DingTalk, std::move(url)};
    channel.plain = true;
    return {channel};
}

std::string bodyOf(const std::string& request) {
    return request.substr(request.find("\r\n\r\n") + 4);
}

TEST(WebhookSender, PostsTheRobotsJsonInUtf8ByteForByte) {
    LoopbackServer server([](LoopbackConnection& c) { c.send(kOk); });
    Outcomes outcomes;
    WebhookSender sender(options(outcomes));
    // An item title with a quote, a backslash and a line break must stay valid JSON.
    const std::string text =
        convert("GBK", "UTF-8", "库存不足：月卡\"季\\卡\n，剩余 2 个（提醒数量 5）");
    sender.Enqueue({legacy(server.url("/cgi-bin/webhook/send?key=abc")), {text}, false});
    const auto done = outcomes.waitFor(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].delivered) << done[0].note;
    EXPECT_EQ(done[0].attempts, 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& r = requests[0];
    EXPECT_EQ(r.rfind("POST /cgi-bin/webhook/send?key=abc HTTP/1.1\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << r;
    EXPECT_EQ(r.find("x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(bodyOf(r),
              "{\"msgtype\":\"text\",\"text\":{\"content\":\"Quorvel 提醒（卖家 掌柜小明）："
              "库存不足：月卡\\\"季\\\\卡\\n，剩余 2 个（提醒数量 5）\"}}");
}

// No answer or a server error is tried again; a refusal is final (trying it again only counts
// against the robot's limit).
TEST(WebhookSender, GivesUpAfterTwoRetriesWithANoteForEachKindOfFailure) {
    struct Case {
        const char* name;
        std::string answer; // empty: reset the connection
        std::string note;
        int attempts;
    };
    const Case cases[] = {
        {"server error", LoopbackServer::Response("HTTP/1.1 500 Oops", "", "no"),
         std::string(t::kWebhookBadStatus.gbk) + "500", 3},
        {"robot refuses", LoopbackServer::Response("HTTP/1.1 200 OK", "", R"({"errcode": 93001})"),
         std::string(t::kWebhookRefused.gbk) + "errcode 93001", 1},
        {"garbage", "\x01\x02 not http at all\r\n\r\n", std::string(t::kWebhookNoAnswer.gbk), 3},
        {"reset", "", std::string(t::kWebhookNoAnswer.gbk), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](LoopbackConnection& conn) {
            if (c.answer.empty())
                conn.reset();
            else
                conn.send(c.answer);
        });
        Outcomes outcomes;
        WebhookSender sender(options(outcomes));
        sender.Enqueue({legacy(server.url("/hook")), {"x"}, false});
        const auto done = outcomes.waitFor(1);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_FALSE(done[0].delivered);
        EXPECT_EQ(done[0].attempts, c.attempts);
        EXPECT_EQ(done[0].note, c.note);
        EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(c.attempts));
    }
}

TEST(WebhookSender, ASlowRobotTimesOutAndAnAddressThatIsNotWebIsNeverTried) {
    LoopbackServer slow([](LoopbackConnection& c) {
        c.pause(std::chrono::seconds(5));
        c.send(kOk);
    });
    Outcomes outcomes;
    WebhookSender::Options o = options(outcomes);
    o.timeoutSeconds = 1;
    o.attempts = 1;
    WebhookSender sender(std::move(o));
    sender.Enqueue({legacy(slow.url("/hook")), {"x"}, false});
    for (const char* bad : {"ftp://example.com/", "example.com/hook", "http://", "", "http:// x"})
        sender.Enqueue({legacy(bad), {"x"}, true});
    const auto done = outcomes.waitFor(6);
    ASSERT_EQ(done.size(), 6u);
    EXPECT_EQ(done[0].note, std::string(t::kWebhookNoAnswer.gbk));
    for (std::size_t i = 1; i < done.size(); ++i) {
        EXPECT_EQ(done[i].note, std::string(t::kWebhookBadUrl.gbk));
        EXPECT_EQ(done[i].attempts, 0);
        EXPECT_TRUE(done[i].test);
    }
    EXPECT_EQ(slow.requestCount(), 1u);
}

TEST(WebhookSender, QueuingNeverWaitsForTheNetworkAndAFullQueueDropsTheOldest) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    LoopbackServer server([&](LoopbackConnection& c) {
        std::unique_lock lock(gate);
        opened.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        c.send(kOk);
    });
    Outcomes outcomes;
    WebhookSender::Options o = options(outcomes);
    o.capacity = 2;
    WebhookSender sender(std::move(o));
    // The first is taken by the sender and held at the server; while it waits, four more are
    // queued without waiting: the two oldest of them are dropped for the newest two.
    sender.Enqueue({legacy(server.url("/1")), {"1"}, false});
    while (server.requestCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const char* path : {"/2", "/3", "/4", "/5"})
        sender.Enqueue({legacy(server.url(path)), {"n"}, false});
    EXPECT_TRUE(sender.Busy());
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    const auto done = outcomes.waitFor(5);
    ASSERT_EQ(done.size(), 5u);
    int dropped = 0;
    for (const auto& d : done)
        dropped += d.note == std::string(t::kWebhookQueueFull.gbk) ? 1 : 0;
    EXPECT_EQ(dropped, 2);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].rfind("POST /4 ", 0), 0u);
    EXPECT_EQ(requests[2].rfind("POST /5 ", 0), 0u);
}

TEST(WebhookSender, ABurstOfOnePassGoesAsOneMessageToEachChannelNamedInItsOutcome) {
    LoopbackServer server([](LoopbackConnection& c) { c.send(kOk); });
    Outcomes outcomes;
    WebhookSender sender(options(outcomes));
    std::vector<AlertChannel> channels = legacy(server.url("/a?key=1"));
    channels.push_back({ChannelKind::WeCom, server.url("/b?key=2")});
    channels.push_back({ChannelKind::Feishu, "https://oapi.dingtalk.com/robot/send"});
    sender.Enqueue({channels, {"one", "two", "three"}, false});
    const auto done = outcomes.waitFor(3);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].channel, std::string(t::kChannelLegacy.gbk));
    EXPECT_EQ(done[1].channel, std::string(t::kChannelWeCom.gbk) + " 1");
    EXPECT_EQ(done[2].channel, std::string(t::kChannelFeishu.gbk) + " 2");
    EXPECT_TRUE(done[0].delivered && done[1].delivered);
    EXPECT_FALSE(done[2].delivered) << "an address of another kind is a failure shown";
    EXPECT_EQ(done[2].attempts, 0);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const std::string& r : requests)
        EXPECT_EQ(bodyOf(r), "{\"msgtype\":\"text\",\"text\":{\"content\":\"Quorvel 提醒（卖家 "
                             "掌柜小明）：one\\ntwo\\nthree\"}}");
}

} // namespace
} // namespace quorvel::delivery
