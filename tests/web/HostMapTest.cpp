#include "web/HostMap.h"

#include "web/HttpFetch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace quorvel::web {
namespace {

TEST(HostMapTest, ParsesRoutes) {
    std::string error;
    const auto routes =
        ParseHostMap("Wuliu.Taobao.com=127.0.0.1:8081, member1.taobao.com = localhost:9000,"
                     "login.taobao.com=[::1]:8443",
                     &error);
    ASSERT_TRUE(routes) << error;
    ASSERT_EQ(routes->size(), 3u);
    EXPECT_EQ((*routes)[0].host, "wuliu.taobao.com");
    EXPECT_EQ((*routes)[0].address, "127.0.0.1");
    EXPECT_EQ((*routes)[0].port, 8081);
    EXPECT_EQ((*routes)[1].address, "localhost");
    EXPECT_EQ((*routes)[2].address, "[::1]");
    EXPECT_EQ((*routes)[2].port, 8443);
    EXPECT_EQ(HostResolverRules(*routes), "MAP wuliu.taobao.com 127.0.0.1:8081, MAP "
                                          "member1.taobao.com localhost:9000, MAP "
                                          "login.taobao.com [::1]:8443");
    EXPECT_TRUE(ParseHostMap("", &error)->empty());
    EXPECT_TRUE(ParseHostMap("  ", &error)->empty());
    EXPECT_EQ(HostResolverRules({}), "");
}

TEST(HostMapTest, RejectsMalformedText) {
    for (const char* bad :
         {"wuliu.taobao.com", "wuliu.taobao.com=127.0.0.1",
          "wuliu.taobao.com=127.0.0.1:", "wuliu.taobao.com=127.0.0.1:0",
          "wuliu.taobao.com=127.0.0.1:65536", "wuliu.taobao.com=127.0.0.1:80x", "=127.0.0.1:80",
          "a b=127.0.0.1:80", "a=:80", "a=1.2.3.4:80,", "a=1.2.3.4:80,,b=1.2.3.4:80",
          "a=1.2.3.4:80,a=1.2.3.4:81", "a/b=1.2.3.4:80", "a=1.2.3.4:80 MAP b"}) {
        std::string error;
        EXPECT_FALSE(ParseHostMap(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// The map is read once per process, so each case runs in a child of its own. A malformed map
// ends nothing inside the library: it is reported, and every request is refused rather than sent
// to the real host.
TEST(HostMapDeathTest, MalformedEnvironmentIsReportedAndRefusesRequests) {
    EXPECT_EXIT(
        {
            ::setenv("QUORVEL_HOST_MAP", "wuliu.taobao.com=127.0.0.1", 1);
            const auto complaint = HostMapComplaint();
            HttpFetchRequest request;
            request.url = "http://127.0.0.1:1/";
            const HttpFetchResult result = HttpFetch(request);
            const bool ok = complaint &&
                            complaint->starts_with("quorvel: QUORVEL_HOST_MAP is malformed: ") &&
                            ActiveHostMap().routes.empty() && result.error == FetchError::Refused &&
                            result.errorText.starts_with("QUORVEL_HOST_MAP is malformed");
            std::fprintf(stderr, "%s\n", complaint.value_or("no complaint").c_str());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "QUORVEL_HOST_MAP is malformed: entry");
}

TEST(HostMapDeathTest, WellFormedEnvironmentIsRead) {
    EXPECT_EXIT(
        {
            ::setenv("QUORVEL_HOST_MAP", "wuliu.taobao.com=127.0.0.1:1234", 1);
            const auto& routes = ActiveHostMap().routes;
            std::exit(routes.size() == 1 && routes[0].port == 1234 && !HostMapComplaint() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quorvel::web
