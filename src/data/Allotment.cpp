#include "data/Allotment.h"

#include "data/JournalSql.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Sqlite.h"
#include "data/TableLock.h"
#include "data/Tables.h"
#include "text/Texts.h"

#include <sqlite3.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

namespace quorvel::data {

namespace fs = std::filesystem;

namespace {

const std::string kJournalSchema = "\"journal\"";

AllotmentOutcome refused(AllotmentResult result, std::string reason = {}) {
    AllotmentOutcome outcome;
    outcome.result = result;
    outcome.reason = std::move(reason);
    return outcome;
}

bool noRoom(int systemError) {
#ifdef EDQUOT
    if (systemError == EDQUOT) {
        return true;
    }
#endif
    return systemError == ENOSPC || systemError == EFBIG;
}

// A full disk shows as SQLITE_FULL, or as an I/O error whose cause is a file that may not grow.
AllotmentOutcome writeFailed(const SqliteFailure& failure) {
    AllotmentOutcome outcome = refused(AllotmentResult::WriteFailed, failure.text);
    const int primary = failure.code & 0xFF;
    if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && noRoom(failure.systemError))) {
        outcome.failure = WriteFailure::DiskFull;
    } else if (primary == SQLITE_READONLY) {
        outcome.failure = WriteFailure::ReadOnly;
    } else {
        outcome.failure = WriteFailure::Other;
    }
    return outcome;
}

// A file we do not write at all: write protected, as the tables and the journal are opened.
AllotmentOutcome writeProtected(const fs::path& file) {
    return writeFailed(
        {SQLITE_READONLY,
         std::string(sqlite3_errstr(SQLITE_READONLY)) + ": " + sqlite::Utf8Path(file.filename()),
         0});
}

std::vector<std::string> encodeRecord(const DeliveredRecord& r) {
    return {r.itemName,   r.orderNumber,  r.buyerNick, r.quantity,
            r.cardNumber, r.cardPassword, r.remark,    r.deliveredAt};
}

// The first field the table would cut: a delivered record cut short would no longer name its
// order or its key. nullopt when every value fits whole.
std::optional<std::size_t> cutField(const RecordTable& table,
                                    const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (table.Cut(i, values[i]) != values[i]) {
            return i;
        }
    }
    return std::nullopt;
}

journal_sql::PrepareStatement preparer(RecordTable& table) {
    return [&table](const std::string& sql) -> sqlite::Statement& { return table.Prepare(sql); };
}

// Joins 发货进度.db to the allotment's connection: only an existing journal of ours (mode=rw
// never creates a file). nullopt when it is joined and writable.
std::optional<AllotmentOutcome> attachJournal(RecordTable& table, const fs::path& dir) {
    const fs::path file = JournalFile(dir);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return refused(AllotmentResult::JournalUnusable, "no journal file");
    }
    const bool readOnly = sqlite::IsWriteProtected(file);
    const std::string uri =
        sqlite::FileUri(sqlite::Utf8Path(file), readOnly ? "mode=ro" : "mode=rw");
    if (!table.Prepare("ATTACH DATABASE " + sqlite::Quote(uri) + " AS " + kJournalSchema).run()) {
        return refused(AllotmentResult::JournalUnusable,
                       "cannot open: " + table.LastFailure().text);
    }
    if (!journal_sql::IsJournalSchema(preparer(table), kJournalSchema)) {
        return refused(AllotmentResult::JournalUnusable, "not a Quorvel delivery journal");
    }
    if (!table.Prepare("PRAGMA " + kJournalSchema + ".journal_mode=DELETE").run() ||
        !table.Prepare(sqlite::SynchronousPragma(kJournalSchema)).run()) {
        return refused(AllotmentResult::JournalUnusable,
                       "cannot configure: " + table.LastFailure().text);
    }
    if (readOnly) {
        return writeProtected(file);
    }
    // A journal of an older Quorvel gets the columns this one writes.
    if (!journal_sql::Migrate(preparer(table), kJournalSchema)) {
        return refused(AllotmentResult::JournalUnusable,
                       "cannot add new columns: " + table.LastFailure().text);
    }
    return std::nullopt;
}

} // namespace

std::string Describe(const AllotmentOutcome& outcome) {
    const auto with = [&](std::string words) {
        return outcome.reason.empty() ? words : words + " (" + outcome.reason + ")";
    };
    switch (outcome.result) {
    case AllotmentResult::Taken:
        return "taken: " + std::to_string(outcome.cards.size()) + " keys";
    case AllotmentResult::ShortStock:
        return "short stock: " + std::to_string(outcome.inStock) + " in stock";
    case AllotmentResult::AlreadyDelivered:
        return "already delivered";
    case AllotmentResult::TablesUnusable:
        return with("tables unusable");
    case AllotmentResult::JournalUnusable:
        return with("journal unusable");
    case AllotmentResult::DoesNotFit:
        return "a delivered record does not fit its field";
    case AllotmentResult::WriteFailed:
        switch (outcome.failure) {
        case WriteFailure::DiskFull:
            return with("write failed: disk full");
        case WriteFailure::ReadOnly:
            return with("write failed: read-only");
        case WriteFailure::None:
        case WriteFailure::Other:
            break;
        }
        return with("write failed");
    case AllotmentResult::NothingAsked:
        return "no key asked for";
    }
    return "?";
}

