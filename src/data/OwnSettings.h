// Quorvel's own settings, 程序设置.db: everything new that is not one of the four shipped tables
// (templates, alert channels, restart options, backup place, per-item choices). The four shipped
// tables keep their shape; this file is Quorvel's own SQLite file beside them, created where it
// is missing at the first write, readable and writable by the owner only.
//
// Keys are ASCII ("template.shop", "item.<gbk title>.shared" ...), values are bytes (GBK texts,
// like the tables). A key that is not set reads as nullopt: the caller's default holds, and every
// default keeps the program's original behaviour.
//
// Every call is one sequence: open, one transaction under the process-wide table lock, close.
// Thread-safe: as Tables.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::data {

// 程序设置.db inside a data directory.
std::filesystem::path OwnSettingsFile(const std::filesystem::path& dataDirectory);

// Why a read or write of the settings failed.
struct OwnSettingsResult {
    enum class Problem { None, NotOurs, Damaged, ReadOnly, DiskFull, WriteFailed };
    Problem problem = Problem::None;
    std::string reason; // short English words with SQLite's own, for diagnostics
    bool ok() const { return problem == Problem::None; }
};

// A change of several keys at once: a value writes the key, nullopt removes it.
using OwnSettingsChange = std::map<std::string, std::optional<std::string>>;

class OwnSettings {
  public:
    explicit OwnSettings(std::filesystem::path dataDirectory);

    const std::filesystem::path& File() const { return m_file; }

    // The key's value; nullopt when it is not set, the file is missing or it cannot be read
    // (the default then holds; Check() tells which).
    [[nodiscard]] std::optional<std::string> Read(std::string_view key) const;
    // Every key that starts with prefix (all keys for an empty prefix), by key.
    [[nodiscard]] std::map<std::string, std::string> ReadAll(std::string_view prefix = {}) const;

    // Writes one key (creating the file where missing).
    [[nodiscard]] OwnSettingsResult Write(std::string_view key, std::string_view value);
    [[nodiscard]] OwnSettingsResult Remove(std::string_view key);
    // Applies every change in one transaction: all or none.
    [[nodiscard]] OwnSettingsResult Apply(const OwnSettingsChange& change);

    // Opens the file and checks that it is ours, whole and writable; a missing file is fine
    // (nothing set yet). Changes nothing.
    [[nodiscard]] OwnSettingsResult Check() const;

  private:
    std::filesystem::path m_file;
};

// The prefix of one watched item's choices: "item." + its name (GBK bytes) + ".".
std::string ItemSettingsPrefix(std::string_view itemName);

// The per-item choice "one key to many buyers" (a shared account, a link): "1" when the seller
// chose it. Off by default: a key already delivered is never delivered to a second buyer.
inline constexpr std::string_view kSharedKeysChoice = "shared-keys";
std::string SharedKeysKey(std::string_view itemName);
bool ItemSharesKeys(const OwnSettings& settings, std::string_view itemName);

// Moves every choice of one item to its new name, or removes them when there is none (the item
// was deleted): all in one transaction. Nothing is written when the item has no choices.
[[nodiscard]] OwnSettingsResult MoveItemSettings(OwnSettings& settings, std::string_view oldName,
                                                 std::optional<std::string_view> newName);

} // namespace quorvel::data
