/*
 * Edits one assisting-review task's auditor and work request. OnInitDialog reads the stored task
 * and opens a CStoredRowEdit on its four-part key with those values. OnOK refuses an auditor who
 * already holds another task of the step. It then passes the current fields to StoreChanges under
 * the task's lock in one transaction. In read-only mode the browse button is disabled, the request
 * edit cannot be typed into, and OK closes without writing.
 */
#include "changeorders/ECONextAuditTaskItemDlg.h"

#include "controls/UserBrowseDlg.h"
#include "core/ComError.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"

namespace {

using NextTaskItemDlg = CECONextAuditTaskItemDlg;

const vq::DialogTemplate kItemTemplate{
    "更改单—协助评审任务",
    {vq::Label("任务名称:"),
     vq::EditBox(NextTaskItemDlg::kAuditNameId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("负责人:"),
     vq::EditBox(NextTaskItemDlg::kAuditorId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::PushButton(NextTaskItemDlg::kAuditorButtonId, "...", vq::kBeside), vq::Label("工作要求:"),
     vq::EditBox(NextTaskItemDlg::kRequestId, vq::kBeside,
                 ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL),
     vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside)},
    CSize(420, 260)};
const vq::TemplateRegistration kItemRegistration(CECONextAuditTaskItemDlg::IDD, kItemTemplate);

} // namespace

BEGIN_MESSAGE_MAP(CECONextAuditTaskItemDlg, CDialog)
    ON_BN_CLICKED(CECONextAuditTaskItemDlg::kAuditorButtonId, &CECONextAuditTaskItemDlg::OnBrowseAuditor)
END_MESSAGE_MAP()

CECONextAuditTaskItemDlg::CECONextAuditTaskItemDlg(CWnd* parent) : CDialog(IDD, parent) {}

CECONextAuditTaskItemDlg::~CECONextAuditTaskItemDlg() {
    m_pConnection = nullptr;
}

void CECONextAuditTaskItemDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kAuditorId, m_strAuditor);
    DDX_Text(pDX, kAuditNameId, m_strAuditName);
    DDX_Text(pDX, kRequestId, m_strRequest);
}

BOOL CECONextAuditTaskItemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    LoadTask();
    // Created after LoadTask so that Open is given the values just read; StoredFields reads the
    // members, so this order matters.
    m_storedRow = std::make_unique<CStoredRowEdit>(
        "ECONextAuditManage", std::vector<std::pair<CString, CString>>{{"ECOGroup", m_strECOGroup},
                                                                       {"ECONo", m_strECONo},
                                                                       {"UpAuditName", m_strUpAuditName},
                                                                       {"AuditName", m_strAuditName}});
    m_storedRow->Open(StoredFields());
    // Shows the loaded auditor and request together with the caller's task name.
    UpdateData(FALSE);
    if (m_bReadOnly) {
        GetDlgItem(kAuditorButtonId)->EnableWindow(FALSE);
        static_cast<CEdit*>(GetDlgItem(kRequestId))->SetReadOnly(TRUE);
    }
    return TRUE;
}

void CECONextAuditTaskItemDlg::LoadTask() {
    CString sql;
    sql.Format("SELECT Auditor, AuditRequest FROM ECONextAuditManage WHERE ECOGroup='%s' AND ECONo='%s' AND "
               "UpAuditName='%s' AND AuditName='%s'",
               SqlQuote(m_strECOGroup), SqlQuote(m_strECONo), SqlQuote(m_strUpAuditName),
               SqlQuote(m_strAuditName));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // With no row, the members keep the values the caller set.
        if (!rs->IsEOF()) {
            m_strAuditor = VariantToString(rs->GetCollect(0L));
            m_strRequest = VariantToString(rs->GetCollect(1L));
        }
        // The recordset is closed explicitly only when the application's close mode asks for it.
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

void CECONextAuditTaskItemDlg::OnBrowseAuditor() {
    // Reads the edits first, so a request typed before browsing survives the UpdateData(FALSE)
    // below.
    UpdateData(TRUE);
    CUserBrowseDlg dlg;
    dlg.m_strLogName = m_strAuditor;
    if (dlg.DoModal() != IDOK)
        return;
    m_strAuditor = dlg.m_strLogName;
    UpdateData(FALSE);
}

// The rule of adding holds on change too: one task of a step per account, whatever its case.
bool CECONextAuditTaskItemDlg::HoldsAnotherTask(const CString& auditor) {
    // An empty auditor never counts as a clash.
    if (auditor.IsEmpty())
        return false;
    CString sql;
    // AuditName<> leaves out this task itself, so keeping its own auditor is not refused. Upper on
    // both sides makes 'abc' and 'ABC' one account.
    sql.Format("SELECT count(*) FROM ECONextAuditManage WHERE ECOGroup='%s' AND ECONo='%s' AND "
               "UpAuditName='%s' AND AuditName<>'%s' AND Upper(Auditor)=Upper('%s')",
               SqlQuote(m_strECOGroup), SqlQuote(m_strECONo), SqlQuote(m_strUpAuditName),
               SqlQuote(m_strAuditName), SqlQuote(auditor));
    // Only a count above zero refuses; any other result, negative included, lets the store go on.
    return theApp.GetSqlInt(sql) > 0;
}

void CECONextAuditTaskItemDlg::OnOK() {
    // Read-only: the values shown are the stored ones; nothing is written.
    if (m_bReadOnly) {
        EndDialog(IDOK);
        return;
    }
    UpdateData(TRUE);
    if (HoldsAnotherTask(m_strAuditor)) {
        AfxMessageBox("选定的评审负责人已经有评审任务，不能再分配...");
        return;
    }
    // Under the task's lock, the fields the user changed over the task as stored now; nothing
    // (one box, the dialog stays open) when another client changed the same field or deleted it.
    CSqlTransaction transaction;
    // A failed begin, lock, store or commit returns with the dialog still open. The caller then
    // gets no IDOK and leaves its list row as it was.
    if (!transaction.IsActive() || !transaction.Lock(m_storedRow->LockName()) ||
        !m_storedRow->StoreChanges(StoredFields()) || !transaction.Commit())
        return;
    EndDialog(IDOK);
}

std::vector<StoredField> CECONextAuditTaskItemDlg::StoredFields() const {
    // Each entry is a column, its field label and the member's current value; both Open at start
    // and StoreChanges on OK take this list.
    return {{"Auditor", "负责人", m_strAuditor}, {"AuditRequest", "工作要求", m_strRequest}};
}
