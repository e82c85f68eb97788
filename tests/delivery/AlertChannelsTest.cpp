// The alert channels against loopback robots that check each channel's documented request and
// signature as the real services do (a wrong secret is refused), the success-field rule, the
// bad answers (a redirect to another host, an answer over 64 KB) and the addresses of the wrong
// kind, and that a pass's alerts never carry a card number, a password or a secret.
#include "delivery/AlertChannels.h"

#include "DeliveryTestSupport.h"
#include "delivery/PassAlerts.h"
#include "delivery/WebhookSender.h"
#include "text/Texts.h"
#include "web/LoopbackServer.h"
#include "web/LoopbackSmtp.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <unistd.h>

namespace quorvel::delivery {
namespace {

using testing::LoopbackConnection;
using testing::LoopbackServer;
namespace t = quorvel::text;

constexpr std::int64_t kNow = 1765500000123; // ms

// The robots' own check, written from their documentation, apart from the code under test.
std::string robotSign(std::string_view key, std::string_view message) {
    unsigned char digest[32];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &n);
    unsigned char out[64];
    const int len = EVP_EncodeBlock(out, digest, static_cast<int>(n));
    return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(len));
}

std::string percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct Seen {
    std::string line; // "POST /path?query HTTP/1.1"
    std::string body;
};
Seen parse(const std::string& request) {
    return {request.substr(0, request.find("\r\n")), request.substr(request.find("\r\n\r\n") + 4)};
}
std::string between(std::string_view s, std::string_view a, std::string_view b) {
    const auto from = s.find(a);
    if (from == std::string_view::npos)
        return {};
    const auto start = from + a.size();
    return std::string(s.substr(start, s.find(b, start) - start));
}

// One robot for every kind, by path, each checking its signature with `secret`.
class Robots {
  public:
    explicit Robots(std::string secret) : m_secret(std::move(secret)) {}
    std::string url(std::string_view path) const { return m_server.url(path); }
    std::vector<std::string> requests() const { return m_server.requests(); }

  private:
    std::string answer(const std::string& request) const {
        const Seen seen = parse(request);
        auto ok = [](std::string_view body) {
            return LoopbackServer::Response("HTTP/1.1 200 OK", "Content-Type: application/json\r\n",
                                            body);
        };
        if (seen.line.find(" /robot/send?") != std::string::npos) { // DingTalk
            const std::string stamp = between(seen.line, "timestamp=", "&");
            const std::string sign = percentDecode(between(seen.line, "sign=", " "));
            if (sign != robotSign(m_secret, stamp + "\n" + m_secret))
                return ok(R"({"errcode":310000,"errmsg":"sign not match"})");
            return ok(R"({"errcode":0,"errmsg":"ok"})");
        }
        if (seen.line.find(" /cgi-bin/webhook/send?key=") != std::string::npos) // WeCom
            return ok(R"({"errcode":0,"errmsg":"ok"})");
        if (seen.line.find(" /open-apis/bot/v2/hook/") != std::string::npos) { // Feishu
            const std::string stamp = between(seen.body, "\"timestamp\":\"", "\"");
            const std::string sign = between(seen.body, "\"sign\":\"", "\"");
            if (sign != robotSign(stamp + "\n" + m_secret, ""))
                return ok(
                    R"({"code":19021,"msg":"sign match fail or timestamp is not within one hour from current time"})");
            return ok(R"({"StatusCode":0,"StatusMessage":"success","code":0,"msg":"success"})");
        }
        if (seen.line.find(" /bot123:ABC/sendMessage ") != std::string::npos)
            return ok(R"({"ok":true,"result":{"message_id":7}})");
        if (seen.line.find(" /bot999:BAD/sendMessage ") != std::string::npos)
            return LoopbackServer::Response(
                "HTTP/1.1 401 Unauthorized", "",
                R"({"ok":false,"error_code":401,"description":"Unauthorized"})");
        if (seen.line.find("GET /barkkey/") == 0)
            return ok(R"({"code":200,"message":"success","timestamp":1})");
        if (seen.line.find(" /hook ") != std::string::npos)
            return LoopbackServer::Response("HTTP/1.1 204 No Content", "", "");
        return LoopbackServer::Response("HTTP/1.1 404 Not Found", "", "");
    }

