// The assisting-review tasks of a change order's review step in both dialects: adding through
// the user picker (numbered names, one task per account, at most 100), changing in the item
// dialog (and refusing an account that holds another task), restarting, deleting, the
// display-only opening by the entry functions, and the notices each change sends.
#include "changeorders/ECONextAuditTaskDlg.h"
#include "changeorders/ECONextAuditTaskItemDlg.h"
#include "changeorders/PartDesignHistoryDlg.h"
#include "review/AssistAuditDlg.h"
#include "platform/ui/Dialog.h"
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

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace next_audit_task_test {

extern "C" int ECOAssignNextAuditTaskMain(CString group, CString number, CString stepName, CString login,
                                          int displayOnly);
extern "C" int ECOAssignNextAuditTaskShow(CString group, CString number, CString stepName, CString login);
extern "C" int ECOAssignNextAuditFlatroof(CString, CString, CString, CString);

namespace {

using TaskDlg = CECONextAuditTaskDlg;
using ItemDlg = CECONextAuditTaskItemDlg;

const char* const kManage = "更改单—协助评审任务管理";
const char* const kItem = "更改单—协助评审任务";
const char* const kPickMany = "用户浏览 - 选择组(多用户)";
const char* const kPickOne = "用户浏览 - 选择用户";
const char* const kStep = "校对[N]";

// Fixture run once per database dialect listed by DbWorkspace::Types(). Each test gets its own
// workspace, box recorder, message server and task dialog, because gtest builds a fresh fixture
// object for every test.
class NextAuditTaskTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The code under test reads its connection, dialect and login from the global app object.
        // SetUp points these at this test's workspace so every dialog and entry function uses the
        // parametrised database.
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        theApp.m_strLoginUser = "admin";
        // This host address is stamped into each MessageManage row as MachineIP, which the adding
        // test checks.
        theApp.m_strHostIP = "10.0.0.8";
        // Four accounts exist for the pickers to list. Tests refer to them by login name, and the
        // item-dialog test also finds them by login name in the picker.
        ws.Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三');"
                   "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('lisi', '李四');"
                   "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('wangwu', '王五');"
                   "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhaoliu', '赵六')");
        // Points the message settings at the local test server and turns on automatic connection.
        // Notices then reach `server`, where Notices() and WaitForClosedSessions can observe them.
        ws.WriteSetting("消息配置", "服务器名称", server.ServerName());
        ws.WriteSetting("消息配置", "自动连接消息服务器", "1");
        // Binds the dialog to change order C-1 and the step named by kStep. Every Task() row and
        // query in the tests uses the same pair.
        dlg.m_strECOGroup = "更改单";
        dlg.m_strECONo = "C-1";
        dlg.m_strUpAuditName = kStep;
    }
    // Resets the globals so a later test, or the other dialect, never runs against this test's
    // connection.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
        theApp.m_strHostIP.Empty();
        // Fails the test when a scripted Message step never saw its box, so an expected refusal
        // that was silently skipped is caught.
        EXPECT_EQ(rec.Pending(), 0) << "an expected message box was not shown";
    }
    // A task row of C-1's step: name, auditor, state, and finish time, result and opinion.
    void Task(const char* name, const char* auditor, const char* state, const char* finish = "",
              const char* result = "", const char* remark = "") const {
        // Values are joined into the SQL without escaping, so callers pass only literals without
        // quotes. BeginTime is fixed and unset columns stay empty strings.
        ws.Execute(
            CString("INSERT INTO ECONextAuditManage (ECOGroup, ECONo, UpAuditName, Assigner, AuditName, "
                    "Auditor, BeginTime, FinishTime, AuditState, AuditResult, AuditRemark) VALUES "
                    "('更改单', 'C-1', '校对[N]', 'admin', '") +
            name + "', '" + auditor + "', '2026-11-01', '" + finish + "', '" + state + "', '" + result +
            "', '" + remark + "')");
    }
    // Returns the first value of the query as text. The tests compare numbers as strings too, as
    // in "3".
    CString Query(const CString& sql) const { return ws.QueryText(sql); }
    // Prefixes "SELECT count(*) FROM ", so the argument is a table name optionally followed by a
    // WHERE clause.
    CString Count(const CString& where) const { return Query("SELECT count(*) FROM " + where); }
    // Assumes the control with that id is a list control.
    static CListCtrl& List(CDialog& d, int id) { return *dynamic_cast<CListCtrl*>(d.GetDlgItem(id)); }
    // Reads one column of the task list row by row in displayed order. Tests can then compare the
    // whole column against an expected vector, which checks the order as well.
    static std::vector<CString> Column(CDialog& d, int column) {
        std::vector<CString> texts;
        for (int row = 0; row < List(d, TaskDlg::kListId).GetItemCount(); ++row)
            texts.push_back(List(d, TaskDlg::kListId).GetItemText(row, column));
        return texts;
    }
    // Converts the window's BOOL to bool so EXPECT_TRUE and EXPECT_FALSE read plainly.
    static bool Enabled(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != 0; }
    // Selects the rows of a list whose first column is one of the texts.
    static void SelectRows(CDialog& d, int id, std::vector<CString> texts) {
        auto& list = List(d, id);
        // The first matching row is clicked plainly, which replaces any earlier selection. Later
        // matches are Ctrl-clicked to extend it. Texts that match no row are ignored, and if none
        // match the selection is left as it was.
        bool first = true;
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (std::find(texts.begin(), texts.end(), list.GetItemText(row, 0)) != texts.end()) {
                list.UserSelect(row, !first); // a click, then clicks with Ctrl
                first = false;
            }
    }
    // Picks users in the multiple-choice user picker.
    static vq::ScriptedUser& PickUsers(vq::ScriptedUser& user, std::vector<CString> accounts) {
        // Scripts the whole round trip: Add, the multi-user picker, the selection, OK, and back to
        // the task list. It returns the script so the caller can chain further checks.
        return user.Click(TaskDlg::kAddId)
            .Dialog(kPickMany)
            .Do([accounts](CDialog& d) { SelectRows(d, 1059, accounts); })
            .Click(IDOK)
            .Dialog(kManage);
    }
    // Gathers notices from every session in session order. In each pair, first is the receiver's
    // login (the change test compares it with the new auditor) and second is the text.
    std::vector<std::pair<CString, CString>> Notices() const {
        std::vector<std::pair<CString, CString>> all;
        for (const auto& session : server.Sessions())
            all.insert(all.end(), session.notices.begin(), session.notices.end());
        return all;
    }

    vqtest::DbWorkspace ws{GetParam()};
    vqtest::MessageBoxRecorder rec;
    vqtest::MessageServer server;
    TaskDlg dlg;
};

} // namespace

