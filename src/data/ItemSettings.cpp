#include "data/ItemSettings.h"

#include <charconv>

namespace quorvel::data {

std::string ItemSettingKey(std::string_view gbkTitle, std::string_view name) {
    std::string key = "item.";
    key.append(gbkTitle).append(".").append(name);
    return key;
}

std::optional<std::int32_t> ItemLowStockLevel(const OwnSettings& settings,
                                              std::string_view gbkTitle) {
    const auto stored = settings.Read(ItemSettingKey(gbkTitle, kItemLowStock));
    if (!stored) {
        return std::nullopt;
    }
    std::int32_t level = 0;
    const char* end = stored->data() + stored->size();
    const auto [ptr, ec] = std::from_chars(stored->data(), end, level);
    if (stored->empty() || ec != std::errc() || ptr != end || level < 0) {
        return std::nullopt;
    }
    return level;
}

} // namespace quorvel::data
