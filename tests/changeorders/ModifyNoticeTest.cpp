// The modification notice in both dialects: shown read-only by its entry function, stored by its
// compiler (header and drawings replaced in one transaction, the form closing only after a
// successful store), and picked from the notices of a part with "*" filters.
#include "changeorders/ChangeLableItemDlg.h"
#include "changeorders/ECOChangeLableMaintainDlg.h"
#include "changeorders/ECOModifyItemDlg.h"
#include "changeorders/SelectModifyItemDlg.h"
#include "core/ComError.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/Time.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ProcessBarrier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
namespace modify_notice_test {

// The entry function under test takes a notice number and a login. Both entry tests clear the
// fixture's connection before calling it. They expect 1 back after the form is cancelled, whether
// the number is stored or empty.
extern "C" int ShowECOModifyItemData(CString number, CString login);

namespace {

using Form = CECOModifyItemDlg;
using Picker = CSelectModifyItemDlg;

// One batch of statements separated by semicolons seeds each test. It sets review mode 2,
// numbering mode 0 and width 0 for the notice group, four notices and five drawing rows. Only
// EC-01 has every header field filled. P-1 belongs to EC-01, EC-02 and XEC-4, which the picker
// tests count on. EC_3 alone holds PX1, so a part filter on PX1 or on "P_1" reaches it.
const char* const kNotices =
    "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('lisi', '李四');"
    "INSERT INTO ECOConfigure (ConfigureGroup, ConfigureType, ConfigureValue) VALUES ('修改单', '评审方式', "
    "'2');"
    "INSERT INTO ECOConfigure (ConfigureGroup, ConfigureType, ConfigureValue) VALUES ('修改单', '编号方式', "
    "'0');"
    "INSERT INTO ECOConfigure (ConfigureGroup, ConfigureType, ConfigureValue) VALUES ('修改单', '编号宽度', "
    "'0');"
    "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ValidDate, ValidType, "
    "Department, "
    "Resion, Remark, AuditingType, AuditingModel, AuditorName, Content, AffectNo) VALUES ('EC-01', '中等', "
    "'李四', "
    "'2026-11-21 11:00', '正式', '2026-12-01', '止', '工艺室', '加工困难', '备注一', '按单', '会签', "
    "'a|*|b', "
    "'倒角', 'SC-7');"
    "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, State) VALUES ('EC-02', '紧急', '张三', '临时');"
    "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, State) VALUES ('EC_3', '普通', '李四', '临时');"
    "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, State) VALUES ('XEC-4', '普通', '李四', '更改');"
    "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName, Result, Other1, Other2, Other3) VALUES ('EC-01', "
    "'P-1', "
    "'箱座', '修改', 'a', '1', '尺寸');"
    "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName) VALUES ('EC-01', 'P-2', '箱盖');"
    "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName) VALUES ('EC-02', 'P-1', '箱座');"
    "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName) VALUES ('XEC-4', 'P-1', '箱座');"
    "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName) VALUES ('EC_3', 'PX1', '其他')";

// The fixture is parameterised by database type. The workspace is built from that parameter as a
// member, before SetUp runs, so each dialect gets its own seeded database.
class ModifyNoticeTest : public ::testing::TestWithParam<int> {
protected:
    // The dialogs read their connection, dialect and current user from the global application
    // object. SetUp points all of these at the workspace before seeding, and single tests then
    // override the connection or the user.
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        theApp.m_strUserName = "李四";
        ws.Execute(kNotices);
    }
    // The globals are cleared so that no test inherits another test's connection or dialect. A
    // message box that was scripted but never shown counts as pending and fails the test here.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
        EXPECT_EQ(rec.Pending(), 0) << "an expected message box was not shown";
    }
    // The id must name a list control on the dialog, because the cast result is dereferenced
    // directly.
    static CListCtrl& List(CDialog& d, int id) { return *dynamic_cast<CListCtrl*>(d.GetDlgItem(id)); }
    // Texts are collected top to bottom in display order. Checks that depend on sorting compare
    // the result as it is, while the others sort it first. An empty list gives an empty vector.
    static std::vector<CString> Column(CDialog& d, int id, int column) {
        std::vector<CString> texts;
        for (int row = 0; row < List(d, id).GetItemCount(); ++row)
            texts.push_back(List(d, id).GetItemText(row, column));
        return texts;
    }
    // Reads the current window text of any control, so it serves edits, combo boxes and buttons
    // alike.
    static CString Text(CDialog& d, int id) {
        CString text;
        d.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
    // The window's BOOL result is turned into a bool so that the gtest checks print true or false.
    static bool Enabled(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != 0; }
    // One of the writes that meet a publication (0: the notice stored, 1: a label added), 8 times.
    void WriteAtTheMomentOfAPublication(std::size_t which);

    // The recorder captures message boxes for the whole test, and TearDown checks that nothing it
    // expected is still pending.
    vqtest::DbWorkspace ws{GetParam()};
    vqtest::MessageBoxRecorder rec;
};

} // namespace

