#include "DataTestSupport.h"
#include "data/OwnSettings.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace quorvel::data {
namespace {

using testing::TempDir;

struct ToolRun {
    int exitCode;
    std::string out;
};

ToolRun tool(const std::string& command, const std::filesystem::path& target) {
    const std::string quoted = target.empty() ? "" : " '" + target.string() + "'";
    const std::string line = std::string(QUORVEL_TABLES_TOOL) + " " + command + quoted + " 2>&1";
    std::FILE* pipe = popen(line.c_str(), "r");
    ToolRun run{-1, {}};
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(QuorvelTablesTool, CreateRefusesToOverwriteAndCheckSeesDamage) {
    TempDir dir;
    const auto data = dir.path() / "data";
    ASSERT_EQ(tool("create", data).exitCode, 0);
    EXPECT_EQ(tool("check", data).exitCode, 0);
    Tables tables(data);
    ASSERT_TRUE(tables.AddWatchedItem({"A", "", 0, true}));
    const auto watched = TableFile(data, TableId::Watched);
    const auto before = testing::ReadBytes(watched);

    const ToolRun again = tool("create", data);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.out.find("exists"), std::string::npos) << again.out;
    EXPECT_EQ(testing::ReadBytes(watched), before);

    std::filesystem::remove(TableFile(data, TableId::Settings));
    testing::WriteBytes(TableFile(data, TableId::Stock), "not a table");
    const ToolRun checked = tool("check", data);
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.out.find("ok      监控宝贝.edb"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("FAILED  库存卡密.edb"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("FAILED  配置.edb: missing"), std::string::npos) << checked.out;
}

TEST(QuorvelTablesTool, DumpPrintsUtf8WithMarksAndEscapes) {
    TempDir dir;
    ASSERT_TRUE(CreateShippedTables(dir.path()));
    Tables tables(dir.path());
    ASSERT_TRUE(tables.AddStockCards({{"\xD4\xC2\xBF\xA8", "n1", "p1"}, // 月卡
                                      {"B", "two\tparts", "line\nend\\"},
                                      {"\x01", "\xB6", "\x95\x5C"}}));
    ASSERT_TRUE(tables.MarkStockCard(2));
    const ToolRun dumped = tool("dump", TableFile(dir.path(), TableId::Stock));
    EXPECT_EQ(dumped.exitCode, 0);
    EXPECT_EQ(dumped.out, "mark\t宝贝名称\t宝贝卡号\t宝贝卡密\n"
                          "\t月卡\tn1\tp1\n"
                          "*\tB\ttwo\\tparts\tline\\nend\\\\\n"
                          "\t\\x01\t\\xB6\t昞\n");
    const ToolRun settings = tool("dump", TableFile(dir.path(), TableId::Settings));
    EXPECT_EQ(settings.out, "mark\t配置名\t配置数据\n\t阿里旺旺核心文件路径\t\n\t库存提醒数量\t5\n"
                            "\t提醒网址\t\n");
    const ToolRun missing = tool("dump", dir.path() / "none.edb");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("cannot be opened"), std::string::npos);
}

TEST(QuorvelTablesTool, ImportPrintsCountsButNoKeyAndExportWritesCsv) {
    TempDir dir;
    const auto data = dir.path() / "data";
    ASSERT_EQ(tool("create", data).exitCode, 0);
    Tables tables(data);
    ASSERT_TRUE(tables.AddStockCards({{"other", "SECRET-1", "PW-1"}}));
    testing::WriteBytes(dir / "cards.txt",
                        "SECRET-1----PW-1\nSECRET-2----PW-2\n----x\nSECRET-2----PW-2\n");
    const std::string args = "'" + data.string() + "' 月卡 '" + (dir / "cards.txt").string() + "'";

    const ToolRun checked = tool("import " + args, {});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("read 3 cards, 1 unreadable"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("stored 1, duplicates 2"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("line 1: in stock under item \"other\""), std::string::npos);
    EXPECT_NE(checked.out.find("line 4: repeats line 2"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find("SECRET"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find("PW-"), std::string::npos) << checked.out;

    const ToolRun anyway = tool("import " + args + " --allow-duplicates", {});
    EXPECT_EQ(anyway.exitCode, 0) << anyway.out;
    EXPECT_NE(anyway.out.find("stored 3,"), std::string::npos) << anyway.out;
    EXPECT_EQ(tables.ReadStockCards("\xD4\xC2\xBF\xA8").size(), 4u); // 月卡 in GBK

    // --allow-duplicates never stores a key already delivered, unless the item shares keys.
    ASSERT_TRUE(tables.AppendDeliveredRecord(
        {"\xD4\xC2\xBF\xA8", "O-1", "buyer", "1", "SOLD-1", "PW-9", "", "t"}));
    testing::WriteBytes(dir / "sold.txt", "SOLD-1 PW-9\n");
    const std::string soldArgs =
        "'" + data.string() + "' 月卡 '" + (dir / "sold.txt").string() + "' --allow-duplicates";
    const ToolRun sold = tool("import " + soldArgs, {});
    EXPECT_NE(sold.out.find("stored 0, already delivered 1"), std::string::npos) << sold.out;
    EXPECT_EQ(tables.ReadStockCards("\xD4\xC2\xBF\xA8").size(), 4u);
    ASSERT_TRUE(OwnSettings(data).Write(SharedKeysKey("\xD4\xC2\xBF\xA8"), "1").ok());
    const ToolRun shared = tool("import " + soldArgs, {});
    EXPECT_NE(shared.out.find("stored 1,"), std::string::npos) << shared.out;
    EXPECT_EQ(tables.ReadStockCards("\xD4\xC2\xBF\xA8").size(), 5u);

    testing::WriteBytes(dir / "bad.txt", "A1 P1\nA2 \x81\x20\n");
    const ToolRun bad =
        tool("import '" + data.string() + "' x '" + (dir / "bad.txt").string() + "'", {});
    // The line that is neither encoding is refused by its number; the readable one is stored.
    EXPECT_EQ(bad.exitCode, 0) << bad.out;
    EXPECT_NE(bad.out.find("unreadable: line 2: neither UTF-8 nor GBK"), std::string::npos)
        << bad.out;
    EXPECT_EQ(tables.ReadStockCards("x").size(), 1u);

    const auto out = dir / "stock.csv";
    const ToolRun exported = tool("export '" + TableFile(data, TableId::Stock).string() + "'", out);
    EXPECT_EQ(exported.exitCode, 0) << exported.out;
    EXPECT_NE(exported.out.find("exported 7 records"), std::string::npos) << exported.out;
    EXPECT_EQ(testing::ReadBytes(out).substr(0, 3), "\xEF\xBB\xBF");

    // The export imports back exactly into another data directory: the rows of 月卡 under 月卡,
    // the rows of the other items listed and left out.
    const auto again = dir.path() / "again";
    ASSERT_EQ(tool("create", again).exitCode, 0);
    const ToolRun back =
        tool("import '" + again.string() + "' 月卡 '" + out.string() + "' --allow-duplicates", {});
    EXPECT_EQ(back.exitCode, 0) << back.out;
    EXPECT_NE(back.out.find("belongs to another item"), std::string::npos) << back.out;
    const auto cardsOf = [](const std::vector<StockCard>& cards) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const StockCard& c : cards) {
            pairs.emplace_back(c.cardNumber, c.cardPassword);
        }
        return pairs;
    };
    EXPECT_EQ(cardsOf(Tables(again).ReadStockCards("\xD4\xC2\xBF\xA8")),
              cardsOf(tables.ReadStockCards("\xD4\xC2\xBF\xA8")));
}

} // namespace
} // namespace quorvel::data
