// The change notice form in both dialects: who may edit (decided again at opening), the refusals
// of OK, temporary and formal stores (published at once without review, sent into review
// otherwise, asked where a failed review restarts), a failed store that keeps the stored notice
// and the form, and the related modification notices of a part.
#include "changeorders/ECOChangeItemDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/Time.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/View.h"
#include "platform/ui/qt/QtDialogView.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/MessageServer.h"
#include "tests/support/ProcessBarrier.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {
namespace change_item_dlg_test {

// Entry point that opens the form by notice number and login. The entry test expects it to return
// 1 after the user cancels a notice shown read-only, with theApp having no connection of its own
// beforehand.
extern "C" int ShowECOChanageItemData(CString number, CString login);

namespace {

using Form = CECOChangeItemDlg;

// Every script finds the form by this caption and returns to it with Dialog(kCaption) after each
// box or sub-dialog it answers.
const char* const kCaption = "更改通知单 - 改底图";

// Seed data run by SetUp before every test in each dialect. C-01 is in review ('评审') by group with
// the two-level template, prepared by 李四 with parts P-1 and P-2. C-02 is temporary ('临时'),
// prepared by 'Li Si' with no review mode stored, and lists P-1 with M-2; M-1. C-03 is in change
// ('更改') by another preparer. C-04 is in change by 李四: its 校对 step passed and its 审核 step, by
// lisi, failed. M-1 and M-3 are formal modification notices, each on P-1.
const char* const kNotices =
    "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('lisi', '李四');"
    "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhaoliu', '赵六');"
    "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES "
    "('两级', '串联', '校对(40,1)|*|审核(40,2)');"
    "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ProductStyle, ProductName, "
    "ProductCode, Department, Remark, AffectNo, AuditingType, AuditingModel, AuditorName) VALUES "
    "('C-01', '中等', '李四', '2026-11-12 10:00', '评审', 'JX', '减速机', 'JX-0', '工艺室', '吊耳', 'SC-1', "
    "'按组', '两级', 'zhaoliu|*|lisi');"
    "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, State, ProductCode) VALUES "
    "('C-02', '普通', 'Li Si', '临时', 'JX-0');"
    "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, State) VALUES ('C-03', '优先', '张三', '更改');"
    "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, State, AuditingModel, AuditorName) VALUES "
    "('C-04', '普通', '李四', '更改', '两级', 'zhaoliu|*|lisi');"
    "INSERT INTO ECOAuditManage (ECOGroup, ECONo, AuditName, Auditor, AuditResult, AuditState) VALUES "
    "('更改单', 'C-04', '校对', 'zhaoliu', '通过', '完成');"
    "INSERT INTO ECOAuditManage (ECOGroup, ECONo, AuditName, Auditor, AuditResult, AuditState) VALUES "
    "('更改单', 'C-04', '审核', 'lisi', '不通过', '完成');"
    "INSERT INTO ECOChangePart (ECONo, PartCode, PartName, ChangeLabel, ChangePlace, ChangeECO) VALUES "
    "('C-01', 'P-1', '箱盖', 'b', '1', 'M-1');"
    "INSERT INTO ECOChangePart (ECONo, PartCode, PartName) VALUES ('C-01', 'P-2', '箱座');"
    "INSERT INTO ECOChangePart (ECONo, PartCode, PartName, ChangeECO) VALUES ('C-02', 'P-1', '箱盖', "
    "'M-2; M-1');"
    "INSERT INTO ECOChangePart (ECONo, PartCode, PartName) VALUES ('C-04', 'P-1', '箱盖');"
    "INSERT INTO ECOModifyManage (ECONo, SaveUser, State) VALUES ('M-1', '李四', '正式');"
    "INSERT INTO ECOModifyManage (ECONo, SaveUser, State) VALUES ('M-3', '李四', '正式');"
    "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName) VALUES ('M-1', 'P-1', '箱盖');"
    "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName) VALUES ('M-3', 'P-1', '箱盖')";

// The parameter is the database dialect. Every test runs once per value of DbWorkspace::Types(),
// against a workspace built for that dialect.
class ChangeItemDlgTest : public ::testing::TestWithParam<int> {
protected:
    // Points the process-wide theApp at this test's workspace and logs in as lisi/李四, the login
    // and stored name of the preparer of C-01 and C-04. The seed runs after the connection is set,
    // so each test starts from the same rows.
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        theApp.m_strUserName = "李四";
        theApp.m_strLoginUser = "lisi";
        ws.Execute(kNotices);
    }
    // theApp is shared by all tests, so the connection and dialect set in SetUp are cleared here.
    // A message box the recorder still waits for fails the test even when the script itself
    // succeeded.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
        EXPECT_EQ(rec.Pending(), 0) << "an expected message box was not shown";
    }
    // Adds one ECOConfigure row in the change-notice group. The form reads these rows as it opens,
    // so tests call this before DoModal. AStoredReviewModeStandsWhenTheGroupSetsNone calls it
    // between two openings to show the second one sees the new value.
    void Configure(const char* type, const char* value) const {
        // type and value are spliced into the statement as written; the tests pass plain literals.
        ws.Execute(CString("INSERT INTO ECOConfigure (ConfigureGroup, ConfigureType, ConfigureValue) VALUES "
                           "('更改单', '") +
                   type + "', '" + value + "')");
    }
    // The id must name a list control; the result of dynamic_cast is dereferenced without a check.
    static CListCtrl& List(CDialog& d, int id) { return *dynamic_cast<CListCtrl*>(d.GetDlgItem(id)); }
    static CString Text(CDialog& d, int id) {
        CString text;
        d.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
    static bool Enabled(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != 0; }
    // Returns the query result as text, so counts compare against strings such as "0" and "1".
    CString Query(const CString& sql) const { return ws.QueryText(sql); }

    // Member initialisers run before SetUp, so the workspace already exists for the dialect when
    // SetUp connects to it.
    vqtest::DbWorkspace ws{GetParam()};
    vqtest::MessageBoxRecorder rec;
};

// The window of the form holding the keyboard focus: a control, or the control under an editor
// of a cell; nullptr when none. (A group frame holds the controls inside it.)
CWnd* FocusedControl(CDialog& d) {
    // Only the form's direct children and one level below them are searched.
    for (CWnd* control : d.GetChildren()) {
        // A group frame is skipped so that the control inside it, which actually holds the focus,
        // is the one returned.
        if (control->GetControlKind() == vq::ControlKind::GroupBox)
            continue;
        if (vq::qtinput::HasFocus(*control))
            return control;
        // An in-place cell editor is a child of its list. It is returned itself, not the list; the
        // Ctrl+Tab check relies on this by testing GetParent().
        for (CWnd* over : control->GetChildren())
            if (vq::qtinput::HasFocus(*over))
                return over;
    }
    return nullptr;
}

// Works the form with these keys only, from its part list, as many times as it takes to go round;
// the captions of the buttons the focus came to ("(nowhere)" when it left every control).
std::set<std::string> ButtonsReached(CDialog& d, const char* keys) {
    // Being a set, captions reached several times while going round count once. The result can
    // therefore equal EnabledButtons exactly when every enabled button was reached and focus was
    // never lost.
    std::set<std::string> reached;
    // Clicking the first cell puts the focus in the part list, so every walk starts from the same
    // place.
    vq::qtinput::ClickCell(*d.GetDlgItem(Form::kPartListId), 0, 0);
    // 80 presses bound the walk; this is more than one round over the form's controls and list
    // cells.
    for (int press = 0; press < 80; ++press) {
        CWnd* focused = FocusedControl(d);
        // Once focus leaves every control, further key presses cannot bring it back, so the walk
        // stops. The "(nowhere)" entry makes the set differ from any set of button captions.
        if (!focused) {
            reached.insert("(nowhere)");
            break;
        }
        // Only push buttons are recorded; edits and list cells are passed through without being
        // noted.
        if (focused->GetControlKind() == vq::ControlKind::PushButton)
            reached.insert(focused->GetWindowTextValue().str());
        vq::qtinput::PressKeys(*focused, keys);
    }
    return reached;
}

// Only visible and enabled buttons are collected, so a hidden button such as the review-flow one
// is not expected to be reached by Tab.
std::set<std::string> EnabledButtons(CDialog& d) {
    std::set<std::string> buttons;
    for (CWnd* control : d.GetChildren())
        if (control->GetControlKind() == vq::ControlKind::PushButton && control->IsWindowVisible() &&
            control->IsWindowEnabled())
            buttons.insert(control->GetWindowTextValue().str());
    return buttons;
}

} // namespace