// EC-01 is fully seeded, so every header field and both of its drawing rows can be checked against
// the seed data.
TEST_P(ModifyNoticeTest, EntryShowsTheStoredNoticeReadOnly) {
    // The stored notice still appears with the shared connection cleared, which shows the entry
    // read it through a connection of its own.
    theApp.m_pConnPDM = nullptr; // the entry opens its own connection
    vq::ScriptedUser user;
    user.Dialog("修改通知单 - 改蓝图")
        .Do([](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kNumberId), "EC-01");
            EXPECT_EQ(Text(d, Form::kStateId), "正式");
            EXPECT_EQ(Text(d, Form::kRemarkId), "备注一");
            EXPECT_EQ(Text(d, Form::kAffectNoId), "SC-7");
            EXPECT_EQ(Text(d, Form::kDepartmentId), "工艺室");
            EXPECT_EQ(Text(d, Form::kLevelId), "中等");
            EXPECT_EQ(Text(d, Form::kValidTypeId), "止");
            // Drawing rows keep their insertion order. Column 5 shows the seeded Other3 value of
            // P-1.
            EXPECT_EQ(Column(d, Form::kPartListId, 0), (std::vector<CString>{"P-1", "P-2"}));
            EXPECT_EQ(List(d, Form::kPartListId).GetItemText(0, 5), "尺寸");
            // Nothing can be changed; the viewing buttons stay.
            for (int id : {IDOK, Form::kNumberButtonId, Form::kPartAddId, Form::kPartDeleteId, Form::kLevelId,
                           Form::kValidDateId, Form::kDepartmentButtonId, Form::kDocAddId})
                EXPECT_FALSE(Enabled(d, id)) << id;
            for (int id : {IDCANCEL, Form::kImpactId, Form::kExpandId, Form::kDocBrowseId})
                EXPECT_TRUE(Enabled(d, id)) << id;
            EXPECT_TRUE(dynamic_cast<CEdit*>(d.GetDlgItem(Form::kRemarkId))->IsReadOnly());
            // Review mode 2: no review-flow button.
            EXPECT_FALSE(d.GetDlgItem(Form::kAuditFlowId)->IsWindowVisible());
        })
        .Click("取消");
    // The entry returns 1 even though the form was closed with Cancel.
    EXPECT_EQ(ShowECOModifyItemData("EC-01", "lisi"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// An empty number loads nothing: the form opens blank and cannot be stored.
TEST_P(ModifyNoticeTest, EntryWithAnEmptyNumberShowsAnEmptyForm) {
    theApp.m_pConnPDM = nullptr;
    vq::ScriptedUser user;
    user.Dialog("修改通知单 - 改蓝图")
        .Do([](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kNumberId), "");
            EXPECT_FALSE(Enabled(d, IDOK));
        })
        .Click("取消");
    EXPECT_EQ(ShowECOModifyItemData("", "lisi"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// A new notice opens in the temporary state with an editable number. Drawing rows are inserted
// straight into the list, without going through the add button.
TEST_P(ModifyNoticeTest, CompilerStoresANewNoticeWithItsDrawings) {
    Form form;
    vq::ScriptedUser user;
    user.Dialog("修改通知单 - 改蓝图")
        .Do([](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kStateId), "临时");
            EXPECT_FALSE(dynamic_cast<CEdit*>(d.GetDlgItem(Form::kNumberId))->IsReadOnly());
            auto& parts = List(d, Form::kPartListId);
            parts.InsertItem(0, "P-9");
            parts.SetItemText(0, 1, "油标");
            parts.SetItemText(0, 2, "作废");
            // Quotes in the code and in the name check that the store escapes them rather than
            // breaking its SQL.
            parts.InsertItem(1, "P-10'A");
            parts.SetItemText(1, 1, "O'Ring 密封圈");
            EXPECT_FALSE(Enabled(d, Form::kContentId));
        })
        // Expanding shows the content and reason; the button keeps its caption.
        .Click(Form::kExpandId)
        .Do([](CDialog& d) {
            EXPECT_TRUE(Enabled(d, Form::kContentId));
            EXPECT_TRUE(d.GetDlgItem(Form::kResionId)->IsWindowVisible());
            EXPECT_EQ(Text(d, Form::kExpandId), "展开>>");
        })
        .Set(Form::kNumberId, "MN-9")
        .Set(Form::kRemarkId, "O'Brien 的备注")
        .Select(Form::kLevelId, 2)
        .Click("确定")
        .Message("是否继续注册修改单?", IDNO);
    EXPECT_EQ(form.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ws.QueryText("SELECT Remark FROM ECOModifyManage WHERE ECONo='MN-9'"), "O'Brien 的备注");
    // The third entry of the level combo is stored as its text, not as the index that was
    // selected.
    EXPECT_EQ(ws.QueryText("SELECT ECOLevel FROM ECOModifyManage WHERE ECONo='MN-9'"), "优先");
    EXPECT_EQ(ws.QueryText("SELECT State FROM ECOModifyManage WHERE ECONo='MN-9'"), "临时");
    // Ten characters is the length of a date-only text such as the seeded 2026-12-01, so no time
    // part is stored.
    EXPECT_EQ(ws.QueryText("SELECT ValidDate FROM ECOModifyManage WHERE ECONo='MN-9'").GetLength(), 10);
    EXPECT_EQ(ws.QueryText("SELECT Result FROM ECOModifyPart WHERE ECONo='MN-9' AND PartCode='P-9'"), "作废");
    // Quotes are stored as typed, and an empty cell as an empty text, not as no value.
    EXPECT_EQ(ws.QueryText("SELECT PartName FROM ECOModifyPart WHERE ECONo='MN-9' AND PartCode='P-10''A'"),
              "O'Ring 密封圈");
    // P-9 has its Result set, so only the P-10'A row can match. A count of 1 shows that its blank
    // cells were stored as empty texts.
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ECOModifyPart WHERE ECONo='MN-9' AND Result='' AND "
                           "Other1='' AND Other3=''"),
              "1");
    // Expanding the form writes its state to the settings before the form is stored.
    EXPECT_EQ(ReadSetting("更改界面配置", "展开界面", ""), "1");

    // Stored again from the existing notice: replaced, not doubled.
    Form again;
    // Setting the number and clearing the new-item flag reopens the stored notice as an existing
    // one.
    again.m_strECONo = "MN-9";
    again.m_bNewItem = 0;
    user.Dialog("修改通知单 - 改蓝图")
        .Do([](CDialog& d) {
            EXPECT_TRUE(Enabled(d, IDOK));
            // The stored expanded state is not read back: the form opens collapsed.
            EXPECT_FALSE(Enabled(d, Form::kContentId));
            EXPECT_FALSE(d.GetDlgItem(Form::kResionId)->IsWindowVisible());
            EXPECT_EQ(Text(d, Form::kExpandId), "展开>>");
        })
        .Set(Form::kAffectNoId, "SC-9")
        .Click("取消")
        .Message("是否存储修改单信息?", IDYES);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // One header row and two drawing rows after the second store show that the old rows were
    // replaced rather than added to.
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ECOModifyManage WHERE ECONo='MN-9'"), "1");
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ECOModifyPart WHERE ECONo='MN-9'"), "2");
    EXPECT_EQ(ws.QueryText("SELECT AffectNo FROM ECOModifyManage WHERE ECONo='MN-9'"), "SC-9");
}

