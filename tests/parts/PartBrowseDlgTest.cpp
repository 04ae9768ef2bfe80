// The part browser: choosing the product through either picker, the level-by-level tree with
// and without the title filter, the whole structure in both dialects (stored procedure and
// CONNECT BY) with shared sub-assemblies, cycles and standard parts, the flat part list,
// locating, OK and the remembered picker setting.
#include "parts/PartBrowseDlg.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
namespace part_browse_dlg_test {

namespace {

// Each test starts from product P1, its title rows and its structure lines, in a fresh workspace
// for the dialect under test.
class PartBrowseTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ws.emplace(GetParam());
        theApp.m_pConnPDM = ws->Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_strLoginUser = "admin";
        ws->Execute(
            "INSERT INTO Product (ProductDwgCode, ProductName, ProductStyle, ProductStand) VALUES ('P1', "
            "'产品一', 'JX', 'ZQ')");
        // Each entry is code|name, split at the first bar. M8 [GB5782 carries a '[' inside its
        // code, which the node-text parsing must keep.
        for (const char* t :
             {"P1|产品一", "A|甲", "B|乙", "A1|甲一", "S|共用", "S1|共用一", "M8 [GB5782|螺栓"}) {
            CString pair(t);
            const int bar = pair.Find('|');
            CString sql;
            sql.Format(
                "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('%s', '%s', 'P1')",
                SqlQuote(pair.Left(bar)), SqlQuote(pair.Mid(bar + 1)));
            ws->Execute(sql);
        }
        // P1: B (item 1), A (item 2), a line without a title row (item 3); A and B share S.
        Line("P1", 2, "A", "甲");
        // B is item 1 and A is item 2, inserted in the opposite order. The trees below list 乙 [B]
        // before 甲 [A], so children follow the item number.
        Line("P1", 1, "B", "乙");
        Line("P1", 3, "NT", "无标题");
        Line("A", 1, "A1", "甲一");
        Line("A", 2, "S", "共用");
        Line("B", 1, "S", "共用");
        Line("B", 2, "M8 [GB5782", "螺栓");
        Line("S", 1, "S1", "共用一");
        // The standard part M8 has a line of its own, yet A1 never appears under it in the trees
        // below, because the standard part is not opened.
        Line("M8 [GB5782", 1, "A1", "甲一");
    }
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        ws.reset();
    }
    // One detail line: up contains code at position item, with the name stored on the line itself.
    // All text goes through SqlQuote.
    void Line(const char* up, int item, const char* code, const char* name) {
        CString sql;
        sql.Format(
            "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode, Dname, ProductDwgCode) VALUES ('%s', %d, "
            "'%s', '%s', 'P1')",
            SqlQuote(up), item, SqlQuote(code), SqlQuote(name));
        ws->Execute(sql);
    }
    // The steps that pick P1 with the list picker and answer the question about the whole tree.
    static vq::ScriptedUser& PickP1(vq::ScriptedUser& user, int answer) {
        return user.Dialog("浏览零部件")
            .Click(1056)
            .DialogContaining("选择产品")
            .Select(1003, "P1")
            .Click(1236)
            .Message("是否全部展开产品结构树?", answer)
            .Dialog("浏览零部件");
    }

    // Pre-order walk with two spaces of indent per depth. The recursion stops at a leaf, whose
    // GetChild has a null m_item.
    static std::vector<std::string> TreeLines(CPartBrowseDlg& dlg) {
        std::vector<std::string> lines;
        std::function<void(CTreeCursor, int)> walk = [&](CTreeCursor n, int depth) {
            for (; n.m_item; n = n.GetNext()) {
                lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + n.GetText().str());
                walk(n.GetChild(), depth + 1);
            }
        };
        walk(dlg.m_tree.GetRootItem(), 0);
        return lines;
    }

    std::optional<vqtest::DbWorkspace> ws;
};

using Lines = std::vector<std::string>;

} // namespace

