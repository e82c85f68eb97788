// The checked writes to 库存卡密: the batch import and the edit of one card by its id.
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Sqlite.h"
#include "data/TableLock.h"
#include "data/Tables.h"
#include "text/Texts.h"

#include <mutex>

namespace quorvel::data {

namespace {

namespace fs = std::filesystem;

// The stock table, and 已发卡密 attached to it when the check needs it.
struct StockSession {
    std::unique_ptr<RecordTable> stock;
    std::unique_ptr<RecordTable> delivered;
    StockWrite problem = StockWrite::Done;
};

// A write-protected stock is refused even for the check alone: the check is the preview of a
// store, which could not be made.
StockSession openStock(const fs::path& dir, bool withDelivered, bool write) {
    StockSession s;
    s.stock = RecordTable::Open(TableFile(dir, TableId::Stock));
    if (!s.stock || !HasShippedFields(*s.stock, TableId::Stock)) {
        s.problem = StockWrite::CannotOpen;
        return s;
    }
    if (s.stock->IsReadOnly()) {
        s.problem = StockWrite::ReadOnly;
        return s;
    }
    if (withDelivered) {
        s.delivered = s.stock->Attach(TableFile(dir, TableId::Delivered));
        if (!s.delivered || !HasShippedFields(*s.delivered, TableId::Delivered)) {
            s.problem = StockWrite::DeliveredUnavailable;
            return s;
        }
    }
    // The batch's own table lives in memory and dies with the connection.
    auto& memory = s.stock->Prepare("PRAGMA temp_store=MEMORY");
    if (!memory.ok() || !memory.run()) {
        s.problem = StockWrite::Failed;
        return s;
    }
    if (!s.stock->Begin(write)) {
        // A writable file whose write lock cannot be had: another program holds it.
        s.problem = write ? StockWrite::Busy : StockWrite::Failed;
    }
    return s;
}

std::size_t firstTooLong(const RecordTable& stock, const std::vector<StockCard>& cards) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (stock.Cut(1, cards[i].cardNumber) != cards[i].cardNumber ||
            stock.Cut(2, cards[i].cardPassword) != cards[i].cardPassword) {
            return i;
        }
    }
    return cards.size();
}

// Loads the batch into a temporary table, indexed by card number.
bool loadBatch(RecordTable& stock, const std::vector<StockCard>& cards) {
    auto& drop = stock.Prepare("DROP TABLE IF EXISTS temp.batch");
    auto& create = stock.Prepare("CREATE TEMP TABLE batch(seq INTEGER PRIMARY KEY, "
                                 "number BLOB NOT NULL, password BLOB NOT NULL)");
    if (!drop.ok() || !drop.run() || !create.ok() || !create.run()) {
        return false;
    }
    auto& index = stock.Prepare("CREATE INDEX temp.batch_number ON batch(number)");
    if (!index.ok() || !index.run()) {
        return false;
    }
    auto& add = stock.Prepare("INSERT INTO temp.batch VALUES(?, ?, ?)");
    for (std::size_t i = 0; i < cards.size(); ++i) {
        add.start();
        if (!add.ok() || !add.bindInt(1, static_cast<std::int64_t>(i))
                              .bindBlob(2, cards[i].cardNumber)
                              .bindBlob(3, cards[i].cardPassword)
                              .run()) {
            return false;
        }
    }
    return true;
}

// Every card of the batch that is already somewhere, in batch order, the first place found
// (stock before delivered before the batch itself). One query for the whole batch: the stock and
// the delivered records are each read once, and each of their cards is looked up in the batch's
// index. `exceptId` leaves one stock card out (the card being edited).
std::optional<std::vector<DuplicateCard>> findDuplicates(RecordTable& stock, RecordTable* delivered,
                                                         std::int64_t exceptId,
                                                         bool onlyDelivered = false) {
    // The same card: equal numbers, and equal passwords or either one the placeholder (?1).
    const std::string inStock = "SELECT b.seq, 0 AS place, s.id, s.f1, x'', x'', x'' FROM " +
                                stock.Records() +
                                " AS s CROSS JOIN temp.batch AS b ON b.number = s.f2 "
                                "WHERE s.deleted = 0 AND s.id <> ?2 AND "
                                "(b.password = s.f3 OR b.password = ?1 OR s.f3 = ?1)";
    std::string sql = onlyDelivered ? std::string() : inStock;
    if (delivered != nullptr) {
        sql += std::string(onlyDelivered ? "" : " UNION ALL ") +
               "SELECT b.seq, 1 AS place, d.id, d.f1, d.f3, d.f2, d.f8 FROM " +
               delivered->Records() +
               " AS d CROSS JOIN temp.batch AS b ON b.number = d.f5 WHERE "
               "(b.password = d.f6 OR b.password = ?1 OR d.f6 = ?1) AND ?2 = ?2";
    }
    if (!onlyDelivered) {
        sql += " UNION ALL SELECT b.seq, 2, min(a.seq), x'', x'', x'', x'' FROM temp.batch AS a "
               "JOIN temp.batch AS b ON b.number = a.number AND a.seq < b.seq WHERE "
               "(b.password = a.password OR b.password = ?1 OR a.password = ?1) GROUP BY b.seq";
    }
    sql += " ORDER BY 1, 2, 3";
    auto& q = stock.Prepare(sql);
    if (!q.ok()) {
        return std::nullopt;
    }
    q.bindBlob(1, text::kMissingPassword.gbk).bindInt(2, exceptId);
    std::vector<DuplicateCard> found;
    while (q.row()) {
        const auto seq = static_cast<std::size_t>(q.integer(0));
        if (!found.empty() && found.back().index == seq) {
            continue; // already placed where it was found first
        }
        DuplicateCard d;
        d.index = seq;
        d.place = static_cast<DuplicateCard::Place>(q.integer(1));
        if (d.place == DuplicateCard::Place::InBatch) {
            d.firstIndex = static_cast<std::size_t>(q.integer(2));
        }
        d.itemName = q.blob(3);
        d.buyerNick = q.blob(4);
        d.orderNumber = q.blob(5);
        d.deliveredAt = q.blob(6);
        found.push_back(std::move(d));
    }
    if (q.failed()) {
        return std::nullopt;
    }
    return found;
}

