// quorvel-tables: creates the four shipped table files and the delivery journal, dumps a table
// as UTF-8 text, checks a data directory, imports a card file into the stock and exports a table
// as CSV. See docs/TABLES.md.
#include "ChannelCommand.h"
#include "StockImportCommand.h"
#include "common/GbkUtf8.h"
#include "data/CsvExport.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

int usage() {
    std::cerr << "usage: quorvel-tables create DIR   create the four table files and the delivery "
                 "journal in DIR\n"
                 "       quorvel-tables dump FILE    print a table as UTF-8 text\n"
                 "       quorvel-tables check DIR    say whether each table file is usable\n"
                 "       quorvel-tables import DIR ITEM FILE [--allow-duplicates]\n"
                 "                                   add the cards of FILE to ITEM's stock\n"
                 "       quorvel-tables export FILE.edb OUT.csv\n"
                 "                                   write a table as CSV (UTF-8 with BOM)\n"
              << tools::ChannelUsage();
    return 2;
}

// A value on one line, escaped before conversion so that \xHH for a byte that is not GBK
// keeps its single backslash.
std::string readable(std::string_view gbk) {
    return tools::GbkToUtf8Display(text::EscapeForLine(gbk));
}

int create(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string why;
    if (!data::CreateShippedTables(dir, &why)) {
        std::cerr << "quorvel-tables: nothing created: " << why << "\n";
        return 1;
    }
    for (const auto id : data::kAllTables) {
        std::cout << "created " << data::TableFile(dir, id).string() << "\n";
    }
    return 0;
}

int dump(const fs::path& file) {
    std::string why;
    auto table = data::RecordTable::Open(file, &why);
    if (!table || !table->Begin(false)) {
        std::cerr << "quorvel-tables: " << file.string() << " cannot be opened: " << why << "\n";
        return 1;
    }
    // The mark column has a header of its own, so header and rows line up in a spreadsheet.
    std::string line = "mark";
    for (const auto& field : table->Fields()) {
        line += '\t';
        line += readable(field.name);
    }
    std::cout << line << "\n";
    const bool ok = table->ForEachRecord([](const data::RecordView& record) {
        std::string row = record.marked ? "*" : "";
        for (const auto& value : record.values) {
            row += '\t';
            row += readable(value);
        }
        std::cout << row << "\n";
    });
    table->Commit();
    if (!ok) {
        std::cerr << "quorvel-tables: " << file.string() << ": read failed\n";
        return 1;
    }
    return 0;
}

// Why a table file is not usable by the program; empty when it is.
std::string problemOf(const fs::path& dir, data::TableId id) {
    const auto file = data::TableFile(dir, id);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return "missing";
    }
    std::string why;
    auto table = data::RecordTable::Open(file, &why);
    if (!table) {
        return "cannot be opened: " + why;
    }
    const auto& expected = data::ShippedDefinition(id).fields;
    const auto& actual = table->Fields();
    bool same = expected.size() == actual.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i) {
        same = expected[i].name == actual[i].name;
    }
    if (!same) {
        return "fields are not those of this table";
    }
    if (id == data::TableId::Settings &&
        !table->Find(data::Condition::FieldEquals(text::kFieldSettingName.gbk,
                                                  text::kSettingImClientPath.gbk))) {
        return std::string("no record ") + std::string(text::kSettingImClientPath.utf8);
    }
    if (table->IsReadOnly()) {
        return "read-only: the program cannot write it";
    }
    return {};
}

int check(const fs::path& dir) {
    int bad = 0;
    for (const auto id : data::kAllTables) {
        const std::string problem = problemOf(dir, id);
        const auto name = data::TableFile(dir, id).filename().string();
        if (problem.empty()) {
            std::cout << "ok      " << name << "\n";
        } else {
            std::cout << "FAILED  " << name << ": " << problem << "\n";
            ++bad;
        }
    }
    return bad == 0 ? 0 : 1;
}

int exportTable(const fs::path& file, const fs::path& out) {
    std::size_t rows = 0;
    std::string why;
    const auto csv = data::TableCsv(file, &rows, &why);
    if (!csv) {
        std::cerr << "quorvel-tables: " << file.string() << " cannot be opened: " << why << "\n";
        return 1;
    }
    if (!data::WriteCsvFile(out, *csv)) {
        std::cerr << "quorvel-tables: cannot write " << out.string() << "\n";
        return 1;
    }
    std::cout << "exported " << rows << " records to " << out.string() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "channel") {
        return tools::ChannelCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                     std::cerr);
    }
    if (argc == 3 && std::string(argv[1]) == "alert-test") {
        return tools::AlertTest(argv[2], std::cout, std::cerr);
    }
    if (argc >= 2 && std::string(argv[1]) == "import") {
        const bool allow = argc == 6 && std::string(argv[5]) == "--allow-duplicates";
        if (argc != 5 && !allow) {
            return usage();
        }
        return tools::ImportCards(argv[2], argv[3], argv[4], allow, std::cout, std::cerr);
    }
    if (argc == 4 && std::string(argv[1]) == "export") {
        return exportTable(argv[2], argv[3]);
    }
    if (argc != 3) {
        return usage();
    }
    const std::string command = argv[1];
    const fs::path target = argv[2];
    if (command == "create") {
        return create(target);
    }
    if (command == "dump") {
        return dump(target);
    }
    if (command == "check") {
        return check(target);
    }
    return usage();
}