// The buttons of the assisting-task list of a change order and of the part design history stand
// in the column on the right, "退出" at its top; the assisting-task list of a design document keeps
// its row of buttons that ends with "退出".
TEST(NextAuditTaskNames, ExitButtonsStandWhereTheirDialogsPlaceThem) {
    // Returns the push-button captions in template order, or an empty vector when no template has
    // that id.
    auto buttons = [](UINT id) {
        std::vector<std::string> texts;
        const vq::DialogTemplate* tpl = vq::FindDialogTemplate(id);
        if (tpl)
            for (const vq::ControlTemplate& c : tpl->controls)
                if (c.kind == vq::ControlKind::PushButton)
                    texts.push_back(c.text.str());
        return texts;
    };
    EXPECT_EQ(buttons(CECONextAuditTaskDlg::IDD),
              (std::vector<std::string>{"退出", "重新评审...", "增加...", "修改...", "删除..."}));
    EXPECT_EQ(buttons(CPartDesignHistoryDlg::IDD),
              (std::vector<std::string>{"...", "退出", "文档属性...", "评审流程...", "评审结果..."}));
    // Asserting non-empty first stops the test before back() could be called on an empty vector.
    ASSERT_FALSE(buttons(CAssistAuditDlg::IDD).empty());
    EXPECT_EQ(buttons(CAssistAuditDlg::IDD).back(), "退出");
}

namespace {

// Private message posted by OnInitDialog so that the steps run only after initialisation is over.
constexpr UINT kShownSteps = WM_USER + 71;

// The task list's template shown in the Qt view; `steps` run once the widgets are up.
class CTaskTemplateInQt : public CDialog {
public:
    // Uses only the task dialog's resource template, with none of its task logic, so only the
    // layout is tested.
    CTaskTemplateInQt() : CDialog(TaskDlg::IDD, nullptr) {}
    std::function<void(CTaskTemplateInQt&)> steps;

protected:
    // Posting instead of calling the steps directly lets OnInitDialog return and the Qt view show
    // the widgets first. That way ShownRect reports real on-screen geometry.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        PostMessage(kShownSteps);
        return TRUE;
    }
    // EndDialog always closes with IDOK, even after failed expectations, so DoModal returns. The
    // caller's `ran` flag catches steps that never ran at all.
    LRESULT OnShownSteps(WPARAM, LPARAM) {
        if (steps)
            steps(*this);
        EndDialog(IDOK);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTaskTemplateInQt, CDialog)
    ON_MESSAGE(kShownSteps, &CTaskTemplateInQt::OnShownSteps)
END_MESSAGE_MAP()

} // namespace