AllotmentOutcome TakeStockCards(const fs::path& dataDirectory, std::string_view orderNumber,
                                std::string_view itemTitle, std::int32_t count,
                                const RecordFor& recordFor, const JournalEntry& journal) {
    if (count < 1) {
        return refused(AllotmentResult::NothingAsked);
    }
    std::lock_guard lock(TableLock());
    std::string why;
    auto stock = OpenShippedTable(dataDirectory, TableId::Stock, &why);
    if (!stock) {
        return refused(AllotmentResult::TablesUnusable,
                       sqlite::Utf8Path(TableFile(dataDirectory, TableId::Stock).filename()) +
                           ": " + why);
    }
    // A connection opened for reading only could not attach the others for writing.
    if (stock->IsReadOnly()) {
        return writeProtected(stock->File());
    }
    const fs::path deliveredFile = TableFile(dataDirectory, TableId::Delivered);
    auto delivered = stock->Attach(deliveredFile, &why);
    if (delivered && !HasShippedFields(*delivered, TableId::Delivered)) {
        delivered.reset();
        why = "not the shipped table's fields";
    }
    if (!delivered) {
        return refused(AllotmentResult::TablesUnusable,
                       sqlite::Utf8Path(deliveredFile.filename()) + ": " + why);
    }
    if (auto problem = attachJournal(*stock, dataDirectory)) {
        return std::move(*problem);
    }
    if (delivered->IsReadOnly()) {
        return writeProtected(deliveredFile);
    }
    ScopedTransaction transaction(*stock, true);
    if (!transaction.Began()) {
        return writeFailed(stock->LastFailure());
    }
    // Another process may have delivered the order since the caller looked.
    if (delivered->Find(Condition::FieldEquals(text::kFieldOrderNumber.gbk, orderNumber))) {
        return refused(AllotmentResult::AlreadyDelivered);
    }
    // First in, first out by place in the file; a card marked for deletion is on its way out.
    auto& pick = stock->Prepare("SELECT id, f2, f3 FROM " + stock->Records() +
                                " WHERE f1 = ? AND deleted = 0 ORDER BY id LIMIT ?");
    AllotmentOutcome outcome;
    if (pick.ok()) {
        pick.bindBlob(1, itemTitle).bindInt(2, count);
        while (pick.row()) {
            outcome.cards.push_back(
                {std::string(itemTitle), pick.blob(1), pick.blob(2), 0, pick.integer(0)});
        }
    }
    if (!pick.ok() || pick.failed()) {
        return refused(AllotmentResult::TablesUnusable, stock->LastFailure().text);
    }
    if (outcome.cards.size() < static_cast<std::size_t>(count)) {
        AllotmentOutcome shortStock = refused(AllotmentResult::ShortStock);
        shortStock.inStock = static_cast<std::int64_t>(outcome.cards.size());
        return shortStock;
    }
    auto& remove = stock->Prepare("DELETE FROM " + stock->Records() + " WHERE id = ?");
    if (!remove.ok()) {
        return writeFailed(stock->LastFailure());
    }
    for (const auto& card : outcome.cards) {
        const std::vector<std::string> values = encodeRecord(recordFor(card));
        if (const auto cut = cutField(*delivered, values)) {
            AllotmentOutcome tooLong = refused(AllotmentResult::DoesNotFit);
            tooLong.field = delivered->Fields()[*cut].name;
            return tooLong;
        }
        if (!remove.bindInt(1, card.id).run() || !delivered->Add(values)) {
            return writeFailed(stock->LastFailure());
        }
        remove.start();
    }
    const auto prepare = preparer(*stock);
    if (!journal_sql::InsertRow(prepare, kJournalSchema, journal.order, false)) {
        const SqliteFailure failure = stock->LastFailure();
        // A row of the order: another program took its keys (or it was adopted) meanwhile.
        if ((failure.code & 0xFF) == SQLITE_CONSTRAINT) {
            return refused(AllotmentResult::AlreadyDelivered, failure.text);
        }
        return writeFailed(failure);
    }
    if (!journal_sql::InsertEvent(prepare, kJournalSchema, journal.order.orderNumber,
                                  journal.event)) {
        return writeFailed(stock->LastFailure());
    }
    SqliteFailure failure;
    if (!transaction.Commit(&failure)) {
        return writeFailed(failure);
    }
    outcome.result = AllotmentResult::Taken;
    return outcome;
}

} // namespace quorvel::data
