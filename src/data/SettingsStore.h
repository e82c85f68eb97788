// The stored settings in the settings table 配置, each the first record whose 配置名 is its key,
// byte for byte: the IM client's program path ("阿里旺旺核心文件路径", never added), and the
// alert settings ("库存提醒数量", "提醒网址"), added on save to files older than them.
#pragma once

#include "data/ImClientPathStore.h"
#include "data/Tables.h"

#include <cstdint>
#include <string>

namespace quorvel::data {

struct AlertSettings {
    // Low-stock threshold for every item; 0 switches low-stock alerts off.
    std::int32_t stockAlertLevel = 5;
    std::string webhookUrl; // empty: desktop alerts only
    bool operator==(const AlertSettings&) const = default;
};

class SettingsStore : public ImClientPathStore {
  public:
    // REQUIRES: tables outlives this store.
    explicit SettingsStore(Tables& tables) : m_tables(tables) {}

    // Empty when 配置 cannot be opened or holds no record with the key.
    std::string ReadImClientPath() override;
    // False when 配置 cannot be opened, lacks the record or the write fails.
    bool WriteImClientPath(std::string_view path) override;

    // Defaults for records the file lacks; the threshold by the text-to-integer rule, negative
    // read as 0.
    AlertSettings ReadAlertSettings() const;
    // Both records, in one write each; false when 配置 cannot be opened or written.
    bool WriteAlertSettings(const AlertSettings& settings);

  private:
    Tables& m_tables;
};

} // namespace quorvel::data
