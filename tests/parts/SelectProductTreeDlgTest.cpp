// The product classification tree: the classes an account may see, stands under the first
// matching class, nested groups and products, the display types, single and multiple choice,
// preselection and a loop in the classification table.
#include "parts/SelectProductTreeDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
namespace select_product_tree_dlg_test {

namespace {

// Each test builds its own workspace for the dialect and points the global theApp connection,
// database type and login at it, since the dialog reads them from theApp.
class SelectProductTreeTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Held in std::optional so SetUp can build the workspace from GetParam and TearDown can
        // destroy it before the next test.
        ws.emplace(GetParam());
        theApp.m_pConnPDM = ws->Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_strLoginUser = "admin";
        // JX has manager mgr1 and upper manager up1; BF has only manager mgr2; ZZ has neither,
        // only the designer des1. The tree rows show the nesting: "_S" parents hang under the
        // stand, and "_G" parents under a group. The 'zq-250' parent differs from its stand only
        // in letter case. The parent 'NOPE' names no node, so P-9 never appears.
        ws->Execute(
            "INSERT INTO ProductGroup (ProductStyle, ProductName, Description, Manager, UpperManager) VALUES "
            "('JX', '减速机类', '减速机', 'mgr1', 'up1');"
            "INSERT INTO ProductGroup (ProductStyle, ProductName, Description, Manager) VALUES ('BF', "
            "'泵类', '泵', "
            "'mgr2');"
            "INSERT INTO ProductGroup (ProductStyle, ProductName, Description) VALUES ('ZZ', '其他', '其他');"
            "INSERT INTO ProductDesigner (ProductStyle, UserName) VALUES ('ZZ', 'des1');"
            "INSERT INTO ProductStand VALUES ('JX', 'ZQ-250');"
            "INSERT INTO ProductStand VALUES ('JX', 'ZQ-350');"
            "INSERT INTO ProductStand VALUES ('BF', 'IS-80');"
            "INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-250', 'ZQ-250', '_S', 'G1', '一组', '_G');"
            "INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-250', 'G1', '_G', 'P-1000', '减速机A', '_P');"
            "INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-250', 'G1', '_G', 'P-1001', '减速机B', '_P');"
            "INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-250', 'zq-250', '_S', 'P-2000', '减速机C', '_P');"
            "INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-250', 'NOPE', '_G', 'P-9', '孤儿', '_P');"
            "INSERT INTO ProductGroupTree VALUES ('BF', 'IS-80', 'IS-80', '_S', 'B-1', '泵A', '_P')");
    }
    void TearDown() override {
        // Restores the globals so no later test inherits this connection, database type or login.
        // The workspace goes last, after the connection pointer is dropped.
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_strLoginUser = "admin";
        ws.reset();
    }

    static std::vector<std::string> TreeLines(CSelectProductTreeDlg& dlg) {
        // Walks siblings depth first, indenting two spaces per level. A stand at depth 2 therefore
        // reads "    IS-80".
        std::vector<std::string> lines;
        // A std::function is used so the lambda can call itself for each child.
        std::function<void(CTreeCursor, int)> walk = [&](CTreeCursor n, int depth) {
            for (; n.m_item; n = n.GetNext()) {
                lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + n.GetText().str());
                walk(n.GetChild(), depth + 1);
            }
        };
        walk(dlg.m_tree.GetRootItem(), 0);
        return lines;
    }

    // The node texts shown to the given account.
    std::vector<std::string> Shown(const CString& login) {
        // Sets the login first, because the dialog filters classes by it when it opens. The
        // scripted user captures the tree and then cancels.
        theApp.m_strLoginUser = login;
        std::vector<std::string> lines;
        vq::ScriptedUser user;
        user.Dialog("选择产品信息")
            .Do([&](CDialog& d) { lines = TreeLines(static_cast<CSelectProductTreeDlg&>(d)); })
            .Click(IDCANCEL);
        CSelectProductTreeDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        return lines;
    }

    std::optional<vqtest::DbWorkspace> ws;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_P(SelectProductTreeTest, AdminSeesEveryClassWithItsStandsGroupsAndProducts) {
    // The uppercase "ADMIN" still sees every class. ZQ-350 shows with no rows of its own, and the
    // class 其他 with no stands. P-2000 sits under ZQ-250 despite its lowercase parent code, and the
    // orphan P-9 is missing.
    EXPECT_EQ(Shown("ADMIN"), (Lines{"所有产品大类信息...", "  泵", "    IS-80", "      泵A", "  减速机",
                                     "    ZQ-250", "      G1", "        减速机A", "        减速机B",
                                     "      减速机C", "    ZQ-350", "  其他"}));
}

TEST_P(SelectProductTreeTest, OtherAccountsSeeTheClassesTheyManageOverseeOrDesign) {
    // The 8 lines are the root, 减速机, ZQ-250, G1, 减速机A, 减速机B, 减速机C and ZQ-350.
    EXPECT_EQ(Shown("mgr1").size(), 8u);
    EXPECT_EQ(Shown("up1")[1], "  减速机");
    EXPECT_EQ(Shown("des1"), (Lines{"所有产品大类信息...", "  其他"}));
    EXPECT_EQ(Shown("nobody"), (Lines{"所有产品大类信息..."}));
    // A login holding quotes matches no class, leaving only the root.
    EXPECT_EQ(Shown("x' OR '1'='1"), (Lines{"所有产品大类信息..."}));
}

