#include "data/DeliveryJournal.h"

#include "data/Sqlite.h"
#include "data/TableLock.h"
#include "data/Tables.h"

#include <array>
#include <mutex>
#include <utility>

namespace quorvel::data {

namespace fs = std::filesystem;

namespace {

// Tells our journal from any other SQLite file ("QVJL"), and its schema's version.
constexpr std::int64_t kJournalApplicationId = 0x51564A4C;
constexpr int kJournalVersion = 1;
constexpr int kBusyTimeoutMs = 10000;

constexpr std::array<std::pair<JournalState, std::string_view>, 6> kStateKeys{{
    {JournalState::Allotted, "allotted"},
    {JournalState::Messaged, "messaged"},
    {JournalState::Shipped, "shipped"},
    {JournalState::LeftList, "left-list"},
    {JournalState::NeedsSeller, "needs-seller"},
    {JournalState::DoneByHand, "done-by-hand"},
}};

// Texts go in as BLOBs (GBK bytes, like the tables); the state words are ASCII, so a query
// compares them as text.
const char* const kSchema[] = {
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

const std::string kColumns = "order_number, order_id, item_title, buyer, quantity, state, "
                             "attempts, next_attempt, consigned, absent_reads, last_error, "
                             "created_at, updated_at";

std::optional<JournalOrder> readRow(sqlite::Statement& q) {
    JournalOrder o;
    o.orderNumber = q.blob(0);
    o.orderId = q.blob(1);
    o.itemTitle = q.blob(2);
    o.buyerNick = q.blob(3);
    o.quantity = static_cast<std::int32_t>(q.integer(4));
    const auto state = JournalStateFromKey(q.blob(5));
    if (!state)
        return std::nullopt;
    o.state = *state;
    o.attempts = static_cast<std::int32_t>(q.integer(6));
    o.nextAttempt = q.integer(7);
    o.consigned = q.integer(8) != 0;
    o.absentReads = static_cast<std::int32_t>(q.integer(9));
    o.lastError = q.blob(10);
    o.createdAt = q.integer(11);
    o.updatedAt = q.integer(12);
    return o;
}

sqlite::Statement& bindRow(sqlite::Statement& q, const JournalOrder& o) {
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

bool insertEvent(const PrepareStatement& prepare, const std::string& schema,
                 std::string_view orderNumber, const JournalEvent& event) {
    auto& q = prepare("INSERT INTO " + schema +
                      ".events(order_number, at, what, detail) VALUES(?, ?, ?, ?)");
    return q.ok() && q.start()
                         .bindBlob(1, orderNumber)
                         .bindInt(2, event.at)
                         .bindBlob(3, event.what)
                         .bindBlob(4, event.detail)
                         .run();
}

bool insertRow(const PrepareStatement& prepare, const std::string& schema, const JournalOrder& o,
               bool orIgnore) {
    auto& q = prepare(std::string("INSERT ") + (orIgnore ? "OR IGNORE " : "") + "INTO " + schema +
                      ".orders(" + kColumns + ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    return q.ok() && bindRow(q.start(), o).run();
}

// One opened journal for one sequence.
class Session {
  public:
    explicit Session(const fs::path& file) : m_file(file) {}

    JournalHealth open() {
        std::error_code ec;
        if (!fs::is_regular_file(m_file, ec))
            return {JournalProblem::Missing, "no journal file"};
        const bool readOnly = sqlite::IsWriteProtected(m_file);
        if (!m_db.open(sqlite::FileUri(sqlite::Utf8Path(m_file), readOnly ? "mode=ro" : "mode=rw"),
                       readOnly))
            return {JournalProblem::Damaged, "cannot open: " + m_db.lastError()};
        m_db.setBusyTimeout(kBusyTimeoutMs);
        if (!IsJournalSchema(prepare(), "\"main\""))
            return {JournalProblem::NotOurs, "not a Quorvel delivery journal"};
        // Only a file known to be ours gets a setting.
        if (!m_db.exec("PRAGMA journal_mode=DELETE") || !m_db.exec(sqlite::SynchronousPragma()))
            return {JournalProblem::Damaged, "cannot configure: " + m_db.lastError()};
        if (!m_db.exec("SELECT 1 FROM orders LIMIT 1") ||
            !m_db.exec("SELECT 1 FROM events LIMIT 1"))
            return {JournalProblem::Damaged, "damaged: " + m_db.lastError()};
        if (readOnly || m_db.isReadOnly("main"))
            return {JournalProblem::ReadOnly, "the journal file is write protected"};
        return {};
    }

    PrepareStatement prepare() {
        return [this](const std::string& sql) -> sqlite::Statement& { return m_db.prepare(sql); };
    }
    sqlite::Connection& db() { return m_db; }

  private:
    fs::path m_file;
    sqlite::Connection m_db;
};

// A whole sequence: lock, open and check, one transaction, work, close. nullopt when the file
// is unusable or the work fails.
template <class Work>
auto sequence(const fs::path& file, bool write, Work&& work)
    -> std::invoke_result_t<Work, Session&> {
    std::lock_guard lock(TableLock());
    Session session(file);
    if (!session.open().ok() || !session.db().exec(write ? "BEGIN IMMEDIATE" : "BEGIN"))
        return std::nullopt;
    auto result = std::forward<Work>(work)(session);
    if (!result) {
        session.db().exec("ROLLBACK");
        return result;
    }
    if (!session.db().exec("COMMIT")) {
        session.db().exec("ROLLBACK");
        return std::nullopt;
    }
    return result;
}

std::optional<std::vector<JournalOrder>> selectOrders(Session& s, const std::string& tail) {
    auto& q = s.db().prepare("SELECT " + kColumns + " FROM orders " + tail);
    if (!q.ok())
        return std::nullopt;
    q.start();
    std::vector<JournalOrder> list;
    while (q.row()) {
        auto row = readRow(q);
        if (!row) {
            q.reset();
            return std::nullopt; // a state we do not know: not our file's words
        }
        list.push_back(std::move(*row));
    }
    return q.failed() ? std::nullopt : std::optional(std::move(list));
}

} // namespace

std::string_view JournalStateKey(JournalState state) {
    for (const auto& [value, key] : kStateKeys)
        if (value == state)
            return key;
    return "?";
}

std::optional<JournalState> JournalStateFromKey(std::string_view key) {
    for (const auto& [value, word] : kStateKeys)
        if (word == key)
            return value;
    return std::nullopt;
}

bool IsUnfinished(JournalState state) {
    return state == JournalState::Allotted || state == JournalState::Messaged;
}

fs::path JournalFile(const fs::path& dataDirectory) {
    return dataDirectory / fs::path(u8"发货进度.db");
}

bool CreateJournal(const fs::path& file, std::string* whyNot) {
    const auto fail = [whyNot](std::string why) {
        if (whyNot != nullptr)
            *whyNot = std::move(why);
        return false;
    };
    // "x": fails when the file exists, so that an existing journal is never overwritten.
    std::FILE* claim = std::fopen(file.string().c_str(), "wbx");
    if (claim == nullptr) {
        std::error_code ec;
        return fail(fs::exists(file, ec) ? "file exists" : "cannot create the file");
    }
    std::fclose(claim);
    // Before the first byte: its rollback journals take the file's permissions.
    sqlite::OwnerOnly(file);
    sqlite::Connection db;
    bool ok = db.create(sqlite::Utf8Path(file)) && db.exec("PRAGMA journal_mode=DELETE") &&
              db.exec(sqlite::SynchronousPragma()) && db.exec("BEGIN IMMEDIATE") &&
              db.exec("PRAGMA application_id=" + std::to_string(kJournalApplicationId)) &&
              db.exec("PRAGMA user_version=" + std::to_string(kJournalVersion));
    for (const char* statement : kSchema)
        ok = ok && db.exec(statement);
    ok = ok && db.exec("COMMIT");
    if (!ok) {
        const std::string why = "cannot write the journal: " + db.lastError();
        std::error_code ec;
        fs::remove(file, ec); // our own half-made file, never a file we found
        return fail(why);
    }
    return true;
}

bool IsJournalSchema(const PrepareStatement& prepare, const std::string& schema) {
    const auto pragma = [&](const std::string& name) -> std::optional<std::int64_t> {
        auto& q = prepare("PRAGMA " + schema + "." + name);
        if (!q.ok() || !q.start().row())
            return std::nullopt;
        const std::int64_t value = q.integer(0);
        q.reset();
        return value;
    };
    return pragma("application_id") == kJournalApplicationId &&
           pragma("user_version") == kJournalVersion;
}

bool InsertAllottedRow(const PrepareStatement& prepare, const std::string& schema,
                       const JournalOrder& order, const JournalEvent& event) {
    return insertRow(prepare, schema, order, false) &&
           insertEvent(prepare, schema, order.orderNumber, event);
}

DeliveryJournal::DeliveryJournal(fs::path dataDirectory) : m_file(JournalFile(dataDirectory)) {}

JournalHealth DeliveryJournal::Check() const {
    std::lock_guard lock(TableLock());
    Session session(m_file);
    return session.open();
}

JournalHealth DeliveryJournal::EnsureExists() {
    std::error_code ec;
    // Only beside the tables: a directory without them is not a data directory to fill.
    const bool tablesHere =
        fs::is_regular_file(TableFile(m_file.parent_path(), TableId::Delivered), ec);
    if (tablesHere && !fs::exists(m_file, ec) && !ec) {
        std::string why;
        std::lock_guard lock(TableLock());
        if (!CreateJournal(m_file, &why) && !fs::exists(m_file, ec))
            return {JournalProblem::Missing, why};
    }
    return Check();
}

std::optional<std::vector<JournalOrder>> DeliveryJournal::Orders() const {
    return sequence(m_file, false, [](Session& s) {
        return selectOrders(s, "ORDER BY created_at DESC, rowid DESC");
    });
}

std::optional<std::vector<JournalOrder>> DeliveryJournal::Unfinished() const {
    return sequence(m_file, false, [](Session& s) {
        return selectOrders(
            s, "WHERE CAST(state AS TEXT) IN ('allotted', 'messaged') ORDER BY created_at, rowid");
    });
}

std::optional<std::optional<JournalOrder>>
DeliveryJournal::Find(std::string_view orderNumber) const {
    return sequence(m_file, false, [&](Session& s) -> std::optional<std::optional<JournalOrder>> {
        auto& q = s.db().prepare("SELECT " + kColumns + " FROM orders WHERE order_number = ?");
        if (!q.ok())
            return std::nullopt;
        if (!q.start().bindBlob(1, orderNumber).row())
            return q.failed() ? std::nullopt : std::optional(std::optional<JournalOrder>());
        auto row = readRow(q);
        q.reset();
        if (!row)
            return std::nullopt;
        return std::optional(std::move(row));
    });
}

std::optional<std::vector<JournalEvent>>
DeliveryJournal::Events(std::string_view orderNumber) const {
    return sequence(m_file, false, [&](Session& s) -> std::optional<std::vector<JournalEvent>> {
        auto& q = s.db().prepare(
            "SELECT at, what, detail FROM events WHERE order_number = ? ORDER BY id");
        if (!q.ok())
            return std::nullopt;
        q.start().bindBlob(1, orderNumber);
        std::vector<JournalEvent> list;
        while (q.row())
            list.push_back({q.integer(0), q.blob(1), q.blob(2)});
        return q.failed() ? std::nullopt : std::optional(std::move(list));
    });
}

bool DeliveryJournal::Update(const JournalOrder& before, const JournalOrder& after,
                             const JournalEvent& event) {
    const auto done = sequence(m_file, true, [&](Session& s) -> std::optional<bool> {
        auto& q = s.db().prepare(
            "UPDATE orders SET order_id = ?2, item_title = ?3, buyer = ?4, quantity = ?5, "
            "state = ?6, attempts = ?7, next_attempt = ?8, consigned = ?9, absent_reads = ?10, "
            "last_error = ?11, created_at = ?12, updated_at = ?13 WHERE order_number = ?1 AND "
            "state = ?14 AND attempts = ?15 AND next_attempt = ?16 AND absent_reads = ?17");
        if (!q.ok())
            return std::nullopt;
        bindRow(q.start(), after)
            .bindBlob(14, JournalStateKey(before.state))
            .bindInt(15, before.attempts)
            .bindInt(16, before.nextAttempt)
            .bindInt(17, before.absentReads);
        if (!q.run() || s.db().changes() != 1)
            return std::nullopt;
        if (!event.what.empty() && !insertEvent(s.prepare(), "main", after.orderNumber, event))
            return std::nullopt;
        return true;
    });
    return done.value_or(false);
}

bool DeliveryJournal::AddEvent(std::string_view orderNumber, const JournalEvent& event) {
    return sequence(m_file, true,
                    [&](Session& s) -> std::optional<bool> {
                        if (!insertEvent(s.prepare(), "main", orderNumber, event))
                            return std::nullopt;
                        return true;
                    })
        .value_or(false);
}

bool DeliveryJournal::Adopt(const JournalOrder& order, const JournalEvent& event) {
    return sequence(m_file, true,
                    [&](Session& s) -> std::optional<bool> {
                        if (!insertRow(s.prepare(), "main", order, true) || s.db().changes() != 1 ||
                            !insertEvent(s.prepare(), "main", order.orderNumber, event))
                            return std::nullopt;
                        return true;
                    })
        .value_or(false);
}

} // namespace quorvel::data
