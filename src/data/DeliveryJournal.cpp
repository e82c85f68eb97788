#include "data/DeliveryJournal.h"

#include "data/JournalSql.h"
#include "data/Sqlite.h"
#include "data/TableLock.h"
#include "data/Tables.h"

#include <array>
#include <mutex>
#include <utility>

namespace quorvel::data {

namespace fs = std::filesystem;
using namespace journal_sql;

namespace {

constexpr int kBusyTimeoutMs = 10000;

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
        if (!Migrate(prepare(), "\"main\""))
            return {JournalProblem::Damaged, "cannot add new columns: " + m_db.lastError()};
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
    auto& q = s.db().prepare("SELECT " + ReadColumns() + " FROM orders " + tail);
    if (!q.ok())
        return std::nullopt;
    q.start();
    std::vector<JournalOrder> list;
    while (q.row()) {
        auto row = ReadRow(q);
        if (!row) {
            q.reset();
            return std::nullopt; // a state we do not know: not our file's words
        }
        list.push_back(std::move(*row));
    }
    return q.failed() ? std::nullopt : std::optional(std::move(list));
}

} // namespace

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
              db.exec("PRAGMA application_id=" + std::to_string(kApplicationId)) &&
              db.exec("PRAGMA user_version=" + std::to_string(kVersion));
    for (const std::string& statement : Schema())
        ok = ok && db.exec(statement);
    ok = ok &&
         Migrate([&db](const std::string& sql) -> sqlite::Statement& { return db.prepare(sql); },
                 "\"main\"");
    ok = ok && db.exec("COMMIT");
    if (!ok) {
        const std::string why = "cannot write the journal: " + db.lastError();
        std::error_code ec;
        fs::remove(file, ec); // our own half-made file, never a file we found
        return fail(why);
    }
    return true;
}

DeliveryJournal::DeliveryJournal(fs::path dataDirectory) : m_file(JournalFile(dataDirectory)) {}

JournalHealth DeliveryJournal::Check() const {
    std::lock_guard lock(TableLock());
    Session session(m_file);
    return session.open();
}

std::optional<JournalAmounts> DeliveryJournal::AmountsAfter(std::int64_t afterRow) const {
    return sequence(m_file, false, [&](Session& s) -> std::optional<JournalAmounts> {
        auto& q = s.db().prepare(
            "SELECT rowid, order_number, amount FROM orders WHERE rowid > ? ORDER BY rowid");
        if (!q.ok())
            return std::nullopt;
        JournalAmounts found;
        found.lastRow = afterRow;
        q.start().bindInt(1, afterRow);
        while (q.row()) {
            found.lastRow = q.integer(0);
            std::string amount = q.blob(2);
            if (!amount.empty())
                found.amounts.emplace_back(q.blob(1), std::move(amount));
        }
        if (q.failed())
            return std::nullopt;
        return found;
    });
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
        return selectOrders(s, "WHERE CAST(state AS TEXT) IN " + UnfinishedStateList() +
                                   " ORDER BY created_at, rowid");
    });
}

std::optional<std::optional<JournalOrder>>
DeliveryJournal::Find(std::string_view orderNumber) const {
    return sequence(m_file, false, [&](Session& s) -> std::optional<std::optional<JournalOrder>> {
        auto& q = s.db().prepare("SELECT " + ReadColumns() + " FROM orders WHERE order_number = ?");
        if (!q.ok())
            return std::nullopt;
        if (!q.start().bindBlob(1, orderNumber).row())
            return q.failed() ? std::nullopt : std::optional(std::optional<JournalOrder>());
        auto row = ReadRow(q);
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
        while (q.row()) {
            const auto what = JournalEventFromKey(q.blob(1));
            if (!what) {
                q.reset();
                return std::nullopt; // an event we do not know: not our file's words
            }
            list.push_back({q.integer(0), *what, q.blob(2)});
        }
        return q.failed() ? std::nullopt : std::optional(std::move(list));
    });
}

bool DeliveryJournal::Update(const JournalOrder& before, const JournalOrder& after,
                             const std::vector<JournalEvent>& events) {
    std::optional<JournalState> reached = before.state;
    for (const JournalEvent& event : events) {
        reached = JournalStateAfter(reached, event.what);
    }
    if (reached != after.state) {
        return false; // not a step of the table: a fault of the caller, never written
    }
    const auto done = sequence(m_file, true, [&](Session& s) -> std::optional<bool> {
        auto& q = s.db().prepare(
            "UPDATE orders SET order_id = ?2, item_title = ?3, buyer = ?4, quantity = ?5, "
            "state = ?6, attempts = ?7, next_attempt = ?8, consigned = ?9, absent_reads = ?10, "
            "last_error = ?11, created_at = ?12, updated_at = ?13 WHERE order_number = ?1 AND "
            "state = ?14 AND attempts = ?15 AND next_attempt = ?16 AND absent_reads = ?17");
        if (!q.ok())
            return std::nullopt;
        BindRow(q.start(), after)
            .bindBlob(14, JournalStateKey(before.state))
            .bindInt(15, before.attempts)
            .bindInt(16, before.nextAttempt)
            .bindInt(17, before.absentReads);
        if (!q.run() || s.db().changes() != 1)
            return std::nullopt;
        for (const JournalEvent& event : events) {
            if (!InsertEvent(s.prepare(), "main", after.orderNumber, event))
                return std::nullopt;
        }
        return true;
    });
    return done.value_or(false);
}

bool DeliveryJournal::AddEvent(std::string_view orderNumber, const JournalEvent& event) {
    return sequence(m_file, true,
                    [&](Session& s) -> std::optional<bool> {
                        if (!InsertEvent(s.prepare(), "main", orderNumber, event))
                            return std::nullopt;
                        return true;
                    })
        .value_or(false);
}

bool DeliveryJournal::Adopt(const JournalOrder& order, const JournalEvent& event) {
    return sequence(m_file, true,
                    [&](Session& s) -> std::optional<bool> {
                        if (!InsertRow(s.prepare(), "main", order, true) || s.db().changes() != 1 ||
                            !InsertEvent(s.prepare(), "main", order.orderNumber, event))
                            return std::nullopt;
                        return true;
                    })
        .value_or(false);
}

} // namespace quorvel::data
