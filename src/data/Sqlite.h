// Thin RAII layer over the SQLite C API, internal to the data library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvel::data::sqlite {

// One prepared statement. Owned by the Connection's cache; reset after every use so that it
// never holds a lock between operations.
class Statement {
  public:
    explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool ok() const { return m_stmt != nullptr; }
    // Clears bindings and rewinds; call before binding a new round.
    Statement& start();
    void reset();
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bindInt(int index, std::int64_t value);
    // True while a row is available.
    bool row();
    // Runs to completion; true when the statement finished without error.
    bool run();
    // True when a bind or step failed since start(): "no row" was then an error.
    bool failed() const { return m_failed; }
    std::string blob(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;

  private:
    sqlite3_stmt* m_stmt;
    bool m_failed = false;
};

// One database connection with its statement cache. Closing finalizes every statement first.
class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Opens an existing file without ever creating it. readOnly opens it for reading only.
    bool open(const std::string& uri, bool readOnly);
    // Opens or creates a file (table creation only).
    bool create(const std::string& path);
    sqlite3* handle() const { return m_db; }
    bool exec(const std::string& sql);
    void setBusyTimeout(int milliseconds);
    // A cached statement; check ok() before use.
    Statement& prepare(const std::string& sql);
    std::string lastError() const;
    // The last error in a seller's words with SQLite's own after them ("disk full (database or
    // disk is full)").
    std::string lastReason() const;
    // The extended result code of the last failed call (SQLITE_FULL, SQLITE_READONLY_..., ...).
    int lastErrorCode() const;
    // The operating system's error number behind the last failed file access (ENOSPC, ...).
    int lastSystemError() const;
    std::int64_t changes() const;
    std::int64_t lastInsertId() const;
    bool inTransaction() const;
    // Starts a transaction (immediate: with the write lock at once). Each one started gets a new
    // serial, so that state read before it can be told from state read inside it.
    bool begin(bool immediate);
    std::uint64_t transactionSerial() const { return m_transactionSerial; }
    // True when SQLite opened this schema (main, or an attached name) for reading only.
    bool isReadOnly(const std::string& schema) const;

  private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_cache;
    Statement m_failedStatement{nullptr}; // what prepare gives for SQL that did not compile
    std::uint64_t m_transactionSerial = 0;
};

// A file path as an SQLite URI (file:...), with every byte that could end or escape the path
// percent-encoded, and the given query (e.g. "mode=rw").
std::string FileUri(const std::string& path, std::string_view query);

// The durability setting every connection gives every file it writes, as a PRAGMA statement
// (schema quoted, or empty for main). EXTRA: a commit in the rollback-journal mode ends by
// deleting the journal, and only EXTRA syncs the directory after that deletion; under FULL a
// power cut soon after a commit can bring the journal back, and the next open rolls the
// committed transaction back. Multi-file commits stay atomic under either (the super-journal's
// deletion is always synced).
std::string SynchronousPragma(std::string_view schema = {});
// Test seam: the level SynchronousPragma gives ("FULL" shows what EXTRA mends); empty restores.
void SetSynchronousForTest(std::string_view level);

// Readable and writable by the owner alone (POSIX permission bits; a no-op where there are
// none). False when the bits could not be set.
bool OwnerOnly(const std::filesystem::path& file);
// Whether a group or other user may read or write the file.
bool IsOpenToOthers(const std::filesystem::path& file);

// An SQLite result code in a seller's words: disk full, read-only, not a Quorvel file, ...
std::string SellerWords(int code);

// A text as an SQL string literal.
std::string Quote(std::string_view text);

// SQLite takes UTF-8 file names on every platform.
std::string Utf8Path(const std::filesystem::path& file);
// No write bit at all: open read-only instead of failing at the first write.
bool IsWriteProtected(const std::filesystem::path& file);

} // namespace quorvel::data::sqlite