// On the screen the buttons stand right of the list, from its top, one under the other in the
// template's order and equally wide.
TEST(NextAuditTaskNames, TheButtonsStandInAColumnRightOfTheListInTheQtView) {
    // The previous view is kept and restored after DoModal, so other tests keep their own view. An
    // ASSERT inside the lambda leaves only the lambda.
    vq::DialogView* previous = vq::SetDialogView(&vq::QtDialogView());
    CTaskTemplateInQt dlg;
    bool ran = false;
    dlg.steps = [&](CTaskTemplateInQt& d) {
        ran = true;
        const CRect list = vq::qtinput::ShownRect(*d.GetDlgItem(TaskDlg::kListId));
        // Same order as the template's buttons checked in the previous test, with the exit button
        // first.
        const int order[] = {IDCANCEL, TaskDlg::kReReviewId, TaskDlg::kAddId, TaskDlg::kModifyId,
                             TaskDlg::kDeleteId};
        CRect above;
        for (int id : order) {
            const CRect button = vq::qtinput::ShownRect(*d.GetDlgItem(id));
            ASSERT_FALSE(button.IsRectEmpty()) << id;
            EXPECT_GT(button.left, list.right) << id;
            // `above` starts empty, so only the first button is aligned with the list's top. Each
            // later button must share the left edge and width of the one above and start below it
            // by less than its own height. For example, with a previous bottom of 100 and a height
            // of 23, the top must lie between 101 and 122.
            if (above.IsRectEmpty()) {
                EXPECT_EQ(button.top, list.top);
            } else {
                EXPECT_EQ(button.left, above.left) << id;
                EXPECT_EQ(button.Width(), above.Width()) << id;
                EXPECT_GT(button.top, above.bottom) << id;
                EXPECT_LT(button.top, above.bottom + button.Height()) << id;
            }
            above = button;
        }
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    vq::SetDialogView(previous);
    EXPECT_TRUE(ran);
}

// The name is cut at the first "[N]" only when something comes before it. "会签[N]甲[N]" keeps just
// "会签", a name without the mark is returned unchanged, and a leading mark leaves the whole text.
TEST(NextAuditTaskNames, TheBaseNameIsTheStepCutBeforeItsMark) {
    EXPECT_EQ(TaskDlg::BaseNameOf("校对[N]"), "校对");
    EXPECT_EQ(TaskDlg::BaseNameOf("会签[N]甲[N]"), "会签");
    EXPECT_EQ(TaskDlg::BaseNameOf("审核"), "审核");
    EXPECT_EQ(TaskDlg::BaseNameOf("[N]审核"), "[N]审核");
    EXPECT_EQ(ECOAssignNextAuditFlatroof("a", "b", "c", "d"), 1);
}

TEST_P(NextAuditTaskTest, AddingUsersGivesNumberedTasksStampedByTheServerAndNotices) {
    vq::ScriptedUser user;
    // With no rows, Modify and Delete start disabled and only Add is enabled.
    user.Dialog(kManage).Do([](CDialog& d) {
        EXPECT_FALSE(Enabled(d, TaskDlg::kModifyId));
        EXPECT_FALSE(Enabled(d, TaskDlg::kDeleteId));
        EXPECT_TRUE(Enabled(d, TaskDlg::kAddId));
    });
    // Three picked accounts give three tasks numbered from 1 under the step's base name, all open.
    // Once rows exist, Modify and Delete become enabled.
    PickUsers(user, {"zhangsan", "lisi", "wangwu"})
        .Do([](CDialog& d) {
            auto names = Column(d, TaskDlg::kNameColumn);
            EXPECT_EQ(names, (std::vector<CString>{"校对[1]", "校对[2]", "校对[3]"}));
            EXPECT_EQ(Column(d, TaskDlg::kStateColumn), (std::vector<CString>(3, "未完成")));
            EXPECT_TRUE(Enabled(d, TaskDlg::kModifyId));
            EXPECT_TRUE(Enabled(d, TaskDlg::kDeleteId));
        })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // AssignDate and BeginTime are compared with the server's date, not the workstation clock. The
    // change test shows message times use the workstation clock instead.
    const CString today = theApp.GetServerDate();
    EXPECT_EQ(Count("ECONextAuditManage WHERE ECONo='C-1' AND UpAuditName='校对[N]' AND Assigner='admin' AND "
                    "AuditState='未完成' AND AssignDate='" +
                    today + "' AND BeginTime='" + today + "'"),
              "3");
    // Which account got which number is not asserted. The auditors are sorted so only the set of
    // three is compared.
    std::vector<CString> auditors;
    for (const char* name : {"校对[1]", "校对[2]", "校对[3]"})
        auditors.push_back(
            Query(CString("SELECT Auditor FROM ECONextAuditManage WHERE AuditName='") + name + "'"));
    std::sort(auditors.begin(), auditors.end());
    EXPECT_EQ(auditors, (std::vector<CString>{"lisi", "wangwu", "zhangsan"}));
    const CString text = "辛苦了， 需要您对更改单 C-1 进行 校对[N] 的协助评审";
    // One unread system message row is written per new task, carrying the order number and the
    // step name verbatim.
    EXPECT_EQ(Count("MessageManage WHERE Sender='系统' AND Topic='系统工作消息' AND ReadFlag='N' AND "
                    "MachineIP='10.0.0.8' AND Content='" +
                    text + "'"),
              "3");
    // Notices travel over separate sessions, so the test waits for all three to close before
    // counting. Only the first text is checked because all three share it.
    ASSERT_TRUE(server.WaitForClosedSessions(3));
    ASSERT_EQ(Notices().size(), 3u);
    EXPECT_EQ(Notices()[0].second, text);
}

TEST_P(NextAuditTaskTest, AnAccountHoldingATaskInAnyCaseIsSkippedAndTheOthersAdded) {
    // The stored auditor differs from a picker login only in letter case and is still treated as
    // holding a task. That account is refused with one box, and the other picked account is added
    // as task 2 because 1 is taken.
    Task("校对[1]", "ZhangSan", "未完成");
    vq::ScriptedUser user;
    user.Dialog(kManage)
        .Do([](CDialog& d) { EXPECT_TRUE(Enabled(d, TaskDlg::kModifyId)); })
        .Click(TaskDlg::kAddId)
        .Dialog(kPickMany)
        .Do([](CDialog& d) {
            SelectRows(d, 1059, {"zhangsan", "lisi"});
        })
        .Click(IDOK)
        .Message("选定的评审负责人已经有评审任务，不能再分配...", IDOK)
        .Dialog(kManage)
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Two rows: the existing task plus the one account that was accepted. Only that account gets a
    // message row.
    EXPECT_EQ(Count("ECONextAuditManage"), "2");
    EXPECT_EQ(Query("SELECT Auditor FROM ECONextAuditManage WHERE AuditName='校对[2]'"), "lisi");
    EXPECT_EQ(Count("MessageManage"), "1");
}

TEST_P(NextAuditTaskTest, DeletingKeepsFinishedTasksAndFreesTheNamesOfTheOthers) {
    Task("校对[1]", "zhaoliu", "完成", "2026-11-02", "通过");
    Task("校对[2]", "lisi", "未完成");
    Task("校对[3]", "wangwu", "未完成");
    vq::ScriptedUser user;
    user.Dialog(kManage)
        .Do([](CDialog& d) {
            // All three tasks are selected. Declining the first confirmation leaves all three
            // rows. On accepting, the open tasks are removed and the finished one is kept with its
            // own notice.
            SelectRows(d, TaskDlg::kListId, {"校对[1]", "校对[2]", "校对[3]"});
        })
        .Click(TaskDlg::kDeleteId)
        .Message("是否要删除选中的协助评审任务?", IDNO)
        .Do([](CDialog& d) { EXPECT_EQ(List(d, TaskDlg::kListId).GetItemCount(), 3); })
        .Click(TaskDlg::kDeleteId)
        .Message("是否要删除选中的协助评审任务?", IDYES)
        .Message("协助评审任务：校对[1] 已完成，不能进行删除...", IDOK)
        .Do([](CDialog& d) {
            EXPECT_EQ(Column(d, TaskDlg::kNameColumn), (std::vector<CString>{"校对[1]"}));
        });
    // The freed number 2 is the next one given.
    PickUsers(user, {"zhangsan"})
        .Do([](CDialog& d) {
            // After deletion, numbers 2 and 3 are no longer in use, so the next added task is
            // named with 2 again.
            EXPECT_EQ(Column(d, TaskDlg::kNameColumn), (std::vector<CString>{"校对[1]", "校对[2]"}));
        })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Count("ECONextAuditManage"), "2");
    EXPECT_EQ(Query("SELECT Auditor FROM ECONextAuditManage WHERE AuditName='校对[2]'"), "zhangsan");
    // The finished task's stored result survives the delete attempt.
    EXPECT_EQ(Query("SELECT AuditResult FROM ECONextAuditManage WHERE AuditName='校对[1]'"), "通过");
}