// Worked from the keyboard alone, a notice shown read-only or being edited lets Tab and Shift+Tab
// go round from its part list to every enabled button (取消, 浏览文档, ...), through the list's
// cells while it is edited, and Ctrl+Tab leave the list at once.
TEST_P(ChangeItemDlgTest, TabShiftTabAndCtrlTabGoRoundFromThePartListToEveryEnabledButton) {
    // The Qt view is installed so real key presses move the focus; the previous view is put back
    // after the loop.
    vq::DialogView* previous = vq::SetDialogView(&vq::QtDialogView());
    theApp.m_strUserName = "LI SI"; // the preparer of C-02
    Configure("评审方式", "0");     // reviewed by group, as C-01 was stored
    Configure("评审流程", "两级");
    // C-01 stays read-only because it is in review. C-02 becomes editable for its preparer, so the
    // walk covers both a read-only form and an editable part list.
    for (const char* number : {"C-01", "C-02"}) {
        SCOPED_TRACE(number);
        Form form;
        form.m_strECONo = number;
        form.m_bNewItem = 0;
        form.m_bReadOnly = 1;
        bool ran = false;
        // The body runs only once the window exists and has a non-empty shown rectangle, from
        // inside the modal loop of DoModal. ran proves the body was reached before DoModal
        // returned.
        vq::qtinput::WhenReady(
            [&form] { return ::IsWindow(&form) && !vq::qtinput::ShownRect(form).IsRectEmpty(); },
            [&] {
                ran = true;
                const std::set<std::string> buttons = EnabledButtons(form);
                // 取消 is enabled in both states, so an empty set cannot make the comparisons below
                // pass.
                EXPECT_TRUE(buttons.count("取消"));
                EXPECT_EQ(ButtonsReached(form, "Tab"), buttons);
                EXPECT_EQ(ButtonsReached(form, "Shift+Tab"), buttons);
                CWnd& parts = *form.GetDlgItem(Form::kPartListId);
                // Ctrl+Tab is pressed from a cell. Focus must land on a control that is neither
                // the list nor an editor inside it.
                vq::qtinput::ClickCell(parts, 0, 0);
                vq::qtinput::PressKeys(parts, "Ctrl+Tab");
                CWnd* after = FocusedControl(form);
                EXPECT_TRUE(after && after != &parts && after->GetParent() != &parts);
                // Ending the dialog from the body is what lets DoModal return.
                form.EndDialog(IDCANCEL);
            });
        form.DoModal();
        EXPECT_TRUE(ran);
    }
    vq::SetDialogView(previous);
}

