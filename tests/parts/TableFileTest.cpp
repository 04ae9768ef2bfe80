// The table-file format: reading files written by hand and by WriteTableFile.
#include "platform/maker/TableFile.h"
#include "platform/base/TextCodec.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

namespace {
namespace table_file_test {

namespace {

// Builds a CStringArray from literals.
CStringArray Array(std::initializer_list<const char*> texts) {
    CStringArray a;
    for (const char* t : texts)
        a.Add(t);
    return a;
}

// Converts to std::string so gtest can compare and print whole arrays.
std::vector<std::string> Strings(const CStringArray& a) {
    std::vector<std::string> v;
    for (const CString& s : a)
        v.push_back(s.str());
    return v;
}

} // namespace

TEST(TableFile, ReadsAHandWrittenFileInCodePage936WithCrLf) {
    vqtest::Workspace ws;
    // The file starts with the signature line, and "#" lines are skipped. In [TITLE] each line is
    // id, tab, value; "备注" has no tab, so its value reads as empty. The [DETAIL] header holds the
    // area's id and name separated by a tab. The area's first row gives the column labels.
    const std::string text = "VQTBL 1\r\n"
                             "# 零件明细\r\n"
                             "[TITLE]\r\n"
                             "图号\tP-1000\r\n"
                             "备注\r\n"
                             "\r\n"
                             "[DETAIL 1\t明细栏]\r\n"
                             "序号\t图号\t图名\r\n"
                             "1\tP-1000-01\t箱体\r\n"
                             "2\tP-1000-02\r\n";
    // Converted to code page 936 because that is the encoding the reader expects on disk.
    CString path = ws.WriteFile("a.tbl", vq::Utf8ToGbk(text));
    CVQReadTblTool tool;
    tool.SetTblFile(path);
    ASSERT_TRUE(tool.GetTitleItemIDAndValue());
    EXPECT_EQ(Strings(tool.m_arrTitleItemIDs), (std::vector<std::string>{"图号", "备注"}));
    EXPECT_EQ(Strings(tool.m_arrTitleItemValues), (std::vector<std::string>{"P-1000", ""}));
    ASSERT_TRUE(tool.GetDetailDefineDataAndValue());
    ASSERT_EQ(tool.m_arrDetailTables.GetSize(), 1);
    EXPECT_EQ(tool.m_arrDetailIDs[0], "1");
    EXPECT_EQ(tool.m_arrDetailNames[0], "明细栏");
    const CAttribValueTable& table = tool.m_arrDetailTables[0];
    CStringArray labels, values;
    EXPECT_EQ(table.GetAttribLableRecord(labels), 3);
    EXPECT_EQ(Strings(labels), (std::vector<std::string>{"序号", "图号", "图名"}));
    ASSERT_EQ(table.GetTableLogicSize(), 2);
    table.GetAttribValueRecord(0, values);
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"1", "P-1000-01", "箱体"}));
    // A short row keeps only the values it has.
    EXPECT_EQ(table.GetAttribValueRecord(1, values), 2);
    // A row index past the end returns 0 and also empties the output array.
    EXPECT_EQ(table.GetAttribValueRecord(2, values), 0);
    EXPECT_EQ(values.GetSize(), 0);
}

TEST(TableFile, FilesWithoutTheSignatureOrWithForeignSectionsAreRefused) {
    vqtest::Workspace ws;
    CVQReadTblTool tool;
    // One tool is reused: each SetTblFile points the next read at a new file. A file without the
    // signature fails, as does one with an unknown section or a missing path.
    tool.SetTblFile(ws.WriteFile("plain.tbl", "[TITLE]\nA\tB\n"));
    EXPECT_FALSE(tool.GetTitleItemIDAndValue());
    tool.SetTblFile(ws.WriteFile("other.tbl", "VQTBL 1\n[SHEET]\nA\n"));
    EXPECT_FALSE(tool.GetDetailDefineDataAndValue());
    tool.SetTblFile(ws.Root() + "/missing.tbl");
    EXPECT_FALSE(tool.GetTitleItemIDAndValue());
    // A file of the format with no detail area reads, with no areas.
    tool.SetTblFile(ws.WriteFile("title.tbl", "VQTBL 1\n[TITLE]\nA\tB\n"));
    EXPECT_TRUE(tool.GetDetailDefineDataAndValue());
    EXPECT_EQ(tool.m_arrDetailTables.GetSize(), 0);
}