    std::string m_secret;
    LoopbackServer m_server{[this](LoopbackConnection& c) { c.send(answer(c.request())); }};
};

ChannelPorts ports() {
    ChannelPorts p;
    p.nowMs = [] { return kNow; };
    return p;
}

const ChannelMessage kMessage{"Quorvel 提醒", "库存不足：月卡\"季\"，剩余 2 个"};

TEST(AlertChannels, HmacBase64PercentAndMaskingAreTheUsualOnes) {
    EXPECT_EQ(HmacSha256Base64("key", "The quick brown fox jumps over the lazy dog"),
              "97yD9DBThCSxMpjmqm+xQ+9NWaFJRhdZl0edvC0aPNg=");
    EXPECT_EQ(PercentEncode("a+b/c=d 中"), "a%2Bb%2Fc%3Dd%20%E4%B8%AD");
    EXPECT_EQ(MaskSecret("SECabcdef0123456789"), "SEC******");
    EXPECT_EQ(MaskAddress("https://oapi.dingtalk.com/robot/send?access_token="
                          "0123456789abcdef0123456789abcdef"),
              "https://oapi.dingtalk.com/robot/send?access_token=012******");
    EXPECT_EQ(MaskAddress("https://api.telegram.org/bot123456:ABCdefGHIjklMNOpqr/sendMessage"
                          "?chat_id=42"),
              "https://api.telegram.org/bot******/sendMessage?chat_id=42");
}

TEST(AlertChannels, EachChannelSendsItsDocumentedRequestAndAWrongSecretIsRefused) {
    Robots robots("SECright");
    struct Case {
        AlertChannel channel;
        std::string line; // the request line's start
        std::string body; // exact, or empty when the signature makes it vary
    };
    const std::string escaped = R"(库存不足：月卡\"季\"，剩余 2 个)";
    const Case cases[] = {
        {{ChannelKind::DingTalk, robots.url("/robot/send?access_token=tok"), "SECright"},
         "POST /robot/send?access_token=tok&timestamp=1765500000123&sign=",
         R"({"msgtype":"text","text":{"content":")" + escaped + "\"}}"},
        {{ChannelKind::WeCom, robots.url("/cgi-bin/webhook/send?key=k1")},
         "POST /cgi-bin/webhook/send?key=k1 HTTP/1.1",
         R"({"msgtype":"text","text":{"content":")" + escaped + "\"}}"},
        {{ChannelKind::Feishu, robots.url("/open-apis/bot/v2/hook/h1"), "SECright"},
         "POST /open-apis/bot/v2/hook/h1 HTTP/1.1",
         ""},
        {{ChannelKind::Telegram, robots.url("/bot123:ABC/sendMessage?chat_id=-100200")},
         "POST /bot123:ABC/sendMessage HTTP/1.1",
         R"({"chat_id":"-100200","text":")" + escaped + "\"}"},
        {{ChannelKind::Bark, robots.url("/barkkey/")},
         "GET /barkkey/Quorvel%20%E6%8F%90%E9%86%92/%E5%BA%93%E5%AD%98",
         ""},
        {{ChannelKind::Webhook, robots.url("/hook"), "", R"({"t":"{标题}","c":"{内容}","n":1})"},
         "POST /hook HTTP/1.1",
         R"({"t":"Quorvel 提醒","c":")" + escaped + R"(","n":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(RowOf(c.channel.kind).name));
        const std::size_t before = robots.requests().size();
        const ChannelVerdict verdict = SendThroughChannel(c.channel, kMessage, ports());
        EXPECT_TRUE(verdict.delivered) << verdict.note;
        const auto requests = robots.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const Seen seen = parse(requests.back());
        EXPECT_EQ(seen.line.rfind(c.line, 0), 0u) << seen.line;
        if (!c.body.empty()) {
            EXPECT_EQ(seen.body, c.body);
        }
        if (seen.line.starts_with("POST")) {
            EXPECT_NE(requests.back().find("\r\nContent-Type: application/json\r\n"),
                      std::string::npos);
        }
    }
    // Feishu's body in its documented order, with the signature of the second.
    const Seen feishu = parse(robots.requests()[2]);
    EXPECT_EQ(feishu.body, R"({"timestamp":"1765500000","sign":")" +
                               robotSign("1765500000\nSECright", "") +
                               R"(","msg_type":"text","content":{"text":")" + escaped + "\"}}");

    // A wrong secret: the robot refuses and the seller reads why, in Chinese.
    for (const ChannelKind kind : {ChannelKind::DingTalk, ChannelKind::Feishu}) {
        AlertChannel wrong{kind,
                           robots.url(kind == ChannelKind::DingTalk ? "/robot/send?access_token=t"
                                                                    : "/open-apis/bot/v2/hook/h"),
                           "SECwrong"};
        const ChannelVerdict verdict = SendThroughChannel(wrong, kMessage, ports());
        EXPECT_FALSE(verdict.delivered);
        EXPECT_FALSE(verdict.worthRetry);
        const auto& meaning =
            kind == ChannelKind::DingTalk ? t::kRefusedSignOrKeyword : t::kRefusedBadSign;
        EXPECT_NE(verdict.note.find(meaning.gbk), std::string::npos) << verdict.note;
        EXPECT_EQ(verdict.note.find("SECwrong"), std::string::npos);
    }
    AlertChannel badToken{ChannelKind::Telegram, robots.url("/bot999:BAD/sendMessage?chat_id=1")};
    EXPECT_EQ(SendThroughChannel(badToken, kMessage, ports()).note,
              std::string(t::kWebhookRefused.gbk) + "error_code 401\xA3\xA8" +
                  std::string(t::kRefusedBadToken.gbk) + "\xA3\xA9");
}

