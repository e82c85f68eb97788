// What HttpFetch puts on the wire and what it makes of answers, good and bad, against a
// loopback server that records every request byte for byte.
#include "web/HttpFetch.h"
#include "web/LoopbackServer.h"

#include "text/Texts.h"
#include "web/CookieStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace quorvel::web {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackConnection;
using testing::LoopbackServer;

std::vector<std::string> headLines(const std::string& raw) {
    std::vector<std::string> lines;
    const auto end = raw.find("\r\n\r\n");
    std::size_t pos = 0;
    while (pos < end) {
        const auto eol = raw.find("\r\n", pos);
        lines.push_back(raw.substr(pos, eol - pos));
        pos = eol + 2;
    }
    return lines;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every header line whose name is `name`, ignoring case.
std::vector<std::string> linesNamed(const std::string& raw, const std::string& name) {
    std::vector<std::string> found;
    const std::string head = lower(name) + ":";
    for (const std::string& line : headLines(raw)) {
        if (lower(line).starts_with(head)) {
            found.push_back(line);
        }
    }
    return found;
}

HttpFetchRequest at(std::string url) {
    HttpFetchRequest request;
    request.url = std::move(url);
    return request;
}

std::string bodyOf(const std::string& raw) {
    return raw.substr(raw.find("\r\n\r\n") + 4);
}

class HttpFetchTest : public ::testing::Test {
  protected:
    void SetUp() override { CookieStore::Instance().Clear(); }

    static LoopbackServer::Handler answer(std::string response) {
        return [response](LoopbackConnection& c) { c.send(response); };
    }
    static LoopbackServer::Handler ok(std::string body = "fine") {
        return answer(LoopbackServer::Response("HTTP/1.1 200 OK", "", body));
    }

    // One request against a fresh server; returns what the server received.
    std::string sent(HttpFetchRequest request, const std::string& path = "/p") {
        LoopbackServer server(ok());
        request.url = server.url(path);
        request.timeoutSeconds = 5;
        m_url = request.url;
        m_result = HttpFetch(request);
        const auto requests = server.requests();
        return requests.empty() ? std::string() : requests.front();
    }

    std::string m_url;
    HttpFetchResult m_result;
};

TEST_F(HttpFetchTest, GetCarriesTheDefaultLines) {
    const std::string raw = sent({});
    EXPECT_EQ(m_result.body, "fine");
    const auto lines = headLines(raw);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "GET /p HTTP/1.1");
    const std::string accept(text::kAcceptLine.gbk.substr(0, text::kAcceptLine.gbk.size() - 2));
    EXPECT_THAT(linesNamed(raw, "Accept"), ::testing::ElementsAre(accept));
    EXPECT_THAT(linesNamed(raw, "Referer"), ::testing::ElementsAre("Referer: " + m_url));
    EXPECT_THAT(linesNamed(raw, "Accept-Language"),
                ::testing::ElementsAre("Accept-Language: zh-cn"));
    EXPECT_THAT(linesNamed(raw, "User-Agent"),
                ::testing::ElementsAre("User-Agent: " + std::string(text::kUserAgent.gbk)));
    EXPECT_TRUE(linesNamed(raw, "Cookie").empty());
    EXPECT_TRUE(linesNamed(raw, "Content-Length").empty());
    EXPECT_TRUE(linesNamed(raw, "Expect").empty());
}

TEST_F(HttpFetchTest, CallerHeadersSuppressDefaultsInAnyLetterCase) {
    HttpFetchRequest request;
    request.extraHeaders = "ACCEPT: x\r\nreferer: http://elsewhere/\r\naccept-LANGUAGE: en\r\n";
    const std::string raw = sent(request);
    EXPECT_THAT(linesNamed(raw, "Accept"), ::testing::ElementsAre("ACCEPT: x"));
    EXPECT_THAT(linesNamed(raw, "Referer"), ::testing::ElementsAre("referer: http://elsewhere/"));
    EXPECT_THAT(linesNamed(raw, "Accept-Language"), ::testing::ElementsAre("accept-LANGUAGE: en"));
}

