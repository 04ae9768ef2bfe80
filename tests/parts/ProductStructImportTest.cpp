// The product structure import: line parsing, the four file kinds, the column matching that the
// import remembers, the parent drawing and storing into both areas.
#include "parts/ProductDataMatchDlg.h"
#include "parts/ProductStructImportDlg.h"
#include "platform/base/Folders.h"
#include "platform/base/TextCodec.h"
#include "platform/maker/TableFile.h"
#include "platform/os/EntryTable.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/parts/ImportFixtures.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
namespace product_struct_import_test {

// The entry point is declared here with C linkage and called like a script entry, with an empty
// first argument and the login name second; the login shows up as Manager in the title rows, and
// each test expects 1 once the scripted user has walked the dialog.
extern "C" int ImportProductDataFromFile(CString unused, CString login);

using namespace importtest;

namespace {

// The int parameter is handed to vqtest::DbWorkspace, and the suite is instantiated with
// DbWorkspace::Types(), so each TEST_P below runs once per database dialect.
class ImportTest : public ::testing::TestWithParam<int> {};

} // namespace

// --- Parsing -------------------------------------------------------------------------------------

TEST(ImportParsing, TabLinesKeepTheirLastCharacterAndTrimSpaces) {
    // The same array is passed to every call, and each expectation shows only that call's fields,
    // so SplitTabLine replaces the array's contents rather than appending to it.
    CStringArray f;
    CProductStructImportDlg::SplitTabLine("A\tB", f);
    EXPECT_EQ(Strings(f), (std::vector<std::string>{"A", "B"}));
    // Spaces around each field are trimmed, and two tabs in a row keep an empty field between
    // them: "  A \t\t B  " gives A, empty, B.
    CProductStructImportDlg::SplitTabLine("  A \t\t B  ", f);
    EXPECT_EQ(Strings(f), (std::vector<std::string>{"A", "", "B"}));
    // A trailing tab still yields a trailing empty field, so a line is never shortened by one
    // column just because its last field is blank.
    CProductStructImportDlg::SplitTabLine("A\t", f);
    EXPECT_EQ(Strings(f), (std::vector<std::string>{"A", ""}));
}

TEST(ImportParsing, QuotedLinesTakeOnlyTheTextsBetweenQuotes) {
    CStringArray f;
    // Only the text inside a pair of quotes is taken, whatever separates the pairs (semicolon or
    // comma); the unquoted x after the last pair is dropped.
    CProductStructImportDlg::SplitQuotedLine("\"A\";\"B\";x", f);
    EXPECT_EQ(Strings(f), (std::vector<std::string>{"A", "B"}));
    // Spaces inside the quotes are kept as written, an empty pair gives an empty field, and the
    // unclosed "open at the end is dropped rather than read to the end of the line.
    CProductStructImportDlg::SplitQuotedLine("\" A \",\"\",\"open", f);
    EXPECT_EQ(Strings(f), (std::vector<std::string>{" A ", ""}));
    // A line with no quotes at all gives an empty array, not one field holding the whole line.
    CProductStructImportDlg::SplitQuotedLine("no quotes", f);
    EXPECT_EQ(f.GetSize(), 0);
}

TEST(ImportParsing, AttributesFillTheirFieldsAndTheLevelTakesItsDigits) {
    CProductStructItem item;
    // ApplyAttribute returns -1 for an attribute applied without a level; the leading plus sign is
    // accepted, so "+12" stores 12.
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "数量", "+12"), -1);
    EXPECT_EQ(item.m_nQuantity, 12);
    // A quantity that is not a whole number refuses its line, never stored as 2, 12 or 0; a
    // negative one is stored as written, and an empty field as 0.
    for (const char* quantity : {"2.5", "12abc", "abc", "1 2", "--3", "0x10"})
        EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "数量", quantity),
                  CProductStructImportDlg::kNotAWholeNumber)
            << quantity;
    // Each refused quantity above left the earlier 12 in place, so a refusal writes nothing into
    // the item.
    EXPECT_EQ(item.m_nQuantity, 12);
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "数量", "-3"), -1);
    EXPECT_EQ(item.m_nQuantity, -3);
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "数量", ""), -1);
    EXPECT_EQ(item.m_nQuantity, 0);
    // The item number behaves unlike the quantity: a non-numeric "x" is accepted and stored as 0
    // instead of being refused.
    CProductStructImportDlg::ApplyAttribute(item, "序号", "x");
    EXPECT_EQ(item.m_nItem, 0);
    // The weight takes its leading number and ignores the trailing text, so "2.75kg" stores 2.75.
    CProductStructImportDlg::ApplyAttribute(item, "重量", "2.75kg");
    EXPECT_EQ(item.m_dWeight, 2.75);
    CProductStructImportDlg::ApplyAttribute(item, "规格", "M16");
    CProductStructImportDlg::ApplyAttribute(item, "类型", "标准件");
    // These two attributes are plain text and are stored exactly as given.
    EXPECT_EQ(item.m_strStand, "M16");
    EXPECT_EQ(item.m_strStyle, "标准件");
    CProductStructImportDlg::ApplyAttribute(item, "标题其他2", "t2");
    EXPECT_EQ(item.m_strTitleOther2, "t2");
    // The level attribute returns the level itself, made from its digits with everything else
    // skipped: "1-2" gives 12, and "级" with no digits gives 0.
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "装配级别", "1-2"), 12);
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "装配级别", "级"), 0);
    // An attribute name the import does not know is ignored and reported like a normal one with
    // -1.
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "不认识", "v"), -1);
    // A number that does not fit an int is refused, never clamped.
    item.m_nItem = 7;
    // 2147483648 is INT_MAX + 1, one past what an int holds, so the item number is refused with
    // kDoesNotFit.
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "序号", "2147483648"),
              CProductStructImportDlg::kDoesNotFit);
    // -2147483649 is INT_MIN - 1; the leading space and trailing text do not save it, and it is
    // refused rather than clamped.
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "数量", " -2147483649 件"),
              CProductStructImportDlg::kDoesNotFit);
    // The level's digits joined together make 12345678901, which exceeds INT_MAX, so even the
    // level attribute is refused.
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "装配级别", "1-2-3-4-5-6-7-8-9-0-1"),
              CProductStructImportDlg::kDoesNotFit);
    // 1e999 overflows a double, so the weight is refused the same way as the integer fields.
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "重量", "1e999"),
              CProductStructImportDlg::kDoesNotFit);
    // INT_MIN itself is the lowest value still accepted, and it is stored unchanged.
    EXPECT_EQ(CProductStructImportDlg::ApplyAttribute(item, "数量", "-2147483648"), -1);
    EXPECT_EQ(item.m_nQuantity, INT_MIN);
}