TEST_P(ChangeItemDlgTest, EntryShowsANoticeInReviewReadOnlyAlsoToItsPreparer) {
    // Mode 0 with 两级 matches how C-01 was stored (按组, 两级), so no inconsistency box comes before
    // the form.
    Configure("评审方式", "0"); // reviewed by group, as the notice was stored
    Configure("评审流程", "两级");
    theApp.m_pConnPDM = nullptr; // the entry opens its own connection
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Do([](CDialog& d) {
            // The fields come from C-01's ECOChangeManage row. The logged-in user is its preparer,
            // yet state 评审 keeps it read-only.
            EXPECT_EQ(Text(d, Form::kNumberId), "C-01");
            EXPECT_EQ(Text(d, Form::kStateId), "评审");
            EXPECT_EQ(Text(d, Form::kSaveUserId), "李四");
            EXPECT_EQ(Text(d, Form::kProductCodeId), "JX-0");
            EXPECT_EQ(Text(d, Form::kProductNameId), "减速机");
            EXPECT_EQ(Text(d, Form::kLevelId), "中等");
            EXPECT_EQ(Text(d, Form::kDepartmentId), "工艺室");
            EXPECT_EQ(Text(d, Form::kAffectNoId), "SC-1");
            auto& parts = List(d, Form::kPartListId);
            // C-01 has exactly two seeded parts. Columns 2 to 4 of P-1 show ChangeLabel,
            // ChangePlace and ChangeECO (b, 1, M-1).
            ASSERT_EQ(parts.GetItemCount(), 2);
            EXPECT_EQ(parts.GetItemText(0, 0), "P-1");
            EXPECT_EQ(parts.GetItemText(0, 2), "b");
            EXPECT_EQ(parts.GetItemText(0, 3), "1");
            EXPECT_EQ(parts.GetItemText(0, 4), "M-1");
            // Every button that would change the notice is disabled; 取消 and the viewing buttons
            // stay enabled.
            for (int id : {IDOK, Form::kNumberButtonId, Form::kPartAddId, Form::kPartDeleteId, Form::kLevelId,
                           Form::kDepartmentButtonId, Form::kDocAddId, Form::kDocDeleteId})
                EXPECT_FALSE(Enabled(d, id)) << id;
            for (int id : {IDCANCEL, Form::kRelatedOrdersId, Form::kDrawingInfoId, Form::kDocBrowseId})
                EXPECT_TRUE(Enabled(d, id)) << id;
            EXPECT_TRUE(dynamic_cast<CEdit*>(d.GetDlgItem(Form::kRemarkId))->IsReadOnly());
            // No review per notice configured: no review-flow button.
            EXPECT_FALSE(d.GetDlgItem(Form::kAuditFlowId)->IsWindowVisible());
        })
        .Click("取消");
    // The script, run while the entry's form is open, cancels it; the entry then returns 1.
    EXPECT_EQ(ShowECOChanageItemData("C-01", "lisi"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ChangeItemDlgTest, ThePreparerEditsATemporaryNoticeThoughOpenedReadOnlyAndStoresIt) {
    // "LI SI" differs from the stored 'Li Si' only in case. Editing still being allowed shows the
    // preparer match ignores case.
    theApp.m_strUserName = "LI SI"; // the stored preparer differs only in case
    Form form;
    form.m_strECONo = "C-02";
    form.m_bNewItem = 0;
    // Read-only is requested, but the form itself turns it off for the preparer of a temporary
    // notice (checked after DoModal).
    form.m_bReadOnly = 1;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Do([](CDialog& d) {
            EXPECT_TRUE(Enabled(d, IDOK));
            EXPECT_TRUE(Enabled(d, Form::kPartAddId));
            EXPECT_FALSE(Enabled(d, Form::kNumberButtonId)); // an existing notice keeps its number
        })
        .Set(Form::kRemarkId, "O'Brien 改")
        .Select(Form::kLevelId, 2)
        .Click("确定")
        .Dialog("操作提示")
        .Click("临时");
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(form.m_bReadOnly, 0);
    EXPECT_EQ(Query("SELECT Remark FROM ECOChangeManage WHERE ECONo='C-02'"), "O'Brien 改");
    EXPECT_EQ(Query("SELECT ECOLevel FROM ECOChangeManage WHERE ECONo='C-02'"), "优先");
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-02'"), "临时");
    // The review mode the notice was stored without (shown as "无") was left alone: it stays so.
    EXPECT_EQ(Query("SELECT AuditingType FROM ECOChangeManage WHERE ECONo='C-02'"), "");
    // Storing an existing notice updates its row; a second row would make this count 2.
    EXPECT_EQ(Query("SELECT count(*) FROM ECOChangeManage WHERE ECONo='C-02'"), "1");
    // The part's related modification notices, not touched in the form, keep their stored text.
    EXPECT_EQ(Query("SELECT ChangeECO FROM ECOChangePart WHERE ECONo='C-02'"), "M-2; M-1");
}

TEST_P(ChangeItemDlgTest, AnotherUsersNoticeInChangeIsReadOnlyAndClosesWithoutAsking) {
    // C-03 was prepared by 张三 while the user is 李四. The form sets m_bReadOnly itself, since it was
    // not requested here.
    Form form;
    form.m_strECONo = "C-03";
    form.m_bNewItem = 0;
    vq::ScriptedUser user;
    // No storing question is scripted after 取消, because a read-only form has nothing to store.
    user.Dialog(kCaption).Do([](CDialog& d) { EXPECT_FALSE(Enabled(d, IDOK)); }).Click("取消");
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(form.m_bReadOnly, 1);
}

TEST_P(ChangeItemDlgTest, OkRefusesAMissingNumberATakenNumberAndAReviewWithoutAuditors) {
    // Mode 1 is review per notice, which makes the review-flow button visible and requires
    // auditors before storing.
    Configure("评审方式", "1");
    Configure("评审流程", "两级");
    // A form left at its defaults is a new notice: state 临时, with the preparer taken from theApp.
    Form form;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Do([](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kStateId), "临时");
            EXPECT_EQ(Text(d, Form::kSaveUserId), "李四");
            EXPECT_TRUE(d.GetDlgItem(Form::kAuditFlowId)->IsWindowVisible());
        })
        .Click("确定")
        .Message("未申请更改单编号，不能存储...", IDOK)
        .Set(Form::kNumberId, "C-01")
        .Click("确定")
        .Message("该编号已存在...", IDOK)
        .Set(Form::kNumberId, "C-09")
        .Click("确定")
        .Message("评审流程或评审人员为空，请配置该更改单的评审流程...", IDOK)
        .Do([](CDialog& d) { EXPECT_FALSE(d.HasEnded()); })
        .Click("取消")
        .Message("编号已申请，是否存储更改单信息?", IDNO);
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT count(*) FROM ECOChangeManage WHERE ECONo='C-09'"), "0");
}

