// Data exchange and the smaller controls: edit limits that never split a character, combo and
// list boxes, spin buttons with their buddy, date pickers, tabs, rich text through RTF.
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/RichEditCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/TabCtrl.h"

#include <gtest/gtest.h>

namespace {
namespace ui_controls_test {

namespace {

// Control IDs for the controls dialog. The three radio buttons take kFirstRadio to kFirstRadio + 2
// (4010 to 4012), so kProgress starts at 4013, after them.
constexpr int kText = 4001;
constexpr int kRows = 4002;
constexpr int kSpin = 4003;
constexpr int kDate = 4004;
constexpr int kCombo = 4005;
constexpr int kList = 4006;
constexpr int kTabs = 4007;
constexpr int kRich = 4008;
constexpr int kFirstRadio = 4010;
constexpr int kProgress = 4013;

// Order matters here. The spin comes straight after the kRows edit, and a later test expects that
// edit to be its buddy. A label also names the control after it, so the scripted user's Set("名称:",
// ...) reaches kText. LBS_SORT keeps the list box sorted, and only the first radio starts checked
// in the template.
const vq::DialogTemplate kControlsTemplate{
    "控件",
    {vq::Label("名称:"), vq::EditBox(kText), vq::Label("网格行数:"), vq::EditBox(kRows), vq::Spin(kSpin),
     vq::DateTimePicker(kDate), vq::ComboBox(kCombo),
     vq::ListBox(kList, vq::kNoLayoutFlags, LBS_NOTIFY | LBS_SORT), vq::TabControl(kTabs),
     vq::RichEdit(kRich), vq::RadioButton(kFirstRadio, "一", true),
     vq::RadioButton(kFirstRadio + 1, "二", false), vq::RadioButton(kFirstRadio + 2, "三", false),
     vq::ProgressBar(kProgress), vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消")}};

// Date and time value that DDX_DateTimeCtrl reads and writes through its Get* accessors. The tests
// read y, m and d directly. The default is 2000-01-01 00:00:00.
struct Date {
    int y = 2000, m = 1, d = 1, h = 0, mi = 0, s = 0;
    Date() = default;
    Date(int y_, int m_, int d_, int h_, int mi_, int s_) : y(y_), m(m_), d(d_), h(h_), mi(mi_), s(s_) {}
    int GetYear() const { return y; }
    int GetMonth() const { return m; }
    int GetDay() const { return d; }
    int GetHour() const { return h; }
    int GetMinute() const { return mi; }
    int GetSecond() const { return s; }
};

// Test dialog that exchanges values with most controls in kControlsTemplate and logs the spin,
// date and tab notifications into vectors the tests inspect afterwards.
class CControlsDlg : public CDialog {
public:
    CControlsDlg() : CDialog(kControlsTemplate, nullptr) {}
    CString m_text;
    int m_rows = 5;
    // -1 makes DDX_Radio check none of the three radios when the dialog opens, which the first
    // test observes.
    int m_radio = -1;
    // A leap day, so the picker must accept 29 February 2024. It shows as "2024-02-29" under the
    // format set in OnInitDialog.
    Date m_date{2024, 2, 29, 0, 0, 0};
    CString m_combo;
    // iDelta of every UDN_DELTAPOS, recorded even when the position is already at the top of the
    // range.
    std::vector<int> m_deltas;
    // One entry per DTN_DATETIMECHANGE, formatted like the picker, so the tests can count which
    // changes sent a notification.
    std::vector<CString> m_dates;
    // Tab index read after each TCN_SELCHANGE.
    std::vector<int> m_tabs;
    // Attached to kSpin by DDX_Control, so SetRange in OnInitDialog only works after the base call
    // has run data exchange.
    CSpinButtonCtrl m_spin;

protected:
    // Each DDV_ call follows the DDX_ for its field, so a failing check names that field.
    // DDV_MaxChars counts code page 936 bytes: "零一二" is 6 bytes and fits in 7, but a fourth
    // character would make 8.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kSpin, m_spin);
        DDX_Text(pDX, kText, m_text);
        DDV_MaxChars(pDX, m_text, 7);
        DDX_Text(pDX, kRows, m_rows);
        DDV_MinMaxInt(pDX, m_rows, 1, 25);
        DDX_Radio(pDX, kFirstRadio, m_radio);
        DDX_DateTimeCtrl(pDX, kDate, m_date);
        DDX_CBString(pDX, kCombo, m_combo);
    }
    // Calls the base first, which runs DoDataExchange and attaches m_spin, before setting the spin
    // range, the picker format, the two tabs and the two combo entries.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_spin.SetRange(1, 25);
        static_cast<CDateTimeCtrl*>(GetDlgItem(kDate))->SetFormat("yyyy-MM-dd");
        auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(kTabs));
        tabs->InsertItem(0, "基本");
        tabs->InsertItem(1, "附件");
        auto* combo = static_cast<CComboBox*>(GetDlgItem(kCombo));
        // The combo list has only "甲" and "乙". The first test types "丙", which is not in the list,
        // and still reads it back.
        combo->AddString("甲");
        combo->AddString("乙");
        return TRUE;
    }
    // Logs the step. Setting *result to 0 lets the spin apply the change, because a nonzero
    // UDN_DELTAPOS result cancels it.
    void OnDelta(NMHDR* header, LRESULT* result) {
        m_deltas.push_back(reinterpret_cast<NMUPDOWN*>(header)->iDelta);
        *result = 0;
    }
    // Formats the picked time with the same pattern the picker shows, so the entries compare
    // directly against typed dates.
    void OnDate(NMHDR* header, LRESULT*) {
        auto* nm = reinterpret_cast<NMDATETIMECHANGE*>(header);
        m_dates.push_back(vq::FormatPickerTime(nm->st, "yyyy-MM-dd"));
    }
    // Reads the selection from the control itself because TCN_SELCHANGE carries no index. The
    // control already holds the new tab at this point.
    void OnTab(NMHDR*, LRESULT*) { m_tabs.push_back(static_cast<CTabCtrl*>(GetDlgItem(kTabs))->GetCurSel()); }
    DECLARE_MESSAGE_MAP()
};

// Routes the three notifications by control ID. Other notifications from these controls go
// unhandled.
BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
ON_NOTIFY(UDN_DELTAPOS, kSpin, &CControlsDlg::OnDelta)
ON_NOTIFY(DTN_DATETIMECHANGE, kDate, &CControlsDlg::OnDate)
ON_NOTIFY(TCN_SELCHANGE, kTabs, &CControlsDlg::OnTab)
END_MESSAGE_MAP()

TEST(UiControlsTest, DataExchangeRoundTrip) {
    // Actions queued here run only once DoModal below shows the dialog. The Do step runs first, so
    // it sees the values data exchange put in.
    vq::ScriptedUser user;
    CString shownDate;
    // -2 matches neither a check state nor the -1 radio index, so a Do step that never ran would
    // show up.
    int shownRadio = -2;
    user.Do([&](CDialog& d) {
            shownDate = d.GetDlgItem(kDate)->GetWindowTextValue();
            shownRadio = static_cast<CButton*>(d.GetDlgItem(kFirstRadio))->GetCheck();
        })
        .Set("名称:", "图纸")
        .Check(kFirstRadio + 2, 1)
        .Set(kDate, "2025-03-01")
        .Set(kCombo, "丙")
        .Click(IDOK);
    // Constructed after the script is written. DoModal plays the queued actions and, on IDOK,
    // writes the controls back into the members.
    CControlsDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(shownDate, "2024-02-29");
    EXPECT_EQ(shownRadio, BST_UNCHECKED) << "radio index -1 checks none";
    EXPECT_EQ(dlg.m_text, "图纸");
    EXPECT_EQ(dlg.m_radio, 2);
    EXPECT_EQ(dlg.m_date.y, 2025);
    EXPECT_EQ(dlg.m_date.m, 3);
    EXPECT_EQ(dlg.m_date.d, 1);
    // Exactly one entry: the user's date change notified the dialog, and the initial fill from
    // data exchange did not.
    EXPECT_EQ(dlg.m_dates, (std::vector<CString>{"2025-03-01"}));
    EXPECT_EQ(dlg.m_combo, "丙") << "an editable combo keeps typed text";
}

// Each refused OK raises a message box that the script must answer before the dialog takes input
// again. "99999999999" is too big for an int and gets the same message as "abc", while "0" fails
// the 1 to 25 range instead.
TEST(UiControlsTest, IntegerAndLengthValidation) {
    vq::ScriptedUser user;
    user.Set(kRows, "abc")
        .Click(IDOK)
        .Message("请输入一个整数。", IDOK)
        .Set(kRows, "0")
        .Click(IDOK)
        .Message("请输入一个介于 1 和 25 之间的整数。", IDOK)
        .Set(kRows, "99999999999")
        .Click(IDOK)
        .Message("请输入一个整数。", IDOK)
        .Set(kRows, "8")
        // The length check also limits typing: the person cannot type past it...
        .Set(kText, "零一二三")
        .Do([](CDialog& d) { EXPECT_EQ(d.GetDlgItem(kText)->GetWindowTextValue(), "零一二"); })
        // ...but text the code put there is still checked.
        .Do([](CDialog& d) { d.GetDlgItem(kText)->SetWindowText("零一二三"); })
        .Click(IDOK)
        .Message("此项最多只能输入 7 个字符。", IDOK)
        .Set(kText, "零一")
        .Click(IDOK);
    // Every Set, Click and Message above plays out inside this DoModal, in the order written.
    CControlsDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Only the last rows value, 8, reaches the member. The refused attempts change nothing.
    EXPECT_EQ(dlg.m_rows, 8);
    EXPECT_EQ(dlg.m_text, "零一");
}

// 24 plus two up-steps: the first reaches 25, and the second is clamped at the top of SetRange(1,
// 25). Both steps still notify, so m_deltas ends as {1, 1}. Cancel ends the run without data
// exchange, so the "x" left in the buddy is never validated.
TEST(UiControlsTest, SpinStepsItsBuddyWithinTheRange) {
    vq::ScriptedUser user;
    CString after;
    user.Set(kRows, "24").Do([&after](CDialog& d) {
        auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(kSpin));
        EXPECT_EQ(spin->GetBuddy(), d.GetDlgItem(kRows)) << "the control before it is its buddy";
        EXPECT_EQ(spin->GetPos(), 24) << "the position follows the buddy's text";
        // UserDelta acts like a click on the arrow, so it sends UDN_DELTAPOS to the dialog's
        // OnDelta.
        spin->UserDelta(1);
        spin->UserDelta(1); // stops at the top
        after = d.GetDlgItem(kRows)->GetWindowTextValue();
        d.GetDlgItem(kRows)->SetWindowText("x");
        EXPECT_EQ(spin->GetPos(), 25) << "a buddy without a number leaves the position";
    });
    // Appended after the Do step, so the cancel runs once the spin checks are done.
    user.Click(IDCANCEL);
    CControlsDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(after, "25");
    EXPECT_EQ(dlg.m_deltas, (std::vector<int>{1, 1}));
}

// Creates the dialog modeless so the test can drive the edit directly without the scripted user.
TEST(UiControlsTest, EditLimitNeverSplitsACharacter) {
    CControlsDlg dlg;
    vq::ScriptedUser user;
    ASSERT_TRUE(dlg.Create(kControlsTemplate));
    auto* edit = static_cast<CEdit*>(dlg.GetDlgItem(kText));
    // The limit counts code page 936 bytes: two for each of these characters, one for "A".
    edit->SetLimitText(5);
    // 2 + 2 + 1 = 5 bytes, exactly the limit, so the whole text is kept.
    ASSERT_TRUE(edit->UserSetText("图纸A"));
    EXPECT_EQ(edit->GetWindowTextValue(), "图纸A");
    edit->SetLimitText(3);
    // "图纸" needs 4 bytes against a limit of 3. Only the first character fits whole, and the half
    // byte left is not filled.
    ASSERT_TRUE(edit->UserSetText("图纸"));
    EXPECT_EQ(edit->GetWindowTextValue(), "图") << "the second character does not fit whole";
    edit->SetReadOnly(TRUE);
    // A read-only edit refuses simulated typing, and UserSetText returns false.
    EXPECT_FALSE(edit->UserSetText("x"));
    edit->SetReadOnly(FALSE);
    // SetWindowText is code setting the text, not typing, and it does not go through the typing
    // check that UserSetText just showed.
    edit->SetWindowText("ab图cd");
    edit->SetSel(3, 4); // inside "图": moves back to its start
    int start = 0, end = 0;
    edit->GetSel(start, end);
    // The start moved from 3 back to 2, the first byte of "图".
    EXPECT_EQ(start, 2);
    edit->SetSel(0, -1);
    edit->ReplaceSel("新");
    EXPECT_EQ(edit->GetWindowTextValue(), "新");
    // Four bytes of storage. The call below offers only 3, and that count includes the terminator.
    char buffer[4];
    EXPECT_EQ(edit->GetWindowText(buffer, 3), 0) << "a 3-byte character does not fit in 2 bytes";
    dlg.DestroyWindow();
}

// The three AddString calls arrive unsorted, and LBS_SORT stores them as Alpha, beta, gamma.
// Searches then work on those sorted indexes.
TEST(UiControlsTest, ListAndComboBoxesKeepOrderAndSearchWithoutCase) {
    CControlsDlg dlg;
    vq::ScriptedUser user;
    ASSERT_TRUE(dlg.Create(kControlsTemplate));
    auto* list = static_cast<CListBox*>(dlg.GetDlgItem(kList));
    list->AddString("beta");
    list->AddString("Alpha");
    list->AddString("gamma");
    EXPECT_EQ(list->GetText(0), "Alpha") << "sorted box";
    // FindString matches a prefix without regard to case, so "BE" finds "beta" at index 1.
    EXPECT_EQ(list->FindString(-1, "BE"), 1);
    // FindStringExact needs the whole string, and "be" is only a prefix, so there is no match.
    EXPECT_EQ(list->FindStringExact(-1, "be"), LB_ERR);
    // The search starts after index 1: "gamma" does not start with "a", so it wraps around to
    // "Alpha" at 0.
    EXPECT_EQ(list->FindString(1, "a"), 0) << "the search wraps around";
    // Index 7 is out of range. The call fails and leaves nothing selected.
    EXPECT_EQ(list->SetCurSel(7), LB_ERR);
    EXPECT_EQ(list->GetCurSel(), LB_ERR);
    auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(kCombo));
    // The combo holds "甲" and "乙" from OnInitDialog. Selecting index 1 and then deleting index 0
    // shifts "乙" down to 0, and the selection moves with it.
    combo->SetCurSel(1);
    combo->DeleteString(0);
    EXPECT_EQ(combo->GetCurSel(), 0) << "the selection follows its entry";
    EXPECT_EQ(combo->DeleteString(5), CB_ERR);
    combo->SetItemData(0, 77);
    EXPECT_EQ(combo->GetItemData(0), 77u);
    // Index 3 does not exist, and GetItemData reports CB_ERR cast to DWORD_PTR.
    EXPECT_EQ(combo->GetItemData(3), static_cast<DWORD_PTR>(CB_ERR));
    dlg.DestroyWindow();
}