// The answer decides, not HTTP 200: a fake fetch gives each answer.
TEST(AlertChannels, DeliveredOnlyWhenTheChannelsOwnSuccessFieldSaysSo) {
    struct Case {
        ChannelKind kind;
        long status;
        std::string body;
        bool delivered;
        std::string note;
    };
    const std::string refused(t::kWebhookRefused.gbk);
    const std::string none(t::kChannelNoSuccessField.gbk);
    const Case cases[] = {
        {ChannelKind::DingTalk, 200, R"({"errcode":0,"errmsg":"ok"})", true, ""},
        {ChannelKind::DingTalk, 200, R"({"errcode":130101,"errmsg":"send too fast"})", false,
         refused + "errcode 130101\xA3\xA8" + std::string(t::kRefusedTooFast.gbk) + "\xA3\xA9"},
        {ChannelKind::DingTalk, 200, "", false, none},
        {ChannelKind::DingTalk, 200, "<html>ok</html>", false, none},
        {ChannelKind::WeCom, 200, R"({"errcode": 0, "errmsg": "ok"})", true, ""},
        {ChannelKind::WeCom, 200, R"({"errcode":93000,"errmsg":"invalid webhook url"})", false,
         refused + "errcode 93000\xA3\xA8" + std::string(t::kRefusedBadToken.gbk) + "\xA3\xA9"},
        {ChannelKind::Feishu, 200, R"({"StatusCode":0,"StatusMessage":"success"})", true, ""},
        {ChannelKind::Feishu, 200, R"({"code":0,"data":{},"msg":"success"})", true, ""},
        {ChannelKind::Feishu, 200, R"({"code":9499,"msg":"Bad Request"})", false,
         refused + "code 9499\xA3\xA8"
                   "Bad Request\xA3\xA9"},
        {ChannelKind::Telegram, 200, R"({"ok":true,"result":{}})", true, ""},
        {ChannelKind::Telegram, 200, R"({"ok":false,"description":"x"})", false,
         refused + "ok false\xA3\xA8x\xA3\xA9"},
        {ChannelKind::Bark, 200, R"({"code":200,"message":"success"})", true, ""},
        {ChannelKind::Bark, 200, R"({"code":400,"message":"failed to get device token"})", false,
         refused + "code 400\xA3\xA8"
                   "failed to get device token\xA3\xA9"},
        {ChannelKind::Webhook, 200, "anything", true, ""},
        {ChannelKind::Webhook, 404, "", false, std::string(t::kWebhookBadStatus.gbk) + "404"},
        {ChannelKind::DingTalk, 503, "", false, std::string(t::kWebhookBadStatus.gbk) + "503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(RowOf(c.kind).name) + " " + c.body);
        ChannelPorts p = ports();
        p.fetch = [&](const web::HttpFetchRequest& request) {
            EXPECT_FALSE(request.followRedirects);
            EXPECT_EQ(request.bodyLimit, 64u * 1024u);
            web::HttpFetchResult result;
            result.status = c.status;
            result.body = c.body;
            return result;
        };
        const std::string address = c.kind == ChannelKind::Telegram
                                        ? "http://127.0.0.1:9/bot1:A/sendMessage?chat_id=1"
                                        : "http://127.0.0.1:9/x";
        const ChannelVerdict verdict = SendThroughChannel({c.kind, address}, kMessage, p);
        EXPECT_EQ(verdict.delivered, c.delivered);
        EXPECT_EQ(verdict.note, c.note);
        EXPECT_EQ(verdict.worthRetry, c.status >= 500);
    }
}

TEST(AlertChannels, BadAddressesAndBadAnswersFailWithoutFollowingOrWaiting) {
    LoopbackServer elsewhere([](LoopbackConnection& c) {
        c.send(LoopbackServer::Response("HTTP/1.1 200 OK", "", R"({"errcode":0})"));
    });
    const std::string huge = R"({"errcode":0,"pad":")" + std::string(70 * 1024, 'x') + "\"}";
    LoopbackServer robot([&](LoopbackConnection& c) {
        if (c.request().find(" /moved") != std::string::npos)
            c.send(LoopbackServer::Response(
                "HTTP/1.1 307 Temporary Redirect",
                "Location: http://localhost:" + std::to_string(elsewhere.port()) + "/steal\r\n",
                ""));
        else
            c.send(LoopbackServer::Response("HTTP/1.1 200 OK", "", huge));
    });
    const ChannelVerdict moved =
        SendThroughChannel({ChannelKind::WeCom, robot.url("/moved")}, kMessage, ports());
    EXPECT_FALSE(moved.delivered);
    EXPECT_EQ(moved.note, std::string(t::kChannelRedirected.gbk) +
                              "localhost:" + std::to_string(elsewhere.port()));
    EXPECT_EQ(elsewhere.requestCount(), 0u) << "a POST is never carried to another host";

    const ChannelVerdict big =
        SendThroughChannel({ChannelKind::WeCom, robot.url("/big")}, kMessage, ports());
    EXPECT_FALSE(big.delivered);
    EXPECT_EQ(big.note, std::string(t::kChannelTooLarge.gbk));

    struct Bad {
        AlertChannel channel;
        std::string note;
    };
    const Bad bad[] = {
        {{ChannelKind::DingTalk, "https://open.feishu.cn/open-apis/bot/v2/hook/x"},
         std::string(t::kChannelWrongKindHead.gbk) + std::string(t::kChannelFeishu.gbk) +
             std::string(t::kChannelWrongKindTail.gbk)},
        {{ChannelKind::Telegram, "https://api.telegram.org/bot1:A/sendMessage"},
         std::string(t::kChannelNeedsChatId.gbk)},
        {{ChannelKind::Bark, "api.day.app/key"}, std::string(t::kWebhookBadUrl.gbk)},
        {{ChannelKind::Smtp, "smtps://me@mail.example.com:465/"},
         std::string(t::kChannelBadMailAddress.gbk)},
        {{ChannelKind::Smtp, "https://mail.example.com/a@b.c"},
         std::string(t::kChannelBadMailAddress.gbk)},
    };
    ChannelPorts never = ports();
    never.fetch = [](const web::HttpFetchRequest&) -> web::HttpFetchResult {
        ADD_FAILURE() << "no request for a bad address";
        return {};
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.channel.address);
        EXPECT_EQ(SendThroughChannel(b.channel, kMessage, never).note, b.note);
    }
    // The 提醒网址 is formed as it always was, whatever host it names.
    AlertChannel legacy{ChannelKind::DingTalk, "https://open.feishu.cn/open-apis/bot/v2/hook/x"};
    legacy.plain = true;
    EXPECT_TRUE(FormRequest(legacy, kMessage, kNow).refusal.empty());
}

