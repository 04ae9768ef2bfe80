/*
 * Shows a task's change text in a rich edit, with the task's number, state and today's date, and
 * returns the edited text in m_strText when OK closes it. OnInitDialog looks the task up by
 * project path and name first; if no row is found, OK stays disabled, so only cancel, open and
 * save remain. The text can be loaded from a file or saved to one through the edit control.
 */
#include "projects/TaskChangeNoticeDlg.h"

#include "core/ComError.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"

namespace {

using D = CTaskChangeNoticeDlg;

const vq::DialogTemplate kNoticeTemplate{
    "任务更改通知单",
    {vq::Label("项目编号:"), vq::EditBox(D::kNumberId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("工作状态:", vq::kBeside), vq::EditBox(D::kStateId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("日期:", vq::kBeside), vq::EditBox(D::kDateId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("更改内容", vq::kNoLayoutFlags, 0, D::kTextLabelId), vq::RichEdit(D::kTextId, vq::kFill),
     vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside),
     vq::PushButton(D::kOpenId, "打开...", vq::kBeside), vq::PushButton(D::kSaveId, "存储...", vq::kBeside)},
    CSize(560, 420)};
const vq::TemplateListing kNoticeTemplateListing(kNoticeTemplate);

} // namespace

BEGIN_MESSAGE_MAP(CTaskChangeNoticeDlg, CDialog)
    ON_BN_CLICKED(kOpenId, &CTaskChangeNoticeDlg::OnOpenFile)
    ON_BN_CLICKED(kSaveId, &CTaskChangeNoticeDlg::OnSaveFile)
END_MESSAGE_MAP()

CTaskChangeNoticeDlg::CTaskChangeNoticeDlg(CWnd* parent) : CDialog(kNoticeTemplate, parent) {
    m_text.m_pMenuOwner = this;
}

void CTaskChangeNoticeDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kTextId, m_text);
    DDX_Text(pDX, kNumberId, m_strTaskNo);
    DDX_Text(pDX, kStateId, m_strWorkState);
    DDX_Text(pDX, kDateId, m_strDate);
}

BOOL CTaskChangeNoticeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    // Overwrites m_strTaskNo with the number stored for this path and name, so the shown number
    // comes from the database whenever the row exists.
    ReadTaskRow();
    if (!m_bRowFound)
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    CString caption;
    caption.Format("任务更改内容 - %s[%s]", m_strTaskName, m_strTaskNo);
    SetWindowText(caption);
    SetDlgItemText(kTextLabelId, "更改内容");
    m_text.SetMarginFromWidth();
    // The date shown is always the day the dialog opens, not one read from the task.
    m_strDate = CTime::GetCurrentTime().Format("%Y-%m-%d");
    UpdateData(FALSE);
    // The rich edit is not part of DoDataExchange, so the passed-in text is set on it directly
    // after UpdateData.
    if (!m_strText.IsEmpty())
        m_text.SetWindowText(m_strText);
    return TRUE;
}

void CTaskChangeNoticeDlg::ReadTaskRow() {
    CString sql;
    sql.Format("Select ProjectNo,CurrentRev From ProjectManage WHERE ProjectPath='%s' AND ProjectName='%s'",
               SqlQuote(m_strProjectPath), SqlQuote(m_strTaskName));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            m_strTaskNo = VariantToString(rs->GetCollect(0L));
            m_bRowFound = true;
        }
        // The recordset is closed only when the application's close mode is non-zero.
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        // A database error is reported and the dialog still opens.
        ReportComError(e);
    }
}

void CTaskChangeNoticeDlg::OnOK() {
    // Only OK copies the text back; cancel leaves m_strText as the caller set it.
    m_strText = m_text.GetWindowTextValue();
    EndDialog(IDOK);
}

void CTaskChangeNoticeDlg::OnOpenFile() {
    m_text.OpenFileAsked(this, MB_ICONWARNING);
}

void CTaskChangeNoticeDlg::OnSaveFile() {
    m_text.SaveFileAsked(this);
}
