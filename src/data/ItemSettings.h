// Per-item choices in Quorvel's own settings: keys "item.<GBK title>.<name>".
#pragma once

#include "data/OwnSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::data {

// "item.<title>.<name>" (the title's GBK bytes as they are).
std::string ItemSettingKey(std::string_view gbkTitle, std::string_view name);

// The name of an item's own low-stock level: overrides the shop's 库存提醒数量 for the item.
inline constexpr std::string_view kItemLowStock = "low-stock";

// The item's own low-stock level; nullopt when it has none (or it is not a number).
std::optional<std::int32_t> ItemLowStockLevel(const OwnSettings& settings,
                                              std::string_view gbkTitle);

} // namespace quorvel::data
