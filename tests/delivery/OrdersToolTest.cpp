// quorvel-orders prints each order on one line, whatever bytes the page put in its fields.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvel::delivery {
namespace {

std::string sourceFile(const std::string& relative) {
    const char* root = std::getenv("QUORVEL_SOURCE_DIR");
    return quorvel::testing::ReadBytes(std::filesystem::path(root != nullptr ? root : ".") /
                                       relative);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string ordersOf(const std::string& page) {
    quorvel::testing::TempDir dir;
    const auto file = dir.path() / "page.htm";
    quorvel::testing::WriteBytes(file, page);
    const std::string command = std::string(QUORVEL_ORDERS_TOOL) + " '" + file.string() + "'";
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        EXPECT_EQ(::pclose(pipe), 0);
    }
    return out.substr(0, out.find("# "));
}

TEST(QuorvelOrdersTool, ControlBytesInFieldsAreWrittenOut) {
    std::string page = sourceFile("tools/quorvel-orders/sample-page.htm");
    // 周卡 becomes a title holding every kind of byte that could break the line or the columns,
    // and a double-byte character whose second byte is a backslash (0x95 0x5C, 昞).
    page = replaced(page, "title=\"\xD6\xDC\xBF\xA8\"",
                    "title=\"A\tB\r\nC\x01"
                    "D\\E\x7F\x95\x5C\"");
    page = replaced(page, "nick=\xC2\xF2\xBC\xD2\xD2\xD2&", "nick=x\ty&");
    page = replaced(page, "order_id=9001&", "order_id=90\n01&");
    EXPECT_EQ(ordersOf(page), "1001\t月卡 — 30天\t25\t2\t2\t买家甲\t90\\n01\n"
                              "1002\tA\\tB\\r\\nC\\x01D\\\\E\\x7F昞\t0.3\t3\t2\tx\\ty\t9002\n");
}

} // namespace
} // namespace quorvel::delivery
