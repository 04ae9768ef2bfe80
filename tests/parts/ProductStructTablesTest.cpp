// Reading a structure downwards in both dialects, and one level at a time.
#include "parts/ProductStructTables.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
namespace product_struct_tables_test {

namespace {

class StructureTest : public ::testing::TestWithParam<int> {};

// Fills one family's title and detail tables with a small structure. P has A (item 1) and C (item
// 2); C is inserted first, so any order must come from Ditem or the codes, not from insertion. A
// has B and NOTITLE, which has no title row. X>Y is never reached from P. The same family text
// goes into every table name, so "All" and "Team" build the two families' tables.
void AddStructure(const vqtest::DbWorkspace& ws, const char* family) {
    CString script;
    script.Format(
        "INSERT INTO Vqkorvel%s_title (TCode, TName) VALUES ('P', '产品');"
        "INSERT INTO Vqkorvel%s_title (TCode, TName) VALUES ('A', '部件A');"
        "INSERT INTO Vqkorvel%s_title (TCode, TName) VALUES ('B', '零件B');"
        "INSERT INTO Vqkorvel%s_title (TCode, TName) VALUES ('C', '零件C');"
        "INSERT INTO Vqkorvel%s_detail (UpCode, Ditem, Dcode, Dname, Dremark) VALUES ('P', 2, 'C', 'c', 'r');"
        "INSERT INTO Vqkorvel%s_detail (UpCode, Ditem, Dcode, Dname) VALUES ('P', 1, 'A', 'a');"
        "INSERT INTO Vqkorvel%s_detail (UpCode, Ditem, Dcode, Dname) VALUES ('A', 1, 'B', 'b');"
        "INSERT INTO Vqkorvel%s_detail (UpCode, Ditem, Dcode, Dname) VALUES ('A', 2, 'NOTITLE', '无标题');"
        "INSERT INTO Vqkorvel%s_detail (UpCode, Ditem, Dcode, Dname) VALUES ('X', 1, 'Y', 'y')",
        CString(family), CString(family), CString(family), CString(family), CString(family), CString(family),
        CString(family), CString(family), CString(family));
    ws.Execute(script);
}

// Flattens each line to "upCode>code:name:remark" so whole results compare as string vectors. An
// empty remark leaves a trailing colon, as in "P>A:部件A:".
std::vector<std::string> Lines(const std::vector<ProductTreeLine>& lines) {
    std::vector<std::string> v;
    for (const ProductTreeLine& l : lines)
        v.push_back((l.upCode + ">" + l.code + ":" + l.name + ":" + l.remark).str());
    return v;
}

} // namespace

// Archive maps to the "All" table prefix and Version to "Ver"; Team and Task keep their own words.
TEST(ProductTables, FamiliesNameTheirTables) {
    EXPECT_STREQ(GetProductTables(ProductFamily::Archive).title, "VqkorvelAll_title");
    EXPECT_STREQ(GetProductTables(ProductFamily::Team).detail, "VqkorvelTeam_detail");
    EXPECT_STREQ(GetProductTables(ProductFamily::Task).title, "VqkorvelTask_title");
    EXPECT_STREQ(GetProductTables(ProductFamily::Version).detail, "VqkorvelVer_detail");
}

// The start code is given as lowercase "p" and still finds P's lines. Names come from the title
// table (部件A, not the detail's "a"). X>Y is absent because it is not below P.
TEST_P(StructureTest, ArchiveStructureReadsDownwardsWithTitleNames) {
    vqtest::DbWorkspace ws(GetParam());
    AddStructure(ws, "All");
    _ConnectionPtr conn = ws.Connect();
    // Lines without a title row are left out by the join.
    EXPECT_EQ(Lines(ReadStructureDown(conn, GetParam(), ProductFamily::Archive, "p")),
              (std::vector<std::string>{"A>B:零件B:", "P>A:部件A:", "P>C:零件C:r"}));
    // A code with no detail lines gives an empty vector rather than failing.
    EXPECT_TRUE(ReadStructureDown(conn, GetParam(), ProductFamily::Archive, "nothing").empty());
}

TEST_P(StructureTest, CollaborativeStructureKeepsLinesWithoutTitles) {
    vqtest::DbWorkspace ws(GetParam());
    AddStructure(ws, "Team");
    _ConnectionPtr conn = ws.Connect();
    // In the Team family NOTITLE is kept and takes its name from the detail row, while titled
    // lines still take the title names.
    EXPECT_EQ(Lines(ReadStructureDown(conn, GetParam(), ProductFamily::Team, "P")),
              (std::vector<std::string>{"A>B:零件B:", "A>NOTITLE:无标题:", "P>A:部件A:", "P>C:零件C:r"}));
}

TEST_P(StructureTest, OneLevelAtATimeInItemOrder) {
    vqtest::DbWorkspace ws(GetParam());
    AddStructure(ws, "All");
    _ConnectionPtr conn = ws.Connect();
    // Only direct children are read, A before C by item number. Their names here are the detail
    // Dname values ("a", "c"), not the titles.
    EXPECT_EQ(Lines(ReadChildren(conn, ProductFamily::Archive, "P", false)),
              (std::vector<std::string>{"P>A:a:", "P>C:c:"}));
    EXPECT_EQ(Lines(ReadChildren(conn, ProductFamily::Archive, "A", false)),
              (std::vector<std::string>{"A>B:b:", "A>NOTITLE:无标题:"}));
    // With the last argument true, the child that has no title row (NOTITLE) is dropped.
    EXPECT_EQ(Lines(ReadChildren(conn, ProductFamily::Archive, "A", true)),
              (std::vector<std::string>{"A>B:b:"}));
    // A code with a quote is a value, not SQL.
    EXPECT_TRUE(ReadChildren(conn, ProductFamily::Archive, "x' OR '1'='1", false).empty());
}

// Runs every TEST_P of the suite once for each database type, with the instance named by TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, StructureTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

// The set read gives each line once: the lines of the downward read less the repeats of shared
// sub-assemblies, in the same order, also over codes in another letter case and a cycle.
TEST_P(StructureTest, SetReadGivesEachLineOnceInTheOrderOfTheDownwardRead) {
    vqtest::DbWorkspace ws(GetParam());
    AddStructure(ws, "All");
    // Makes S reachable from both A (through "a") and C (through "s"), and closes a cycle with L
    // back to "a".
    ws.Execute("INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('S', '共用件');"
               "INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('L', '叶');"
               "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode) VALUES ('a', 3, 'S');"
               "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode) VALUES ('C', 1, 's');"
               "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode) VALUES ('S', 1, 'L');"
               "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode) VALUES ('L', 1, 'a')");
    _ConnectionPtr conn = ws.Connect();
    std::vector<std::string> down = Lines(ReadStructureDown(conn, GetParam(), ProductFamily::Archive, "P"));
    // Keeps the first occurrence of each line in down's order; this is the result the set read
    // must match.
    std::vector<std::string> once;
    for (const std::string& line : down)
        if (std::find(once.begin(), once.end(), line) == once.end())
            once.push_back(line);
    // Guards the data: without real repeats the equality below would prove nothing.
    EXPECT_LT(once.size(), down.size()) << "the structure shares a sub-assembly";
    EXPECT_EQ(Lines(ReadStructureLines(conn, GetParam(), ProductFamily::Archive, "p")), once);
    // A code holding a quote must match nothing instead of breaking the statement.
    EXPECT_TRUE(ReadStructureLines(conn, GetParam(), ProductFamily::Archive, "O'Neil").empty());
}

} // namespace product_struct_tables_test
} // namespace
