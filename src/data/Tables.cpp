#include "data/Tables.h"

#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Sqlite.h"
#include "data/TableLock.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <mutex>
#include <type_traits>
#include <utility>

namespace quorvel::data {

namespace fs = std::filesystem;
using namespace quorvel::text;

namespace {

const FixedText& tableName(TableId table) {
    switch (table) {
    case TableId::Watched:
        return kWatchedTable;
    case TableId::Stock:
        return kStockTable;
    case TableId::Delivered:
        return kDeliveredTable;
    case TableId::Settings:
        break;
    }
    return kSettingsTable;
}

std::unique_ptr<RecordTable> openTable(const fs::path& dir, TableId id) {
    return OpenShippedTable(dir, id);
}

// A reading sequence: lock, open, one read transaction, work, close. nullopt when the file
// cannot be opened or the work fails (work returns an optional).
template <class Work>
auto readSequence(const fs::path& dir, TableId id, Work&& work)
    -> std::invoke_result_t<Work, RecordTable&> {
    std::lock_guard lock(TableLock());
    auto table = openTable(dir, id);
    if (!table || !table->Begin(false)) {
        return std::nullopt;
    }
    auto result = std::forward<Work>(work)(*table);
    table->Commit();
    return result;
}

// A writing sequence: all of the work is committed, or none of it when the work answers no.
template <class Work> bool writeSequence(const fs::path& dir, TableId id, Work&& work) {
    std::lock_guard lock(TableLock());
    auto table = openTable(dir, id);
    if (!table) {
        return false;
    }
    ScopedTransaction transaction(*table, true);
    if (!transaction.Began() || !std::forward<Work>(work)(*table)) {
        return false;
    }
    return transaction.Commit();
}

bool inRange(RecordTable& table, std::int32_t number) {
    return number >= 1 && number <= table.RecordCount();
}

WatchedItem decodeItem(const std::vector<std::string>& values) {
    WatchedItem item;
    item.name = values[0];
    item.note = values[1];
    item.purchaseLimit = TextToInt(values[2]);
    item.needsCards = TextToBool(values[3]);
    return item;
}

std::vector<std::optional<std::string>> encodeItem(const WatchedItem& item) {
    return {item.name, item.note, IntToText(item.purchaseLimit),
            std::string(BoolToText(item.needsCards))};
}

std::vector<std::string> encodeRecord(const DeliveredRecord& r) {
    return {r.itemName,   r.orderNumber,  r.buyerNick, r.quantity,
            r.cardNumber, r.cardPassword, r.remark,    r.deliveredAt};
}

DeliveredRecord decodeRecord(const std::vector<std::string>& v) {
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

} // namespace

fs::path TableFile(const fs::path& dataDirectory, TableId table) {
    const std::string name =
        std::string(tableName(table).utf8) + std::string(kTableFileSuffix.utf8);
    return dataDirectory / fs::path(std::u8string(name.begin(), name.end()));
}

Tables::Tables(fs::path dataDirectory) : m_directory(std::move(dataDirectory)) {}

// 监控宝贝 ------------------------------------------------------------------------------------

std::vector<WatchedItem> Tables::ReadWatchedItems() const {
    auto items = readSequence(m_directory, TableId::Watched, [](RecordTable& t) {
        std::vector<WatchedItem> list;
        const bool ok =
            t.ForEachRecord([&](const RecordView& r) { list.push_back(decodeItem(r.values)); });
        return ok ? std::optional(std::move(list)) : std::nullopt;
    });
    return items.value_or(std::vector<WatchedItem>{});
}

std::vector<std::string> Tables::ReadItemNames() const {
    auto names = readSequence(m_directory, TableId::Watched, [](RecordTable& t) {
        std::vector<std::string> list;
        const bool ok = t.ForEachRecord([&](const RecordView& r) { list.push_back(r.values[0]); });
        return ok ? std::optional(std::move(list)) : std::nullopt;
    });
    return names.value_or(std::vector<std::string>{});
}

std::optional<WatchedItem> Tables::ReadWatchedItem(std::int32_t recordNumber) const {
    return readSequence(m_directory, TableId::Watched,
                        [&](RecordTable& t) -> std::optional<WatchedItem> {
                            if (!inRange(t, recordNumber) || !t.GoTo(recordNumber)) {
                                return std::nullopt;
                            }
                            auto values = t.ReadRecord();
                            return values ? std::optional(decodeItem(*values)) : std::nullopt;
                        });
}

bool Tables::WriteWatchedItem(std::int32_t recordNumber, const WatchedItem& item) {
    return writeSequence(m_directory, TableId::Watched, [&](RecordTable& t) {
        return inRange(t, recordNumber) && t.GoTo(recordNumber) && t.Modify(encodeItem(item));
    });
}

bool Tables::AddWatchedItem(const WatchedItem& item) {
    return writeSequence(m_directory, TableId::Watched, [&](RecordTable& t) {
        std::vector<std::string> values;
        for (auto& v : encodeItem(item)) {
            values.push_back(*v);
        }
        return t.Add(values);
    });
}

bool Tables::MarkWatchedItem(std::int32_t recordNumber) {
    return writeSequence(m_directory, TableId::Watched, [&](RecordTable& t) {
        return inRange(t, recordNumber) && t.GoTo(recordNumber) && t.MarkDeleted();
    });
}

bool Tables::PurgeWatchedItems() {
    return writeSequence(m_directory, TableId::Watched, [](RecordTable& t) { return t.Purge(); });
}

std::optional<bool> Tables::IsItemWatched(std::string_view itemTitle) const {
    return readSequence(m_directory, TableId::Watched, [&](RecordTable& t) {
        return std::optional(t.Find(Condition::FieldEquals(kFieldItemName.gbk, itemTitle)));
    });
}

namespace {

// 库存卡密 with 监控宝贝 attached, a write transaction begun over both; nullptr when either
// cannot be opened or written.
struct ItemTables {
    std::unique_ptr<RecordTable> stock;
    std::unique_ptr<RecordTable> watched;
};

std::optional<ItemTables> beginItemTables(const fs::path& dir) {
    ItemTables t;
    t.stock = openTable(dir, TableId::Stock);
    if (!t.stock || t.stock->IsReadOnly()) {
        return std::nullopt;
    }
    t.watched = t.stock->Attach(TableFile(dir, TableId::Watched));
    if (!t.watched || !HasShippedFields(*t.watched, TableId::Watched) || t.watched->IsReadOnly() ||
        !t.stock->Begin(true)) {
        return std::nullopt;
    }
    return t;
}

// Whether record `number` of 监控宝贝 is still the item named `name`.
bool holdsItem(RecordTable& watched, std::int32_t number, std::string_view name) {
    if (!inRange(watched, number) || !watched.GoTo(number)) {
        return false;
    }
    const auto current = watched.Read(kFieldItemName.gbk);
    return current && *current == name;
}

ItemChange rollBack(RecordTable& stock, ItemChange why) {
    stock.Rollback();
    return why;
}

} // namespace

ItemChange Tables::RenameItem(std::int32_t recordNumber, std::string_view oldName,
                              std::string_view newName) {
    std::lock_guard lock(TableLock());
    auto t = beginItemTables(m_directory);
    if (!t) {
        return ItemChange::CannotOpen;
    }
    RecordTable& watched = *t->watched;
    RecordTable& stock = *t->stock;
    watched.GoTo(1);
    if (watched.Find(Condition::FieldEquals(kFieldItemName.gbk, newName))) {
        return rollBack(stock, ItemChange::NameTaken);
    }
    if (!holdsItem(watched, recordNumber, oldName)) {
        return rollBack(stock, ItemChange::Moved);
    }
    if (!watched.Modify({std::string(newName)})) {
        return rollBack(stock, ItemChange::Failed);
    }
    auto& move = stock.Prepare("UPDATE " + stock.Records() + " SET " + RecordTable::Column(0) +
                               " = ? WHERE " + RecordTable::Column(0) + " = ?");
    if (!move.ok() || !move.bindBlob(1, newName).bindBlob(2, oldName).run()) {
        return rollBack(stock, ItemChange::Failed);
    }
    return stock.Commit() ? ItemChange::Done : ItemChange::Failed;
}

ItemChange Tables::DeleteItems(const std::vector<std::pair<std::int32_t, std::string>>& items) {
    std::lock_guard lock(TableLock());
    auto t = beginItemTables(m_directory);
    if (!t) {
        return ItemChange::CannotOpen;
    }
    RecordTable& watched = *t->watched;
    RecordTable& stock = *t->stock;
    // Mark everything first and purge once: the record numbers hold until the purge.
    for (const auto& [number, name] : items) {
        if (!holdsItem(watched, number, name)) {
            return rollBack(stock, ItemChange::Moved);
        }
        if (!watched.MarkDeleted() ||
            !stock.MarkDeleted(Condition::FieldEquals(kFieldItemName.gbk, name))) {
            return rollBack(stock, ItemChange::Failed);
        }
    }
    if (!watched.Purge() || !stock.Purge()) {
        return rollBack(stock, ItemChange::Failed);
    }
    return stock.Commit() ? ItemChange::Done : ItemChange::Failed;
}

// 库存卡密 ------------------------------------------------------------------------------------

std::vector<StockCard> Tables::ReadStockCards(std::string_view itemName) const {
    auto cards = readSequence(
        m_directory, TableId::Stock, [&](RecordTable& t) -> std::optional<std::vector<StockCard>> {
            // The record number is the position in the whole table, so it is counted over all rows.
            auto& q = t.Prepare("SELECT id, f2, f3, n FROM (SELECT id, f1, f2, f3, "
                                "row_number() OVER (ORDER BY id) AS n FROM " +
                                t.Records() + ") WHERE f1 = ? ORDER BY id");
            if (!q.ok()) {
                return std::nullopt;
            }
            q.bindBlob(1, itemName);
            std::vector<StockCard> list;
            while (q.row()) {
                list.push_back({std::string(itemName), q.blob(1), q.blob(2),
                                static_cast<std::int32_t>(q.integer(3)), q.integer(0)});
            }
            return q.failed() ? std::nullopt : std::optional(std::move(list));
        });
    return cards.value_or(std::vector<StockCard>{});
}

bool Tables::AddStockCard(const StockCard& card) {
    return AddStockCards({card});
}

bool Tables::AddStockCards(const std::vector<StockCard>& cards) {
    return writeSequence(m_directory, TableId::Stock, [&](RecordTable& t) {
        for (const auto& card : cards) {
            if (!t.Add({card.itemName, card.cardNumber, card.cardPassword})) {
                return false;
            }
        }
        return true;
    });
}

bool Tables::MarkItemStock(std::string_view itemName) {
    return writeSequence(m_directory, TableId::Stock, [&](RecordTable& t) {
        return t.MarkDeleted(Condition::FieldEquals(kFieldItemName.gbk, itemName));
    });
}

bool Tables::MarkStockCard(std::int32_t recordNumber) {
    return writeSequence(m_directory, TableId::Stock, [&](RecordTable& t) {
        std::int64_t marked = 0;
        return t.MarkDeleted(Condition::NumberIs(recordNumber), &marked) && marked == 1;
    });
}

bool Tables::MarkStockCardsById(const std::vector<std::int64_t>& ids) {
    return writeSequence(m_directory, TableId::Stock, [&](RecordTable& t) {
        for (const std::int64_t id : ids) {
            // A card already taken by the delivery is gone: nothing left to mark.
            if (t.GoToId(id) && !t.MarkDeleted()) {
                return false;
            }
        }
        return true;
    });
}

bool Tables::PurgeStock() {
    return writeSequence(m_directory, TableId::Stock, [](RecordTable& t) { return t.Purge(); });
}

void Tables::RenameItemStock(std::string_view oldName, std::string_view newName) {
    writeSequence(m_directory, TableId::Stock, [&](RecordTable& t) {
        const auto match = Condition::FieldEquals(kFieldItemName.gbk, oldName);
        while (t.Find(match)) {
            if (!t.Modify({std::string(newName)})) {
                return false;
            }
            t.Skip();
        }
        return true;
    });
}

std::optional<std::set<std::int64_t>> Tables::DeliveredStockIds(std::string_view itemName) const {
    std::lock_guard lock(TableLock());
    auto stock = openTable(m_directory, TableId::Stock);
    if (!stock) {
        return std::nullopt;
    }
    auto delivered = stock->Attach(TableFile(m_directory, TableId::Delivered));
    if (!delivered || !HasShippedFields(*delivered, TableId::Delivered) || !stock->Begin(false)) {
        return std::nullopt;
    }
    // A join, not a subquery per card: SQLite builds one transient index for it, so a stock and
    // a delivered table of 100,000 rows each are read once each.
    auto& q = stock->Prepare("SELECT DISTINCT s.id FROM " + stock->Records() + " AS s JOIN " +
                             delivered->Records() +
                             " AS d ON d.f5 = s.f2 AND d.f6 = s.f3 WHERE s.f1 = ? AND "
                             "s.deleted = 0");
    std::set<std::int64_t> ids;
    if (q.ok()) {
        q.bindBlob(1, itemName);
        while (q.row()) {
            ids.insert(q.integer(0));
        }
    }
    const bool failed = !q.ok() || q.failed();
    stock->Commit();
    if (failed) {
        return std::nullopt;
    }
    return ids;
}

std::optional<std::int64_t> Tables::CountStockCards(std::string_view itemName) const {
    return readSequence(
        m_directory, TableId::Stock, [&](RecordTable& t) -> std::optional<std::int64_t> {
            auto& q =
                t.Prepare("SELECT count(*) FROM " + t.Records() + " WHERE f1 = ? AND deleted = 0");
            if (!q.ok() || !q.bindBlob(1, itemName).row()) {
                return std::nullopt;
            }
            const std::int64_t count = q.integer(0);
            q.reset();
            return count;
        });
}

std::optional<std::map<std::string, std::int64_t>> Tables::CountStockByItem() const {
    using Counts = std::map<std::string, std::int64_t>;
    return readSequence(m_directory, TableId::Stock, [&](RecordTable& t) -> std::optional<Counts> {
        // All records per item from the name index alone (no row is visited), less the marked
        // ones, found by a plain scan: filtering on the mark in the grouped part would look up
        // every row through the index, several times slower at 200,000 keys.
        auto& q = t.Prepare("SELECT f1, count(*) FROM " + t.Records() +
                            " GROUP BY f1 UNION ALL SELECT f1, -count(*) FROM " + t.Records() +
                            " NOT INDEXED WHERE deleted <> 0 GROUP BY f1");
        if (!q.ok()) {
            return std::nullopt;
        }
        Counts counts;
        while (q.row()) {
            counts[q.blob(0)] += q.integer(1);
        }
        std::erase_if(counts, [](const auto& entry) { return entry.second <= 0; });
        return q.failed() ? std::nullopt : std::optional(std::move(counts));
    });
}

// 已发卡密 ------------------------------------------------------------------------------------

std::optional<bool> Tables::IsOrderDelivered(std::string_view orderNumber) const {
    return readSequence(m_directory, TableId::Delivered, [&](RecordTable& t) {
        return std::optional(t.Find(Condition::FieldEquals(kFieldOrderNumber.gbk, orderNumber)));
    });
}

bool Tables::AppendDeliveredRecord(const DeliveredRecord& record) {
    return writeSequence(m_directory, TableId::Delivered,
                         [&](RecordTable& t) { return t.Add(encodeRecord(record)); });
}

std::optional<std::vector<DeliveredRecord>> Tables::ReadDeliveredRecords() const {
    return readSequence(m_directory, TableId::Delivered,
                        [](RecordTable& t) -> std::optional<std::vector<DeliveredRecord>> {
                            std::vector<DeliveredRecord> list;
                            const bool ok = t.ForEachRecord([&](const RecordView& r) {
                                list.push_back(decodeRecord(r.values));
                            });
                            return ok ? std::optional(std::move(list)) : std::nullopt;
                        });
}

std::optional<DeliveredTail> Tables::ReadDeliveredRecordsAfter(std::int64_t afterId,
                                                               std::size_t heldUpTo) const {
    return readSequence(
        m_directory, TableId::Delivered, [&](RecordTable& t) -> std::optional<DeliveredTail> {
            DeliveredTail tail;
            if (afterId > 0) {
                auto& count = t.Prepare("SELECT count(*) FROM " + t.Records() + " WHERE id <= ?");
                if (!count.ok() || !count.start().bindInt(1, afterId).row()) {
                    return std::nullopt;
                }
                // Fewer or more records up to the id than the reader holds: something other than
                // an append happened (a purge, a restore); it must start over.
                tail.whole = count.integer(0) != static_cast<std::int64_t>(heldUpTo);
            } else {
                tail.whole = true;
            }
            std::string columns;
            for (std::size_t i = 0; i < t.Fields().size(); ++i) {
                columns += ", " + RecordTable::Column(i);
            }
            auto& rows = t.Prepare("SELECT id" + columns + " FROM " + t.Records() +
                                   " WHERE id > ? ORDER BY id");
            if (!rows.ok()) {
                return std::nullopt;
            }
            rows.start().bindInt(1, tail.whole ? 0 : afterId);
            tail.lastId = tail.whole ? 0 : afterId;
            std::vector<std::string> values(t.Fields().size());
            while (rows.row()) {
                tail.lastId = rows.integer(0);
                for (std::size_t i = 0; i < values.size(); ++i) {
                    values[i] = rows.blob(static_cast<int>(i) + 1);
                }
                tail.records.push_back(decodeRecord(values));
            }
            if (rows.failed()) {
                return std::nullopt;
            }
            return tail;
        });
}

std::vector<DeliveredRecord> Tables::ReadDeliveredRecordsOf(std::string_view orderNumber) const {
    auto records = readSequence(m_directory, TableId::Delivered,
                                [&](RecordTable& t) -> std::optional<std::vector<DeliveredRecord>> {
                                    std::vector<DeliveredRecord> list;
                                    const auto match =
                                        Condition::FieldEquals(kFieldOrderNumber.gbk, orderNumber);
                                    while (t.Find(match)) {
                                        auto values = t.ReadRecord();
                                        if (!values) {
                                            return std::nullopt;
                                        }
                                        list.push_back(decodeRecord(*values));
                                        t.Skip();
                                    }
                                    return list;
                                });
    return records.value_or(std::vector<DeliveredRecord>{});
}

// 配置 ----------------------------------------------------------------------------------------

std::optional<std::string> Tables::ReadSetting(std::string_view name) const {
    return readSequence(m_directory, TableId::Settings,
                        [&](RecordTable& t) -> std::optional<std::string> {
                            if (!t.Find(Condition::FieldEquals(kFieldSettingName.gbk, name))) {
                                return std::nullopt;
                            }
                            return t.Read(kFieldSettingValue.gbk);
                        });
}

bool Tables::WriteSetting(std::string_view name, std::string_view value) {
    return writeSequence(m_directory, TableId::Settings, [&](RecordTable& t) {
        return t.Find(Condition::FieldEquals(kFieldSettingName.gbk, name)) &&
               t.Modify({std::nullopt, std::string(value)});
    });
}

bool Tables::StoreSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
    return writeSequence(m_directory, TableId::Settings, [&](RecordTable& t) {
        for (const auto& [name, value] : settings) {
            t.GoTo(1);
            const bool stored = t.Find(Condition::FieldEquals(kFieldSettingName.gbk, name))
                                    ? t.Modify({std::nullopt, value})
                                    : t.Add({name, value});
            if (!stored) {
                return false;
            }
        }
        return true;
    });
}

} // namespace quorvel::data
