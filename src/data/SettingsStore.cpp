#include "data/SettingsStore.h"

#include "text/Gbk.h"
#include "text/Texts.h"

#include <algorithm>

namespace quorvel::data {

std::string SettingsStore::ReadImClientPath() {
    return m_tables.ReadSetting(text::kSettingImClientPath.gbk).value_or(std::string());
}

bool SettingsStore::WriteImClientPath(std::string_view path) {
    return m_tables.WriteSetting(text::kSettingImClientPath.gbk, path);
}

AlertSettings SettingsStore::ReadAlertSettings() const {
    AlertSettings settings;
    if (const auto level = m_tables.ReadSetting(text::kSettingStockAlertLevel.gbk)) {
        settings.stockAlertLevel = std::max(0, text::TextToInt(*level));
    }
    settings.webhookUrl = m_tables.ReadSetting(text::kSettingAlertUrl.gbk).value_or(std::string());
    return settings;
}

bool SettingsStore::WriteAlertSettings(const AlertSettings& settings) {
    const std::int32_t level = std::max(0, settings.stockAlertLevel);
    return m_tables.StoreSettings(
        {{std::string(text::kSettingStockAlertLevel.gbk), text::IntToText(level)},
         {std::string(text::kSettingAlertUrl.gbk), settings.webhookUrl}});
}

} // namespace quorvel::data