TEST_F(HttpFetchTest, CallerHeaderTextCannotSplitIntoExtraLines) {
    HttpFetchRequest request;
    request.extraHeaders = "X-One: 1\r\nX-Two: 2\rX-Injected: 3\r\nX-Three: 3\n";
    const std::string raw = sent(request);
    EXPECT_EQ(linesNamed(raw, "X-One").size(), 1u);
    EXPECT_EQ(linesNamed(raw, "X-Three").size(), 1u);
    EXPECT_TRUE(linesNamed(raw, "X-Injected").empty());
    EXPECT_EQ(bodyOf(raw), "");
}

struct VerbCase {
    const char* method;
    std::string postData;
    const char* extraHeaders;
    const char* requestLine;   // nullptr: nothing may be sent
    const char* contentType;   // nullptr: no such line
    const char* contentLength; // nullptr: no such line
};

void PrintTo(const VerbCase& c, std::ostream* out) {
    *out << "method \"" << c.method << "\", " << c.postData.size() << " body bytes, headers \""
         << c.extraHeaders << "\"";
}

class HttpFetchVerbTest : public HttpFetchTest, public ::testing::WithParamInterface<VerbCase> {};

TEST_P(HttpFetchVerbTest, RequestLineAndFormLines) {
    const VerbCase& c = GetParam();
    HttpFetchRequest request;
    request.method = c.method;
    request.postData = c.postData;
    request.extraHeaders = c.extraHeaders;
    const std::string raw = sent(request);
    if (c.requestLine == nullptr) {
        EXPECT_EQ(raw, "");
        EXPECT_EQ(m_result.body, "");
        return;
    }
    EXPECT_EQ(m_result.body, "fine");
    EXPECT_EQ(headLines(raw).front(), c.requestLine);
    const auto expectLine = [&](const char* name, const char* value) {
        if (value == nullptr) {
            EXPECT_TRUE(linesNamed(raw, name).empty()) << name;
        } else {
            EXPECT_THAT(linesNamed(raw, name), ::testing::ElementsAre(value)) << name;
        }
    };
    expectLine("Content-Type", c.contentType);
    expectLine("Content-Length", c.contentLength);
    EXPECT_TRUE(linesNamed(raw, "Expect").empty());
    EXPECT_EQ(bodyOf(raw), c.postData);
}

constexpr const char* kForm = "Content-Type: application/x-www-form-urlencoded";

INSTANTIATE_TEST_SUITE_P(
    Verbs, HttpFetchVerbTest,
    ::testing::Values(
        VerbCase{"", "", "", "GET /p HTTP/1.1", nullptr, nullptr},
        VerbCase{"get", "", "", "get /p HTTP/1.1", nullptr, nullptr},
        VerbCase{"POST", "a=1&b=2", "", "POST /p HTTP/1.1", kForm, "Content-Length: 7"},
        VerbCase{"post", "a=1", "", "post /p HTTP/1.1", kForm, "Content-Length: 3"},
        VerbCase{"POST", "", "", "POST /p HTTP/1.1", nullptr, nullptr},
        VerbCase{"POST", "a=1", "content-type: text/plain\r\n", "POST /p HTTP/1.1",
                 "content-type: text/plain", "Content-Length: 3"},
        // A caller's own Content-Length would disagree with the body: the engine's one is sent.
        VerbCase{"POST", "a=1", "Content-Length: 999\r\n", "POST /p HTTP/1.1", kForm,
                 "Content-Length: 3"},
        // Over 1 KiB curl would ask "Expect: 100-continue"; the engine sends the body at once.
        VerbCase{"POST", "big=" + std::string(2000, 'x'), "", "POST /p HTTP/1.1", kForm,
                 "Content-Length: 2004"},
        VerbCase{"HEAD", "", "", nullptr, nullptr, nullptr},
        VerbCase{"PUT", "a=1", "", nullptr, nullptr, nullptr}));

TEST_F(HttpFetchTest, CookieLineOnlyForNonBlankCookieText) {
    HttpFetchRequest request;
    request.cookieText = "a=1; b=2";
    EXPECT_THAT(linesNamed(sent(request), "Cookie"), ::testing::ElementsAre("Cookie: a=1; b=2"));
    request.cookieText = "  \t ";
    EXPECT_TRUE(linesNamed(sent(request), "Cookie").empty());
}