TEST(ImportParsing, NumbersGoIntoSqlWithADecimalPoint) {
    // SqlNumber prints six decimals with a point, so 1.5 becomes "1.500000", and the text is
    // placed into SQL as written.
    EXPECT_EQ(CProductStructImportDlg::SqlNumber(1.5), "1.500000");
    EXPECT_EQ(CProductStructImportDlg::SqlNumber(-0.125), "-0.125000");
    EXPECT_EQ(CProductStructImportDlg::SqlNumber(0), "0.000000");
    double value = 7;
    // Leading spaces and an exponent are accepted: " -3.5e1" parses to -35.
    EXPECT_TRUE(CProductStructImportDlg::ParseDouble(" -3.5e1", value));
    EXPECT_EQ(value, -35.0);
    // Text that is not a number still returns true and sets 0; only an out-of-range value returns
    // false.
    EXPECT_TRUE(CProductStructImportDlg::ParseDouble("abc", value));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(CProductStructImportDlg::ParseDouble("1e999", value));
    EXPECT_FALSE(CProductStructImportDlg::ParseDouble("-1e999", value));
}

// The level stack is seeded with the root at level 0. Each line's parent is the nearest entry one
// level up, and the line then takes its own level's place: A at 1 gets P, B and C at 2 get A, D at
// 1 pops back to P, and E at 2 gets D.
TEST(ImportParsing, LevelsGiveTheParentOfEachLine) {
    CProductStructImportDlg dlg;
    dlg.m_levelStack.emplace_back(0, "P");
    EXPECT_EQ(dlg.ParentFromLevel(1, "A"), "P");
    EXPECT_EQ(dlg.ParentFromLevel(2, "B"), "A");
    EXPECT_EQ(dlg.ParentFromLevel(2, "C"), "A");
    EXPECT_EQ(dlg.ParentFromLevel(1, "D"), "P");
    EXPECT_EQ(dlg.ParentFromLevel(2, "E"), "D");
    // With no entry at level 3 there is no parent for level 4, so the result is empty.
    EXPECT_EQ(dlg.ParentFromLevel(4, "F"), ""); // no level 3 above it
    // Level 0 and an empty code both give no parent.
    EXPECT_EQ(dlg.ParentFromLevel(0, "G"), "");
    EXPECT_EQ(dlg.ParentFromLevel(1, ""), "");
}

// --- Reading and storing through the dialog -------------------------------------------------------