TEST(PartBrowseNodeText, CodeAndNameComeFromTheBrackets) {
    // The code is read from inside the brackets and the name is the text before them. For 螺栓 [M8
    // [GB5782] the code keeps its inner '[', so all of M8 [GB5782 comes back. Text with no
    // brackets gives an empty code and is returned whole as the name.
    EXPECT_EQ(CPartBrowseDlg::CodeFromText("轴 [A-1]"), "A-1");
    EXPECT_EQ(CPartBrowseDlg::NameFromText("轴 [A-1]"), "轴");
    EXPECT_EQ(CPartBrowseDlg::CodeFromText("螺栓 [M8 [GB5782]"), "M8 [GB5782");
    EXPECT_EQ(CPartBrowseDlg::CodeFromText(" []"), "");
    EXPECT_EQ(CPartBrowseDlg::CodeFromText("所有产品信息..."), "");
    EXPECT_EQ(CPartBrowseDlg::NameFromText("所有产品信息..."), "所有产品信息...");
}

TEST_P(PartBrowseTest, LevelByLevelReadsChildrenWithTitlesAsNodesAreSelected) {
    vq::ScriptedUser user;
    // Answering No loads only P1's direct lines that have titles. Selecting a node reads its
    // children then: A gives A1 and S, and B gives S and M8. Selecting M8 reads nothing, even
    // though it has a line. OK returns the part, its name, its product and the product name.
    PickP1(user, IDNO)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartBrowseDlg&>(d);
            EXPECT_EQ(TreeLines(dlg),
                      (Lines{"所有产品信息...", "  产品一 [P1]", "    乙 [B]", "    甲 [A]"}));
        })
        .Tree(1051, "所有产品信息.../产品一 [P1]/甲 [A]")
        .Tree(1051, "所有产品信息.../产品一 [P1]/乙 [B]")
        .Tree(1051, "所有产品信息.../产品一 [P1]/乙 [B]/螺栓 [M8 [GB5782]")
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartBrowseDlg&>(d);
            EXPECT_EQ(TreeLines(dlg),
                      (Lines{"所有产品信息...", "  产品一 [P1]", "    乙 [B]", "      共用 [S]",
                             "      螺栓 [M8 [GB5782]", "    甲 [A]", "      甲一 [A1]", "      共用 [S]"}))
                << "the standard part is not opened";
        })
        .Click(IDOK);
    CPartBrowseDlg dlg;
    const INT_PTR result = dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_partCode, "M8 [GB5782");
    EXPECT_EQ(dlg.m_partName, "螺栓");
    EXPECT_EQ(dlg.m_resultProductCode, "P1");
    EXPECT_EQ(dlg.m_productName, "产品一");
}

