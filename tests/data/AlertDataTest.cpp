// What the alerts read from the tables: stock counts per item from one grouped query, and the
// two alert settings in 配置, including files older than those settings.
#include "DataTestSupport.h"
#include "data/SettingsStore.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "support/Allot.h"
#include "text/Texts.h"

#include <gtest/gtest.h>

namespace quorvel::data {
namespace {

using quorvel::testing::TempDir;
namespace t = quorvel::text;

const std::string kA = "\xD4\xC2\xBF\xA8"; // 月卡
const std::string kB = "B";

DeliveredRecord recordFor(const StockCard& card) {
    return DeliveredRecord{card.itemName,     "9001", "buyer", "1", card.cardNumber,
                           card.cardPassword, "",     "t"};
}

// Every count the grouped query gives must equal the item's own count.
void expectCounts(const Tables& tables, const std::map<std::string, std::int64_t>& expected) {
    const auto counts = tables.CountStockByItem();
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(*counts, expected);
    for (const auto& [item, n] : expected)
        EXPECT_EQ(tables.CountStockCards(item), n);
}

TEST(StockCounts, FollowAddsDeliveriesDeletesAndRenames) {
    TempDir dir;
    ASSERT_TRUE(CreateShippedTables(dir.path()));
    Tables tables(dir.path());
    expectCounts(tables, {});
    ASSERT_TRUE(tables.AddStockCards(
        {{kA, "1", "p", 0, 0}, {kA, "2", "p", 0, 0}, {kA, "3", "p", 0, 0}, {kB, "4", "p", 0, 0}}));
    expectCounts(tables, {{kA, 3}, {kB, 1}});

    ASSERT_TRUE(testing::Allot(dir.path(), "9001", kA, 2, recordFor).taken());
    expectCounts(tables, {{kA, 1}, {kB, 1}});

    // A marked card is on its way out: not counted, before or after the purge.
    ASSERT_TRUE(tables.MarkStockCard(2));
    expectCounts(tables, {{kA, 1}});
    ASSERT_TRUE(tables.PurgeStock());
    expectCounts(tables, {{kA, 1}});

    tables.RenameItemStock(kA, kB);
    expectCounts(tables, {{kB, 1}});
    ASSERT_TRUE(tables.MarkItemStock(kB));
    ASSERT_TRUE(tables.PurgeStock());
    expectCounts(tables, {});

    std::filesystem::remove(TableFile(dir.path(), TableId::Stock));
    EXPECT_FALSE(tables.CountStockByItem().has_value());
}

TEST(AlertSettingsStore, ShippedFilesHoldTheDefaultsAndOlderFilesReadThemToo) {
    TempDir dir;
    ASSERT_TRUE(CreateShippedTables(dir.path()));
    Tables tables(dir.path());
    SettingsStore store(tables);
    EXPECT_EQ(tables.ReadSetting(t::kSettingStockAlertLevel.gbk), "5");
    EXPECT_EQ(tables.ReadSetting(t::kSettingAlertUrl.gbk), "");
    EXPECT_EQ(store.ReadAlertSettings(), (AlertSettings{5, ""}));

    // A file from before these settings: only the IM client's record.
    TempDir old;
    const auto& definition = ShippedDefinition(TableId::Settings);
    ASSERT_TRUE(RecordTable::Create(TableFile(old.path(), TableId::Settings), definition.fields,
                                    definition.indexed,
                                    {{std::string(t::kSettingImClientPath.gbk), "C:\\im.exe"}}));
    Tables oldTables(old.path());
    SettingsStore oldStore(oldTables);
    EXPECT_EQ(oldStore.ReadAlertSettings(), (AlertSettings{5, ""}));
    ASSERT_TRUE(oldStore.WriteAlertSettings({2, "https://robot.example/send?key=1"}));
    EXPECT_EQ(oldStore.ReadAlertSettings(), (AlertSettings{2, "https://robot.example/send?key=1"}));
    EXPECT_EQ(oldStore.ReadImClientPath(), "C:\\im.exe");
    // Saving again rewrites the records instead of adding more.
    ASSERT_TRUE(oldStore.WriteAlertSettings({7, ""}));
    auto file = RecordTable::Open(TableFile(old.path(), TableId::Settings));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->RecordCount(), 3);
    file.reset();
    EXPECT_EQ(oldStore.ReadAlertSettings(), (AlertSettings{7, ""}));
}

TEST(AlertSettingsStore, TheThresholdIsReadByTheTextToIntegerRuleNegativeAsZero) {
    TempDir dir;
    ASSERT_TRUE(CreateShippedTables(dir.path()));
    Tables tables(dir.path());
    SettingsStore store(tables);
    const std::pair<std::string, std::int32_t> cases[] = {
        {"12", 12}, {" 3 keys", 3}, {"abc", 0}, {"-4", 0}, {"", 0}, {"\xA3\xB1\xA3\xB2", 12}};
    for (const auto& [stored, level] : cases) {
        ASSERT_TRUE(tables.WriteSetting(t::kSettingStockAlertLevel.gbk, stored));
        EXPECT_EQ(store.ReadAlertSettings().stockAlertLevel, level) << stored;
    }
    ASSERT_TRUE(store.WriteAlertSettings({-9, ""}));
    EXPECT_EQ(tables.ReadSetting(t::kSettingStockAlertLevel.gbk), "0");
}

} // namespace
} // namespace quorvel::data