TEST_P(NextAuditTaskTest, TwoUsersAddingAtOnceGetDistinctNamesAndADeleteSparesAFinishedTask) {
    // A second user on a connection of his own, working on the same step at the same time.
    _ConnectionPtr other = ws.Connect();
    // Inserts a bare open task with a fixed assigner and the given name and auditor.
    auto otherAdds = [&other](const char* name, const char* auditor) {
        other->Execute(CString("INSERT INTO ECONextAuditManage (ECOGroup, ECONo, UpAuditName, Assigner, "
                               "AuditName, Auditor, AuditState) VALUES ('更改单', 'C-1', '校对[N]', 'lisi', '") +
                       name + "', '" + auditor + "', '未完成')");
    };
    vq::ScriptedUser user;
    // Both lists were empty: the other user stores 校对[1] first, so this one's 校对[1] is
    // refused by the key and the next name is taken, with the other's task now listed.
    user.Dialog(kManage).Do([&](CDialog&) { otherAdds("校对[1]", "wangwu"); });
    // The dialog loaded an empty list before the other row existed, so it would pick number 1 too.
    // The test expects the add to end with both tasks listed and ordered by name.
    PickUsers(user, {"zhangsan"})
        .Do([](CDialog& d) {
            EXPECT_EQ(Column(d, TaskDlg::kNameColumn), (std::vector<CString>{"校对[1]", "校对[2]"}));
            EXPECT_EQ(Column(d, TaskDlg::kAuditorColumn), (std::vector<CString>{"wangwu", "zhangsan"}));
        })
        // The other user finishes his review and this one's task is given to zhaoliu meanwhile;
        // an account that took a task meanwhile gets no second one.
        .Do([&](CDialog&) {
            // Behind the dialog's back, task 1 is finished and an account receives task 3. The
            // dialog's list is not refreshed by either write.
            other->Execute("UPDATE ECONextAuditManage SET AuditState='完成' WHERE AuditName='校对[1]'");
            otherAdds("校对[3]", "lisi");
        })
        .Click(TaskDlg::kAddId)
        .Dialog(kPickMany)
        .Do([](CDialog& d) { SelectRows(d, 1059, {"lisi"}); })
        .Click(IDOK)
        .Message("选定的评审负责人已经有评审任务，不能再分配...", IDOK)
        .Dialog(kManage)
        .Do([](CDialog& d) {
            // The refused add reloaded the list, so the other client's task 3 now shows. Selecting
            // 1 and 2 then tests a delete whose list state is out of date.
            EXPECT_EQ(Column(d, TaskDlg::kNameColumn),
                      (std::vector<CString>{"校对[1]", "校对[2]", "校对[3]"}));
            SelectRows(d, TaskDlg::kListId, {"校对[1]", "校对[2]"});
        })
        // The list still says 校对[1] is open: the table's state guards it.
        .Click(TaskDlg::kDeleteId)
        .Message("是否要删除选中的协助评审任务?", IDYES)
        .Message("协助评审任务：校对[1] 已完成，不能进行删除...", IDOK)
        .Do([](CDialog& d) {
            // Task 2 is gone, task 1 survives because its stored state is finished, and the
            // reloaded list shows that state.
            EXPECT_EQ(Column(d, TaskDlg::kNameColumn), (std::vector<CString>{"校对[1]", "校对[3]"}));
            EXPECT_EQ(List(d, TaskDlg::kListId).GetItemText(0, TaskDlg::kStateColumn), "完成");
        })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT AuditState FROM ECONextAuditManage WHERE AuditName='校对[1]'"), "完成");
    EXPECT_EQ(Count("ECONextAuditManage WHERE AuditName='校对[2]'"), "0");
    // Two rows remain: the finished task 1 and the other client's task 3.
    EXPECT_EQ(Count("ECONextAuditManage"), "2");
    // The key itself refuses a second row of a name, whoever writes it.
    EXPECT_THROW(otherAdds("校对[3]", "zhaoliu"), _com_error);
}

