// Quorvel's own settings file: created at the first write for the owner alone, all-or-none
// changes, and a file that is not ours or cannot be written is reported, never overwritten.
#include "data/OwnSettings.h"

#include "data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorvel::data {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(OwnSettings, CreatedAtFirstWriteForTheOwnerAloneAndKeepsBytes) {
    TempDir dir;
    OwnSettings settings(dir.path());
    EXPECT_FALSE(settings.Read("template.shop"));
    EXPECT_TRUE(settings.Check().ok()) << "a missing file is nothing set yet";
    EXPECT_FALSE(fs::exists(settings.File())) << "reads never create the file";

    const std::string gbk = "\xc4\xe3\xba\xc3\x00\xff"; // GBK text with a NUL and a high byte
    ASSERT_TRUE(settings.Write("template.shop", std::string(gbk.data(), 6)).ok());
    EXPECT_EQ(settings.Read("template.shop"), std::string(gbk.data(), 6));
    EXPECT_EQ(fs::status(settings.File()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(settings.Write("template.shop", "second").ok());
    EXPECT_EQ(settings.Read("template.shop"), "second");
    ASSERT_TRUE(settings.Remove("template.shop").ok());
    EXPECT_FALSE(settings.Read("template.shop"));
}

TEST(OwnSettings, PrefixesAreBytesNotPatterns) {
    TempDir dir;
    OwnSettings settings(dir.path());
    ASSERT_TRUE(settings.Apply({{"item.a%.x", "1"}, {"item.ab.x", "2"}, {"Item.a%.y", "3"}}).ok());
    const auto found = settings.ReadAll("item.a%");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->second, "1");
    EXPECT_EQ(settings.ReadAll().size(), 3u);
}

// A rename carries an item's choices, a delete takes them; an item whose name begins with the
// other's name and a dot keeps its own.
TEST(OwnSettings, ItemChoicesFollowTheirItem) {
    TempDir dir;
    OwnSettings settings(dir.path());
    ASSERT_TRUE(settings.Write(SharedKeysKey("a"), "1").ok());
    ASSERT_TRUE(settings.Write("item.a.low-stock", "5").ok());
    ASSERT_TRUE(settings.Write(SharedKeysKey("a.x"), "1").ok());
    ASSERT_TRUE(MoveItemSettings(settings, "a", "b").ok());
    EXPECT_TRUE(ItemSharesKeys(settings, "b"));
    EXPECT_EQ(settings.Read("item.b.low-stock"), "5");
    EXPECT_FALSE(ItemSharesKeys(settings, "a"));
    EXPECT_TRUE(ItemSharesKeys(settings, "a.x"));
    ASSERT_TRUE(MoveItemSettings(settings, "b", std::nullopt).ok());
    EXPECT_EQ(settings.ReadAll("item.b."), (std::map<std::string, std::string>{}));
    EXPECT_EQ(settings.ReadAll().size(), 1u);
}

TEST(OwnSettings, AFileThatIsNotOursIsReportedAndLeftAlone) {
    TempDir dir;
    OwnSettings settings(dir.path());
    {
        std::ofstream other(settings.File(), std::ios::binary);
        other << "not a database at all";
    }
    const auto result = settings.Write("a", "b");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(settings.Check().ok());
    std::ifstream in(settings.File(), std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "not a database at all");
    EXPECT_FALSE(settings.Read("a"));
}

TEST(OwnSettings, AWriteProtectedFileSaysReadOnlyAndKeepsItsValues) {
    TempDir dir;
    OwnSettings settings(dir.path());
    ASSERT_TRUE(settings.Write("a", "1").ok());
    testing::MakeReadOnly(settings.File());
    const auto result = settings.Apply({{"a", "2"}, {"b", std::nullopt}});
    EXPECT_EQ(result.problem, OwnSettingsResult::Problem::ReadOnly) << result.reason;
    EXPECT_EQ(settings.Check().problem, OwnSettingsResult::Problem::ReadOnly);
    EXPECT_EQ(settings.Read("a"), "1");
}

} // namespace
} // namespace quorvel::data