TEST(TableFile, WrittenFilesReadBackValueForValue) {
    vqtest::Workspace ws;
    CAttribValueTable parts;
    parts.SetAttribLables(Array({"图号", "备注"}));
    // These values hold tabs, a newline, a leading "[" or "#" and backslashes. They read back
    // unchanged only if the writer escapes them in a way the reader undoes. A row with a single
    // empty value must also survive.
    parts.AddAttribValueRecord(Array({"A\tB", "line1\nline2"}));
    parts.AddAttribValueRecord(Array({"[not a section]", "#not a comment"}));
    parts.AddAttribValueRecord(Array({""}));
    parts.AddAttribValueRecord(Array({"C:\\dir\\x", "  "}));
    CAttribValueTable second;
    second.SetAttribLables(Array({"X"}));
    CArray<CAttribValueTable> tables;
    tables.Add(parts);
    tables.Add(second);
    const CString path = ws.Root() + "/out.tbl";
    // The detail-id array is empty, so the two areas read back numbered "1" and "2", as the checks
    // below show.
    ASSERT_TRUE(WriteTableFile(path, Array({"图号", "a\\b"}), Array({"P-1", "x\ty"}), tables, CStringArray(),
                               Array({"明细", "附表"})));

    CVQReadTblTool tool;
    tool.SetTblFile(path);
    ASSERT_TRUE(tool.GetTitleItemIDAndValue());
    EXPECT_EQ(Strings(tool.m_arrTitleItemIDs), (std::vector<std::string>{"图号", "a\\b"}));
    EXPECT_EQ(Strings(tool.m_arrTitleItemValues), (std::vector<std::string>{"P-1", "x\ty"}));
    ASSERT_TRUE(tool.GetDetailDefineDataAndValue());
    ASSERT_EQ(tool.m_arrDetailTables.GetSize(), 2);
    EXPECT_EQ(Strings(tool.m_arrDetailIDs), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Strings(tool.m_arrDetailNames), (std::vector<std::string>{"明细", "附表"}));
    const CAttribValueTable& read = tool.m_arrDetailTables[0];
    ASSERT_EQ(read.GetTableLogicSize(), 4);
    CStringArray values;
    read.GetAttribValueRecord(0, values);
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"A\tB", "line1\nline2"}));
    read.GetAttribValueRecord(1, values);
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"[not a section]", "#not a comment"}));
    read.GetAttribValueRecord(2, values);
    EXPECT_EQ(Strings(values), (std::vector<std::string>{""}));
    read.GetAttribValueRecord(3, values);
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"C:\\dir\\x", "  "}));
    // A table with labels but no rows reads back as an area with zero rows.
    EXPECT_EQ(tool.m_arrDetailTables[1].GetTableLogicSize(), 0);
    // On disk the text is code page 936 with CRLF line ends.
    std::string bytes = ws.ReadFile(path);
    // rfind with position 0 only matches at the start, so this is a prefix check on the raw bytes.
    EXPECT_EQ(bytes.rfind("VQTBL 1\r\n", 0), 0u);
    EXPECT_NE(bytes.find(vq::Utf8ToGbk("图号")), std::string::npos);
}

TEST(TableFile, AFullDiskKeepsTheOldFile) {
    vqtest::Workspace ws;
    const CString path = ws.WriteFile("out.tbl", "VQTBL 1\r\n[TITLE]\r\n");
    CStringArray ids, values;
    // Each pair becomes at least one "id<TAB>value" line. 4000 of them need far more than the
    // 1024-byte limit set below, so the write must run out of room.
    for (int i = 0; i < 4000; ++i) {
        ids.Add("id");
        values.Add("value");
    }
    {
        // The size limit holds only within this block; the old file is read back after it is
        // lifted.
        vqtest::FileSizeLimit full(1024);
        EXPECT_FALSE(
            WriteTableFile(path, ids, values, CArray<CAttribValueTable>(), CStringArray(), CStringArray()));
    }
    EXPECT_EQ(ws.ReadFile(path), "VQTBL 1\r\n[TITLE]\r\n");
}

} // namespace table_file_test
} // namespace