TEST_P(ChangeItemDlgTest, AMissingTemplateStopsRegistration) {
    Configure("评审方式", "0");
    // Only the 两级 template is seeded in AuditingManage, so 三级 finds none. Both boxes appear before
    // the form shows, and OK stays disabled.
    Configure("评审流程", "三级");
    Form form;
    vq::ScriptedUser user;
    user.Message("无评审流程模板：三级 的定制信息...", IDOK)
        .Message("评审配置不一致，不能进行更改单注册...", IDOK)
        .Dialog(kCaption)
        .Do([](CDialog& d) { EXPECT_FALSE(Enabled(d, IDOK)); })
        .Click("取消");
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ChangeItemDlgTest, AStoredReviewModeStandsWhenTheGroupSetsNone) {
    // Stored for review by group; the group has no review mode of its own: the notice keeps its
    // review and, without a template, cannot be stored as formal (published unreviewed).
    ws.Execute("UPDATE ECOChangeManage SET AuditingType='按组' WHERE ECONo='C-04'");
    Form form;
    form.m_strECONo = "C-04";
    form.m_bNewItem = 0;
    vq::ScriptedUser user;
    user.Message("更改单设定为有评审流程，但无设定的流程模板，不能进行...", IDOK)
        .Message("评审配置不一致，不能进行更改单注册...", IDOK)
        .Dialog(kCaption)
        .Do([](CDialog& d) { EXPECT_FALSE(Enabled(d, IDOK)); })
        .Click("取消")
        .Message("是否存储更改单信息?", IDNO);
    form.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The stored review is kept without a template, which leaves m_nReviewMode at 0 and the notice
    // in 更改.
    EXPECT_EQ(form.m_nReviewMode, 0);
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-04'"), "更改");

    // A review mode set for the group replaces the stored one.
    Configure("评审方式", "2");
    Form configured;
    configured.m_strECONo = "C-04";
    configured.m_bNewItem = 0;
    vq::ScriptedUser second;
    second.Dialog(kCaption).Do([](CDialog& d) { EXPECT_TRUE(Enabled(d, IDOK)); }).Click("取消").Message("是否存储更改单信息?", IDNO);
    configured.DoModal();
    EXPECT_TRUE(second.Succeeded()) << second.Error().c_str();
    EXPECT_EQ(configured.m_nReviewMode, 2);
}