TEST_P(NextAuditTaskTest, AStepWithAHundredTasksTakesNoMore) {
    // Fills the step to exactly 100 open tasks in a single script.
    CString script;
    for (int n = 1; n <= 100; ++n) {
        CString name;
        name.Format("校对[%d]", n);
        script +=
            "INSERT INTO ECONextAuditManage (ECOGroup, ECONo, UpAuditName, AuditName, Auditor, AuditState) "
            "VALUES ('更改单', 'C-1', '校对[N]', '" +
            name + "', 'u', '未完成');";
    }
    ws.Execute(script);
    vq::ScriptedUser user;
    user.Dialog(kManage)
        .Click(TaskDlg::kAddId)
        .Dialog(kPickMany)
        .Do([](CDialog& d) {
            // With two accounts picked, the limit box appears only once and neither account is
            // added. Both the table and the message store stay unchanged, at 100 rows and 0
            // messages.
            SelectRows(d, 1059, {"zhangsan", "lisi"});
        })
        .Click(IDOK)
        .Message("协助评审任务不能超过100项...", IDOK) // once: no further account is handled
        .Dialog(kManage)
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Count("ECONextAuditManage"), "100");
    EXPECT_EQ(Count("MessageManage"), "0");
}

TEST_P(NextAuditTaskTest, RestartingMakesAFinishedTaskOpenAgainAndKeepsItsReview) {
    Task("校对[1]", "zhaoliu", "完成", "2026-11-02", "通过", "同意");
    vq::ScriptedUser user;
    // With nothing selected, restart, modify and delete each show the same prompt and do nothing.
    // Row 0 is then selected for the restart.
    user.Dialog(kManage)
        .Click(TaskDlg::kReReviewId)
        .Message("请选择协助评审任务项...", IDOK)
        .Click(TaskDlg::kModifyId)
        .Message("请选择协助评审任务项...", IDOK)
        .Click(TaskDlg::kDeleteId)
        .Message("请选择协助评审任务项...", IDOK)
        .Select(TaskDlg::kListId, 0)
        .Click(TaskDlg::kReReviewId)
        .Message("是否要重新启动选中的协助评审任务?", IDYES)
        .Do([](CDialog& d) {
            // The list's state column changes as soon as the restart is confirmed.
            EXPECT_EQ(List(d, TaskDlg::kListId).GetItemText(0, TaskDlg::kStateColumn), "未完成");
        })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // A restart resets only the state. Finish time, result and remark stay as they were, and no
    // notice is sent.
    EXPECT_EQ(Query("SELECT AuditState || '/' || FinishTime || '/' || AuditResult || '/' || AuditRemark FROM "
                    "ECONextAuditManage"),
              "未完成/2026-11-02/通过/同意");
    EXPECT_EQ(Count("MessageManage"), "0");
}