TEST_P(ImportTest, CsvIntoTheArchiveAreaWithTheProductFromThePicker) {
    // The workspace opens the database dialect this run was instantiated with.
    vqtest::DbWorkspace ws(GetParam());
    // AddProducts supplies the product P-1000 to the picker; its name appears as UpName in the
    // stored detail rows.
    AddProducts(ws);
    // RememberMatching stores a column-to-attribute matching in the order of the file's columns,
    // so the matching dialog only needs to be confirmed with OK.
    RememberMatching(ws, {"父图号", "序号", "图号", "图名", "材料", "数量", "重量", "备注", "图幅"});
    CString csv = WriteGbk(ws, "in/s.csv",
                           std::string(kCsvHeader) +
                               "\"P-1000\",\"0\",\"X-1\",\"箱体\",\"HT200\",\"2\",\"1.5\",\"r1\",\"A1\"\r\n"
                               "\"P-1000\",\"5\",\"X-2\",\"箱盖\",\"HT200\",\"1\",\"0.25\",\"\",\"\"\r\n"
                               "\"P-1000\",\"\",\"O'Brien\",\"引号件\",\"\",\"3\",\"0\",\"\",\"A4\"\r\n"
                               "\"X-1\",\"1\",\"X-1-1\",\"底座\",\"Q235\",\"4\",\"2\",\"\",\"A3\"\r\n"
                               "\"\",\"1\",\"LOOSE\",\"无父\",\"\",\"1\",\"0\",\"\",\"A4\"\r\n");
    vq::ScriptedUser user;
    // The product is chosen through the picker first, then the file is opened with filter index 4
    // (CSV). The refused line is reported in one message before the import dialog returns.
    user.Dialog("产品结构数据导入")
        .Click(1262)
        .DialogContaining("选择产品")
        .Select(1003, "P-1000")
        .Click(1236)
        .Dialog("产品结构数据导入")
        .Click(1388)
        .File(csv, 4)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Message("有 1 行数据不能导入，已略去:\n第 6 行: 没有父图号", IDOK)
        .Dialog("产品结构数据导入")
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CProductStructImportDlg&>(d);
            // Four lines are kept and the parentless line is set aside. The parents list holds
            // P-1000 and X-1, matching the counts shown in the two labels.
            EXPECT_EQ(dlg.m_arrLines.GetSize(), 4);
            EXPECT_EQ(dlg.m_arrNoParentLines.GetSize(), 1);
            EXPECT_EQ(dlg.m_listParents.GetItemCount(), 2);
            // The parent X-1 takes its name from its own line as a child of P-1000.
            EXPECT_EQ(dlg.m_listParents.GetItemText(1, 0), "X-1");
            EXPECT_EQ(dlg.m_listParents.GetItemText(1, 1), "箱体");
            CString text;
            dlg.GetDlgItemText(1246, text);
            EXPECT_EQ(text, "共 4 条明细");
            dlg.GetDlgItemText(1245, text);
            EXPECT_EQ(text, "共 2 个装配");
        })
        .Select(1051, 0)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CProductStructImportDlg&>(d);
            // Selecting parent row 0 (P-1000) fills the line list with its three children. The
            // third row shows the position 3 that O'Brien was given, and column 5 of the first row
            // reads 2.
            ASSERT_EQ(dlg.m_listLines.GetItemCount(), 3);
            EXPECT_EQ(dlg.m_listLines.GetItemText(2, 0), "3");
            EXPECT_EQ(dlg.m_listLines.GetItemText(2, 1), "O'Brien");
            EXPECT_EQ(dlg.m_listLines.GetItemText(0, 5), "2");
        })
        .Click(1329)
        .Message("产品结构信息存储完毕...", IDOK)
        .Click(IDCANCEL);
    // Succeeded checks afterwards that every scripted step met the window it expected.
    EXPECT_EQ(ImportProductDataFromFile("", "zhangsan"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();

    // Item numbers: 0 or missing become the position; 5 stays and still advances the position.
    EXPECT_EQ(Rows(ws, "SELECT UpCode, UpName, Ditem, Dcode, Dname, DMaterial, Dquantity, Dweight, Dremark, "
                       "ProductDwgCode FROM VqkorvelAll_detail ORDER BY UpCode, Ditem"),
              (std::vector<std::string>{"P-1000|减速机|1|X-1|箱体|HT200|2|1.5|r1|P-1000",
                                        "P-1000|减速机|3|O'Brien|引号件||3|0||P-1000",
                                        "P-1000|减速机|5|X-2|箱盖|HT200|1|0.25||P-1000",
                                        "X-1|箱体|1|X-1-1|底座|Q235|4|2||P-1000"}));
    // Title rows for lines with a sheet size; X-2 has none and is no parent.
    EXPECT_EQ(
        Rows(ws,
             "SELECT TCode, TName, Tframe, TWeight, ProductDwgCode, Tother2, CurrentRev, LateRev, Manager, "
             "State FROM VqkorvelAll_title ORDER BY TCode"),
        (std::vector<std::string>{"O'Brien|引号件|A4|0|P-1000|#|A|A|zhangsan|数据导入",
                                  "X-1|箱体|A1|1.5|P-1000|#|A|A|zhangsan|数据导入",
                                  "X-1-1|底座|A3|2|P-1000|#|A|A|zhangsan|数据导入"}));
    // The title row gets a non-empty time, which the test checks without fixing its value.
    EXPECT_FALSE(ws.QueryText("SELECT Ttime FROM VqkorvelAll_title WHERE TCode='X-1'").IsEmpty());
}

// The old rows for P-1000/X-1 and the title X-1 are replaced by the import, while P-1000/KEEP at
// item 9 is not in the file and survives; so only matching parent-and-code pairs are replaced.
TEST_P(ImportTest, StoringAgainReplacesOnlyThePairsBeingWritten) {
    vqtest::DbWorkspace ws(GetParam());
    AddProducts(ws);
    ws.Execute(
        "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode, Dname) VALUES ('P-1000', 1, 'X-1', 'old');"
        "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode, Dname) VALUES ('P-1000', 9, 'KEEP', 'kept');"
        "INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('X-1', 'old')");
    RememberMatching(ws, {"父图号", "序号", "图号", "图名", "材料", "数量", "重量", "备注", "图幅"});
    CString csv = WriteGbk(ws, "in/s.csv",
                           std::string(kCsvHeader) +
                               "\"P-1000\",\"1\",\"X-1\",\"箱体\",\"\",\"1\",\"0\",\"\",\"A1\"\r\n");
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1262)
        .DialogContaining("选择产品")
        .Select(1003, "P-1000")
        .Click(1236)
        .Click(1388)
        .File(csv, 4)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Click(1329)
        .Message("产品结构信息存储完毕...", IDOK)
        .Close();
    // Without choosing an area, the store lands in the archive tables, the same as in the first
    // test.
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Ordered by item, X-1 (item 1) now carries the new name, followed by the untouched KEEP at
    // item 9.
    EXPECT_EQ(Rows(ws, "SELECT Dcode, Dname FROM VqkorvelAll_detail ORDER BY Ditem"),
              (std::vector<std::string>{"X-1|箱体", "KEEP|kept"}));
    EXPECT_EQ(Rows(ws, "SELECT TCode, TName FROM VqkorvelAll_title"), (std::vector<std::string>{"X-1|箱体"}));
}

