/*
 * Shows the stored properties of one work document in read-only boxes and, from the "文档浏览" check
 * box, fetches the document and opens it. OnInitDialog takes the connection, database type and
 * close mode from the application. ReadDocument then fills the document fields from TeamWorkResult
 * by FileID, and ReadWorkTask adds the task name and manager from TeamWorkManage. ReadWorkTask
 * uses the work ID that the document read produced, or the one the caller set. Each showing of the
 * properties and each fetch is written to the team-work log.
 */
#include "teamwork/WorkDocPropertyDlg.h"

#include "controls/DocViewLauncher.h"
#include "core/ComError.h"
#include "core/DocumentFetch.h"
#include "core/FileInfo.h"
#include "core/InstallPath.h"
#include "core/ItemText.h"
#include "core/TeamWorkLog.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/maker/FileStore.h"
#include "platform/ui/DataExchange.h"
#include "teamwork/WorkDocumentBrowse.h"

namespace {

using DocPropertyDlg = CWorkDocPropertyDlg;
// Every edit box in the template gets these styles, so the dialog only shows values and never
// takes typed input.
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | ES_READONLY;

// Each edit box ID here is bound to a member in DoDataExchange, and the "文档浏览" check box is bound
// to m_bBrowse. Clicking that box runs OnBrowse through the message map.
const vq::DialogTemplate kWorkDocPropertyTemplate{
    "工作文档属性",
    {vq::Label("文档编号:"),
     vq::EditBox(DocPropertyDlg::kFileIdId, vq::kNoLayoutFlags, kReadOnly),
     vq::Label("文档名称:", vq::kBeside),
     vq::EditBox(DocPropertyDlg::kFilePromptId, vq::kBeside, kReadOnly),
     vq::Label("文档类型:"),
     vq::EditBox(DocPropertyDlg::kFileTypeId, vq::kNoLayoutFlags, kReadOnly),
     vq::Label("文档大小:", vq::kBeside),
     vq::EditBox(DocPropertyDlg::kFileSizeId, vq::kBeside, kReadOnly),
     vq::Label("文档日期:"),
     vq::EditBox(DocPropertyDlg::kFileDateId, vq::kNoLayoutFlags, kReadOnly),
     vq::Label("提交日期:", vq::kBeside),
     vq::EditBox(DocPropertyDlg::kSaveDateId, vq::kBeside, kReadOnly),
     vq::Label("所属任务号:"),
     vq::EditBox(DocPropertyDlg::kWorkIdId, vq::kNoLayoutFlags, kReadOnly),
     vq::Label("所属任务名:", vq::kBeside),
     vq::EditBox(DocPropertyDlg::kWorkNameId, vq::kBeside, kReadOnly),
     vq::Label("负责人:"),
     vq::EditBox(DocPropertyDlg::kManagerId, vq::kNoLayoutFlags, kReadOnly),
     vq::Label("标记:", vq::kBeside),
     vq::EditBox(DocPropertyDlg::kLabelId, vq::kBeside, kReadOnly),
     vq::Label("状  态:"),
     vq::EditBox(DocPropertyDlg::kStateId, vq::kNoLayoutFlags, kReadOnly),
     vq::Label("提交评审日期:", vq::kBeside),
     vq::EditBox(DocPropertyDlg::kSubmitDateId, vq::kBeside, kReadOnly),
     vq::Label("流程名称:"),
     vq::EditBox(DocPropertyDlg::kModelId, vq::kNoLayoutFlags, kReadOnly),
     vq::Label("评审人:"),
     vq::EditBox(DocPropertyDlg::kAuditorsId, vq::kNoLayoutFlags, kReadOnly),
     vq::CheckBox(DocPropertyDlg::kBrowseId, "文档浏览"),
     vq::PushButton(IDCANCEL, "退出", vq::kBeside)}};

// Ties the template to IDD, the resource ID that the constructor passes to CDialog.
const vq::TemplateRegistration kWorkDocPropertyRegistration(DocPropertyDlg::IDD, kWorkDocPropertyTemplate);

} // namespace

BEGIN_MESSAGE_MAP(CWorkDocPropertyDlg, CDialog)
    ON_BN_CLICKED(CWorkDocPropertyDlg::kBrowseId, &CWorkDocPropertyDlg::OnBrowse)
    ON_MESSAGE(CWorkDocPropertyDlg::kUncheckBrowse, &CWorkDocPropertyDlg::OnUncheckBrowse)
END_MESSAGE_MAP()

CWorkDocPropertyDlg::CWorkDocPropertyDlg(CWnd* parent) : CDialog(IDD, parent) {}

// UpdateData(FALSE) pushes the members into the boxes. UpdateData(TRUE) reads them back; since
// every edit box is read-only, only m_bBrowse can have changed.
void CWorkDocPropertyDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kSaveDateId, m_strSaveDate);
    DDX_Text(pDX, kFileDateId, m_strFileDate);
    DDX_Text(pDX, kFilePromptId, m_strFilePrompt);
    DDX_Text(pDX, kFileIdId, FileID);
    DDX_Text(pDX, kFileSizeId, m_strFileSize);
    DDX_Text(pDX, kFileTypeId, m_strFileType);
    DDX_Text(pDX, kManagerId, m_strManager);
    DDX_Text(pDX, kWorkNameId, m_strWorkName);
    DDX_Text(pDX, kWorkIdId, m_strWorkID);
    DDX_Text(pDX, kLabelId, m_strFileLabel);
    DDX_Text(pDX, kStateId, m_strState);
    DDX_Check(pDX, kBrowseId, m_bBrowse);
    DDX_Text(pDX, kModelId, m_strAuditingModel);
    DDX_Text(pDX, kAuditorsId, m_strAuditorName);
    DDX_Text(pDX, kSubmitDateId, m_strSubmitDate);
}