TEST_F(HttpFetchTest, LineEndsInCookieTextOrAddressSendNothing) {
    HttpFetchRequest request;
    request.cookieText = "a=1\r\nX-Evil: 1";
    EXPECT_EQ(sent(request), "");
    EXPECT_EQ(m_result.body, "");
    EXPECT_EQ(sent({}, "/a\r\nX-Evil: 1"), "");
    EXPECT_EQ(m_result.body, "");
}

TEST_F(HttpFetchTest, PortQueryAndEmptyPath) {
    const std::string withQuery = sent({}, "/list.htm?page=2&x=%41");
    EXPECT_EQ(headLines(withQuery).front(), "GET /list.htm?page=2&x=%41 HTTP/1.1");
    EXPECT_THAT(linesNamed(withQuery, "Referer"), ::testing::ElementsAre("Referer: " + m_url));
    EXPECT_THAT(linesNamed(withQuery, "Host"),
                ::testing::ElementsAre("Host: " + UrlHost(m_url, true)));
    EXPECT_EQ(headLines(sent({}, "")).front(), "GET / HTTP/1.1");
}

TEST_F(HttpFetchTest, UserAndPasswordGoToTheConnection) {
    HttpFetchRequest request;
    request.userName = "seller";
    request.password = "secret";
    EXPECT_THAT(linesNamed(sent(request), "Authorization"),
                ::testing::ElementsAre("Authorization: Basic c2VsbGVyOnNlY3JldA=="));
    request.userName = "   ";
    request.password = "   ";
    EXPECT_TRUE(linesNamed(sent(request), "Authorization").empty());
}

TEST_F(HttpFetchTest, ProxyReceivesTheAbsoluteAddress) {
    LoopbackServer proxy(ok("via proxy"));
    HttpFetchRequest request;
    request.url = "http://shop.example.invalid:81/a?b=1";
    request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    request.timeoutSeconds = 5;
    EXPECT_EQ(HttpFetch(request).body, "via proxy");
    ASSERT_EQ(proxy.requestCount(), 1u);
    EXPECT_EQ(headLines(proxy.requests().front()).front(),
              "GET http://shop.example.invalid:81/a?b=1 HTTP/1.1");
}

TEST_F(HttpFetchTest, ErrorPageBodyComesBack) {
    LoopbackServer server(answer(
        LoopbackServer::Response("HTTP/1.1 404 Not Found", "", "<html>no such page</html>")));
    HttpFetchRequest request = at(server.url("/missing"));
    request.timeoutSeconds = 5;
    EXPECT_EQ(HttpFetch(request).body, "<html>no such page</html>");
}

TEST_F(HttpFetchTest, BinaryBodyKeptWhole) {
    const std::string bytes("a\0b\xB6\xA9\0\r\n", 9);
    LoopbackServer server(answer(LoopbackServer::Response("HTTP/1.1 200 OK", "", bytes)));
    HttpFetchRequest request = at(server.url());
    EXPECT_EQ(HttpFetch(request).body, bytes);
}

// --- response headers and cookies ------------------------------------------------------------

HttpFetchResult fetchWithCookies(const std::string& response, bool wantHeaders = true) {
    LoopbackServer server([response](LoopbackConnection& c) { c.send(response); });
    HttpFetchRequest request = at(server.url());
    request.wantCookies = true;
    request.wantHeaders = wantHeaders;
    request.timeoutSeconds = 5;
    return HttpFetch(request);
}

TEST_F(HttpFetchTest, CookiesCollectedFromTheHeaderBlock) {
    struct Case {
        const char* setCookieLines;
        const char* cookies;
    } cases[] = {
        {"Set-Cookie: a=1; path=/\r\nSet-Cookie: b=; path=/\r\n", "a=1"},
        {"Set-Cookie: a=1; path=/\r\nSet-Cookie: c=3\r\n", "a=1"}, // no ';': nothing
        {"Set-Cookie: a=1; path=/\r\nSet-Cookie:  s=x y ; HttpOnly\r\n", "a=1; s=x y"},
        {"set-cookie: a=1; path=/\r\n", ""}, // the marker is compared in exact case
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto result =
            fetchWithCookies(LoopbackServer::Response("HTTP/1.1 200 OK", c.setCookieLines, "body"));
        EXPECT_EQ(result.body, "body");
        EXPECT_EQ(result.responseCookies, c.cookies) << c.setCookieLines;
    }
}