// Another client deletes one selected task and hands another to a new reviewer before the
// answer: the restart and the deletion of the selection are refused whole, and the list shows the
// tasks as stored.
TEST_P(NextAuditTaskTest, ASelectionAnotherClientChangedIsNeitherRestartedNorDeleted) {
    Task("校对[1]", "zhaoliu", "完成", "2026-11-02", "通过");
    Task("校对[2]", "lisi", "完成", "2026-11-02", "通过");
    Task("校对[3]", "wangwu", "未完成");
    vq::ScriptedUser user;
    user.Dialog(kManage)
        .Do([this](CDialog& d) {
            // The selection is made first and then one of its rows is deleted from the table, so
            // the restart meets a vanished task. The restart is refused as a whole, and the
            // finished task 1 stays finished.
            SelectRows(d, TaskDlg::kListId, {"校对[1]", "校对[2]"});
            ws.Execute("DELETE FROM ECONextAuditManage WHERE AuditName='校对[2]'");
        })
        .Click(TaskDlg::kReReviewId)
        .Message("是否要重新启动选中的协助评审任务?", IDYES)
        .Message("协助评审任务：校对[2] 已被其他用户删除\n本次没有重新启动选中的协助评审任务。", IDOK)
        .Do([this](CDialog& d) {
            EXPECT_EQ(Column(d, TaskDlg::kNameColumn), (std::vector<CString>{"校对[1]", "校对[3]"}));
            EXPECT_EQ(Column(d, TaskDlg::kStateColumn), (std::vector<CString>{"完成", "未完成"}));
            SelectRows(d, TaskDlg::kListId, {"校对[1]", "校对[3]"});
            // Reassigning task 3 after it is selected makes the delete refuse the whole selection,
            // task 1 included. The box names the new auditor.
            ws.Execute("UPDATE ECONextAuditManage SET Auditor='lisi' WHERE AuditName='校对[3]'");
        })
        .Click(TaskDlg::kDeleteId)
        .Message("是否要删除选中的协助评审任务?", IDYES)
        .Message("协助评审任务：校对[3] 已被其他用户交给lisi\n本次没有删除选中的协助评审任务。", IDOK)
        .Do([](CDialog& d) {
            // The reloaded list shows the auditor as stored, not the one shown when the selection
            // was made.
            EXPECT_EQ(Column(d, TaskDlg::kAuditorColumn), (std::vector<CString>{"zhaoliu", "lisi"}));
        })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(Query("SELECT AuditState FROM ECONextAuditManage WHERE AuditName='校对[1]'"), "完成");
    // Only task 2 was removed, and it was removed by the other client, not by the dialog.
    EXPECT_EQ(Count("ECONextAuditManage"), "2");
}

