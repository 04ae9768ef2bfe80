/*
 * Lists the team-work design documents recorded for one part, each with its task, file, time,
 * manager and state, filtered by task start date. OnInitDialog fills in the part name when only
 * the code was given, sets up the columns and a default range covering the last sixty days, then
 * calls LoadList, which queries TeamWorkManage joined with TeamWorkResult. The part button picks
 * another part and reloads. The property, review-flow and review-result buttons act on the file id
 * in column 2 of the selected row.
 */
#include "changeorders/PartDesignHistoryDlg.h"

#include "controls/ListHelpers.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "parts/PartBrowseDlg.h"
#include "parts/PartSelectDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "review/DesignDocAuditResultDlg.h"
#include "review/TaskAuditFlowDlg.h"
#include "review/WorkDocAuditResultDlg.h"
#include "teamwork/WorkDocAuditInfo.h"
#include "teamwork/WorkDocPropertyDlg.h"

namespace {

using DesignHistoryDlg = CPartDesignHistoryDlg;

// Layout: the part code and name boxes with the picker sit above the report list; the buttons, the
// search-mode box and the two date pickers sit in the right column.
const vq::DialogTemplate kPartDesignHistoryTemplate{
    "零部件设计历史",
    {vq::GroupFrame("", DesignHistoryDlg::kFrameId), vq::Label("零部件图号:"),
     vq::EditBox(DesignHistoryDlg::kPartCodeId, vq::kBeside, ES_READONLY),
     vq::Label("零部件图名:", vq::kBeside),
     vq::EditBox(DesignHistoryDlg::kPartNameId, vq::kBeside, ES_READONLY),
     vq::PushButton(DesignHistoryDlg::kPartButtonId, "...", vq::kBeside),
     vq::ReportList(DesignHistoryDlg::kListId, vq::kFill, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
     vq::PushButton(IDCANCEL, "退出", vq::kRightColumn),
     vq::PushButton(DesignHistoryDlg::kDocPropId, "文档属性...", vq::kRightColumn),
     vq::PushButton(DesignHistoryDlg::kAuditFlowId, "评审流程...", vq::kRightColumn),
     vq::PushButton(DesignHistoryDlg::kAuditResultId, "评审结果...", vq::kRightColumn),
     vq::CheckBox(DesignHistoryDlg::kSearchModeId, "查询模式", vq::kRightColumn),
     vq::Label("设计时间从:", vq::kRightColumn),
     vq::DateTimePicker(DesignHistoryDlg::kDateFromId, vq::kRightColumn), vq::Label("到:", vq::kRightColumn),
     vq::DateTimePicker(DesignHistoryDlg::kDateToId, vq::kRightColumn)},
    CSize(940, 564)};

const vq::TemplateRegistration kPartDesignHistoryRegistration(CPartDesignHistoryDlg::IDD,
                                                              kPartDesignHistoryTemplate);

struct DesignColumnSpec {
    const char* header;
    int width;
};
// One entry per selected column, in SELECT order.
constexpr DesignColumnSpec kDesignColumns[] = {{"任务编号", 140}, {"任务名", 140},   {"文件编号", 140},
                                               {"文件提示", 80},  {"任务时间", 100}, {"负责人", 80},
                                               {"状态", 60}};
// Must equal both the number of entries in kDesignColumns and the columns of kSelectDocuments;
// LoadList reads this many columns per row.
constexpr int kDesignColumnCount = 7;

// The part code fills %s after quoting, and DateCondition's text is appended with AND.
const char* const kSelectDocuments =
    "SELECT A.WorkID, A.WorkName, B.FileID, B.FilePrompt, A.BeginTime, A.Manager, B.State FROM TeamWorkManage "
    "A, TeamWorkResult B WHERE A.WorkID=B.WorkID AND B.PartCode='%s'";

} // namespace

BEGIN_MESSAGE_MAP(CPartDesignHistoryDlg, CDialog)
    ON_BN_CLICKED(CPartDesignHistoryDlg::kPartButtonId, &CPartDesignHistoryDlg::OnPickPart)
    ON_BN_CLICKED(CPartDesignHistoryDlg::kDocPropId, &CPartDesignHistoryDlg::OnDocProperty)
    ON_BN_CLICKED(CPartDesignHistoryDlg::kAuditFlowId, &CPartDesignHistoryDlg::OnAuditFlow)
    ON_BN_CLICKED(CPartDesignHistoryDlg::kAuditResultId, &CPartDesignHistoryDlg::OnAuditResult)
    ON_NOTIFY(NM_DBLCLK, CPartDesignHistoryDlg::kListId, &CPartDesignHistoryDlg::OnDblClick)
END_MESSAGE_MAP()

CPartDesignHistoryDlg::CPartDesignHistoryDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CPartDesignHistoryDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_list);
    DDX_Control(pDX, kDateFromId, m_ctlDateFrom);
    DDX_Control(pDX, kDateToId, m_ctlDateTo);
    DDX_Text(pDX, kPartCodeId, m_strPartCode);
    DDX_Text(pDX, kPartNameId, m_strPartName);
    DDX_Check(pDX, kSearchModeId, m_bSearchMode);
}

BOOL CPartDesignHistoryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    // The name is looked up only when a caller gave a code without a name.
    if (!m_strPartCode.IsEmpty() && m_strPartName.IsEmpty()) {
        CString sql;
        sql.Format("SELECT TName FROM VqkorvelAll_title WHERE TCode='%s'", SqlQuote(m_strPartCode));
        m_strPartName = theApp.GetSqlString(sql);
    }
    UpdateData(FALSE);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int c = 0; c < kDesignColumnCount; ++c)
        m_list.InsertColumn(c, kDesignColumns[c].header, LVCFMT_LEFT, kDesignColumns[c].width);
    m_ctlDateFrom.SetFormat("yyyy-MM-dd");
    m_ctlDateTo.SetFormat("yyyy-MM-dd");
    // Default range: from sixty days before now up to now.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_ctlDateTo.SetTime(now);
    m_ctlDateFrom.SetTime(now - COleDateTimeSpan(60, 0, 0, 0));
    LoadList();
    return TRUE;
}