TEST(UiControlsTest, TabsAndProgress) {
    vq::ScriptedUser user;
    // Selects the "附件" tab by its text, which is index 1, then selects index 1 again. Only the
    // first choice changes the selection.
    user.Select(kTabs, "附件").Select(kTabs, 1).Click(IDCANCEL);
    CControlsDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_tabs, (std::vector<int>{1})) << "choosing the current tab again tells nobody";
    CProgressCtrl progress;
    // A progress bar with no parent, created on its own outside any dialog.
    ASSERT_TRUE(progress.Create(0, CRect(0, 0, 100, 10), nullptr, 1));
    progress.SetRange(0, 10);
    // Steps of 4 in 0 to 10: 4, then 8, then 12, which is past the top and comes back as 2.
    progress.SetStep(4);
    progress.StepIt();
    progress.StepIt();
    progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 2) << "past the top the bar starts again from the bottom";
    // SetPos returns the previous position, 2. The value 50 is clamped to the top of the range,
    // 10.
    EXPECT_EQ(progress.SetPos(50), 2);
    EXPECT_EQ(progress.GetPos(), 10);
    progress.DestroyWindow();
}

TEST(UiControlsTest, DatePickerFormatsAndRefusesImpossibleDates) {
    SYSTEMTIME t;
    t.wYear = 2023;
    t.wMonth = 2;
    t.wDay = 29;
    // 2023 is not a leap year, so 29 February is refused. The same day in 2024 passes.
    EXPECT_FALSE(vq::IsValidSystemTime(t));
    t.wYear = 2024;
    EXPECT_TRUE(vq::IsValidSystemTime(t));
    t.wHour = 7;
    t.wMinute = 5;
    // HH and mm pad to two digits, giving "07:05". A quoted 'at' is copied literally, h is the
    // 12-hour hour without padding, and tt gives AM or PM.
    EXPECT_EQ(vq::FormatPickerTime(t, "yyyy-MM-dd HH:mm 'at' h tt"), "2024-02-29 07:05 at 7 AM");
    // yy keeps the last two digits of the year, while M and d do not pad, giving "24/2/29".
    EXPECT_EQ(vq::FormatPickerTime(t, "yy/M/d"), "24/2/29");
    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(DTS_SHORTDATEFORMAT, CRect(0, 0, 100, 20), nullptr, 1));
    SYSTEMTIME bad;
    bad.wYear = 2024;
    bad.wMonth = 13;
    bad.wDay = 1;
    // Month 13 does not exist, so SetTime fails.
    EXPECT_FALSE(picker.SetTime(&bad));
    EXPECT_FALSE(picker.SetTime(static_cast<SYSTEMTIME*>(nullptr))) << "no \"none\" box without DTS_SHOWNONE";
    // After a valid SetTime, the picker's short date shows as "2024-02-29".
    picker.SetTime(&t);
    EXPECT_EQ(picker.GetWindowTextValue(), "2024-02-29");
    picker.DestroyWindow();
}