TEST_P(NextAuditTaskTest, ChangingATaskStoresAuditorAndRequestAndTellsTheAuditor) {
    Task("校对[1]", "lisi", "未完成");
    Task("校对[2]", "wangwu", "未完成");
    // Taken before the dialog runs, so it is a lower bound for the message's SendDate.
    const CString before = CTime::GetCurrentTime().Format("%Y-%m-%d");
    vq::ScriptedUser user;
    user.Dialog(kManage)
        .DoubleClick(TaskDlg::kListId, 0)
        .Dialog(kItem)
        .Do([](CDialog& d) {
            // The item dialog shows the double-clicked row's name, and an open task lets the
            // auditor be chosen.
            CString text;
            d.GetDlgItem(ItemDlg::kAuditNameId)->GetWindowText(text);
            EXPECT_EQ(text, "校对[1]");
            EXPECT_TRUE(Enabled(d, ItemDlg::kAuditorButtonId));
        })
        // An account holding another task of the step is refused, in any case.
        .Click(ItemDlg::kAuditorButtonId)
        .Dialog(kPickOne)
        .Select(1059, "wangwu")
        .Click(IDOK)
        .Dialog(kItem)
        .Click(IDOK)
        .Message("选定的评审负责人已经有评审任务，不能再分配...", IDOK)
        .Click(ItemDlg::kAuditorButtonId)
        .Dialog(kPickOne)
        .Select(1059, "zhaoliu")
        .Click(IDOK)
        .Dialog(kItem)
        .Set(ItemDlg::kRequestId, "核对尺寸'公差'")
        .Click(IDOK)
        .Dialog(kManage)
        .Do([](CDialog& d) {
            // The account already holding task 2 was refused and a free one accepted. The single
            // quotes in the request reach both the list and the table unchanged.
            EXPECT_EQ(List(d, TaskDlg::kListId).GetItemText(0, TaskDlg::kAuditorColumn), "zhaoliu");
            EXPECT_EQ(List(d, TaskDlg::kListId).GetItemText(0, TaskDlg::kRequestColumn), "核对尺寸'公差'");
        })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(
        Query("SELECT Auditor || '/' || AuditRequest FROM ECONextAuditManage WHERE AuditName='校对[1]'"),
        "zhaoliu/核对尺寸'公差'");
    // Stamped by the workstation's clock, with seconds.
    const CString sendTime = Query("SELECT SendTime FROM MessageManage WHERE Reseiver='zhaoliu'");
    // Nineteen characters fit a date with hours, minutes and seconds in "YYYY-MM-DD HH:MM:SS"
    // form.
    EXPECT_EQ(sendTime.GetLength(), 19) << sendTime.c_str();
    // Dates in this form order correctly as strings, so "not earlier than before" also allows the
    // date to roll over at midnight during the test.
    EXPECT_GE(Query("SELECT SendDate FROM MessageManage WHERE Reseiver='zhaoliu'").str(), before.str());
    ASSERT_TRUE(server.WaitForClosedSessions(1));
    EXPECT_EQ(Notices()[0].first, "zhaoliu");
}