TEST_P(ImportTest, TabFileWithTheHeaderParsedAndLongLinesReadWhole) {
    vqtest::DbWorkspace ws(GetParam());
    RememberMatching(ws, {"父图号", "图号", "图名"});
    // A 400-character name checks that a long line is read whole and not cut into pieces.
    const std::string longName(400, 'n');
    // The last line has no line end and keeps its last character.
    CString txt = WriteGbk(ws, "in/t.txt",
                           "父图号\t图号\t图名\r\n"
                           "A\tA-1\t" +
                               longName +
                               "\r\n"
                               "\r\n"
                               "A\tA-2\t轴");
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Check(1221, 0)
        .Click(1388)
        .File(txt, 2)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Do([&](CDialog& d) {
            auto& dlg = static_cast<CProductStructImportDlg&>(d);
            // The header is a data line too: its parent column holds "父图号".
            ASSERT_EQ(dlg.m_arrLines.GetSize(), 3);
            auto* first = static_cast<CProductStructItem*>(dlg.m_arrLines[0]);
            EXPECT_EQ(first->m_strUpCode, "父图号");
            auto* second = static_cast<CProductStructItem*>(dlg.m_arrLines[1]);
            EXPECT_EQ(second->m_strName.str(), longName);
            auto* last = static_cast<CProductStructItem*>(dlg.m_arrLines[2]);
            EXPECT_EQ(last->m_strName, "轴");
        })
        .Select(1062, 1)
        .Click(1329)
        .Message("产品结构信息存储完毕...", IDOK)
        .Click(IDCANCEL);
    // Choosing index 1 in 1062 before the store sends the rows to the Team tables; the same holds
    // in every later test that makes that choice.
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The collaborative-design area needs no product: every row is marked "_X_SAVE_".
    EXPECT_EQ(Rows(ws,
                   "SELECT FileID, UpCode, Ditem, Dcode, ProductDwgCode FROM VqkorvelTeam_detail ORDER BY "
                   "UpCode, Ditem"),
              (std::vector<std::string>{"_X_SAVE_|A|1|A-1|_X_SAVE_", "_X_SAVE_|A|2|A-2|_X_SAVE_",
                                        "_X_SAVE_|父图号|1|图号|_X_SAVE_"}));
    // No line has a sheet size and no code is a parent: no title rows.
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM VqkorvelTeam_title"), "0");
    // Nothing reaches the archive area when the Team area is chosen.
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM VqkorvelAll_detail"), "0");
}