TEST(AlertChannels, KindsAreRecognisedByHostAndKeptInOwnSettings) {
    EXPECT_EQ(KindFromAddress("https://oapi.dingtalk.com/robot/send?access_token=x"),
              ChannelKind::DingTalk);
    EXPECT_EQ(KindFromAddress("https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=x"),
              ChannelKind::WeCom);
    EXPECT_EQ(KindFromAddress("https://open.feishu.cn/open-apis/bot/v2/hook/x"),
              ChannelKind::Feishu);
    EXPECT_EQ(KindFromAddress("https://api.telegram.org/bot1:A/sendMessage?chat_id=1"),
              ChannelKind::Telegram);
    EXPECT_EQ(KindFromAddress("https://api.day.app/key"), ChannelKind::Bark);
    EXPECT_EQ(KindFromAddress("SMTPS://me@smtp.qq.com:465/you@example.com"), ChannelKind::Smtp);
    EXPECT_EQ(KindFromAddress("http://127.0.0.1:8080/hook"), std::nullopt);
    EXPECT_EQ(KindFromAddress("https://evil-dingtalk.com/robot"), std::nullopt);

    testing::TempTables t;
    data::OwnSettings own(t.dir());
    EXPECT_TRUE(ReadChannels(own).empty());
    const std::vector<AlertChannel> two{
        {ChannelKind::Feishu, "https://open.feishu.cn/open-apis/bot/v2/hook/x", "s1"},
        {ChannelKind::Webhook, "http://h/x", "", R"({"a":"{内容}"})"}};
    ASSERT_TRUE(WriteChannels(own, two).ok());
    EXPECT_EQ(ReadChannels(own), two);
    EXPECT_EQ(own.Read("alert.channel.1.kind"), "feishu");
    EXPECT_EQ(own.Read("alert.channel.1.secret"), "s1");
    ASSERT_TRUE(WriteChannels(own, {two[1]}).ok());
    EXPECT_EQ(ReadChannels(own), std::vector<AlertChannel>{two[1]});
    EXPECT_EQ(own.Read("alert.channel.2.kind"), std::nullopt) << "removed keys go";

    // The 提醒网址 goes first, unsigned and formed as before; then the kept channels.
    const auto all = AlertDestinations({5, "http://robot/send"}, {two[1]});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].plain);
    EXPECT_EQ(all[0].address, "http://robot/send");
    EXPECT_EQ(AlertDestinations({5, ""}, {}).size(), 0u);
}

