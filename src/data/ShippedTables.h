// The four table files as shipped with the program: their fields in file order, the maximum
// length of each field, the indexed fields and the records they start with.
#pragma once

#include "data/RecordTable.h"
#include "data/Tables.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::data {

struct TableDefinition {
    std::vector<FieldDefinition> fields;
    std::vector<std::string> indexed;              // field names (GBK)
    std::vector<std::vector<std::string>> records; // initial records, values in field order
};

const TableDefinition& ShippedDefinition(TableId table);

// Whether an open table has exactly the fields of the shipped table, in order. A file whose
// fields are not the table's own is treated as one that cannot be opened: no sequence reads a
// field that is not there.
bool HasShippedFields(const RecordTable& table, TableId id);

// Opens a table file of the directory when it has the shipped table's fields; nullptr (and a
// short English reason in whyNot) otherwise.
std::unique_ptr<RecordTable> OpenShippedTable(const std::filesystem::path& dataDirectory,
                                              TableId id, std::string* whyNot = nullptr);

// All four tables.
inline constexpr TableId kAllTables[] = {TableId::Watched, TableId::Stock, TableId::Delivered,
                                         TableId::Settings};

// Creates one shipped table file in the directory; refuses an existing file.
bool CreateShippedTable(const std::filesystem::path& dataDirectory, TableId table,
                        std::string* whyNot = nullptr);

// Creates all four files and the delivery journal. Refuses, creating none, when any of them
// exists already.
bool CreateShippedTables(const std::filesystem::path& dataDirectory, std::string* whyNot = nullptr);

} // namespace quorvel::data