// The number button: a cancelled product pick changes nothing; a picked product's model gives
// the series of the reserved number.
TEST_P(ModifyNoticeTest, TheNumberButtonNumbersByTheModelOfThePickedProduct) {
    // Numbering mode 1 with width 3 takes the series from the picked product's style. The serial
    // is padded to three digits, so the first number of the year ends in 001.
    ws.Execute("UPDATE ECOConfigure SET ConfigureValue='1' WHERE ConfigureGroup='修改单' AND "
               "ConfigureType='编号方式';"
               "UPDATE ECOConfigure SET ConfigureValue='3' WHERE ConfigureGroup='修改单' AND "
               "ConfigureType='编号宽度';"
               "INSERT INTO Product (ProductDwgCode, ProductName, ProductStyle) VALUES ('JX-0', '减速机', 'JX')");
    // The product picker is switched to its flat list, so the JX-0 product can be picked by code.
    ws.WriteSetting("选择产品", "按产品大类", "0");
    // For example, style JX in a year Y gives JX-Y-001, the first serial of that series at width
    // 3.
    const CString number = "JX-" + CTime::GetCurrentTime().Format("%Y") + "-001";
    Form form;
    vq::ScriptedUser user;
    user.Dialog("修改通知单 - 改蓝图")
        .Click(Form::kNumberButtonId)
        .DialogContaining("选择产品")
        .Click(IDCANCEL)
        .Dialog("修改通知单 - 改蓝图")
        .Do([this](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kNumberId), "");
            // A cancelled pick leaves the number field empty and reserves no serial.
            EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ECOSerialNo"), "0");
        })
        .Click(Form::kNumberButtonId)
        .DialogContaining("选择产品")
        .Select(1003, "JX-0")
        .Click(1236)
        .Dialog("修改通知单 - 改蓝图")
        .Do([this, number](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kNumberId), number);
            // The reserved number is recorded under the notice group at the moment it is shown,
            // before the form is stored.
            EXPECT_EQ(ws.QueryText("SELECT ECOGroup FROM ECOSerialNo WHERE ECONo='" + number + "'"), "修改单");
        })
        .Click("取消")
        .AnyMessage(IDNO);
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ModifyNoticeTest, AnotherUsersNoticeInChangeStateIsReadOnly) {
    // XEC-4 was saved by another user and is in the change state, so the form must treat it as
    // read-only for this user.
    theApp.m_strUserName = "张三";
    Form form;
    form.m_strECONo = "XEC-4";
    form.m_bNewItem = 0;
    vq::ScriptedUser user;
    user.Dialog("修改通知单 - 改蓝图").Do([](CDialog& d) { EXPECT_FALSE(Enabled(d, IDOK)); }).Click("取消");
    form.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The read-only flag set by the form stays readable after DoModal has returned.
    EXPECT_EQ(form.m_bReadOnly, 1);
}

