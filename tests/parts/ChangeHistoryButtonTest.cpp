// The "更改历史..." button of the drawing detail, the revision browser and the part revision
// picker opens the part change history for the dialog's part, fixed there.
#include "changeorders/PartChangeHistoryDlg.h"
#include "core/VqDesignTaskApp.h"
#include "parts/DwgDetailDlg.h"
#include "parts/PartRevSelectDlg.h"
#include "parts/PartRevisionTreeDlg.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
namespace change_history_button_test {

namespace {

using History = CPartChangeHistoryDlg;

// Seeds one part P1 at revision B with revisions A and B, and three change-order releases of which
// only C-1 and C-2 belong to P1, so a history of two rows shows the list is limited to the
// dialog's part.
class ChangeHistoryButtonTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        // The literal 'A\\' puts the path A with one trailing backslash into SQL.
        ws.Execute("INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode, CurrentRev, LateRev) VALUES "
                   "('P1', '底座', 'PRD', 'B', 'B');"
                   "INSERT INTO PartRevManage (PartCode, RevPath, RevNumber) VALUES ('P1', '', 'A');"
                   "INSERT INTO PartRevManage (PartCode, RevPath, RevNumber) VALUES ('P1', 'A\\', 'B');"
                   "INSERT INTO ECOPartRelease (ECOGroup, ECONo, PartCode, PartName, IsChanged, RevNo) VALUES "
                   "('更改单', 'C-1', 'P1', '底座', '否', 'A');"
                   "INSERT INTO ECOPartRelease (ECOGroup, ECONo, PartCode, PartName, IsChanged, RevNo) VALUES "
                   "('更改单', 'C-2', 'P1', '底座', '是', 'B');"
                   "INSERT INTO ECOPartRelease (ECOGroup, ECONo, PartCode, PartName, IsChanged, RevNo) VALUES "
                   "('更改单', 'C-3', 'P2', '别的', '否', 'A')");
    }
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
    }
    // Clicks "更改历史..." in the dialog of the caption and checks the history it opens.
    static void ExpectHistory(vq::ScriptedUser& user, const CString& caption) {
        // Only queues steps on user; the caller appends the click that closes its own dialog and
        // then runs DoModal, which plays the whole script.
        user.Dialog(caption)
            .Click("更改历史...")
            .Dialog("零部件更改历史")
            .Do([](CDialog& d) {
                // The cast relies on the dialog captioned 零部件更改历史 being a CPartChangeHistoryDlg.
                auto& history = static_cast<History&>(d);
                EXPECT_EQ(history.m_strPartCode, "P1");
                EXPECT_TRUE(history.m_bLockPart);
                auto& list = *dynamic_cast<CListCtrl*>(d.GetDlgItem(History::kListId));
                ASSERT_EQ(list.GetItemCount(), 2);
                // Column 2 holds the change-order number and column 7 the revision, matching the
                // seeded C-1 and B.
                EXPECT_EQ(list.GetItemText(0, 2), "C-1");
                EXPECT_EQ(list.GetItemText(1, 7), "B");
                // The part picker, product check and search mode are all disabled, which keeps the
                // history fixed on P1.
                for (int id : {History::kPartButtonId, History::kProductCheckId, History::kSearchModeId})
                    EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            })
            .Click("退出")
            .Dialog(caption);
    }

    // Built from the parameter in its initializer, so the workspace exists before SetUp connects
    // to it.
    vqtest::DbWorkspace ws{GetParam()};
};

} // namespace

TEST_P(ChangeHistoryButtonTest, DrawingDetailOpensTheHistoryOfItsDrawing) {
    vq::ScriptedUser user;
    ExpectHistory(user, "图纸的详细信息");
    user.Click(IDCANCEL);
    CDwgDetailDlg dlg;
    dlg.m_strTablePrefix = "VqkorvelAll";
    dlg.m_strPartCode = "P1";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ChangeHistoryButtonTest, RevisionBrowserOpensTheHistoryOfItsPart) {
    vq::ScriptedUser user;
    ExpectHistory(user, "浏览图号版本信息");
    // The revision browser is closed with IDOK, the detail and the picker with IDCANCEL.
    user.Click(IDOK);
    CPartRevisionTreeDlg dlg;
    dlg.m_strPartCode = "P1";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ChangeHistoryButtonTest, RevisionPickerOpensTheHistoryOfItsPart) {
    vq::ScriptedUser user;
    ExpectHistory(user, "选择零部件版本");
    user.Click(IDCANCEL);
    CPartRevSelectDlg dlg;
    dlg.m_strPartCode = "P1";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Each test runs once per database type, named by TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, ChangeHistoryButtonTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace change_history_button_test
} // namespace
