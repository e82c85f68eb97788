// The access sequences over the four table files of a data directory. Each call is one whole
// sequence: it opens its file, works inside one transaction under the process-wide table lock,
// and closes the file. A file that cannot be opened gives the call's empty result.
//
// Thread-safe: any thread may call any sequence; sequences wait for each other, never fail
// because another thread is inside a table.
#pragma once

#include "data/Records.h"
#include "data/StockCheck.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::data {

// The four table files, by name.
enum class TableId { Watched, Stock, Delivered, Settings };

// The file of a table inside a data directory (监控宝贝.edb, ...).
std::filesystem::path TableFile(const std::filesystem::path& dataDirectory, TableId table);

// Part of 已发卡密 in file order, and the id of its last record.
struct DeliveredTail {
    std::vector<DeliveredRecord> records;
    std::int64_t lastId = 0; // 0 for an empty table
    bool whole = false;      // records are the whole table, not an addition
};

// What a rename or a delete of watched items came to.
enum class ItemChange {
    Done,
    CannotOpen, // 监控宝贝 or 库存卡密 missing, not a table file, or write protected
    NameTaken,  // another item already has the new name
    Moved,      // the record no longer holds the item shown (changed since the list was loaded)
    Failed,     // any other write failure; nothing was changed
};

class Tables {
  public:
    explicit Tables(std::filesystem::path dataDirectory);

    const std::filesystem::path& Directory() const { return m_directory; }

    // 监控宝贝. Record numbers are 1-based positions in file order.
    std::vector<WatchedItem> ReadWatchedItems() const;
    std::vector<std::string> ReadItemNames() const;
    std::optional<WatchedItem> ReadWatchedItem(std::int32_t recordNumber) const;
    bool WriteWatchedItem(std::int32_t recordNumber, const WatchedItem& item);
    bool AddWatchedItem(const WatchedItem& item);
    bool MarkWatchedItem(std::int32_t recordNumber);
    bool PurgeWatchedItems();
    // nullopt when the table cannot be opened: the caller cannot know.
    std::optional<bool> IsItemWatched(std::string_view itemTitle) const;
    // Renames the item of this record, which must still be named oldName, and moves its cards
    // in 库存卡密 to the new name: one transaction over both files, so a failure changes neither.
    ItemChange RenameItem(std::int32_t recordNumber, std::string_view oldName,
                          std::string_view newName);
    // Deletes these items (record number and the name the list showed for it) with all their
    // cards, in one transaction over 监控宝贝 and 库存卡密.
    ItemChange DeleteItems(const std::vector<std::pair<std::int32_t, std::string>>& items);

    // 库存卡密.
    std::vector<StockCard> ReadStockCards(std::string_view itemName) const;
    bool AddStockCard(const StockCard& card);
    // All cards in one transaction: the same records, in the same order, as one add per card.
    bool AddStockCards(const std::vector<StockCard>& cards);
    bool MarkItemStock(std::string_view itemName);
    bool MarkStockCard(std::int32_t recordNumber);
    // Marks exactly the cards with these stable ids, whatever has moved since they were read.
    bool MarkStockCardsById(const std::vector<std::int64_t>& ids);
    bool PurgeStock();
    void RenameItemStock(std::string_view oldName, std::string_view newName);
    // A batch of cards, checked against the stock of every item, 已发卡密 and itself in one
    // transaction (StockCheck.h), stored all or nothing by the policy: a failing write stores
    // none of it. With Store, 已发卡密 is not needed.
    StockImport ImportStockCards(const std::vector<StockCard>& cards, DuplicatePolicy policy);
    // Rewrites the number and/or the password of the card with this stable id, refusing a
    // change that makes it a duplicate; Gone when the card has left the stock.
    StockEdit ModifyStockCard(std::int64_t id, const std::optional<std::string>& cardNumber,
                              const std::optional<std::string>& cardPassword);
    // The ids of the item's cards in stock whose number and password are both in 已发卡密:
    // keys the allotment will not send again (unless the item shares keys). nullopt when
    // either table cannot be opened.
    std::optional<std::set<std::int64_t>> DeliveredStockIds(std::string_view itemName) const;
    // Cards of the item in stock; nullopt when the table cannot be opened.
    std::optional<std::int64_t> CountStockCards(std::string_view itemName) const;
    // Cards in stock per item name, from one grouped query; an item without cards is absent.
    // nullopt when the table cannot be opened.
    std::optional<std::map<std::string, std::int64_t>> CountStockByItem() const;

    // 已发卡密.
    std::optional<bool> IsOrderDelivered(std::string_view orderNumber) const;
    bool AppendDeliveredRecord(const DeliveredRecord& record);
    // Every record in file order; nullopt when the table cannot be opened.
    std::optional<std::vector<DeliveredRecord>> ReadDeliveredRecords() const;
    // The records added since a reader last looked: those after `afterId` when the table still
    // holds exactly `heldUpTo` records up to that id (the program only appends); otherwise, or
    // for afterId 0, every record with `whole` set. nullopt when the table cannot be opened.
    std::optional<DeliveredTail> ReadDeliveredRecordsAfter(std::int64_t afterId,
                                                           std::size_t heldUpTo) const;
    // Records of one order, in file order (checks and tests).
    std::vector<DeliveredRecord> ReadDeliveredRecordsOf(std::string_view orderNumber) const;

    // 配置: the value of the first record with this name; nullopt when the table cannot be
    // opened or holds no such record. Writing never adds a record.
    std::optional<std::string> ReadSetting(std::string_view name) const;
    bool WriteSetting(std::string_view name, std::string_view value);
    // As WriteSetting for each (name, value), all in one transaction, adding a record the file
    // lacks (settings newer than the file).
    bool StoreSettings(const std::vector<std::pair<std::string, std::string>>& settings);

  private:
    std::filesystem::path m_directory;
};

} // namespace quorvel::data