TEST_P(ChangeItemDlgTest, ANewNoticeIsStoredAndTheFormStaysForTheNext) {
    Form form;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Set(Form::kNumberId, "C-10")
        .Set(Form::kAffectNoId, "SC-10")
        .Do([](CDialog& d) {
            auto& parts = List(d, Form::kPartListId);
            parts.InsertItem(0, "P-9");
            parts.SetItemText(0, 1, "油标");
            parts.SetItemText(0, 2, "c");
        })
        // Cancelling the storage type stores nothing and keeps the form.
        .Click("确定")
        .Dialog("操作提示")
        .Click("取消")
        .Dialog(kCaption)
        .Do([this](CDialog& d) {
            EXPECT_FALSE(d.HasEnded());
            EXPECT_EQ(Query("SELECT count(*) FROM ECOChangeManage WHERE ECONo='C-10'"), "0");
        })
        .Click("确定")
        .Dialog("操作提示")
        .Click("临时")
        .Message("是否继续注册更改单?", IDYES)
        .Message("是否清除当前更改单信息?", IDYES)
        .Dialog(kCaption)
        .Do([](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kNumberId), "");
            EXPECT_EQ(Text(d, Form::kAffectNoId), "");
            EXPECT_EQ(List(d, Form::kPartListId).GetItemCount(), 0);
            EXPECT_EQ(Text(d, Form::kSaveUserId), "李四");
        })
        .Click("取消");
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT AffectNo FROM ECOChangeManage WHERE ECONo='C-10'"), "SC-10");
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-10'"), "临时");
    // Joins PartName and ChangeLabel so one query checks both cells typed into the list.
    EXPECT_EQ(Query("SELECT PartName || '/' || ChangeLabel FROM ECOChangePart WHERE ECONo='C-10'"), "油标/c");
}

TEST_P(ChangeItemDlgTest, FormalWithoutReviewIsStoredFormalAndPublished) {
    Form form;
    form.m_strECONo = "C-02";
    form.m_bNewItem = 0;
    // "li si" matches the stored preparer 'Li Si' apart from case, so C-02 is editable.
    theApp.m_strUserName = "li si";
    vq::ScriptedUser user;
    user.Dialog(kCaption).Click("确定").Dialog("操作提示").Click("正式");
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-02'"), "正式");
    // No review is configured, so storing as formal writes no review rows. It publishes at once:
    // one release row for P-1 and a notify row of type 直接.
    EXPECT_EQ(Query("SELECT count(*) FROM ECOAuditManage WHERE ECONo='C-02'"), "0");
    EXPECT_EQ(Query("SELECT count(*) FROM ECOPartRelease WHERE ECOGroup='更改单' AND ECONo='C-02' AND "
                    "PartCode='P-1'"),
              "1");
    EXPECT_EQ(Query("SELECT RelateType FROM ECOPartNotify WHERE ECONo='C-02' AND PartCode='P-1'"), "直接");
}

// The notice and its publication are stored together: when the publication fails the notice
// stays as it was and the form stays open; storing it again stores and publishes it once.
TEST_P(ChangeItemDlgTest, AFailedPublicationLeavesTheNoticeAsItWasAndStoringAgainPublishesOnce) {
    // Renaming the release table makes the publication's insert fail while everything else still
    // works.
    ws.Execute("ALTER TABLE ECOPartRelease RENAME TO Gone");
    Form form;
    form.m_strECONo = "C-02";
    form.m_bNewItem = 0;
    theApp.m_strUserName = "li si";
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Click("确定")
        .Dialog("操作提示")
        .Click("正式")
        .AnyMessage(IDOK) // the database error
        .MessageContaining("执行出错的SQL语句", IDOK)
        .Message("更改单：C-02 未能发布，没有保存任何发布记录。", IDOK)
        .Dialog(kCaption)
        .Do([this](CDialog& d) {
            EXPECT_FALSE(d.HasEnded());
            // Still 临时 and no notify row: the state change and the publication were undone
            // together.
            EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-02'"), "临时");
            EXPECT_EQ(Query("SELECT count(*) FROM ECOPartNotify"), "0");
            // The table is restored while the form is still open, so the second 确定 can succeed.
            ws.Execute("ALTER TABLE Gone RENAME TO ECOPartRelease");
        })
        .Click("确定")
        .Dialog("操作提示")
        .Click("正式");
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-02'"), "正式");
    // After the retry there is exactly one release row and one direct notify row.
    EXPECT_EQ(Query("SELECT count(*) FROM ECOPartRelease WHERE ECONo='C-02'"), "1");
    EXPECT_EQ(Query("SELECT count(*) FROM ECOPartNotify WHERE ECONo='C-02' AND RelateType='直接'"), "1");
}