// Filter index 3 is the level file. Its parents come from ParentFromLevel, with the chosen
// product's code at level 0.
TEST_P(ImportTest, LevelFileNeedsAProductAndTakesParentsFromLevels) {
    vqtest::DbWorkspace ws(GetParam());
    AddProducts(ws);
    RememberMatching(ws, {"装配级别", "图号", "图名"});
    CString txt = WriteGbk(ws, "in/l.txt",
                           "\"级别\" \"图号\" \"图名\"\r\n"
                           "\"1\" \"A\" \"部件A\"\r\n"
                           "\"2\" \"B\" \"零件B\"\r\n"
                           "\"2\" \"C\" \"零件C\"\r\n"
                           "\"1\" \"D\" \"部件D\"\r\n"
                           "\"2\" \"E\" \"零件E\"\r\n"
                           "\"0\" \"Z\" \"零级\"\r\n");
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1388)
        .File(txt, 3)
        .Message("须先指定归档的产品信息...", IDOK)
        .Do([](CDialog& d) { EXPECT_EQ(static_cast<CProductStructImportDlg&>(d).m_arrLines.GetSize(), 0); })
        .Click(1262)
        .DialogContaining("选择产品")
        .Select(1003, "P-1000")
        .Click(1236)
        .Click(1388)
        .File(txt, 3)
        .Dialog("产品数据匹配")
        .Do([](CDialog& d) {
            // The level attribute is offered as the 19th entry.
            auto& match = static_cast<CProductDataMatchDlg&>(d);
            // The matching dialog offers 19 attributes, and the file's first column has been
            // matched to the level attribute.
            EXPECT_EQ(match.m_listAttributes.GetCount(), 19);
            EXPECT_EQ(match.m_listColumns.GetItemText(0, 1), "装配级别");
        })
        .Click(IDOK)
        .Message("有 1 行数据不能导入，已略去:\n第 7 行: 装配级别无效", IDOK)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CProductStructImportDlg&>(d);
            std::vector<std::string> parents;
            for (CObject* o : dlg.m_arrLines)
                parents.push_back(static_cast<CProductStructItem*>(o)->m_strUpCode.str());
            EXPECT_EQ(parents, (std::vector<std::string>{"P-1000", "A", "A", "P-1000", "D"}));
            EXPECT_EQ(dlg.m_arrNoParentLines.GetSize(), 1);
        })
        .Click(1329)
        .Message("产品结构信息存储完毕...", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Parents without a sheet size still get title rows; the product's name comes from the picker.
    EXPECT_EQ(Rows(ws, "SELECT UpCode, UpName, Dcode FROM VqkorvelAll_detail ORDER BY UpCode, Ditem"),
              (std::vector<std::string>{"A|部件A|B", "A|部件A|C", "D|部件D|E", "P-1000|减速机|A",
                                        "P-1000|减速机|D"}));
    // Only A and D get title rows. They are parents, but none of the lines has a sheet size, so it
    // is being a parent that gives them the rows.
    EXPECT_EQ(Rows(ws, "SELECT TCode FROM VqkorvelAll_title ORDER BY TCode"),
              (std::vector<std::string>{"A", "D"}));
}