TEST(UiControlsTest, RichTextSurvivesRtfWithFormatsAndChineseText) {
    CRichEditCtrl rich;
    ASSERT_TRUE(rich.Create(ES_MULTILINE, CRect(0, 0, 200, 100), nullptr, 1));
    // Offsets below count three bytes per character. "更改内容\n" fills bytes 0 to 12, so the second
    // paragraph starts at 13.
    rich.SetWindowText("更改内容\n第二段 {括号} \\ 斜线");
    rich.SetSel(0, 6); // "更改"
    CHARFORMAT bold;
    bold.dwMask = CFM_BOLD | CFM_COLOR;
    bold.dwEffects = CFE_BOLD;
    bold.crTextColor = RGB(255, 0, 0);
    rich.SetSelectionCharFormat(bold);
    PARAFORMAT centre;
    centre.dwMask = PFM_ALIGNMENT;
    centre.wAlignment = PFA_CENTER;
    // Paragraph formats apply to the paragraph holding the selection, which is still the first one
    // here.
    rich.SetParaFormat(centre);
    // Byte 14 falls inside "第" (bytes 13 to 15), so the bullet goes to the second paragraph.
    rich.SetSel(14, 15); // inside the second paragraph
    PARAFORMAT bullet;
    bullet.dwMask = PFM_NUMBERING;
    bullet.wNumbering = PFN_BULLET;
    rich.SetParaFormat(bullet);
    // The text includes braces and a backslash, which RTF must escape. The copy below checks that
    // they come back unchanged.
    const CString rtf = rich.GetRtf();
    EXPECT_EQ(rtf.Left(5), "{\\rtf");

    CRichEditCtrl copy;
    ASSERT_TRUE(copy.Create(ES_MULTILINE, CRect(0, 0, 200, 100), nullptr, 2));
    ASSERT_TRUE(copy.SetRtf(rtf));
    EXPECT_EQ(copy.GetWindowTextValue(), "更改内容\n第二段 {括号} \\ 斜线");
    // One style per paragraph: the centring stayed on the first paragraph and the bullet on the
    // second.
    ASSERT_EQ(copy.ParaStyles().size(), 2u);
    EXPECT_EQ(copy.ParaStyles()[0].alignment, PFA_CENTER);
    EXPECT_FALSE(copy.ParaStyles()[0].bullet);
    EXPECT_TRUE(copy.ParaStyles()[1].bullet);
    copy.SetSel(0, 6);
    CHARFORMAT read;
    copy.GetSelectionCharFormat(read);
    EXPECT_TRUE(read.dwMask & CFM_BOLD);
    EXPECT_TRUE(read.dwEffects & CFE_BOLD);
    EXPECT_EQ(read.crTextColor, RGB(255, 0, 0));
    // Bytes 0 to 9 cover "更改内". The third character is not bold, so GetSelectionCharFormat drops
    // CFM_BOLD from the mask to signal a mixed selection.
    copy.SetSel(0, 9); // mixed: bold and not
    copy.GetSelectionCharFormat(read);
    EXPECT_FALSE(read.dwMask & CFM_BOLD);
    // Input that does not open with an RTF group is refused.
    EXPECT_FALSE(copy.SetRtf("plain text")) << "not RTF";
    rich.DestroyWindow();
    copy.DestroyWindow();
}