TEST_P(PartBrowseTest, WithoutTheFilterLinesWithoutTitlesAreListedToo) {
    vq::ScriptedUser user;
    PickP1(user, IDNO)
        .Do([](CDialog& d) {
            EXPECT_EQ(
                TreeLines(static_cast<CPartBrowseDlg&>(d)),
                (Lines{"所有产品信息...", "  产品一 [P1]", "    乙 [B]", "    甲 [A]", "    无标题 [NT]"}));
        })
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    // With the filter off, NT's line is listed too, under the name on its detail line, although NT
    // has no title row.
    dlg.m_childFilter = 0;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartBrowseTest, TheWholeStructureShowsSharedPartsOnceUnderEachUse) {
    vq::ScriptedUser user;
    // Answering Yes builds the whole tree at once. S and its child S1 appear under both B and A,
    // while M8 stays closed.
    PickP1(user, IDYES)
        .Do([](CDialog& d) {
            EXPECT_EQ(TreeLines(static_cast<CPartBrowseDlg&>(d)),
                      (Lines{"所有产品信息...", "  产品一 [P1]", "    乙 [B]", "      共用 [S]",
                             "        共用一 [S1]", "      螺栓 [M8 [GB5782]", "    甲 [A]",
                             "      甲一 [A1]", "      共用 [S]", "        共用一 [S1]"}));
        })
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartBrowseTest, ACycleInTheWholeStructureIsReportedOnceAndTheRestIsBuilt) {
    // A1 now contains A, so the whole-structure read meets A again below A1. The repeated A is
    // shown and ends its branch, and the path P1||A||A1|| reports it.
    Line("A1", 1, "A", "甲");
    // The read runs inside the button's handler: the message comes before the dialog resumes.
    vq::ScriptedUser user;
    user.Dialog("浏览零部件")
        .Click(1056)
        .DialogContaining("选择产品")
        .Select(1003, "P1")
        .Click(1236)
        .Message("是否全部展开产品结构树?", IDYES)
        .Message("图号: A 在: P1||A||A1|| 处出现循环，请检查设计图纸...", IDOK)
        .Dialog("浏览零部件")
        .Do([](CDialog& d) {
            EXPECT_EQ(TreeLines(static_cast<CPartBrowseDlg&>(d)),
                      (Lines{"所有产品信息...", "  产品一 [P1]", "    乙 [B]", "      共用 [S]",
                             "        共用一 [S1]", "      螺栓 [M8 [GB5782]", "    甲 [A]",
                             "      甲一 [A1]", "        甲 [A]", "      共用 [S]", "        共用一 [S1]"}));
        })
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// A cycle inside an assembly used in many places is met once per use: one message tells of it,
// and every use is cut at the same place.
TEST_P(PartBrowseTest, ACycleInASharedAssemblyIsReportedOnceWhereverItIsUsed) {
    // S1 now contains S, closing a loop inside S, which both B and A use. Each use shows S under
    // S1 and stops there, and the script allows only one cycle message.
    Line("S1", 1, "S", "共用");
    vq::ScriptedUser user;
    user.Dialog("浏览零部件")
        .Click(1056)
        .DialogContaining("选择产品")
        .Select(1003, "P1")
        .Click(1236)
        .Message("是否全部展开产品结构树?", IDYES)
        .MessageContaining("处出现循环，请检查设计图纸...", IDOK)
        .Dialog("浏览零部件")
        .Do([](CDialog& d) {
            EXPECT_EQ(
                TreeLines(static_cast<CPartBrowseDlg&>(d)),
                (Lines{"所有产品信息...", "  产品一 [P1]", "    乙 [B]", "      共用 [S]",
                       "        共用一 [S1]", "          共用 [S]", "      螺栓 [M8 [GB5782]", "    甲 [A]",
                       "      甲一 [A1]", "      共用 [S]", "        共用一 [S1]", "          共用 [S]"}));
        })
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartBrowseTest, TheSameProductInAnotherCaseIsNotLoadedAgain) {
    ws->Execute("INSERT INTO Product (ProductDwgCode, ProductName) VALUES ('p2', '二')");
    vq::ScriptedUser user;
    // After A is opened, p1 is typed and the picker is accepted with no new selection. The six
    // nodes read so far stay (root, P1, B, A, A1, S), so P1 is not reloaded for the lower-case
    // code.
    PickP1(user, IDNO)
        .Tree(1051, "所有产品信息.../产品一 [P1]/甲 [A]")
        .Set(1191, "p1")
        .Click(1056)
        .DialogContaining("选择产品")
        .Click(1236)
        .Dialog("浏览零部件")
        .Do([](CDialog& d) {
            EXPECT_EQ(TreeLines(static_cast<CPartBrowseDlg&>(d)).size(), 6u)
                << "the tree walked so far stays";
        })
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartBrowseTest, OkNeedsAPartNodeAndRemembersThePickerSetting) {
    ws->WriteSetting("选择产品", "按产品大类", "0");
    vq::ScriptedUser user;
    // OK with nothing selected is refused, and so is OK right after picking the product; only a
    // part node is accepted. Checking 1008 before the final OK stores 1 under 按产品大类, replacing the
    // 0 written first.
    user.Dialog("浏览零部件")
        .Click(IDOK)
        .Message("请选择零部件!", IDOK)
        .Click(1056)
        .DialogContaining("选择产品")
        .Select(1003, "P1")
        .Click(1236)
        .Message("是否全部展开产品结构树?", IDNO)
        .Dialog("浏览零部件")
        .Click(IDOK)
        .Message("请选择零部件!", IDOK)
        .Check(1008, 1)
        .Tree(1051, "所有产品信息.../产品一 [P1]/甲 [A]")
        .Click(IDOK);
    CPartBrowseDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_partCode, "A");
    EXPECT_EQ(ReadSetting("选择产品", "按产品大类", ""), "1");
}