TEST_P(ModifyNoticeTest, AStoredReviewModeStandsWhenTheGroupSetsNone) {
    // With the group's review setting deleted, the review mode can only come from the fields
    // stored on EC-01.
    ws.Execute("DELETE FROM ECOConfigure WHERE ConfigureType='评审方式'");
    Form form;
    form.m_strECONo = "EC-01"; // stored for review per notice
    form.m_bNewItem = 0;
    vq::ScriptedUser user;
    // Both boxes come before the form's own dialog, so the review check runs while the form opens.
    // Each box is acknowledged and the form still opens.
    user.Message("修改单设定为有评审流程，但无设定的流程模板，不能进行...", IDOK)
        .Message("评审配置不一致，不能进行修改单注册...", IDOK)
        .Dialog("修改通知单 - 改蓝图")
        .Do([](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(Form::kAuditFlowId)->IsWindowVisible()); })
        .Click("取消");
    form.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Mode 1 is kept from the stored notice, and it shows the review-flow button that mode 2
    // hides.
    EXPECT_EQ(form.m_nReviewMode, 1);
}

TEST_P(ModifyNoticeTest, FailedStoreRollsBackAndKeepsTheFormOpen) {
    // A drawings table without its last column: the header insert succeeds, the drawing insert
    // fails, and the transaction takes the header back.
    ws.Execute(
        "DROP TABLE ECOModifyPart;"
        "CREATE TABLE ECOModifyPart (ECONo VARCHAR(100), PartCode VARCHAR(100), PartName VARCHAR(255))");
    Form form;
    vq::ScriptedUser user;
    user.Dialog("修改通知单 - 改蓝图")
        .Do([](CDialog& d) { List(d, Form::kPartListId).InsertItem(0, "P-9"); })
        .Set(Form::kNumberId, "MN-10")
        .Click("确定")
        .AnyMessage(IDOK) // the database error
        .MessageContaining("执行出错的SQL语句", IDOK)
        .Do([](CDialog& d) { EXPECT_FALSE(d.HasEnded()); })
        .Click("取消")
        .Message("编号已申请，是否存储修改单信息?", IDNO);
    EXPECT_EQ(form.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ECOModifyManage WHERE ECONo='MN-10'"), "0");
}

// A locked part fills the list at once with the notices of that part, and the part field can no
// longer be changed.
TEST_P(ModifyNoticeTest, PickerListsTheNoticesOfALockedPartAndReturnsTheSelection) {
    Picker picker;
    picker.m_strPartCode = "P-1";
    picker.m_bLockPart = 1;
    vq::ScriptedUser user;
    user.Dialog("选择修改单信息")
        .Do([](CDialog& d) {
            // The initial order is not fixed, so the numbers are sorted before they are compared,
            // while the row numbers in column 0 must already read 1 to 3.
            auto numbers = Column(d, Picker::kListId, 1);
            std::sort(numbers.begin(), numbers.end());
            EXPECT_EQ(numbers, (std::vector<CString>{"EC-01", "EC-02", "XEC-4"}));
            EXPECT_EQ(Column(d, Picker::kListId, 0), (std::vector<CString>{"1", "2", "3"}));
            EXPECT_FALSE(Enabled(d, Picker::kPartButtonId));
            EXPECT_TRUE(dynamic_cast<CEdit*>(d.GetDlgItem(Picker::kPartCodeId))->IsReadOnly());
        })
        // Sorted by number three times: ascending, descending, ascending, renumbered each time.
        .Column(Picker::kListId, 1)
        .Do([](CDialog& d) {
            EXPECT_EQ(Column(d, Picker::kListId, 1), (std::vector<CString>{"EC-01", "EC-02", "XEC-4"}));
        })
        .Column(Picker::kListId, 1)
        .Do([](CDialog& d) {
            EXPECT_EQ(Column(d, Picker::kListId, 1), (std::vector<CString>{"XEC-4", "EC-02", "EC-01"}));
            EXPECT_EQ(Column(d, Picker::kListId, 0), (std::vector<CString>{"1", "2", "3"}));
            // In descending order EC-02 sits in the middle row, and column 2 shows its seeded
            // level.
            EXPECT_EQ(List(d, Picker::kListId).GetItemText(1, 2), "紧急");
        })
        .Column(Picker::kListId, 1)
        .Do([](CDialog& d) {
            EXPECT_EQ(Column(d, Picker::kListId, 1), (std::vector<CString>{"EC-01", "EC-02", "XEC-4"}));
            // Row 2 is selected before row 0, yet the selection comes back in list order. The
            // first selected row also fills the single selected number.
            List(d, Picker::kListId).SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
            List(d, Picker::kListId).SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        })
        .Click("确定");
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    ASSERT_EQ(picker.m_arrSelectedNo.GetSize(), 2);
    EXPECT_EQ(picker.m_arrSelectedNo[0], "EC-01");
    EXPECT_EQ(picker.m_arrSelectedNo[1], "XEC-4");
    EXPECT_EQ(picker.m_strSelectedNo, "EC-01");
}

TEST_P(ModifyNoticeTest, PickerNumberAndAuthorTakeTheStarAsWildcardThePartCodeALikePattern) {
    Picker picker;
    vq::ScriptedUser user;
    // With no filter set the picker starts with an empty list until a query is run.
    user.Dialog("选择修改单信息")
        .Do([](CDialog& d) { EXPECT_EQ(List(d, Picker::kListId).GetItemCount(), 0); })
        .Set(Picker::kOrderNoId, "EC*")
        .Click("查询...")
        .Do([](CDialog& d) {
            auto numbers = Column(d, Picker::kListId, 1);
            std::sort(numbers.begin(), numbers.end());
            // "EC*" matches every number that begins with EC. XEC-4 fails only because of its
            // leading X.
            EXPECT_EQ(numbers, (std::vector<CString>{"EC-01", "EC-02", "EC_3"}));
        })
        // "_" is no wildcard: EC_3 only, not EC-0...
        .Set(Picker::kOrderNoId, "EC_*")
        .Click("查询...")
        .Do([](CDialog& d) { EXPECT_EQ(Column(d, Picker::kListId, 1), (std::vector<CString>{"EC_3"})); })
        // Without "*" only the equal value; with the author filter too.
        .Set(Picker::kOrderNoId, "EC-0")
        .Click("查询...")
        .Do([](CDialog& d) {
            EXPECT_EQ(List(d, Picker::kListId).GetItemCount(), 0);
            EXPECT_FALSE(Enabled(d, IDOK));
        })
        .Set(Picker::kOrderNoId, "*EC*")
        .Set(Picker::kSaveUserId, "李*")
        .Set(Picker::kPartCodeId, "P-1")
        .Click("查询...")
        .Do([](CDialog& d) {
            auto numbers = Column(d, Picker::kListId, 1);
            std::sort(numbers.begin(), numbers.end());
            EXPECT_EQ(numbers, (std::vector<CString>{"EC-01", "XEC-4"}));
            EXPECT_TRUE(Enabled(d, IDOK));
        })
        // The part code is a LIKE pattern as typed: "_" and "%" match there, "*" does not.
        .Set(Picker::kPartCodeId, "P_1")
        .Click("查询...")
        .Do([](CDialog& d) {
            auto numbers = Column(d, Picker::kListId, 1);
            std::sort(numbers.begin(), numbers.end());
            EXPECT_EQ(numbers, (std::vector<CString>{"EC-01", "EC_3", "XEC-4"}));
        })
        .Set(Picker::kPartCodeId, "%2")
        .Click("查询...")
        .Do([](CDialog& d) { EXPECT_EQ(Column(d, Picker::kListId, 1), (std::vector<CString>{"EC-01"})); })
        .Set(Picker::kPartCodeId, "P*")
        .Click("查询...")
        .Do([](CDialog& d) { EXPECT_EQ(List(d, Picker::kListId).GetItemCount(), 0); })
        .Set(Picker::kPartCodeId, "P'%")
        .Click("查询...")
        .Do([](CDialog& d) { EXPECT_EQ(List(d, Picker::kListId).GetItemCount(), 0); })
        .Set(Picker::kPartCodeId, "P-1")
        .Click("查询...")
        .Click("确定")
        .Message("未选中任何内容...", IDOK)
        .Click("取消");
    EXPECT_EQ(picker.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ModifyNoticeTest, PickerOpensTheSelectedNoticeReadOnly) {
    Picker picker;
    // PX1 belongs only to EC_3, so the first row is known before the notice is opened.
    picker.m_strPartCode = "PX1";
    picker.m_bLockPart = 1;
    vq::ScriptedUser user;
    user.Dialog("选择修改单信息")
        .Click("单据属性...")
        .Message("未选中任何内容...", IDOK)
        .Select(Picker::kListId, 0)
        .Click("单据属性...")
        .Dialog("修改通知单 - 改蓝图")
        .Do([](CDialog& d) {
            EXPECT_EQ(Text(d, Form::kNumberId), "EC_3");
            EXPECT_FALSE(Enabled(d, IDOK));
        })
        .Click("取消")
        .Dialog("选择修改单信息")
        .Click("取消");
    picker.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// The compiler stores the notice, or adds a label to its drawing, at the very moment another client
// that takes none of our locks publishes it (they meet at a barrier, each in a process of its
// own), 8 times over. As one after the other: the write is stored and the notice published after
// it, or the notice is found published and nothing of the write is stored, and one box says so.
// Each write is a test of its own: sixteen runs of two processes each took a minute on a busy machine.
void ModifyNoticeTest::WriteAtTheMomentOfAPublication(std::size_t which) {
    // Each case has a label for the trace and a function that scripts the user and runs the
    // dialog. It also has a query counting the stored write, and the box text of a refused write.
    const struct {
        const char* what;
        void (*open)(vq::ScriptedUser& user, const std::function<void()>& arrive);
        const char* written; // counts 1 when the write was stored
        const char* refusal;
    } cases[] = {
        {"the notice stored",
         [](vq::ScriptedUser& user, const std::function<void()>& arrive) {
             user.Dialog("修改通知单 - 改蓝图")
                 .Set(Form::kRemarkId, "备注二")
                 .Do([&arrive](CDialog&) { arrive(); })
                 .Click("确定");
             // The script is queued first and the form is built afterwards, because DoModal blocks
             // until the script closes it.
             Form form;
             form.m_strECONo = "EC_3";
             form.m_bNewItem = 0;
             form.DoModal();
         },
         "SELECT count(*) FROM ECOModifyManage WHERE Remark='备注二'", "修改单：EC_3 已发布，本次没有保存。"},
        {"a label added to its drawing",
         [](vq::ScriptedUser& user, const std::function<void()>& arrive) {
             user.Dialog("设计更改标记管理")
                 .Click("增加...")
                 .Dialog("设计更改标记项")
                 .Set(CChangeLableItemDlg::kLabelId, "b")
                 .Do([&arrive](CDialog&) { arrive(); })
                 .Click(IDOK)
                 .Dialog("设计更改标记管理")
                 .Click("退出");
             CECOChangeLableMaintainDlg labels;
             labels.m_strECOGroup = "修改单";
             labels.m_strECONo = "EC_3";
             labels.m_strDocType = "图";
             labels.DoModal();
         },
         "SELECT count(*) FROM ECOFileChangeLabel WHERE ChangeLabel='b'",
         "修改单：EC_3 已发布，本次没有保存更改标记项。"},
    };
    // Only 0 and 1 name a case, which matches the two tests below.
    const auto& c = cases[which];
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(std::string(c.what) + ", run " + std::to_string(run));
        // Each run resets EC_3 to temporary with an empty remark and drops every label. That way
        // both the state and the written count start from known values.
        ws.Execute("UPDATE ECOModifyManage SET State='临时', Remark='' WHERE ECONo='EC_3'; DELETE FROM "
                   "ECOFileChangeLabel");
        // Process 1 publishes and process 0 writes. Each one connects on its own because each runs
        // in a separate process.
        const auto reports = vqtest::RunAtBarrier(2, [&](int index, const std::function<void()>& arrive) {
            theApp.m_pConnPDM = ws.Connect();
            if (index == 1) {
                // The publication, and in its transaction what of the write it finds stored.
                // Published again from its start when the server refuses it as a conflict.
                arrive();
                // Only errors classed as conflicts are retried, at most five attempts in all. Any
                // other error, or a fifth failure, is rethrown.
                for (int attempt = 1;; ++attempt) {
                    try {
                        theApp.m_pConnPDM->BeginTrans();
                        theApp.m_pConnPDM->Execute(
                            "UPDATE ECOModifyManage SET State='正式' WHERE ECONo='EC_3'", nullptr, adCmdText);
                        _RecordsetPtr rs;
                        rs.CreateInstance();
                        // The count is read inside the publishing transaction, so it shows exactly
                        // what of the write had been stored before the publication.
                        rs->Open(c.written, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
                        const std::string seen = VariantToString(rs->GetCollect(0L)).str();
                        rs->Close();
                        theApp.m_pConnPDM->CommitTrans();
                        return "published over " + seen;
                    } catch (const _com_error& e) {
                        // The transaction is rolled back before a retry so that the next attempt
                        // starts fresh.
                        if (theApp.m_pConnPDM->InTransaction())
                            theApp.m_pConnPDM->RollbackTrans();
                        if (attempt == 5 || ClassifyDbError(e) != DbFailure::Conflict)
                            throw;
                    }
                }
            }
            // Only the writer needs the login, because the dialogs check it when they store.
            theApp.m_strLoginUser = "lisi";
            // The script ends at the store: a refusal is the one box it did not expect.
            vq::ScriptedUser user;
            c.open(user, arrive);
            // An empty report means the script ran to its end. Otherwise the report holds the
            // script's error, which is where a refusal box shows up, since no script expects one.
            return user.Succeeded() ? std::string() : user.Error().str();
        });
        // Both processes must have reported before either report is read.
        ASSERT_TRUE(reports[0] && reports[1]);
        EXPECT_EQ(ws.QueryText("SELECT State FROM ECOModifyManage WHERE ECONo='EC_3'"), "正式");
        // A write stored is one the publication found stored before it.
        const bool written = ws.QueryText(c.written) == "1";
        EXPECT_EQ(*reports[1], written ? "published over 1" : "published over 0");
        if (written)
            EXPECT_EQ(*reports[0], "");
        else
            EXPECT_EQ(
                reports[0]->rfind("an unexpected message box [vqdesigntask]: " + std::string(c.refusal), 0),
                0u)
                << *reports[0];
    }
}

TEST_P(ModifyNoticeTest, AWriteAtTheMomentOfAPublicationIsOneAfterTheOther) {
    WriteAtTheMomentOfAPublication(0);
}

TEST_P(ModifyNoticeTest, ALabelAddedAtTheMomentOfAPublicationIsOneAfterTheOther) {
    WriteAtTheMomentOfAPublication(1);
}

// Chosen numbers are appended with "; " after the entries already present, and a number is skipped
// when it equals one of them, ignoring case. For example, "XEC-1" gains EC-1 and then EC-10. Its
// own xec-1 matches XEC-1, and the second EC-1 is already there.
TEST(RelatedNumbersTest, NumbersAreComparedAsWholeEntries) {
    CStringArray chosen;
    for (const char* number : {"EC-1", "xec-1", "EC-10", "EC-1"})
        chosen.Add(number);
    // "EC-1" is neither part of "XEC-1" nor of "EC-10"; an entry without separator counts too.
    EXPECT_EQ(AppendRelatedNumbers("XEC-1", chosen), "XEC-1; EC-1; EC-10");
    EXPECT_EQ(AppendRelatedNumbers("EC-10; XEC-1", chosen), "EC-10; XEC-1; EC-1");
    // An empty start gets no leading separator, and the duplicate EC-1 is still dropped.
    EXPECT_EQ(AppendRelatedNumbers("", chosen), "EC-1; xec-1; EC-10");
    // "ec-1" already covers EC-1 without regard to case, so only xec-1 and EC-10 are added.
    EXPECT_EQ(AppendRelatedNumbers("ec-1", chosen), "ec-1; xec-1; EC-10");
}

// Every fixture test runs once per database type in the workspace's list, and each run is named by
// that type.
INSTANTIATE_TEST_SUITE_P(Dialects, ModifyNoticeTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace modify_notice_test
} // namespace