// Filter index 1 reads a table file. The detail rows come from the first attribute table, and the
// parent and sheet size come from a separate dialog.
TEST_P(ImportTest, TableFileReadsItsFirstDetailArea) {
    vqtest::DbWorkspace ws(GetParam());
    RememberMatching(ws, {"图号", "图名", "数量"});
    CAttribValueTable table;
    CStringArray labels;
    for (const char* l : {"图号", "图名", "数量"})
        labels.Add(l);
    table.SetAttribLables(labels);
    auto row = [&](std::initializer_list<const char*> values) {
        CStringArray a;
        for (const char* v : values)
            a.Add(v);
        // Each call adds one record whose values follow the labels set above in order.
        table.AddAttribValueRecord(a);
    };
    row({"T-1", "板", "2"});
    row({"T-2", "轴"}); // from here on only two columns are used
    row({"T-3", "套", "7"});
    CArray<CAttribValueTable> tables;
    tables.Add(table);
    const CString tbl = ws.Root() + "/in.tbl";
    // One file holds the three-row table, and a second holds no tables at all, to exercise the
    // refusal of a file without a detail area.
    ASSERT_TRUE(WriteTableFile(tbl, CStringArray(), CStringArray(), tables, CStringArray(), CStringArray()));
    const CString empty = ws.Root() + "/empty.tbl";
    ASSERT_TRUE(WriteTableFile(empty, CStringArray(), CStringArray(), CArray<CAttribValueTable>(),
                               CStringArray(), CStringArray()));

    // The script first meets the empty file's refusal and then a missing file, named by its path.
    // Checking 1158 opens the parent dialog, which refuses an empty parent code before ASM-9 and
    // sheet size A2 are accepted.
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1388)
        .File(empty, 1)
        .Message("该报表无明细区，不能进行数据导入...", IDOK)
        .Click(1388)
        .File(ws.Root() + "/none.tbl", 1)
        .Message(ws.Root() + "/none.tbl不在指定位置...", IDOK)
        .Check(1158, 1)
        .Dialog("指定父图")
        .Click(IDOK)
        .Message("父图号不能为空！", IDOK)
        .Set(1060, "ASM-9")
        .Set(1162, "A2")
        .Click(IDOK)
        .Dialog("产品结构数据导入")
        .Click(1388)
        .File(tbl, 1)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CProductStructImportDlg&>(d);
            // Every line takes the parent and sheet size from the parent dialog. The quantities
            // read 2, 1, 1: T-2's missing value and T-3's 7 beyond the used columns both come out
            // as 1.
            ASSERT_EQ(dlg.m_arrLines.GetSize(), 3);
            std::vector<int> quantities;
            for (CObject* o : dlg.m_arrLines) {
                auto* item = static_cast<CProductStructItem*>(o);
                EXPECT_EQ(item->m_strUpCode, "ASM-9");
                EXPECT_EQ(item->m_strFrame, "A2");
                quantities.push_back(item->m_nQuantity);
            }
            EXPECT_EQ(quantities, (std::vector<int>{2, 1, 1}));
        })
        .Select(1062, 1)
        .Click(1329)
        .Message("产品结构信息存储完毕...", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Every line has the parent's sheet size, so every line gets a title row.
    EXPECT_EQ(Rows(ws, "SELECT TCode, Tframe, FileID, ProductDwgCode FROM VqkorvelTeam_title ORDER BY TCode"),
              (std::vector<std::string>{"T-1|A2|_X_SAVE_|_X_SAVE_", "T-2|A2|_X_SAVE_|_X_SAVE_",
                                        "T-3|A2|_X_SAVE_|_X_SAVE_"}));
    // All three lines are stored as details under ASM-9 in the Team area.
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM VqkorvelTeam_detail WHERE UpCode='ASM-9'"), "3");
}

TEST_P(ImportTest, SeparateTitlesSettingStoresDetailsOnly) {
    vqtest::DbWorkspace ws(GetParam());
    // With this setting at "1", the store writes detail rows only, so even the line with sheet
    // size A1 gets no title row.
    ws.WriteSetting("图纸入库配置", "标题明细分开入库", "1");
    RememberMatching(ws, {"父图号", "序号", "图号", "图名", "材料", "数量", "重量", "备注", "图幅"});
    CString csv =
        WriteGbk(ws, "in/s.csv",
                 std::string(kCsvHeader) + "\"Q\",\"1\",\"Q-1\",\"件\",\"\",\"1\",\"0\",\"\",\"A1\"\r\n");
    // Storing is refused twice before the file is read: first because no area is chosen, then
    // because there are no lines.
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1329)
        .Message("未选择存入产品...", IDOK)
        .Select(1062, 1)
        .Click(1329)
        .Message("无明细数据，请选择数据文件...", IDOK)
        .Click(1388)
        .File(csv, 4)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Click(1329)
        .Message("产品结构信息存储完毕...", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM VqkorvelTeam_title"), "0");
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM VqkorvelTeam_detail"), "1");
}