TEST_P(SelectProductTreeTest, TheDisplayTypeChoosesNamesNumbersOrBoth) {
    // Entry 3 is the first product, counting the root, 泵 and IS-80. Type 1 shows only the code;
    // type 2 shows "name [code]".
    ws->WriteSetting("产品数据区", "显示类型", "1");
    EXPECT_EQ(Shown("admin")[3], "      B-1");
    ws->WriteSetting("产品数据区", "显示类型", "2");
    EXPECT_EQ(Shown("admin")[3], "      泵A [B-1]");
    // Entry 6 is G1: root, 泵, IS-80, B-1, 减速机, ZQ-250, G1.
    EXPECT_EQ(Shown("admin")[6], "      G1") << "groups always show their number";
}

// OK stays disabled on the root and on the group G1, and is enabled only once a product is chosen.
// The result carries the class code and the stand as well as the product.
TEST_P(SelectProductTreeTest, SingleChoiceNeedsAProductAndReturnsItsClassAndStand) {
    vq::ScriptedUser user;
    user.Dialog("选择产品信息")
        .Do([](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Tree(1001, "所有产品大类信息.../减速机/ZQ-250/G1")
        .Do([](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Tree(1001, "所有产品大类信息.../减速机/ZQ-250/G1/减速机B")
        .Do([](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Click(IDOK);
    CSelectProductTreeDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strCode, "P-1001");
    EXPECT_EQ(dlg.m_strName, "减速机B");
    EXPECT_EQ(dlg.m_strStyle, "JX");
    EXPECT_EQ(dlg.m_strStand, "ZQ-250");
}

TEST_P(SelectProductTreeTest, ThePreselectedProductOpensSelected) {
    vq::ScriptedUser user;
    user.Dialog("选择产品信息")
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CSelectProductTreeDlg&>(d);
            EXPECT_EQ(dlg.m_tree.GetSelectedItem().GetText(), "减速机C");
            EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        })
        .Click(IDOK);
    CSelectProductTreeDlg dlg;
    // Given in lowercase, yet it still finds P-2000. The returned code comes back in its stored
    // case.
    dlg.m_strCode = "p-2000";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strCode, "P-2000");
    EXPECT_EQ(dlg.m_strStand, "ZQ-250");
}

TEST_P(SelectProductTreeTest, MultipleChoiceCollectsEveryProductBelowTheNodeOnce) {
    // Adds the same product under its stand with a lowercase code and another name. It must be
    // collected only once, keeping the first row's name.
    ws->Execute(
        "INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-250', 'zq-250', '_S', 'p-1000', '重复', '_P')");
    vq::ScriptedUser user;
    user.Dialog("选择产品信息")
        .Tree(1001, "所有产品大类信息.../其他")
        .Click(IDOK)
        .Message("无产品信息，请重新选择...", IDOK)
        .Tree(1001, "所有产品大类信息.../减速机/ZQ-250")
        .Click(IDOK);
    CSelectProductTreeDlg dlg;
    // Choosing the class 其他, which has no products, shows a message and keeps the dialog open.
    // Choosing the stand then gathers the three products below it.
    dlg.m_bMultiSelect = TRUE;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    std::vector<std::string> codes;
    for (const CString& c : dlg.m_arrCodes)
        codes.push_back(c.str());
    EXPECT_EQ(codes, (std::vector<std::string>{"P-1000", "P-1001", "P-2000"}));
    EXPECT_EQ(dlg.m_arrNames[0], "减速机A");
    EXPECT_EQ(dlg.m_strStyle, "JX");
    EXPECT_EQ(dlg.m_strStand, "ZQ-250");
}

TEST_P(SelectProductTreeTest, ALoopInTheClassificationEndsItsBranch) {
    // L1 and L2 name each other as parents. The branch shows L1 a second time under L2 and stops
    // there, instead of recursing forever.
    ws->Execute("INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-350', 'ZQ-350', '_S', 'L1', '环1', '_G');"
                "INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-350', 'L1', '_G', 'L2', '环2', '_G');"
                "INSERT INTO ProductGroupTree VALUES ('JX', 'ZQ-350', 'L2', '_G', 'L1', '环1', '_G')");
    Lines lines = Shown("admin");
    auto at = std::find(lines.begin(), lines.end(), "    ZQ-350");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(Lines(at, at + 4), (Lines{"    ZQ-350", "      L1", "        L2", "          L1"}));
    // Only the class 其他 follows the four loop lines, so nothing beyond the second L1 is shown.
    EXPECT_EQ(at + 4, lines.end() - 1);
}

INSTANTIATE_TEST_SUITE_P(Dialects, SelectProductTreeTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace select_product_tree_dlg_test
} // namespace