TEST_P(ChangeItemDlgTest, AFailedReviewRestartsWhereTheSubmitDialogSaysAndTellsAfterTheCommit) {
    // The message server is reachable through these settings, so the review notice can be sent to
    // it.
    vqtest::MessageServer server;
    ws.WriteSetting("消息配置", "服务器名称", server.ServerName());
    ws.WriteSetting("消息配置", "自动连接消息服务器", "1");
    // Mode 1 (per notice) replaces C-04's stored review. The submit dialog appears because C-04
    // has a failed step.
    Configure("评审方式", "1");
    Configure("评审流程", "两级");
    Form form;
    form.m_strECONo = "C-04";
    form.m_bNewItem = 0;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Click("确定")
        .Dialog("操作提示")
        .Click("正式")
        .Dialog("更修单评审提交")
        .Click("确定"); // restart at the failed step (the first choice)
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-04'"), "评审");
    // 按单 is what mode 1 stores as the review type.
    EXPECT_EQ(Query("SELECT AuditingType FROM ECOChangeManage WHERE ECONo='C-04'"), "按单");
    // Only the failed step is open again; the passed one stays.
    EXPECT_EQ(Query("SELECT AuditState || '/' || Auditor FROM ECOAuditManage WHERE ECONo='C-04' AND "
                    "AuditName='审核'"),
              "未完成/lisi");
    EXPECT_EQ(Query("SELECT AuditResult FROM ECOAuditManage WHERE ECONo='C-04' AND AuditName='校对'"),
              "通过");
    // The stored message names the notice and the step now waiting for lisi.
    EXPECT_EQ(Query("SELECT Content FROM MessageManage WHERE Reseiver='lisi'"),
              "辛苦了， 需要您对更改单 C-04 进行 审核");
    // The server notice is checked only after the session closes. Exactly one notice, to lisi, was
    // sent.
    ASSERT_TRUE(server.WaitForClosedSessions(1));
    ASSERT_EQ(server.Sessions()[0].notices.size(), 1u);
    EXPECT_EQ(server.Sessions()[0].notices[0].first, "lisi");
}

TEST_P(ChangeItemDlgTest, AFailedStoreKeepsTheStoredNoticeTheReviewRowsUnwrittenAndTheFormOpen) {
    vqtest::MessageServer server;
    ws.WriteSetting("消息配置", "服务器名称", server.ServerName());
    ws.WriteSetting("消息配置", "自动连接消息服务器", "1");
    Configure("评审方式", "1");
    Configure("评审流程", "两级");
    // A parts table that refuses the part P-7: the review rows are written, the part insert fails.
    ws.Execute(
        "DROP TABLE ECOChangePart;"
        "CREATE TABLE ECOChangePart (ECONo VARCHAR(100), PartCode VARCHAR(100) CHECK (PartCode <> 'P-7'), "
        "PartName VARCHAR(255), ChangeLabel VARCHAR(50), ChangePlace VARCHAR(50), ChangeECO VARCHAR(500));"
        "INSERT INTO ECOChangePart (ECONo, PartCode, PartName) VALUES ('C-04', 'P-1', '箱盖')");
    Form form;
    form.m_strECONo = "C-04";
    form.m_bNewItem = 0;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Do([](CDialog& d) {
            auto& parts = List(d, Form::kPartListId);
            // Adds P-7 as a second row after the kept P-1.
            parts.InsertItem(1, "P-7");
        })
        .Click("确定")
        .Dialog("操作提示")
        .Click("正式")
        .Dialog("更修单评审提交")
        .Click("确定")
        .AnyMessage(IDOK) // the database error
        .MessageContaining("执行出错的SQL语句", IDOK)
        .Message("不能正常存储涉及的零部件信息...", IDOK)
        .Dialog(kCaption)
        .Do([](CDialog& d) {
            EXPECT_FALSE(d.HasEnded());
            // The form still shows 更改 after the failure, matching the stored state.
            EXPECT_EQ(Text(d, Form::kStateId), "更改");
        })
        .Click("取消")
        .Message("是否存储更改单信息?", IDNO);
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Every earlier write was undone: the state, the single original part and 审核's seeded 完成 are
    // unchanged. Nothing reached MessageManage or the server.
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-04'"), "更改");
    EXPECT_EQ(Query("SELECT count(*) FROM ECOChangePart WHERE ECONo='C-04'"), "1");
    EXPECT_EQ(Query("SELECT AuditState FROM ECOAuditManage WHERE ECONo='C-04' AND AuditName='审核'"), "完成");
    EXPECT_EQ(Query("SELECT count(*) FROM MessageManage"), "0");
    EXPECT_EQ(server.Sessions().size(), 0u);
}