TEST_F(HttpFetchTest, WholeHeaderBlockReturnedHoweverLong) {
    const std::string pad = "X-Pad: " + std::string(6000, 'p') + "\r\n";
    const auto result = fetchWithCookies(LoopbackServer::Response(
        "HTTP/1.1 200 OK", pad + "Set-Cookie: late=9; path=/\r\n" + pad, "body"));
    EXPECT_EQ(result.responseCookies, "late=9");
    EXPECT_TRUE(result.responseHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(result.responseHeaders.find(pad + "Set-Cookie: late=9; path=/\r\n" + pad),
              std::string::npos);
    EXPECT_GT(result.responseHeaders.size(), 12000u);
}

TEST_F(HttpFetchTest, HeadersAndCookiesOnlyWhenAsked) {
    LoopbackServer server(
        answer(LoopbackServer::Response("HTTP/1.1 200 OK", "Set-Cookie: a=1; path=/\r\n", "body")));
    HttpFetchRequest request = at(server.url());
    const auto result = HttpFetch(request);
    EXPECT_EQ(result.body, "body");
    EXPECT_EQ(result.responseHeaders, "");
    EXPECT_EQ(result.responseCookies, "");
}

TEST_F(HttpFetchTest, RedirectFollowedAndLastResponseReported) {
    LoopbackServer server([](LoopbackConnection& c) {
        if (c.request().starts_with("GET /start ")) {
            c.send(LoopbackServer::Response("HTTP/1.1 302 Found",
                                            "Location: /final\r\nSet-Cookie: early=1; path=/\r\n",
                                            "moved"));
        } else {
            c.send(LoopbackServer::Response("HTTP/1.1 200 OK", "Set-Cookie: last=2; path=/\r\n",
                                            "arrived"));
        }
    });
    HttpFetchRequest request = at(server.url("/start"));
    request.wantHeaders = true;
    request.wantCookies = true;
    const auto result = HttpFetch(request);
    EXPECT_EQ(result.body, "arrived");
    EXPECT_EQ(result.responseCookies, "last=2");
    EXPECT_TRUE(result.responseHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
    // The cookie of the first answer is in the store and travels with the second request.
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_THAT(linesNamed(server.requests()[1], "Cookie"),
                ::testing::ElementsAre("Cookie: early=1"));
}

TEST_F(HttpFetchTest, RedirectLoopEndsEmpty) {
    LoopbackServer server(
        answer(LoopbackServer::Response("HTTP/1.1 302 Found", "Location: /again\r\n", "")));
    HttpFetchRequest request = at(server.url("/again"));
    EXPECT_EQ(HttpFetch(request).body, "");
    EXPECT_LE(server.requestCount(), 12u);
}

// --- what happened -----------------------------------------------------------------------------

// Each way a request can end, with the status, final address and error kind it reports.
struct Outcome {
    const char* name;
    std::function<void(LoopbackConnection&)> serve; // null: nothing listens on the port
    std::int32_t timeoutSeconds;
    long status;
    const char* finalPath; // null: no final address
    FetchError error;
    const char* errorTextHas;
    bool bodyBack;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << outcome.name;
}

const Outcome kOutcomes[] = {
    {"ok",
     [](LoopbackConnection& c) { c.send(LoopbackServer::Response("HTTP/1.1 200 OK", "", "b")); }, 5,
     200, "/start", FetchError::None, "", true},
    {"server error",
     [](LoopbackConnection& c) {
         c.send(LoopbackServer::Response("HTTP/1.1 500 Internal Server Error", "", "oops"));
     },
     5, 500, "/start", FetchError::None, "", true},
    {"redirect",
     [](LoopbackConnection& c) {
         if (c.request().starts_with("GET /start ")) {
             c.send(LoopbackServer::Response("HTTP/1.1 302 Found", "Location: /login?x=1\r\n", ""));
         } else {
             c.send(LoopbackServer::Response("HTTP/1.1 200 OK", "", "login page"));
         }
     },
     5, 200, "/login?x=1", FetchError::None, "", true},
    {"connection refused", nullptr, 5, 0, nullptr, FetchError::Transfer, "connect", false},
    {"time-out", [](LoopbackConnection& c) { c.waitForPeerClose(10s); }, 1, 0, nullptr,
     FetchError::Transfer, "Timeout", false},
    {"announced body over the limit",
     [](LoopbackConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 70000000\r\n\r\nxx");
         c.waitForPeerClose(5s);
     },
     5, 0, nullptr, FetchError::TooLarge, "size limit", false},
};

class HttpFetchOutcomeTest : public HttpFetchTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(HttpFetchOutcomeTest, SaysWhatHappened) {
    const Outcome& want = GetParam();
    std::optional<LoopbackServer> server;
    std::string base;
    if (want.serve) {
        server.emplace(want.serve);
        base = server->url("");
    } else {
        LoopbackServer gone(ok());
        base = gone.url("");
    }
    HttpFetchRequest request = at(base + "/start");
    request.timeoutSeconds = want.timeoutSeconds;
    const HttpFetchResult result = HttpFetch(request);
    EXPECT_EQ(result.error, want.error) << result.errorText;
    EXPECT_EQ(result.status, want.status);
    EXPECT_EQ(result.finalUrl, want.finalPath ? base + want.finalPath : "");
    EXPECT_THAT(result.errorText, ::testing::HasSubstr(want.errorTextHas));
    EXPECT_EQ(result.errorText.empty(), want.error == FetchError::None);
    EXPECT_EQ(!result.body.empty(), want.bodyBack);
    EXPECT_EQ(result.Answered(), want.error == FetchError::None);
    EXPECT_EQ(result.Succeeded(), want.status == 200);
}

INSTANTIATE_TEST_SUITE_P(Ends, HttpFetchOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& param) {
                             std::string name;
                             for (const char ch : std::string(param.param.name)) {
                                 name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch
                                                                                             : '_');
                             }
                             return name;
                         });

