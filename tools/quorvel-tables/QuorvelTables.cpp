// quorvel-tables: creates the four shipped table files and the delivery journal, dumps a table
// as UTF-8 text, checks a data directory, imports a card file into the stock, exports a table
// as CSV, backs a data directory up and restores a backup. See docs/TABLES.md.
#include "StockImportCommand.h"
#include "common/GbkUtf8.h"
#include "data/Backup.h"
#include "data/CsvExport.h"
#include "data/DeliveryJournal.h"
#include "data/OwnSettings.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <random>
#include <string>
#include <system_error>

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
                 "       quorvel-tables backup DIR [TO]\n"
                 "                                   copy DIR's data files into a dated folder "
                 "under TO\n"
                 "                                   (default: the backup folder of DIR's "
                 "settings, or DIR/备份)\n"
                 "       quorvel-tables restore BACKUP DIR\n"
                 "                                   bring a backup back into DIR (Quorvel "
                 "closed),\n"
                 "                                   keeping what was delivered since\n";
    return 2;
}

std::string shown(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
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

// Whether the program can write in the folder itself: every commit makes a rollback journal
// beside its table, so a folder that takes no new file takes no change.
std::string folderProblem(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        return "not a folder";
    }
    const fs::path probe = dir / (".quorvel-check-" + std::to_string(std::random_device{}()));
    errno = 0;
    std::FILE* file = std::fopen(probe.string().c_str(), "wbx");
    bool written = file != nullptr && std::fputc('x', file) != EOF;
    if (file != nullptr) {
        written = std::fclose(file) == 0 && written;
    }
    const int why = errno;
    fs::remove(probe, ec);
    if (written) {
        const auto space = fs::space(dir, ec);
        return !ec && space.available == 0 ? "disk full" : "";
    }
    if (why == ENOSPC) {
        return "disk full";
    }
    return "nothing can be written here (read-only or no permission): " +
           std::string(std::strerror(why));
}

int check(const fs::path& dir) {
    int bad = 0;
    const auto report = [&bad](const std::string& name, const std::string& problem) {
        if (problem.empty()) {
            std::cout << "ok      " << name << "\n";
        } else {
            std::cout << "FAILED  " << name << ": " << problem << "\n";
            ++bad;
        }
    };
    report("folder " + shown(dir), folderProblem(dir));
    for (const auto id : data::kAllTables) {
        report(data::TableFile(dir, id).filename().string(), problemOf(dir, id));
    }
    const data::JournalHealth journal = data::DeliveryJournal(dir).Check();
    report(data::JournalFile(dir).filename().string(),
           journal.problem == data::JournalProblem::Missing
               ? "missing (Quorvel creates it at its next start)"
               : journal.reason);
    const auto own = data::OwnSettings(dir).Check();
    if (!own.ok()) {
        report(data::OwnSettingsFile(dir).filename().string(), own.reason);
    }
    for (const fs::path& file : data::DataFilesOpenToOthers(dir)) {
        std::cout << "OPEN    " << file.filename().string()
                  << ": other users of this computer can read it (Quorvel makes it "
                     "owner-only at its next start)\n";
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

int backup(const fs::path& dir, const fs::path& to) {
    const fs::path root = to.empty() ? data::BackupRootOf(dir) : to;
    const auto started = std::chrono::steady_clock::now();
    const data::BackupResult result =
        data::TakeBackup(dir, root, std::time(nullptr), data::BackupKeepOf(dir));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    if (!result.ok()) {
        std::cerr << "quorvel-tables: no backup taken: " << result.reason << "\n";
        return 1;
    }
    std::cout << "backed up " << result.files << " files (" << result.bytes << " bytes) to "
              << shown(result.folder) << " in " << took.count() << " s\n";
    return 0;
}

int restore(const fs::path& from, const fs::path& dir) {
    const data::RestoreResult result =
        data::RestoreBackup(from, dir, data::BackupRootOf(dir), std::time(nullptr));
    if (!result.safetyBackup.empty()) {
        std::cout << "backed up what was there to " << shown(result.safetyBackup) << "\n";
    }
    if (!result.ok()) {
        std::cerr << "quorvel-tables: nothing restored: " << result.reason << "\n";
        return 1;
    }
    std::cout << "restored " << shown(from) << " into " << shown(dir) << "\n"
              << "kept " << result.recordsKept << " delivered records and "
              << result.journalRowsKept << " journal rows made since the backup\n"
              << "took " << result.keysRemoved
              << " already delivered keys out of the restored stock\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "backup") {
        return backup(argv[2], argc == 4 ? fs::path(argv[3]) : fs::path());
    }
    if (argc == 4 && std::string(argv[1]) == "restore") {
        return restore(argv[2], argv[3]);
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