TEST_P(NextAuditTaskTest, AFinishedTaskOpensReadOnlyAndItsOkWritesAndSendsNothing) {
    Task("校对[1]", "lisi", "完成");
    // The table holds only one row, so this UPDATE needs no WHERE.
    ws.Execute("UPDATE ECONextAuditManage SET AuditRequest='原要求'");
    vq::ScriptedUser user;
    user.Dialog(kManage)
        .DoubleClick(TaskDlg::kListId, 0)
        .Message("该评审任务已执行，不能再修改...", IDOK)
        .Dialog(kItem)
        .Do([](CDialog& d) {
            // A finished task opens with its auditor button disabled and its request read-only. OK
            // stays enabled so the dialog can be closed.
            EXPECT_FALSE(Enabled(d, ItemDlg::kAuditorButtonId));
            EXPECT_TRUE(dynamic_cast<CEdit*>(d.GetDlgItem(ItemDlg::kRequestId))->IsReadOnly());
            EXPECT_TRUE(Enabled(d, IDOK));
        })
        .Click(IDOK)
        .Dialog(kManage)
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Closing with OK stores nothing, writes no message and opens no message session.
    EXPECT_EQ(Query("SELECT AuditRequest FROM ECONextAuditManage"), "原要求");
    EXPECT_EQ(Count("MessageManage"), "0");
    EXPECT_EQ(server.Sessions().size(), 0u);
}

TEST_P(NextAuditTaskTest, ATaskWhoseRowVanishedKeepsTheListsAuditorAndIsSaidToBeGoneOnOk) {
    Task("校对[1]", "lisi", "未完成");
    vq::ScriptedUser user;
    user.Dialog(kManage)
        .Do([this](CDialog&) { ws.Execute("DELETE FROM ECONextAuditManage"); })
        .DoubleClick(TaskDlg::kListId, 0)
        .Dialog(kItem)
        .Do([](CDialog& d) {
            // The row was deleted before the double-click, so the dialog shows the auditor from
            // the list and an empty request. OK then refuses with a notice and the item dialog
            // stays open, which is why the script cancels it.
            CString auditor;
            CString request;
            d.GetDlgItem(ItemDlg::kAuditorId)->GetWindowText(auditor);
            d.GetDlgItem(ItemDlg::kRequestId)->GetWindowText(request);
            EXPECT_EQ(auditor, "lisi");
            EXPECT_EQ(request, "");
        })
        .Click(IDOK)
        .Message("该记录已被其他用户删除，本次修改未保存。", IDOK)
        .Click(IDCANCEL)
        .Dialog(kManage)
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The refused OK did not recreate the vanished row.
    EXPECT_EQ(Count("ECONextAuditManage"), "0");
}

TEST_P(NextAuditTaskTest, TheShowEntryOpensDisplayOnlyAndChangesNothing) {
    Task("校对[1]", "lisi", "未完成");
    ws.Execute("UPDATE ECONextAuditManage SET AuditRequest='原要求'");
    // With no global connection, the entry function opens one of its own. The fixture reconnects
    // before querying.
    theApp.m_pConnPDM = nullptr; // the entry opens its own connection
    vq::ScriptedUser user;
    user.Dialog(kManage)
        .Do([](CDialog& d) {
            // In display-only mode all four editing buttons are disabled, yet the rows, requests
            // included, are still loaded.
            for (int id : {TaskDlg::kReReviewId, TaskDlg::kAddId, TaskDlg::kModifyId, TaskDlg::kDeleteId})
                EXPECT_FALSE(Enabled(d, id)) << id;
            EXPECT_EQ(Column(d, TaskDlg::kRequestColumn), (std::vector<CString>{"原要求"}));
        })
        .DoubleClick(TaskDlg::kListId, 0)
        .Dialog(kItem)
        .Do([](CDialog& d) { EXPECT_FALSE(Enabled(d, ItemDlg::kAuditorButtonId)); })
        .Click(IDOK)
        .Dialog(kManage)
        .Click("退出");
    // The scripted user runs inside this call. The entry returns 1 once the dialog is closed.
    EXPECT_EQ(ECOAssignNextAuditTaskShow("更改单", "C-1", kStep, "admin"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    theApp.m_pConnPDM = ws.Connect();
    EXPECT_EQ(Query("SELECT AuditRequest FROM ECONextAuditManage"), "原要求");
    EXPECT_EQ(Count("MessageManage"), "0");
    // Opening display-only wrote no message and opened no session.
    EXPECT_EQ(server.Sessions().size(), 0u);

    // The main entry with the switch off lets the user change the tasks.
    theApp.m_pConnPDM = nullptr;
    // The same scripted user gets new steps for the second opening.
    user.Dialog(kManage).Do([](CDialog& d) { EXPECT_TRUE(Enabled(d, TaskDlg::kAddId)); }).Click("退出");
    EXPECT_EQ(ECOAssignNextAuditTaskMain("更改单", "C-1", kStep, "admin", 0), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Runs every fixture test once per dialect, named by TypeName in the test output.
INSTANTIATE_TEST_SUITE_P(Dialects, NextAuditTaskTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace next_audit_task_test
} // namespace
