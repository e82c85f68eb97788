// LocateImClient's three outcomes over the real settings store, with the registry and the file
// system faked at their ports.
#include "im/ImClientLocator.h"

#include "data/DataTestSupport.h"
#include "data/RecordTable.h"
#include "data/SettingsStore.h"
#include "data/ShippedTables.h"
#include "text/Texts.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel::im {
namespace {

using platform::RegistryValue;
using platform::RegistryValueKind;

class FakeRegistry : public platform::Registry {
  public:
    std::optional<RegistryValue> value;
    std::vector<std::string> keysRead;
    std::optional<RegistryValue> ReadClassesRootDefault(std::string_view keyPath) override {
        keysRead.emplace_back(keyPath);
        return value;
    }
};

class FakeFileProbe : public platform::FileProbe {
  public:
    std::set<std::string, std::less<>> existing;
    bool Exists(std::string_view path) override { return existing.contains(path); }
};

enum class Outcome { Known, Stored, NotInstalled };

struct Case {
    const char* name;
    std::string stored;                // the path in 配置 before the start
    std::vector<std::string> existing; // names the file system holds
    std::optional<RegistryValue> registered;
    Outcome outcome;
    std::string storedAfter;
};

const RegistryValue Str(std::string text) {
    return {RegistryValueKind::String, std::move(text)};
}

std::vector<Case> Cases() {
    const std::string quotedDir = "C:\\Program Files\\AliWangWang\\AliIM.exe";
    return {
        {"stored file exists",
         "C:\\Ali\\AliIM.exe",
         {"C:\\Ali\\AliIM.exe"},
         Str("D:\\x.exe"),
         Outcome::Known,
         "C:\\Ali\\AliIM.exe"},
        {"stored folder exists",
         "C:\\Ali",
         {"C:\\Ali"},
         Str("D:\\x.exe"),
         Outcome::Known,
         "C:\\Ali"},
        {"stored path is gone",
         "C:\\Old\\AliIM.exe",
         {},
         Str("D:\\New\\AliIM.exe"),
         Outcome::Stored,
         "D:\\New\\AliIM.exe"},
        {"empty stored path never exists",
         "",
         {""},
         Str("D:\\AliIM.exe"),
         Outcome::Stored,
         "D:\\AliIM.exe"},
        {"unquoted value with spaces",
         "",
         {},
         Str("C:\\Program Files\\AliIM.exe %1"),
         Outcome::Stored,
         "C:\\Program"},
        {"quoted value with spaces",
         "",
         {},
         Str("\"" + quotedDir + "\" \"%1\""),
         Outcome::Stored,
         quotedDir},
        {"quote never closed",
         "",
         {},
         Str("\"C:\\Ali Wang\\AliIM.exe"),
         Outcome::Stored,
         "C:\\Ali Wang\\AliIM.exe"},
        {"value starting with a space", "old", {}, Str(" C:\\AliIM.exe"), Outcome::Stored, ""},
        {"space as a trail byte is no separator",
         "",
         {},
         Str("C:\\\x81 Ali\\AliIM.exe %1"),
         Outcome::Stored,
         "C:\\\x81 Ali\\AliIM.exe"},
        {"expandable value (the port expands it)",
         "",
         {},
         RegistryValue{RegistryValueKind::ExpandString, "C:\\Users\\me\\AliIM.exe \"%1\""},
         Outcome::Stored,
         "C:\\Users\\me\\AliIM.exe"},
        {"value of another type",
         "old",
         {},
         RegistryValue{RegistryValueKind::Other, ""},
         Outcome::Stored,
         ""},
        {"key without default value", "old", {}, RegistryValue{}, Outcome::NotInstalled, "old"},
        {"missing key", "old", {}, std::nullopt, Outcome::NotInstalled, "old"},
    };
}

TEST(LocateImClient, OutcomesOverStoredPathAndRegistration) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        ASSERT_TRUE(data::CreateShippedTables(dir.path()));
        data::Tables tables(dir.path());
        data::SettingsStore store(tables);
        ASSERT_TRUE(store.WriteImClientPath(c.stored));

        FakeRegistry registry;
        registry.value = c.registered;
        FakeFileProbe probe;
        probe.existing.insert(c.existing.begin(), c.existing.end());
        const ImClientLocation located = LocateImClient(store, {registry, probe});

        EXPECT_EQ(store.ReadImClientPath(), c.storedAfter);
        switch (c.outcome) {
        case Outcome::Known:
            EXPECT_EQ(located, ImClientLocation::AlreadyKnown);
            EXPECT_TRUE(registry.keysRead.empty());
            break;
        case Outcome::Stored:
            EXPECT_EQ(located, ImClientLocation::Stored);
            EXPECT_EQ(registry.keysRead, std::vector<std::string>{"aliim\\Shell\\Open\\Command"});
            break;
        case Outcome::NotInstalled:
            // The box, the download page and the end are the caller's (app/StartupSequence).
            EXPECT_EQ(located, ImClientLocation::NotInstalled);
            break;
        }
    }
}

// Without the record the path found is not kept: every start goes to the registry again.
TEST(LocateImClient, WithoutTheSettingRecordEveryStartReadsTheRegistry) {
    testing::TempDir dir;
    const data::TableDefinition& shipped = data::ShippedDefinition(data::TableId::Settings);
    ASSERT_TRUE(data::RecordTable::Create(data::TableFile(dir.path(), data::TableId::Settings),
                                          shipped.fields, shipped.indexed, {}));
    data::Tables tables(dir.path());
    data::SettingsStore store(tables);
    FakeRegistry registry;
    registry.value = Str("C:\\AliIM.exe");
    FakeFileProbe probe;
    probe.existing.insert("C:\\AliIM.exe");
    const ImClientPorts ports{registry, probe};

    EXPECT_EQ(LocateImClient(store, ports), ImClientLocation::Stored);
    EXPECT_EQ(LocateImClient(store, ports), ImClientLocation::Stored);
    EXPECT_EQ(registry.keysRead.size(), 2u);
    EXPECT_EQ(store.ReadImClientPath(), "");
}

} // namespace
} // namespace quorvel::im