// Returns TRUE so the dialog's default focus applies. The log line is written even when neither ID
// was set; its names are then empty.
BOOL CWorkDocPropertyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    // The connection is shared with the application; PostNcDestroy gives up this dialog's
    // reference.
    m_pConnection = theApp.m_pConnPDM;
    m_nDatabaseType = theApp.m_nDatabaseType;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    if (!FileID.IsEmpty())
        ReadDocument();
    // m_strWorkID may have just been filled from the first column of ReadDocument's row, so this
    // read has to follow it.
    if (!m_strWorkID.IsEmpty())
        ReadWorkTask();
    UpdateData(FALSE);
    CString prompt;
    prompt.Format("在任务 %s[%s] 中浏览文档：%s[%s] 的属性信息", m_strWorkName, m_strWorkID, m_strFilePrompt,
                  FileID);
    WriteLog(prompt);
    if (!ShowBrowse)
        GetDlgItem(kBrowseId)->ShowWindow(SW_HIDE);
    return TRUE;
}

// When no row matches FileID, the fields keep whatever values they had. A database error is shown,
// and the dialog still opens.
void CWorkDocPropertyDlg::ReadDocument() {
    CString sql;
    sql.Format(
        "SELECT WorkID, FilePrompt, FileName, FileSize, FileDate, FileType, FileLabel, SaveDate, State, "
        "AuditingModel, AuditorName, Other3 FROM TeamWorkResult WHERE FileID='%s'",
        SqlQuote(FileID));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            // The order of targets must match the SELECT list column by column: WorkID lands in
            // m_strWorkID, and the last column, Other3, lands in m_strSubmitDate.
            CString* targets[] = {&m_strWorkID,   &m_strFilePrompt,    &m_strFileName,    &m_strFileSize,
                                  &m_strFileDate, &m_strFileType,      &m_strFileLabel,   &m_strSaveDate,
                                  &m_strState,    &m_strAuditingModel, &m_strAuditorName, &m_strSubmitDate};
            long column = 0;
            for (CString* target : targets)
                *target = VariantToString(rs->GetCollect(column++));
        }
        // The recordset is closed only when the application's close mode asks for it; otherwise
        // only the smart pointer's reference is released at the end of the block.
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

void CWorkDocPropertyDlg::ReadWorkTask() {
    CString sql;
    sql.Format("SELECT WorkName, Manager FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(m_strWorkID));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            m_strWorkName = VariantToString(rs->GetCollect(0L));
            m_strManager = VariantToString(rs->GetCollect(1L));
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

// All log entries of this dialog are keyed by the document's FileID under the action "浏览".
void CWorkDocPropertyDlg::WriteLog(const CString& prompt) {
    CTeamWorkLog log;
    log.WriteLog(FileID, "浏览", "浏览文档", prompt);
}

// The click has already toggled the box, so reading it back first means unchecking does nothing
// and only checking fetches.
void CWorkDocPropertyDlg::OnBrowse() {
    UpdateData(TRUE);
    if (!m_bBrowse)
        return;
    CWaitCursor wait;
    BrowseDocument();
}

void CWorkDocPropertyDlg::BrowseDocument() {
    // The copy goes into the dialog's own folder, under the name that WorkDocumentTempPath builds
    // from the ID and the stored file name.
    const CString tempPath = WorkDocumentTempPath(m_copies.Path(), FileID, m_strFileName);
    CString sql;
    // For database type 2, the stored FileID is compared with its trailing blanks trimmed.
    sql.Format(m_nDatabaseType == 2
                   ? "SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE rtrim(FileID)='%s'"
                   : "SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='%s'",
               SqlQuote(FileID));
    CVQSaveFileToDB store;
    // An empty result from PopFileFromDB means the fetch failed; the failure is reported and
    // nothing is logged or opened.
    if (store.PopFileFromDB(sql, tempPath, "DocContent", FileID, m_strFileName).IsEmpty()) {
        ReportStoredFetchFailure(m_strFileName, store, "文档下载失败!");
        return;
    }
    CString prompt;
    prompt.Format("在任务 %s[%s] 中浏览文档：%s[%s]", m_strWorkName, m_strWorkID, m_strFilePrompt, FileID);
    WriteLog(prompt);
    OpenFetchedWorkDocument(tempPath, FileID);
}

// Clears the check box without touching the other fields: it reads the controls in, resets
// m_bBrowse, then writes all of them back.
LRESULT CWorkDocPropertyDlg::OnUncheckBrowse(WPARAM, LPARAM) {
    UpdateData(TRUE);
    m_bBrowse = 0;
    UpdateData(FALSE);
    return 1;
}

void CWorkDocPropertyDlg::PostNcDestroy() {
    m_pConnection = nullptr;
    CDialog::PostNcDestroy();
}