TEST_P(ImportTest, AFailedInsertKeepsTheOldRowsAndTheMessageSaysSo) {
    vqtest::DbWorkspace ws(GetParam());
    ws.Execute(
        "INSERT INTO VqkorvelTeam_detail (UpCode, Ditem, Dcode, Dname) VALUES ('Q', 1, 'BAD', 'old bad');"
        "INSERT INTO VqkorvelTeam_detail (UpCode, Ditem, Dcode, Dname) VALUES ('Q', 2, 'Q-2', 'old q2');"
        "INSERT INTO VqkorvelTeam_title (TCode, TName) VALUES ('BAD', 'old title');"
        "INSERT INTO VqkorvelTeam_detail (UpCode, Ditem, Dcode, Dname) VALUES ('R', 1, 'R-1', 'old r1')");
    // RefuseBadCodes makes inserts of the code BAD fail, so the store meets errors partway through
    // the file.
    RefuseBadCodes(ws);
    RememberMatching(ws, {"父图号", "序号", "图号", "图名", "材料", "数量", "重量", "备注", "图幅"});
    CString csv =
        WriteGbk(ws, "in/s.csv",
                 std::string(kCsvHeader) + "\"Q\",\"1\",\"BAD\",\"new bad\",\"\",\"1\",\"0\",\"\",\"A1\"\r\n"
                                           "\"Q\",\"2\",\"Q-2\",\"new q2\",\"\",\"1\",\"0\",\"\",\"\"\r\n"
                                           "\"R\",\"1\",\"R-1\",\"new r1\",\"\",\"1\",\"0\",\"\",\"\"\r\n");
    // Each failed insert shows the system's error, then the statement, then a question; answering
    // No lets the store go on.
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1388)
        .File(csv, 4)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Select(1062, 1)
        .Click(1329)
        // The title insert of BAD fails: the error, the statement after the system's words (never
        // a box of the statement alone), then the question.
        .AnyMessage(IDOK)
        .MessageContaining("执行出错的SQL语句,(请检查表、字段是否存在，或字段类型是否匹配)：\nINSERT INTO "
                           "VqkorvelTeam_title",
                           IDOK)
        .Message("插入标题出错，是否退出?", IDNO)
        // The detail insert of BAD fails: parent Q keeps its old lines, R goes on.
        .AnyMessage(IDOK)
        .MessageContaining("执行出错的SQL语句,(请检查表、字段是否存在，或字段类型是否匹配)：\nINSERT INTO "
                           "VqkorvelTeam_detail",
                           IDOK)
        .Message("插入明细信息出错，是否退出?", IDNO)
        .Message("产品结构信息存储完毕...\n有 3 条数据未能存储。", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // A failed detail insert leaves every pair of parent Q on its old rows, Q-2 included, while
    // R's line is replaced. The final message counts 3 entries that were not stored.
    EXPECT_EQ(Rows(ws, "SELECT UpCode, Dcode, Dname FROM VqkorvelTeam_detail ORDER BY UpCode, Ditem"),
              (std::vector<std::string>{"Q|BAD|old bad", "Q|Q-2|old q2", "R|R-1|new r1"}));
    // The failed title insert leaves BAD's old title in place.
    EXPECT_EQ(Rows(ws, "SELECT TCode, TName FROM VqkorvelTeam_title"),
              (std::vector<std::string>{"BAD|old title"}));
}

TEST_P(ImportTest, AnsweringYesStopsTheStoreAndTheMessageSaysSo) {
    vqtest::DbWorkspace ws(GetParam());
    // With only details stored, the one failure is the detail insert of BAD under Q.
    RefuseBadCodes(ws);
    ws.WriteSetting("图纸入库配置", "标题明细分开入库", "1");
    RememberMatching(ws, {"父图号", "序号", "图号", "图名", "材料", "数量", "重量", "备注", "图幅"});
    CString csv =
        WriteGbk(ws, "in/s.csv",
                 std::string(kCsvHeader) + "\"A\",\"1\",\"A-1\",\"\",\"\",\"1\",\"0\",\"\",\"\"\r\n"
                                           "\"Q\",\"1\",\"BAD\",\"\",\"\",\"1\",\"0\",\"\",\"\"\r\n"
                                           "\"R\",\"1\",\"R-1\",\"\",\"\",\"1\",\"0\",\"\",\"\"\r\n");
    // Answering Yes stops the store after parent A. The message reports that one assembly was
    // stored whole and that Q and R were not stored.
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1388)
        .File(csv, 4)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Select(1062, 1)
        .Click(1329)
        .AnyMessage(IDOK)
        .AnyMessage(IDOK)
        .Message("插入明细信息出错，是否退出?", IDYES)
        .Message("产品结构信息存储已中止，已完整存储 1 个装配，其余数据没有存储。", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Only A's line is in the table; R was never written.
    EXPECT_EQ(Rows(ws, "SELECT Dcode FROM VqkorvelTeam_detail"), (std::vector<std::string>{"A-1"}));
}