// An option libcurl refuses fails the request before anything is sent, naming the option.
TEST_F(HttpFetchTest, RefusedOptionFailsTheRequestAndNamesIt) {
    const std::string overLong(8'000'001, 'u'); // past libcurl's limit for a string option
    struct Case {
        std::string HttpFetchRequest::*field;
        const char* option;
    };
    for (const Case& c : {Case{&HttpFetchRequest::userName, "CURLOPT_USERNAME"},
                          Case{&HttpFetchRequest::proxy, "CURLOPT_PROXY"},
                          Case{&HttpFetchRequest::cookieText, "CURLOPT_COOKIE"}}) {
        HttpFetchRequest request;
        request.*c.field = overLong;
        EXPECT_EQ(sent(request), "") << c.option;
        EXPECT_EQ(m_result.error, FetchError::Refused) << c.option;
        EXPECT_THAT(m_result.errorText, ::testing::HasSubstr(c.option));
        EXPECT_EQ(m_result.status, 0);
    }
}

// --- waiting ----------------------------------------------------------------------------------

TEST_F(HttpFetchTest, PumpRunsOnTheCallingThreadWhileWaiting) {
    LoopbackServer server([](LoopbackConnection& c) {
        c.pause(300ms);
        c.send(LoopbackServer::Response("HTTP/1.1 200 OK", "", "late"));
    });
    std::atomic<int> calls{0};
    std::atomic<bool> elsewhere{false};
    const auto caller = std::this_thread::get_id();
    SetMessagePump([&] {
        ++calls;
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    HttpFetchRequest request = at(server.url());
    request.pumpMessages = true;
    const auto pumped = HttpFetch(request);
    const int pumpedCalls = calls;
    request.pumpMessages = false;
    const auto plain = HttpFetch(request);
    SetMessagePump({});
    EXPECT_EQ(pumped.body, "late");
    EXPECT_GT(pumpedCalls, 0);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(plain.body, "late");
    EXPECT_EQ(calls, pumpedCalls); // pumpMessages off: the pump is left alone
}

// Bad answers: each ends with the empty result within the time-out, and the connection is
// closed by the time HttpFetch returns (nothing is left running on the caller's memory).
struct BadAnswer {
    const char* name;
    std::function<void(LoopbackConnection&)> serve;
};

void PrintTo(const BadAnswer& answer, std::ostream* out) {
    *out << answer.name;
}

std::string chunk(std::size_t size) {
    char head[32];
    std::snprintf(head, sizeof head, "%zx\r\n", size);
    return head + std::string(size, 'z') + "\r\n";
}

const BadAnswer kBadAnswers[] = {
    {"never answers", [](LoopbackConnection& c) { c.waitForPeerClose(10s); }},
    {"trickles a byte a second",
     [](LoopbackConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
         while (c.send("x") && c.pause(1s)) {
         }
     }},
    {"resets mid-body",
     [](LoopbackConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'));
         c.pause(100ms);
         c.reset();
     }},
    {"closes mid-body",
     [](LoopbackConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'));
         c.finishSending();
     }},
    {"malformed chunked encoding",
     [](LoopbackConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz!\r\n");
         c.waitForPeerClose(5s);
     }},
    {"binary garbage",
     [](LoopbackConnection& c) {
         std::string junk;
         for (int i = 0; i < 4096; ++i) {
             junk.push_back(static_cast<char>((i * 131 + 7) % 256));
         }
         c.send(junk);
     }},
    {"header line over curl's limit",
     [](LoopbackConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nX-Huge: " + std::string(200 * 1024, 'h') +
                "\r\nContent-Length: 2\r\n\r\nok");
     }},
    {"announces a body over 64 MiB",
     [](LoopbackConnection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 70000000\r\n\r\nxx");
         c.waitForPeerClose(5s);
     }},
};

class HttpFetchBadAnswerTest : public HttpFetchTest,
                               public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(HttpFetchBadAnswerTest, GivesTheEmptyResult) {
    std::atomic<bool> peerClosed{false};
    std::atomic<bool> served{false};
    const auto serve = GetParam().serve;
    auto server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c) {
        serve(c);
        peerClosed = c.waitForPeerClose(3s);
        served = true;
    });
    HttpFetchRequest request = at(server->url());
    request.timeoutSeconds = 2;
    request.wantHeaders = true;
    request.wantCookies = true;
    const auto result = HttpFetch(request);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.responseHeaders, "");
    EXPECT_EQ(result.responseCookies, "");
    for (int i = 0; i < 500 && !served; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    server.reset();
    EXPECT_TRUE(served);
    EXPECT_TRUE(peerClosed) << "the connection outlived the call";
}