TEST_P(PartBrowseTest, TheClassSettingOpensTheTreePickerAndCancelStoresTheSetting) {
    ws->WriteSetting("选择产品", "按产品大类", "1");
    vq::ScriptedUser user;
    // The setting 1 is read into m_byProductClass when the dialog opens and makes 1056 open the
    // tree picker 选择产品信息. Unchecking 1008 and then cancelling the browser still writes 0.
    user.Dialog("浏览零部件")
        .Do([](CDialog& d) { EXPECT_EQ(static_cast<CPartBrowseDlg&>(d).m_byProductClass, 1); })
        .Click(1056)
        .Dialog("选择产品信息")
        .Click(IDCANCEL)
        .Dialog("浏览零部件")
        .Check(1008, 0)
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ReadSetting("选择产品", "按产品大类", ""), "0");
}

TEST_P(PartBrowseTest, ThePartListShowsTheProductsPartsByCodeWithoutItsOwnRow) {
    // With 结构树方式 set to 1, no question about expanding is asked. The product's parts are listed
    // flat under it, sorted by code (A, A1, B, M8 [GB5782, S, S1), with NT and P1 itself left out.
    ws->WriteSetting("VQPDM功能配置", "结构树方式", "1");
    vq::ScriptedUser user;
    user.Dialog("浏览零部件")
        .Click(1056)
        .DialogContaining("选择产品")
        .Select(1003, "P1")
        .Click(1236)
        .Dialog("浏览零部件")
        .Do([](CDialog& d) {
            EXPECT_EQ(TreeLines(static_cast<CPartBrowseDlg&>(d)),
                      (Lines{"所有产品信息...", "  产品一 [P1]", "    甲 [A]", "    甲一 [A1]", "    乙 [B]",
                             "    螺栓 [M8 [GB5782]", "    共用 [S]", "    共用一 [S1]"}));
        })
        .Tree(1051, "所有产品信息.../产品一 [P1]/乙 [B]")
        .Do([](CDialog& d) {
            EXPECT_EQ(TreeLines(static_cast<CPartBrowseDlg&>(d)).size(), 10u)
                << "a listed part opens its lines";
        })
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartBrowseTest, LocatingFindsAPieceOfATextBelowTheSelectedNode) {
    vq::ScriptedUser user;
    // Locating matches without regard to case and searches below the selected node in tree order.
    // With the full tree, s1 first finds the S1 under B's S. After A is selected, the same search
    // finds the S1 under A. A text found nowhere leaves the selection where it was.
    PickP1(user, IDYES)
        .Set(1076, "s1")
        .Click(1185)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartBrowseDlg&>(d);
            CTreeCursor found = dlg.m_tree.GetSelectedItem();
            EXPECT_EQ(found.GetText(), "共用一 [S1]");
            EXPECT_EQ(found.GetParent().GetParent().GetText(), "乙 [B]") << "the first match in tree order";
        })
        .Tree(1051, "所有产品信息.../产品一 [P1]/甲 [A]")
        .Set(1076, "S1")
        .Click(1185)
        .Do([](CDialog& d) {
            CTreeCursor found = static_cast<CPartBrowseDlg&>(d).m_tree.GetSelectedItem();
            EXPECT_EQ(found.GetParent().GetParent().GetText(), "甲 [A]");
        })
        .Set(1076, "NOWHERE")
        .Click(1185)
        .Do([](CDialog& d) {
            EXPECT_EQ(static_cast<CPartBrowseDlg&>(d).m_tree.GetSelectedItem().GetText(), "共用一 [S1]");
        })
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Runs the whole suite once per dialect, with TypeName naming each instance.
INSTANTIATE_TEST_SUITE_P(Dialects, PartBrowseTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace part_browse_dlg_test
} // namespace