CString CPartDesignHistoryDlg::DateCondition(const COleDateTime& from, const COleDateTime& to, bool* reversed) {
    *reversed = false;
    const CString fromText = from.Format("%Y-%m-%d");
    // The end day is moved on by one so the range includes all of it. yyyy-mm-dd texts sort in
    // date order, so a string compare gives the order.
    const CString toText = (to + COleDateTimeSpan(1, 0, 0, 0)).Format("%Y-%m-%d");
    const int order = toText.CompareNoCase(fromText);
    CString condition;
    // For a start and end both on day D, toText is D+1, so times after D and before D+1 match.
    if (order > 0) {
        condition.Format("A.BeginTime>'%s' AND A.BeginTime<'%s'", SqlQuote(fromText), SqlQuote(toText));
    } else if (order == 0) {
        condition.Format("A.BeginTime LIKE '%s%%'%s", SqlLikeLiteral(fromText), kSqlLikeEscape);
    } else {
        *reversed = true;
    }
    return condition;
}

CString CPartDesignHistoryDlg::BuildLoadSql(const CString& condition) const {
    CString sql;
    sql.Format(kSelectDocuments, SqlQuote(m_strPartCode));
    // An empty condition adds no date filter, so all of the part's documents load.
    if (!condition.IsEmpty())
        sql += " AND " + condition;
    return sql;
}

void CPartDesignHistoryDlg::LoadList() {
    CWaitCursor wait;
    UpdateData(TRUE);
    m_list.DeleteAllItems();
    // Without a part, the list stays empty.
    if (m_strPartCode.IsEmpty())
        return;
    COleDateTime from, to;
    m_ctlDateFrom.GetTime(from);
    m_ctlDateTo.GetTime(to);
    bool reversed = false;
    const CString condition = DateCondition(from, to, &reversed);
    // After the message the load still runs, with no date filter.
    if (reversed)
        AfxMessageBox("开始日期与结束日期不匹配...");
    const CString sql = BuildLoadSql(condition);
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // Appends each record as a row of kDesignColumnCount text columns.
        AppendTextRows(m_list, rs, kDesignColumnCount);
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        // A failed query is reported together with its SQL, and the list keeps whatever was
        // already appended.
        theApp.ReportSqlError(e, sql);
    }
}

void CPartDesignHistoryDlg::OnPickPart() {
    UpdateData(TRUE);
    // Search mode uses the select dialog seeded with the current code, otherwise the part browser
    // is used; cancelling either one changes nothing.
    if (m_bSearchMode) {
        CPartSelectDlg dlg;
        dlg.m_strCode = m_strPartCode;
        if (dlg.DoModal() != IDOK)
            return;
        m_strPartCode = dlg.m_strSelCode;
        m_strPartName = dlg.m_strSelName;
    } else {
        CPartBrowseDlg dlg;
        dlg.m_childFilter = 2;
        if (dlg.DoModal() != IDOK)
            return;
        m_strPartCode = dlg.m_partCode;
        m_strPartName = dlg.m_partName;
    }
    UpdateData(FALSE);
    LoadList();
}

CString CPartDesignHistoryDlg::SelectedFileId() const {
    const int row = GetFirstSelectedItem(m_list);
    // Column 2 holds the file id; with no selection, the result is an empty string.
    return row < 0 ? CString() : m_list.GetItemText(row, 2);
}

void CPartDesignHistoryDlg::OnDocProperty() {
    const int row = GetFirstSelectedItem(m_list);
    if (row < 0)
        return;
    CWorkDocPropertyDlg dlg;
    dlg.FileID = m_list.GetItemText(row, 2);
    dlg.DoModal();
}

void CPartDesignHistoryDlg::OnDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    OnDocProperty();
}

// The review flow chart of the row's document, opened as ShowTeamTaskAuditFlow opens it.
void CPartDesignHistoryDlg::OnAuditFlow() {
    // Needs a selected row and the document's review info; if either is missing, no dialog opens.
    if (GetFirstSelectedItem(m_list) < 0)
        return;
    CWorkDocAuditInfo info;
    if (!info.ReadDocAuditInfo(SelectedFileId()))
        return;
    CTaskAuditFlowDlg dlg(nullptr);
    // A read-only view: nothing is submitted and nothing is written back to the task.
    dlg.m_bReadOnly = 1;
    dlg.m_bSubmitMode = 0;
    dlg.m_bWriteToTask = 0;
    dlg.m_strAuditMode = info.AuditingType;
    dlg.m_strAuditModel = info.AuditingModel;
    dlg.m_strAuditorName = info.AuditorName;
    dlg.DoModal();
}

void CPartDesignHistoryDlg::OnAuditResult() {
    if (GetFirstSelectedItem(m_list) < 0)
        return;
    // A setting value of 2 selects the work-document result dialog; any other value, with 0 as the
    // default, selects the design-document one.
    if (ReadSettingInt("设计过程管理", "红线批注工具", "0") == 2) {
        CWorkDocAuditResultDlg dlg(nullptr);
        dlg.FileID = SelectedFileId();
        dlg.DoModal();
    } else {
        CDesignDocAuditResultDlg dlg(nullptr);
        dlg.FileID = SelectedFileId();
        dlg.DoModal();
    }
}