TEST_P(ChangeItemDlgTest, RelatedModificationNoticesAreAppendedOrReplaced) {
    theApp.m_strUserName = "li si";
    Form form;
    form.m_strECONo = "C-02";
    form.m_bNewItem = 0;
    // Opens the selection dialog, selects every row whose column 1 equals one of the given
    // numbers, and confirms. Rows not listed stay unselected.
    auto pick = [](vq::ScriptedUser& user, std::vector<const char*> numbers) -> vq::ScriptedUser& {
        user.Click("涉及修改...").Dialog("选择修改单信息").Do([numbers](CDialog& d) {
            auto& list = List(d, 1006);
            for (int row = 0; row < list.GetItemCount(); ++row)
                for (const char* number : numbers)
                    if (list.GetItemText(row, 1) == number)
                        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        });
        return user.Click("确定");
    };
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Click("涉及修改...")
        .Message("请选择涉及的零部件...", IDOK)
        .Select(Form::kPartListId, 0);
    // M-1 is already listed (after "; "): kept text, nothing added.
    pick(user, {"M-1"}).Message("是否替代已有的涉及修改单信息?", IDNO).Dialog(kCaption).Do([](CDialog& d) {
        EXPECT_EQ(List(d, Form::kPartListId).GetItemText(0, 4), "M-2; M-1");
    });
    // Replacing with M-1 and M-3 gives "M-1; M-3", joined with "; ".
    pick(user, {"M-1", "M-3"})
        .Message("是否替代已有的涉及修改单信息?", IDYES)
        .Dialog(kCaption)
        .Do([](CDialog& d) { EXPECT_EQ(List(d, Form::kPartListId).GetItemText(0, 4), "M-1; M-3"); });
    // Cancelling the replace question leaves the cell as it was.
    pick(user, {"M-3"})
        .Message("是否替代已有的涉及修改单信息?", IDCANCEL)
        .Dialog(kCaption)
        .Do([](CDialog& d) { EXPECT_EQ(List(d, Form::kPartListId).GetItemText(0, 4), "M-1; M-3"); });
    // Nothing is kept, so answering no leaves C-02 unchanged.
    user.Click("取消").Message("是否存储更改单信息?", IDNO);
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ChangeItemDlgTest, PartsFoundBySearchAreAddedOnceWhateverTheirCaseAndDeletedAfterAsking) {
    // Two title rows of product JX-0. 'p-1' differs from the listed P-1 only in case.
    ws.Execute("INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('p-1', '箱盖', 'JX-0');"
               "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('P-5', '油标', 'JX-0')");
    theApp.m_strUserName = "li si";
    Form form;
    form.m_strECONo = "C-02";
    form.m_bNewItem = 0;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Check(Form::kSearchPartsId, 1)
        .Click(Form::kPartAddId)
        .Dialog("选择零部件")
        .Click(1244)
        .Do([](CDialog& d) {
            auto& found = List(d, 1051);
            // Both rows are found and both are selected.
            ASSERT_EQ(found.GetItemCount(), 2);
            found.UserSelect(0);
            found.UserSelect(1, true);
        })
        .Click(IDOK)
        .Message("选定图纸 p-1[箱盖] 已存在...", IDOK)
        .Dialog(kCaption)
        .Do([](CDialog& d) {
            auto& parts = List(d, Form::kPartListId);
            ASSERT_EQ(parts.GetItemCount(), 2);
            EXPECT_EQ(parts.GetItemText(0, 0), "P-1");
            EXPECT_EQ(parts.GetItemText(1, 0), "P-5");
            EXPECT_EQ(parts.GetItemText(1, 1), "油标");
        })
        .Select(Form::kPartListId, 0)
        .Click(Form::kPartDeleteId)
        .Message("是否删除选中的零部件信息?", IDNO)
        .Click(Form::kPartDeleteId)
        .Message("是否删除选中的零部件信息?", IDYES)
        .Do([](CDialog& d) {
            auto& parts = List(d, Form::kPartListId);
            ASSERT_EQ(parts.GetItemCount(), 1);
            EXPECT_EQ(parts.GetItemText(0, 0), "P-5");
        })
        .Click("取消")
        .Message("是否存储更改单信息?", IDYES)
        .Dialog("操作提示")
        .Click("临时");
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT PartCode FROM ECOChangePart WHERE ECONo='C-02'"), "P-5");
}

TEST_P(ChangeItemDlgTest, ANumberReservedForANewNoticeIsWithdrawnWhenItIsNotStored) {
    Configure("编号方式", "1");
    Configure("编号宽度", "3");
    ws.Execute(
        "INSERT INTO Product (ProductDwgCode, ProductName, ProductStyle) VALUES ('JX-0', '减速机', 'JX')");
    ws.WriteSetting("选择产品", "按产品大类", "0");
    const CString number = "JX-" + CTime::GetCurrentTime().Format("%Y") + "-001";
    Form form;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Click(Form::kNumberButtonId)
        .DialogContaining("选择产品")
        .Select(1003, "JX-0")
        .Click(1236)
        .Dialog(kCaption)
        .Do([this, number](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kNumberId), number);
            EXPECT_EQ(Text(d, Form::kProductStyleId), "JX");
            EXPECT_EQ(Query("SELECT count(*) FROM ECOSerialNo WHERE ECONo='" + number + "'"), "1");
        })
        .Click("取消")
        .Message("编号已申请，是否存储更改单信息?", IDCANCEL)
        .Do([](CDialog& d) { EXPECT_FALSE(d.HasEnded()); })
        .Click("取消")
        .Message("编号已申请，是否存储更改单信息?", IDNO);
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT count(*) FROM ECOSerialNo WHERE ECOGroup='更改单'"), "0");
    EXPECT_EQ(Query("SELECT count(*) FROM ECOChangeManage WHERE ECONo='" + number + "'"), "0");
}