TEST(FloodGate, TwentyAMinuteThenOneSummaryWhenTheWindowOpens) {
    FloodGate gate;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(gate.Admit(1000 + i * 100, {"a" + std::to_string(i)})) << i;
    EXPECT_EQ(gate.DueAt(), std::nullopt);
    EXPECT_FALSE(gate.Admit(5000, {"b1", "b2"}));
    EXPECT_FALSE(gate.Admit(6000, {"b3"}));
    EXPECT_EQ(gate.DueAt(), 61000) << "when the first of the twenty leaves the window";
    EXPECT_EQ(gate.TakeDue(60999), std::nullopt);
    EXPECT_EQ(gate.TakeDue(61000), (std::vector<std::string>{"b1", "b2", "b3"}));
    EXPECT_EQ(gate.DueAt(), std::nullopt);
    // The summary counted: the window is full again until the second of the twenty leaves.
    EXPECT_FALSE(gate.Admit(61050, {"c"}));
    EXPECT_EQ(gate.DueAt(), 61100);
    EXPECT_TRUE(gate.TakeDue(61100).has_value());
    // A quiet minute later everything goes at once again.
    EXPECT_TRUE(gate.Admit(200000, {"d"}));
}

struct Collected {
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

TEST(WebhookSenderFlood, PassesBeyondTwentyAMinuteGoAsOneSummaryWhenTheClockMoves) {
    LoopbackServer robot([](LoopbackConnection& c) {
        c.send(LoopbackServer::Response("HTTP/1.1 200 OK", "", R"({"errcode":0})"));
    });
    std::atomic<std::int64_t> clock{kNow};
    Collected outcomes;
    WebhookSender::Options o;
    o.nowMs = [&] { return clock.load(); };
    o.onOutcome = outcomes.sink();
    WebhookSender sender(std::move(o));
    const std::vector<AlertChannel> channels{{ChannelKind::WeCom, robot.url("/w?key=1")}};
    for (int i = 0; i < 23; ++i)
        sender.Enqueue({channels, {"pass " + std::to_string(i)}, false});
    ASSERT_EQ(outcomes.waitFor(20).size(), 20u);
    while (sender.Busy())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(robot.requestCount(), 20u) << "the three after the twentieth are held";

    clock += 60000;
    sender.Wake();
    const auto done = outcomes.waitFor(21);
    ASSERT_EQ(done.size(), 21u);
    EXPECT_TRUE(done[20].delivered);
    EXPECT_EQ(done[20].merged, 3u);
    ASSERT_EQ(robot.requestCount(), 21u);
    const std::string body = parse(robot.requests()[20]).body;
    EXPECT_NE(body.find("提醒发送过于频繁，以下 3 条提醒合并发送："), std::string::npos) << body;
    EXPECT_NE(body.find("pass 20\\npass 21\\npass 22"), std::string::npos) << body;
}

std::string fromBase64(std::string_view in) {
    std::string compact;
    for (const char c : in)
        if (c != '\r' && c != '\n')
            compact += c;
    std::string out(compact.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(compact.data()),
                                  static_cast<int>(compact.size()));
    out.resize(static_cast<std::size_t>(n));
    while (!compact.empty() && compact.back() == '=') {
        compact.pop_back();
        out.pop_back();
    }
    return out;
}

// One low-stock pass through PassAlerts to every kind of channel: one message each with the
// alert, and no card number, password or secret anywhere. With QUORVEL_SHOW_REQUESTS set, the
// requests are written to that file as the robots received them.
TEST(PassAlertsChannels, ALowStockAlertReachesEveryChannelWithoutCardsOrSecrets) {
    testing::TempTables t;
    const std::string item = "Monthly card";
    t.watch(item);
    t.stock(item, "CARDNO-4455", "PASSWD-7788");
    data::SettingsStore settings(t.tables());
    Robots robots("SECsecret123");
    ASSERT_TRUE(settings.WriteAlertSettings({5, robots.url("/cgi-bin/webhook/send?key=legacy")}));
    data::OwnSettings own(t.dir());
    testing::LoopbackSmtp mail(t.dir() / "smtp", testing::LoopbackSmtp::Tls::StartTls,
                               "shop@example.com", "mail-pw-42");
    ::setenv("QUORVEL_CA_FILE", mail.certificate().c_str(), 1);
    ASSERT_TRUE(
        WriteChannels(
            own,
            {{ChannelKind::DingTalk, robots.url("/robot/send?access_token=tok"), "SECsecret123"},
             {ChannelKind::WeCom, robots.url("/cgi-bin/webhook/send?key=k1")},
             {ChannelKind::Feishu, robots.url("/open-apis/bot/v2/hook/h1"), "SECsecret123"},
             {ChannelKind::Telegram, robots.url("/bot123:ABC/sendMessage?chat_id=42")},
             {ChannelKind::Bark, robots.url("/barkkey")},
             {ChannelKind::Webhook, robots.url("/hook")},
             {ChannelKind::Smtp,
              "smtp://shop@example.com@127.0.0.1:" + std::to_string(mail.port()) +
                  "/seller@example.com",
              "mail-pw-42"}})
            .ok());

    Collected outcomes;
    WebhookSender::Options o;
    o.nowMs = [] { return kNow; };
    o.sellerNick = [] { return std::string("demo-shop"); };
    o.onOutcome = outcomes.sink();
    WebhookSender sender(std::move(o));
    PassAlerts::Ports ports;
    ports.tables = &t.tables();
    ports.settings = &settings;
    ports.ownSettings = &own;
    ports.webhook = &sender;
    PassAlerts alerts(std::move(ports), [] { return std::int64_t{0}; });
    alerts.AfterPass(PassReport{});

    const auto done = outcomes.waitFor(8);
    ::unsetenv("QUORVEL_CA_FILE");
    for (const WebhookOutcome& d : done)
        EXPECT_TRUE(d.delivered) << d.channel << ": " << d.note;
    ASSERT_EQ(done.size(), 8u);
    const auto requests = robots.requests();
    ASSERT_EQ(requests.size(), 7u);
    std::ofstream show;
    if (const char* path = std::getenv("QUORVEL_SHOW_REQUESTS"))
        show.open(path, std::ios::binary);
    for (const std::string& r : requests) {
        const bool alert = r.find("Monthly card") != std::string::npos ||
                           r.find("Monthly%20card") != std::string::npos;
        EXPECT_TRUE(alert) << r;
        for (const char* never : {"CARDNO-4455", "PASSWD-7788", "SECsecret123"})
            EXPECT_EQ(r.find(never), std::string::npos) << never << " in " << r;
        if (show)
            show << r << "\n\n";
    }
    const auto mailSessions = mail.sessions(1);
    ASSERT_EQ(mailSessions.size(), 1u);
    const auto& session = mailSessions[0];
    const std::string text =
        fromBase64(session.message.substr(session.message.find("\r\n\r\n") + 4));
    EXPECT_NE(text.find("Monthly card"), std::string::npos) << text;
    for (const char* never : {"CARDNO-4455", "PASSWD-7788", "SECsecret123"}) {
        EXPECT_EQ(session.message.find(never), std::string::npos);
        EXPECT_EQ(text.find(never), std::string::npos);
    }
    if (show) {
        for (const std::string& command : session.commands)
            show << "C: " << command << "\n";
        show << "DATA:\n" << session.message << "(body decoded: " << text << ")\n";
    }
}

class MailChannel : public ::testing::Test {
  protected:
    static std::filesystem::path dir(const char* name) {
        return std::filesystem::temp_directory_path() /
               ("quorvel-smtp-" + std::to_string(::getpid()) + name);
    }
    void TearDown() override {
        ::unsetenv("QUORVEL_CA_FILE");
        std::error_code ignored;
        for (const char* name : {"a", "b", "c"})
            std::filesystem::remove_all(dir(name), ignored);
    }
    static AlertChannel channel(const char* scheme, std::uint16_t port, std::string password) {
        return {ChannelKind::Smtp,
                std::string(scheme) + "://me@example.com@127.0.0.1:" + std::to_string(port) +
                    "/you@example.com",
                std::move(password)};
    }
};

TEST_F(MailChannel, StartTlsOrTlsFromTheStartCarriesTheAlertAndAWrongPasswordIsRefused) {
    testing::LoopbackSmtp starttls(dir("a"), testing::LoopbackSmtp::Tls::StartTls, "me@example.com",
                                   "pw-secret");
    ::setenv("QUORVEL_CA_FILE", starttls.certificate().c_str(), 1);
    const ChannelVerdict sent =
        SendThroughChannel(channel("smtp", starttls.port(), "pw-secret"), kMessage, ports());
    EXPECT_TRUE(sent.delivered) << sent.note;
    const auto sessions = starttls.sessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    const auto& s = sessions[0];
    EXPECT_TRUE(s.tls) << "the password only crosses under TLS";
    EXPECT_NE(std::find(s.commands.begin(), s.commands.end(), "STARTTLS"), s.commands.end());
    EXPECT_NE(std::find(s.commands.begin(), s.commands.end(), "MAIL FROM:<me@example.com>"),
              s.commands.end());
    EXPECT_NE(std::find(s.commands.begin(), s.commands.end(), "RCPT TO:<you@example.com>"),
              s.commands.end());
    EXPECT_NE(s.message.find("\r\nSubject: =?UTF-8?B?UXVvcnZlbCDmj5DphpI=?=\r\n"),
              std::string::npos)
        << s.message;
    EXPECT_NE(s.message.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos);
    EXPECT_EQ(fromBase64(s.message.substr(s.message.find("\r\n\r\n") + 4)), kMessage.content);

    const ChannelVerdict wrong =
        SendThroughChannel(channel("smtp", starttls.port(), "not-it"), kMessage, ports());
    EXPECT_FALSE(wrong.delivered);
    EXPECT_EQ(wrong.note, std::string(t::kMailRefused.gbk) + "535");

    testing::LoopbackSmtp implicit(dir("b"), testing::LoopbackSmtp::Tls::Implicit, "me@example.com",
                                   "pw-secret");
    ::setenv("QUORVEL_CA_FILE", implicit.certificate().c_str(), 1);
    const ChannelVerdict tls =
        SendThroughChannel(channel("smtps", implicit.port(), "pw-secret"), kMessage, ports());
    EXPECT_TRUE(tls.delivered) << tls.note;
    const auto implicitSessions = implicit.sessions(1);
    ASSERT_EQ(implicitSessions.size(), 1u);
    EXPECT_TRUE(implicitSessions[0].tls);
}

TEST_F(MailChannel, NoTlsOnOfferOrNoServerAtAllIsAFailureAndNoPasswordCrosses) {
    testing::LoopbackSmtp plain(dir("c"), testing::LoopbackSmtp::Tls::None, "me@example.com",
                                "pw-secret");
    const ChannelVerdict clear =
        SendThroughChannel(channel("smtp", plain.port(), "pw-secret"), kMessage, ports());
    EXPECT_FALSE(clear.delivered);
    const auto plainSessions = plain.sessions(1);
    ASSERT_EQ(plainSessions.size(), 1u);
    for (const std::string& command : plainSessions[0].commands)
        EXPECT_NE(command.rfind("AUTH", 0), 0u) << command;

    // A port nobody listens on: the listener is gone before the send.
    std::uint16_t closed = 0;
    {
        LoopbackServer gone([](LoopbackConnection&) {});
        closed = gone.port();
    }
    ChannelPorts p = ports();
    p.timeoutSeconds = 5;
    const ChannelVerdict none = SendThroughChannel(channel("smtp", closed, "pw"), kMessage, p);
    EXPECT_FALSE(none.delivered);
    EXPECT_TRUE(none.worthRetry);
    EXPECT_EQ(none.note, std::string(t::kMailNoServer.gbk));
}

#ifdef QUORVEL_TABLES_TOOL
struct ToolRun {
    int exitCode;
    std::string out;
};

ToolRun tool(const std::string& arguments) {
    const std::string line = std::string(QUORVEL_TABLES_TOOL) + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(line.c_str(), "r");
    ToolRun run{-1, {}};
    if (pipe == nullptr)
        return run;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ChannelTool, AddListRemoveAndAlertTestWithEachChannelsVerdict) {
    testing::TempTables t;
    const std::string dir = "'" + t.dir().string() + "'";
    Robots robots("SECright-0123456789");
    const std::string ding = robots.url("/robot/send?access_token=0123456789abcdef0123456789");
    EXPECT_EQ(tool("channel add " + dir + " dingtalk '" + ding + "' SECright-0123456789").exitCode,
              0);
    EXPECT_EQ(tool("channel add " + dir + " feishu '" + robots.url("/open-apis/bot/v2/hook/h") +
                   "' SECwrong-0123456789")
                  .exitCode,
              0);
    const ToolRun wrongKind =
        tool("channel add " + dir + " dingtalk https://open.feishu.cn/open-apis/bot/v2/hook/x");
    EXPECT_EQ(wrongKind.exitCode, 1);
    EXPECT_NE(wrongKind.out.find("这是飞书的地址，与所选渠道不符"), std::string::npos)
        << wrongKind.out;
    EXPECT_EQ(tool("channel add " + dir + " pigeon http://x/").exitCode, 2);

    const ToolRun listed = tool("channel list " + dir);
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.out.find("1  dingtalk  "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("access_token=012******  secret SEC******"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("2  feishu  "), std::string::npos) << listed.out;
    for (const char* never : {"SECright-0123456789", "SECwrong-0123456789", "0123456789abcdef"})
        EXPECT_EQ(listed.out.find(never), std::string::npos) << never;

    const ToolRun tested = tool("alert-test " + dir);
    EXPECT_EQ(tested.exitCode, 1) << tested.out;
    EXPECT_NE(tested.out.find("ok      钉钉 1  dingtalk  "), std::string::npos) << tested.out;
    EXPECT_NE(tested.out.find("FAILED  飞书 2  feishu  "), std::string::npos) << tested.out;
    EXPECT_NE(tested.out.find("对方拒收：code 19021（签名不对或时间戳过期）"), std::string::npos)
        << tested.out;
    EXPECT_EQ(tested.out.find("SECwrong"), std::string::npos);

    EXPECT_EQ(tool("channel remove " + dir + " 3").exitCode, 1);
    EXPECT_EQ(tool("channel remove " + dir + " 2").exitCode, 0);
    const ToolRun again = tool("alert-test " + dir);
    EXPECT_EQ(again.exitCode, 0) << again.out;
    const auto requests = robots.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find("这是一条测试提醒"), std::string::npos);

    testing::TempTables empty;
    EXPECT_EQ(tool("alert-test '" + empty.dir().string() + "'").exitCode, 1);
}
#endif

} // namespace
} // namespace quorvel::delivery