TEST(UiControlsTest, RtfFromOtherWritersWithCodePageEscapes) {
    CRichEditCtrl rich;
    ASSERT_TRUE(rich.Create(ES_MULTILINE, CRect(0, 0, 200, 100), nullptr, 1));
    // "中文" in code page 936, a \u escape with its fallback, and ignorable groups.
    ASSERT_TRUE(
        rich.SetRtf("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                    "{\\*\\generator Riched20;}\\pard\\qr\\f0\\fs24 \\'d6\\'d0\\'ce\\'c4\\u27979?\\par\n"
                    "end\\par\n}"));
    EXPECT_EQ(rich.GetWindowTextValue(), "中文测\nend");
    ASSERT_EQ(rich.ParaStyles().size(), 2u);
    // \qr, set after \pard, makes the first paragraph right-aligned.
    EXPECT_EQ(rich.ParaStyles()[0].alignment, PFA_RIGHT);
    rich.SetSel(0, 3);
    CHARFORMAT read;
    rich.GetSelectionCharFormat(read);
    // The face name comes from the font table entry \f0, which is expected to read back as "宋体".
    EXPECT_STREQ(read.szFaceName, "宋体");
    // \fs24 is in half-points (12 pt), and yHeight is in twips: 12 × 20 = 240.
    EXPECT_EQ(read.yHeight, 240);
    rich.DestroyWindow();
}

} // namespace