// Numbering mode 4 reserves the year-and-personal-code number as a new notice opens; without a
// number OK stays disabled, whichever way the request failed.
TEST_P(ChangeItemDlgTest, APersonalNumberIsReservedAtOpeningAndWithoutItOkIsDisabled) {
    Configure("编号方式", "4");
    Configure("编号宽度", "3");
    const CString number = CTime::GetCurrentTime().Format("%Y") + "ZS-001";
    const auto expectNoNumber = [](CDialog& d) {
        EXPECT_EQ(Text(d, Form::kNumberId), "");
        EXPECT_FALSE(Enabled(d, IDOK));
        EXPECT_FALSE(Enabled(d, Form::kNumberButtonId));
    };
    vq::ScriptedUser user;
    Form reserved;
    reserved.m_strPersonalCode = "ZS";
    user.Dialog(kCaption)
        .Do([number](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kNumberId), number);
            EXPECT_TRUE(Enabled(d, IDOK));
        })
        .Click("取消")
        .Message("编号已申请，是否存储更改单信息?", IDNO);
    EXPECT_EQ(reserved.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();

    Form noCode;
    user.Message("个人代号不能为空...", IDOK).Dialog(kCaption).Do(expectNoNumber).Click("取消");
    EXPECT_EQ(noCode.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();

    ws.Execute("DROP TABLE ECOSerialNo");
    Form failed;
    failed.m_strPersonalCode = "ZS";
    user.AnyMessage(IDOK) // the database error
        .MessageContaining("不能正常进行申请", IDOK)
        .Message("申请编号未成功...", IDOK)
        .Dialog(kCaption)
        .Do(expectNoNumber)
        .Click("取消");
    EXPECT_EQ(failed.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Two or three windows of the preparer store one temporary notice as formal at the same moment
// (they meet at a barrier right before OK), 8 times over (each test run anew). As one after the other: the first
// stores and publishes it, every other finds it published, says so in one box and stores and
// sends nothing.
TEST_P(ChangeItemDlgTest, WindowsPublishingOneNoticeAtOnceLeaveOnePublication) {
    ws.Execute("INSERT INTO VqkorvelAll_title (TCode, TName, Manager) VALUES ('P-1', '箱盖', 'zhaoliu')");
    const CString published = "更改单：C-02 已发布，本次没有保存，也没有再次发布。";
    for (int run = 0; run < 8; ++run) {
        const int windows = 2 + run % 2;
        ws.Execute("UPDATE ECOChangeManage SET State='临时' WHERE ECONo='C-02'; DELETE FROM ECOPartRelease; "
                   "DELETE FROM ECOPartNotify; DELETE FROM MessageManage");
        const auto reports = vqtest::RunAtBarrier(windows, [this](int, const std::function<void()>& arrive) {
            theApp.m_pConnPDM = ws.Connect();
            theApp.m_strUserName = "li si";
            Form form;
            form.m_strECONo = "C-02";
            form.m_bNewItem = 0;
            vq::ScriptedUser user;
            std::string said;
            vq::SetMessageBoxPresenter([&said](const vq::MessageBoxRequest& request) {
                said += request.text.str() + "|";
                return IDOK;
            });
            user.Dialog(kCaption)
                .Do([&arrive](CDialog&) { arrive(); })
                .Click("确定")
                .Dialog("操作提示")
                .Click("正式");
            // The window that finds the notice published stays open with it: the script ends there.
            return std::string(form.DoModal() == IDOK ? "stored" : "open") + "|" + said;
        });
        int stored = 0;
        for (int window = 0; window < windows; ++window) {
            ASSERT_TRUE(reports[window]) << "run " << run << ", window " << window;
            if (*reports[window] == "stored|")
                ++stored;
            else
                EXPECT_EQ(*reports[window], ("open|" + published + "|").str()) << "run " << run;
        }
        EXPECT_EQ(stored, 1) << "run " << run;
        EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='C-02'"), "正式");
        EXPECT_EQ(Query("SELECT count(*) FROM ECOPartRelease WHERE ECONo='C-02'"), "1") << "run " << run;
        EXPECT_EQ(Query("SELECT count(*) FROM ECOPartNotify WHERE ECONo='C-02'"), "1") << "run " << run;
        ASSERT_EQ(Query("SELECT count(*) FROM MessageManage WHERE Reseiver='zhaoliu'"), "1") << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, ChangeItemDlgTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace change_item_dlg_test
} // namespace
