#include "data/CsvExport.h"

#include "DataTestSupport.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "data/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvel::data {
namespace {

std::string gbk(const std::string& utf8) {
    return Utf8ToGbk(utf8).value();
}

// A JSON string literal of UTF-8 text.
std::string json(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Reads the CSV with Python's csv module in strict mode and compares it with the rows expected.
void expectPythonReads(const std::filesystem::path& csv,
                       const std::vector<std::vector<std::string>>& utf8Rows) {
    testing::TempDir dir;
    std::string expected = "[";
    for (std::size_t r = 0; r < utf8Rows.size(); ++r) {
        expected += r == 0 ? "[" : ",[";
        for (std::size_t f = 0; f < utf8Rows[r].size(); ++f) {
            expected += (f == 0 ? "" : ",") + json(utf8Rows[r][f]);
        }
        expected += "]";
    }
    testing::WriteBytes(dir / "expected.json", expected + "]");
    testing::WriteBytes(dir / "check.py", R"(import csv, json, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f, strict=True))
expected = json.load(open(sys.argv[2], encoding="utf-8"))
if rows != expected:
    print("read:", rows, "\nexpected:", expected)
    sys.exit(1)
)");
    const std::string command = "python3 '" + (dir / "check.py").string() + "' '" + csv.string() +
                                "' '" + (dir / "expected.json").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(CsvExport, ASpreadsheetReadsEveryFieldBackIntact) {
    testing::TempDir dir;
    const std::vector<std::vector<std::string>> rows = {
        {"月卡 \"金\"", "卡号,一", "多行\r\n第二行", ""},
        {"=1+1", "a\"\"b", " 前后空格 ", "\xE2\x82\xAC"}}; // € has a GBK form (0x80)
    std::vector<std::vector<std::string>> gbkRows;
    for (const auto& row : rows) {
        gbkRows.push_back({});
        for (const auto& field : row) {
            gbkRows.back().push_back(gbk(field));
        }
    }
    const std::vector<std::string> header = {"宝贝名称", "卡号", "备注", "空"};
    std::vector<std::string> gbkHeader;
    for (const auto& h : header) {
        gbkHeader.push_back(gbk(h));
    }
    const std::string bytes = CsvText(gbkHeader, gbkRows);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    ASSERT_TRUE(WriteCsvFile(dir / "out.csv", bytes));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv.part"));
    auto all = rows;
    all.insert(all.begin(), header);
    expectPythonReads(dir / "out.csv", all);
}

TEST(CsvExport, AFailedWriteLeavesNoFile) {
    testing::TempDir dir;
    EXPECT_FALSE(WriteCsvFile(dir / "no-such-dir" / "out.csv", "x"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CsvExport, TheDeliveredRecordsOfADateRangeAndAWholeTable) {
    testing::TempDir dir;
    ASSERT_TRUE(CreateShippedTables(dir.path()));
    Tables tables(dir.path());
    const auto record = [](const std::string& order, const std::string& when) {
        return DeliveredRecord{gbk("月卡"),  order,        gbk("买家"), "1",
                               "K-" + order, "P-" + order, "",          gbk(when)};
    };
    for (const auto& r : {record("1", "2026年1月31日23时59分59秒"), record("2", "2026年2月1日"),
                          record("3", "2026年2月28日8时"), record("4", "2026年3月1日0时0分1秒"),
                          record("5", "unreadable")}) {
        ASSERT_TRUE(tables.AppendDeliveredRecord(r));
    }
    const auto all = tables.ReadDeliveredRecords().value();
    const auto february = DeliveredBetween(all, {2026, 2, 1}, {2026, 2, 28});
    ASSERT_EQ(february.size(), 2u);
    EXPECT_EQ(february[0].orderNumber, "2");
    EXPECT_EQ(february[1].orderNumber, "3");

    ASSERT_TRUE(WriteCsvFile(dir / "feb.csv", CsvText(DeliveredHeader(), DeliveredRows(february))));
    expectPythonReads(
        dir / "feb.csv",
        {{"宝贝名称", "订单编号", "买家旺旺", "购买数量", "已发卡号", "已发卡密", "已发备注",
          "发货时间", "发货时间(可排序)"},
         {"月卡", "2", "买家", "1", "K-2", "P-2", "", "2026年2月1日", "2026-02-01 00:00:00"},
         {"月卡", "3", "买家", "1", "K-3", "P-3", "", "2026年2月28日8时", "2026-02-28 08:00:00"}});
    const auto unreadable = DeliveredRows({all[4]});
    EXPECT_EQ(unreadable[0].back(), gbk("时间未知"));

    std::size_t count = 0;
    std::string why;
    const auto table = TableCsv(TableFile(dir.path(), TableId::Delivered), &count, &why);
    ASSERT_TRUE(table) << why;
    EXPECT_EQ(count, 5u);
    EXPECT_FALSE(TableCsv(dir / "missing.edb", &count, &why));
}

} // namespace
} // namespace quorvel::data
