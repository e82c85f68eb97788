// The delivery journal's SQL: its schema, its row and event statements. Shared by the journal's
// own sequences (DeliveryJournal.cpp) and the allotment, which writes an order's first row
// through the connection of the tables (Allotment.cpp). Internal to the data library.
#pragma once

#include "data/DeliveryJournal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::data {

namespace sqlite {
class Statement;
} // namespace sqlite

namespace journal_sql {

// A statement on a connection that has the journal open or attached under a schema name.
using PrepareStatement = std::function<sqlite::Statement&(const std::string&)>;

// Tells our journal from any other SQLite file ("QVJL"), and its schema's version.
inline constexpr std::int64_t kApplicationId = 0x51564A4C;
inline constexpr int kVersion = 1;

const std::vector<std::string>& Schema();
// The columns of `orders` in the order BindRow uses (what an update may change).
const std::string& Columns();
// The columns a read selects, in the order ReadRow reads: Columns() and those added later.
const std::string& ReadColumns();

std::optional<JournalOrder> ReadRow(sqlite::Statement& q);
// Binds the row as parameters 1..13 (the amount, written once with the row, is not among them).
sqlite::Statement& BindRow(sqlite::Statement& q, const JournalOrder& o);

// Brings a journal made by an older Quorvel up to this one's columns: each step adds what the
// file lacks (ALTER TABLE ... ADD COLUMN where table_info has no such column), so the steps of
// several changes compose and an old journal keeps its rows. The version stays the same.
// REQUIRES: the file is ours and writable.
bool Migrate(const PrepareStatement& prepare, const std::string& schema);

bool InsertEvent(const PrepareStatement& prepare, const std::string& schema,
                 std::string_view orderNumber, const JournalEvent& event);
bool InsertRow(const PrepareStatement& prepare, const std::string& schema, const JournalOrder& o,
               bool orIgnore);
// Whether the file under `schema` (quoted) is a journal of ours.
bool IsJournalSchema(const PrepareStatement& prepare, const std::string& schema);

} // namespace journal_sql
} // namespace quorvel::data