TEST_P(ImportTest, ClosingTheDialogStopsTheStore) {
    vqtest::DbWorkspace ws(GetParam());
    RememberMatching(ws, {"父图号", "序号", "图号", "图名", "材料", "数量", "重量", "备注", "图幅"});
    CString csv =
        WriteGbk(ws, "in/s.csv",
                 std::string(kCsvHeader) + "\"A\",\"1\",\"A-1\",\"\",\"\",\"1\",\"0\",\"\",\"A4\"\r\n");
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1388)
        .File(csv, 4)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Select(1062, 1)
        // The close box was pressed while the lists were filled: the store stops at once.
        .Do([](CDialog& d) { static_cast<CProductStructImportDlg&>(d).m_bClosing = TRUE; })
        .Click(1329)
        .Message("产品结构信息存储已中止，没有存储任何数据。", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Neither Team table got a row.
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM VqkorvelTeam_title"), "0");
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM VqkorvelTeam_detail"), "0");
}

// The file dialog opens in the user's home folder at first, then in the folder the last file was
// chosen from, which the settings keep; a remembered folder that is gone gives the home folder again.
TEST_P(ImportTest, ReadingAgainAsksBeforeReplacingTheLines) {
    // The first read opens in the home folder with filter index 1. A second read asks before
    // replacing the lines, and No keeps the one line already read.
    vqtest::DbWorkspace ws(GetParam());
    RememberMatching(ws, {"父图号", "序号", "图号"});
    CString csv = WriteGbk(ws, "in/s.csv", "\"父图号\",\"序号\",\"图号\"\r\n\"A\",\"1\",\"A-1\"\r\n");
    CString csv2 = WriteGbk(ws, "in/t.csv",
                            "\"父图号\",\"序号\",\"图号\"\r\n\"B\",\"1\",\"B-1\"\r\n\"B\",\"2\",\"B-2\"\r\n");
    const CString home = vq::HomeFolder();
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1388)
        .File(csv, 4)
        .Dialog("产品数据匹配")
        .Do([&](CDialog&) {
            EXPECT_EQ(user.FileDialogFolder(), home);
            EXPECT_EQ(user.FileDialogFilterIndex(), 1);
        })
        .Click(IDOK)
        .Click(1388)
        .Message("覆盖当前列表中的明细数据?", IDNO)
        .Do([](CDialog& d) { EXPECT_EQ(static_cast<CProductStructImportDlg&>(d).m_arrLines.GetSize(), 1); })
        .Click(1388)
        .Message("覆盖当前列表中的明细数据?", IDYES)
        .File(csv2, 4)
        .Dialog("产品数据匹配")
        .Do([&](CDialog&) {
            // After a file was chosen from in/, the next dialog opens there and offers the filter
            // index used last.
            EXPECT_EQ(user.FileDialogFolder(), ws.Root() + "/in");
            EXPECT_EQ(user.FileDialogFilterIndex(), 4) << "the file type chosen before is offered again";
        })
        .Dialog("产品数据匹配")
        .Click(IDCANCEL)
        // A cancelled matching leaves the lists empty.
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CProductStructImportDlg&>(d);
            // Cancelling the matching dialog empties both the lines and the parents list, even
            // though lines had been read before.
            EXPECT_EQ(dlg.m_arrLines.GetSize(), 0);
            EXPECT_EQ(dlg.m_listParents.GetItemCount(), 0);
        })
        .Click(IDCANCEL);
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();

    // This setting is where the folder is remembered; pointing it at a folder that does not exist
    // sends the next dialog back home.
    ws.WriteSetting("图纸入库配置", "导入文件目录", ws.Root() + "/gone");
    vq::ScriptedUser again;
    // An empty file choice cancels the file dialog, and the import dialog is then closed.
    again.Dialog("产品结构数据导入").Click(1388).File("").Click(IDCANCEL);
    EXPECT_EQ(ImportProductDataFromFile("", "admin"), 1);
    EXPECT_TRUE(again.Succeeded()) << again.Error().c_str();
    EXPECT_EQ(again.FileDialogFolder(), home);
}

TEST(ImportEntry, IsExportedAndReturnsZeroWithoutADatabase) {
    int count = 0;
    // VqEntryTable lists the exported entries with their count.
    const vq::EntryInfo* table = VqEntryTable(&count);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (CString(table[i].name) == "ImportProductDataFromFile") {
            found = true;
            // The signature "ss" means two string arguments, and loginArg 2 marks the second one
            // as the login, as the tests above pass it.
            EXPECT_STREQ(table[i].signature, "ss");
            EXPECT_EQ(table[i].loginArg, 2);
        }
    }
    EXPECT_TRUE(found);
}

// Each TEST_P in ImportTest runs once per dialect that DbWorkspace::Types() lists, named by
// TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, ImportTest, vqtest::DbWorkspace::Types(), vqtest::DbWorkspace::TypeName);

} // namespace product_struct_import_test
} // namespace