bool addCards(RecordTable& stock, const std::vector<StockCard>& cards,
              const std::vector<DuplicateCard>& duplicates, std::size_t& stored) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (next < duplicates.size() && duplicates[next].index == i) {
            ++next;
            continue;
        }
        if (!stock.Add({cards[i].itemName, cards[i].cardNumber, cards[i].cardPassword})) {
            return false;
        }
        ++stored;
    }
    return true;
}

} // namespace

StockImport Tables::ImportStockCards(const std::vector<StockCard>& cards, DuplicatePolicy policy) {
    StockImport result;
    const bool check = policy != DuplicatePolicy::Store;
    const bool write = policy != DuplicatePolicy::CheckOnly;
    const bool onlyDelivered = policy == DuplicatePolicy::StoreUndelivered;
    std::lock_guard lock(TableLock());
    StockSession s = openStock(m_directory, check, write);
    if (s.problem != StockWrite::Done) {
        result.outcome = s.problem;
        return result;
    }
    RecordTable& stock = *s.stock;
    result.tooLongIndex = firstTooLong(stock, cards);
    if (result.tooLongIndex < cards.size()) {
        stock.Rollback();
        result.outcome = StockWrite::FieldTooLong;
        return result;
    }
    if (check) {
        auto found = loadBatch(stock, cards)
                         ? findDuplicates(stock, s.delivered.get(), 0, onlyDelivered)
                         : std::nullopt;
        if (!found) {
            stock.Rollback();
            return result;
        }
        result.duplicates = std::move(*found);
    }
    if (!write) {
        stock.Rollback();
        result.outcome = StockWrite::Done;
        return result;
    }
    SqliteFailure failure;
    const bool added = addCards(stock, cards, result.duplicates, result.stored);
    if (!added) {
        failure = stock.LastFailure();
    }
    if (!added || !stock.Commit(&failure)) {
        result.reason = sqlite::SellerWords(failure.code) + " (" + failure.text + ")";
        stock.Rollback();
        result.stored = 0;
        return result;
    }
    result.outcome = StockWrite::Done;
    return result;
}

StockEdit Tables::ModifyStockCard(std::int64_t id, const std::optional<std::string>& cardNumber,
                                  const std::optional<std::string>& cardPassword) {
    StockEdit result;
    std::lock_guard lock(TableLock());
    StockSession s = openStock(m_directory, true, true);
    if (s.problem != StockWrite::Done) {
        result.outcome = s.problem;
        return result;
    }
    RecordTable& stock = *s.stock;
    if (!stock.GoToId(id)) {
        stock.Rollback();
        result.outcome = StockWrite::Gone;
        return result;
    }
    const auto current = stock.ReadRecord();
    if (!current) {
        stock.Rollback();
        return result;
    }
    const StockCard edited{(*current)[0], cardNumber.value_or((*current)[1]),
                           cardPassword.value_or((*current)[2])};
    if (firstTooLong(stock, {edited}) == 0) {
        stock.Rollback();
        result.outcome = StockWrite::FieldTooLong;
        return result;
    }
    const auto found =
        loadBatch(stock, {edited}) ? findDuplicates(stock, s.delivered.get(), id) : std::nullopt;
    if (!found || !found->empty()) {
        stock.Rollback();
        if (found) {
            result.outcome = StockWrite::Duplicate;
            result.duplicate = found->front();
        }
        return result;
    }
    if (!stock.GoToId(id) || !stock.Modify({std::nullopt, cardNumber, cardPassword}) ||
        !stock.Commit()) {
        stock.Rollback();
        return result;
    }
    result.outcome = StockWrite::Done;
    return result;
}

} // namespace quorvel::data