INSTANTIATE_TEST_SUITE_P(Answers, HttpFetchBadAnswerTest, ::testing::ValuesIn(kBadAnswers),
                         [](const auto& param) {
                             std::string name;
                             for (const char ch : std::string(param.param.name)) {
                                 name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch
                                                                                             : '_');
                             }
                             return name;
                         });

TEST_F(HttpFetchTest, StreamPastTheLimitIsCutShort) {
    std::atomic<int> piecesSent{0};
    {
        LoopbackServer server([&](LoopbackConnection& c) {
            c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            const std::string piece = chunk(std::size_t{1} << 20);
            while (piecesSent < 400 && c.send(piece)) {
                ++piecesSent;
            }
        });
        HttpFetchRequest request = at(server.url());
        request.timeoutSeconds = 20;
        const HttpFetchResult result = HttpFetch(request);
        EXPECT_EQ(result.body, "");
        EXPECT_EQ(result.error, FetchError::TooLarge);
    }
    EXPECT_GE(piecesSent, 60);
    EXPECT_LT(piecesSent, 400) << "the reader never stopped";
}

TEST_F(HttpFetchTest, LongHeaderLineWithinLimitsStillWorks) {
    const auto result = fetchWithCookies(LoopbackServer::Response(
        "HTTP/1.1 200 OK",
        "X-Long: " + std::string(64 * 1024, 'l') + "\r\nSet-Cookie: k=v; path=/\r\n", "ok"));
    EXPECT_EQ(result.body, "ok");
    EXPECT_EQ(result.responseCookies, "k=v");
}

TEST_F(HttpFetchTest, UnreachableHostsGiveTheEmptyResult) {
    std::uint16_t closedPort = 0;
    {
        LoopbackServer gone(ok());
        closedPort = gone.port();
    }
    for (const std::string& url : {std::string("http://no-such-host.invalid/"),
                                   "http://127.0.0.1:" + std::to_string(closedPort) + "/",
                                   std::string("ftp://127.0.0.1/"), std::string("not a url")}) {
        HttpFetchRequest request = at(url);
        request.timeoutSeconds = 2;
        request.wantHeaders = true;
        const auto result = HttpFetch(request);
        EXPECT_EQ(result.body, "") << url;
        EXPECT_EQ(result.responseHeaders, "") << url;
    }
}

} // namespace
} // namespace quorvel::web
