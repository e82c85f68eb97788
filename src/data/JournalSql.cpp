#include "data/JournalSql.h"

#include "data/Sqlite.h"

namespace quorvel::data::journal_sql {

const std::vector<std::string>& Schema() {
    // Texts go in as BLOBs (GBK bytes, like the tables); the state words are ASCII, so a query
    // compares them as text.
    static const std::vector<std::string> kSchema{
        "CREATE TABLE orders(order_number BLOB PRIMARY KEY, order_id BLOB NOT NULL, "
        "item_title BLOB NOT NULL, buyer BLOB NOT NULL, quantity INTEGER NOT NULL, "
        "state TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, "
        "next_attempt INTEGER NOT NULL DEFAULT 0, consigned INTEGER NOT NULL DEFAULT 0, "
        "absent_reads INTEGER NOT NULL DEFAULT 0, last_error BLOB NOT NULL DEFAULT x'', "
        "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)",
        "CREATE INDEX orders_state ON orders(state)",
        "CREATE TABLE events(id INTEGER PRIMARY KEY AUTOINCREMENT, order_number BLOB NOT NULL, "
        "at INTEGER NOT NULL, what TEXT NOT NULL, detail BLOB NOT NULL DEFAULT x'')",
        "CREATE INDEX events_order ON events(order_number, id)",
    };
    return kSchema;
}

const std::string& Columns() {
    static const std::string kColumns =
        "order_number, order_id, item_title, buyer, quantity, state, attempts, next_attempt, "
        "consigned, absent_reads, last_error, created_at, updated_at";
    return kColumns;
}

const std::string& ReadColumns() {
    static const std::string kColumns = Columns() + ", amount";
    return kColumns;
}

namespace {

// Columns added after the first journals, in the order they came: table, column, definition.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* definition;
};
constexpr AddedColumn kAddedColumns[] = {
    {"orders", "amount", "BLOB NOT NULL DEFAULT x''"},
};

} // namespace

bool Migrate(const PrepareStatement& prepare, const std::string& schema) {
    for (const AddedColumn& step : kAddedColumns) {
        auto& info = prepare("PRAGMA " + schema + ".table_info(" + step.table + ")");
        if (!info.ok()) {
            return false;
        }
        bool present = false;
        info.start();
        while (info.row()) {
            present = present || info.blob(1) == step.column;
        }
        if (info.failed()) {
            return false;
        }
        if (!present && !prepare("ALTER TABLE " + schema + "." + step.table + " ADD COLUMN " +
                                 step.column + " " + step.definition)
                             .run()) {
            return false;
        }
    }
    return true;
}

std::optional<JournalOrder> ReadRow(sqlite::Statement& q) {
    JournalOrder o;
    o.orderNumber = q.blob(0);
    o.orderId = q.blob(1);
    o.itemTitle = q.blob(2);
    o.buyerNick = q.blob(3);
    o.quantity = static_cast<std::int32_t>(q.integer(4));
    const auto state = JournalStateFromKey(q.blob(5));
    if (!state) {
        return std::nullopt;
    }
    o.state = *state;
    o.attempts = static_cast<std::int32_t>(q.integer(6));
    o.nextAttempt = q.integer(7);
    o.consigned = q.integer(8) != 0;
    o.absentReads = static_cast<std::int32_t>(q.integer(9));
    o.lastError = q.blob(10);
    o.createdAt = q.integer(11);
    o.updatedAt = q.integer(12);
    o.amount = q.blob(13);
    return o;
}

sqlite::Statement& BindRow(sqlite::Statement& q, const JournalOrder& o) {
    return q.bindBlob(1, o.orderNumber)
        .bindBlob(2, o.orderId)
        .bindBlob(3, o.itemTitle)
        .bindBlob(4, o.buyerNick)
        .bindInt(5, o.quantity)
        .bindBlob(6, JournalStateKey(o.state))
        .bindInt(7, o.attempts)
        .bindInt(8, o.nextAttempt)
        .bindInt(9, o.consigned ? 1 : 0)
        .bindInt(10, o.absentReads)
        .bindBlob(11, o.lastError)
        .bindInt(12, o.createdAt)
        .bindInt(13, o.updatedAt);
}

bool InsertEvent(const PrepareStatement& prepare, const std::string& schema,
                 std::string_view orderNumber, const JournalEvent& event) {
    auto& q = prepare("INSERT INTO " + schema +
                      ".events(order_number, at, what, detail) VALUES(?, ?, ?, ?)");
    return q.ok() && q.start()
                         .bindBlob(1, orderNumber)
                         .bindInt(2, event.at)
                         .bindBlob(3, JournalEventKey(event.what))
                         .bindBlob(4, event.detail)
                         .run();
}

bool InsertRow(const PrepareStatement& prepare, const std::string& schema, const JournalOrder& o,
               bool orIgnore) {
    auto& q = prepare(std::string("INSERT ") + (orIgnore ? "OR IGNORE " : "") + "INTO " + schema +
                      ".orders(" + ReadColumns() + ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    return q.ok() && BindRow(q.start(), o).bindBlob(14, o.amount).run();
}

bool IsJournalSchema(const PrepareStatement& prepare, const std::string& schema) {
    const auto pragma = [&](const std::string& name) -> std::optional<std::int64_t> {
        auto& q = prepare("PRAGMA " + schema + "." + name);
        if (!q.ok() || !q.start().row()) {
            return std::nullopt;
        }
        const std::int64_t value = q.integer(0);
        q.reset();
        return value;
    };
    return pragma("application_id") == kApplicationId && pragma("user_version") == kVersion;
}

} // namespace quorvel::data::journal_sql