namespace {

// A dialog holding only a rich edit, 4101, and an OK button.
const vq::DialogTemplate kRichTemplate{"意见", {vq::RichEdit(4101), vq::DefPushButton(IDOK, "确定")}};

// Host dialog that counts the EN_CHANGE notifications from its rich edit.
class CRichHost : public CDialog {
public:
    CRichHost() : CDialog(kRichTemplate, nullptr) {}
    int m_changes = 0;

protected:
    void OnChange() { ++m_changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRichHost, CDialog)
ON_EN_CHANGE(4101, &CRichHost::OnChange)
END_MESSAGE_MAP()

TEST(UiControlsTest, RichEditTellsChangesOnlyWhenAskedAndKeepsItsLimit) {
    vq::ScriptedUser user;
    CRichHost host;
    ASSERT_TRUE(host.Create(kRichTemplate));
    auto* rich = static_cast<CRichEditCtrl*>(host.GetDlgItem(4101));
    rich->UserSetText("一");
    EXPECT_EQ(host.m_changes, 0) << "no change notifications without ENM_CHANGE";
    rich->SetEventMask(ENM_CHANGE);
    // The limit counts code page 936 bytes, just like the plain edit above.
    rich->LimitText(5);
    rich->UserSetText("一二三");
    // One notification for the one UserSetText call, even though the text was cut to fit the
    // limit.
    EXPECT_EQ(host.m_changes, 1);
    EXPECT_EQ(rich->GetWindowTextValue(), "一二") << "five code page 936 bytes hold two of these";
    // Positions count three bytes per character here. Offset 2 lies inside "一" (bytes 0 to 2), so
    // the caret moves back to 0.
    rich->SetSel(2, 2); // inside "一": moves back to its start
    long start = -1, end = -1;
    rich->GetSel(start, end);
    EXPECT_EQ(start, 0);
    // Offset 6 is the end of "一二". By code page 936 count, 4 of the 5 bytes allowed are used.
    rich->SetSel(6, 6);
    rich->UserReplaceSel("三");
    EXPECT_EQ(rich->GetWindowTextValue(), "一二") << "one byte of room holds no such character";
    // "x" takes the one byte left, filling the limit at 5.
    rich->UserReplaceSel("x");
    EXPECT_EQ(rich->GetWindowTextValue(), "一二x");
    rich->SetReadOnly(TRUE);
    EXPECT_FALSE(rich->UserSetText("改"));
    host.DestroyWindow();
}

} // namespace

} // namespace ui_controls_test
} // namespace
