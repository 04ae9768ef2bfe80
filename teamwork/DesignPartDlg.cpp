/*
 * Shows and stores one design part of a work task. OnInitDialog takes the connection and login
 * from the application, reads the work and the parent link for the later guard, and, when opened
 * on a code, shows the stored row's fields and opens row edits over the part and its link. The
 * pick buttons only fill fields. OnOK checks the code and name and runs StorePart, which in one
 * transaction takes the guard, merges what other clients changed, replaces the link and the row,
 * and commits; the dialog closes only after a commit.
 */
#include "teamwork/DesignPartDlg.h"

#include "controls/UserBrowseDlg.h"
#include "core/ComError.h"
#include "core/SqlTransaction.h"
#include "core/StoredRowEdit.h"
#include "core/VqDesignTaskApp.h"
#include "parts/PartBrowseDlg.h"
#include "parts/PartSelectDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "projects/ProjectTaskRecords.h"
#include "teamwork/SelectWorkPartDlg.h"
#include "teamwork/WorkPartIds.h"

#include <cstdlib>

using namespace teamwork::part_ids;

namespace {

constexpr DWORD kDesignPartReadOnlyEdit = ES_AUTOHSCROLL | ES_READONLY;
// Names what is not done when a store is refused: it is the guard's text, and it ends the conflict
// message near the end of StorePart.
constexpr const char* kNotStored = "保存零部件";

// Read-only edits show the save date, the design flag, the responsible user and the task number;
// the trusted-user label, edit and button are laid out hidden, yet TrastUser still passes through
// DDX and into the stored row.
const vq::DialogTemplate kDesignPartTemplate{
    "增加设计零部件",
    {vq::Label("零部件图号"),
     vq::EditBox(kPartCode),
     vq::PushButton(kSelectPart, "选择...", vq::kBeside),
     vq::PushButton(kBorrowPart, "借用...", vq::kBeside),
     vq::CheckBox(kQueryMode, "查询模式", vq::kBeside),
     vq::Label("零部件图名"),
     vq::EditBox(kPartName),
     vq::Label("存储日期"),
     vq::EditBox(kSaveDate, vq::kNoLayoutFlags, kDesignPartReadOnlyEdit),
     vq::Label("是否已设计", vq::kBeside),
     vq::EditBox(kUsedFlag, vq::kBeside, kDesignPartReadOnlyEdit),
     vq::Label("负责人"),
     vq::EditBox(kUserName, vq::kNoLayoutFlags, kDesignPartReadOnlyEdit),
     vq::Label("对应任务号", vq::kBeside),
     vq::EditBox(kWorkId, vq::kBeside, kDesignPartReadOnlyEdit),
     vq::CheckBox(kIsAssemble, "部件或产品"),
     vq::Label("委托", vq::kHidden),
     vq::EditBox(kTrastUser, vq::kHidden),
     vq::PushButton(kPickTrastUser, "...", vq::kBeside | vq::kHidden),
     vq::Label("备注"),
     vq::EditBox(kNote),
     vq::DefPushButton(IDOK, "确定"),
     vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};
const vq::TemplateListing kDesignPartTemplateListing(kDesignPartTemplate);

// A part code under a change task's second work ("[M]#002" after the first character) may stand
// in several structures while the change-task switch is on.
bool ChangeTaskParent(const CString& upCode) {
    return theApp.m_nUseChangeTask && upCode.Find("[M]#002") >= 1;
}

} // namespace

BEGIN_MESSAGE_MAP(CDesignPartDlg, CDialog)
    ON_BN_CLICKED(kSelectPart, &CDesignPartDlg::OnSelectPart)
    ON_BN_CLICKED(kBorrowPart, &CDesignPartDlg::OnBorrowPart)
    ON_BN_CLICKED(kPickTrastUser, &CDesignPartDlg::OnPickTrustUser)
END_MESSAGE_MAP()

CDesignPartDlg::CDesignPartDlg(CWnd* parent) : CDialog(kDesignPartTemplate, parent) {}

void CDesignPartDlg::DoDataExchange(CDataExchange* pDX) {
    // PlaceInTree, UpCode and OldPartCode have no control: only the members below travel between
    // the window and the dialog.
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kPartCode, PartCode);
    DDX_Text(pDX, kPartName, PartName);
    DDX_Text(pDX, kSaveDate, SaveDate);
    DDX_Text(pDX, kUsedFlag, UsedFlag);
    DDX_Text(pDX, kUserName, UserName);
    DDX_Text(pDX, kWorkId, WorkID);
    DDX_Check(pDX, kIsAssemble, IsAssemble);
    DDX_Text(pDX, kTrastUser, TrastUser);
    DDX_Text(pDX, kNote, Note);
    DDX_Check(pDX, kQueryMode, QueryMode);
}

BOOL CDesignPartDlg::OnInitDialog() {
    CWaitCursor wait;
    Connection = theApp.m_pConnPDM;
    // CloseMode decides whether each recordset this dialog opens is closed explicitly after
    // reading.
    CloseMode = theApp.m_nAdoCloseMode;
    LoginName = theApp.m_strLoginUser;
    // A new part defaults its responsible and trusted user to the login; ShowStoredPart overwrites
    // them with non-empty stored values.
    UserName = LoginName;
    TrastUser = LoginName;
    // Shown only: the stored save time is taken when OK is pressed.
    SaveDate = CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M");
    // The code given on opening marks a replacement; it stays fixed while the user picks or types
    // another PartCode.
    OldPartCode = PartCode;
    // Set before the stored row is read, so a stored IsAssemble still wins over this default.
    if (PlaceInTree)
        IsAssemble = 1;
    ReadWhereStored();
    if (!OldPartCode.IsEmpty()) {
        // Runs before the row edits open, so the fields handed to Open are those just shown from
        // the stored row.
        ShowStoredPart();
        m_storedPart = std::make_unique<CStoredRowEdit>(
            "TeamWorkPart",
            std::vector<std::pair<CString, CString>>{{"WorkID", WorkID}, {"PartCode", OldPartCode}});
        // A row that cannot be opened leaves no edit: MergeStoredPart then skips it and the values
        // on screen are stored as they stand.
        if (!m_storedPart->Open(PartFields()))
            m_storedPart.reset();
        if (PlaceInTree) {
            m_storedLink = std::make_unique<CStoredRowEdit>(
                "TeamWorkPartTree",
                std::vector<std::pair<CString, CString>>{{"WorkID", WorkID},
                                                         {"UpCode", UpCode.IsEmpty() ? WorkID : UpCode},
                                                         {"DCode", OldPartCode}});
            if (!m_storedLink->Open(LinkFields()))
                m_storedLink.reset();
        }
    }
    // Called last, so the controls take the member values set above.
    CDialog::OnInitDialog();
    return TRUE;
}

// --- Picking ----------------------------------------------------------------------------------

void CDesignPartDlg::OnSelectPart() {
    // The typed code goes into the picker; UpdateData(FALSE) then shows the pick, or the unchanged
    // fields after a cancel.
    UpdateData(TRUE);
    CSelectWorkPartDlg dlg(this);
    dlg.m_strScopeCode = WorkID;
    dlg.m_bTaskScope = 0;
    dlg.m_strPartCode = PartCode;
    if (dlg.DoModal() == IDOK) {
        PartCode = dlg.m_strPartCode;
        PartName = dlg.m_strPartName;
    }
    UpdateData(FALSE);
}

void CDesignPartDlg::OnBorrowPart() {
    UpdateData(TRUE);
    CString code, name, product;
    bool chosen = false;
    // QueryMode chooses a search dialog over a browse dialog; each gives a code, a name and the
    // product it is borrowed from.
    if (QueryMode) {
        CPartSelectDlg dlg(this);
        dlg.m_strCode = PartCode;
        if (dlg.DoModal() == IDOK) {
            code = dlg.m_strSelCode;
            name = dlg.m_strSelName;
            product = dlg.m_strSelProduct;
            chosen = true;
        }
    } else {
        CPartBrowseDlg dlg(this);
        dlg.m_childFilter = 2;
        if (dlg.DoModal() == IDOK) {
            code = dlg.m_partCode;
            name = dlg.m_partName;
            product = dlg.m_resultProductCode;
            chosen = true;
        }
    }
    if (chosen) {
        PartCode = code;
        PartName = name;
        // A borrow replaces the note with the product, dropping any text typed there before.
        Note.Format("借用 %s", product);
    }
    UpdateData(FALSE);
}

void CDesignPartDlg::OnPickTrustUser() {
    UpdateData(TRUE);
    CUserBrowseDlg dlg(this);
    dlg.m_strLogName = TrastUser;
    if (dlg.DoModal() == IDOK)
        TrastUser = dlg.m_strLogName;
    UpdateData(FALSE);
}

// --- Storing ----------------------------------------------------------------------------------

bool CDesignPartDlg::FindPartInTree(CString& message) {
    message.Empty();
    CString sql;
    // Searches the links of every work, not only this one, for the code.
    sql.Format("SELECT WorkID, UpCode, DName FROM TeamWorkPartTree WHERE DCode='%s'", SqlQuote(PartCode));
    std::vector<CString> link;
    bool found = false;
    // False only when the read fails; a code linked nowhere returns true with an empty message.
    if (!ReadFirstRowTexts(sql, link, found))
        return false;
    if (found)
        message.Format("指定零部件已存在，位于：\n\n  任务：%s  \n\n  部件：%s  \n\n  的 %s[%s]...",
                       CString(vq::VisibleText(link[0].str())), CString(vq::VisibleText(link[1].str())),
                       CString(vq::VisibleText(link[2].str())), CString(vq::VisibleText(PartCode.str())));
    return true;
}

bool CDesignPartDlg::NewInTree() const {
    // Example: replacing "ab-1" by "AB-1" compares equal and is not new; a part whose parent holds
    // "[M]#002" after its first character, with the switch on, is never new, so neither the
    // guard's look-up nor the final count runs for it.
    return PlaceInTree && PartCode.CompareNoCase(OldPartCode) != 0 && !ChangeTaskParent(UpCode);
}

CString CDesignPartDlg::CodeLockName() const {
    // Upper-cased so that codes differing only by case give one lock name.
    CString name = "TeamWorkPartTree:" + PartCode;
    name.MakeUpper();
    return name;
}

void CDesignPartDlg::ReadWhereStored() {
    const CString upCode = UpCode.IsEmpty() ? WorkID : UpCode;
    m_work = CGuardedRow("工作任务 " + CString(vq::VisibleText(WorkID.str())), "TeamWorkManage",
                         "WorkID='" + SqlQuote(WorkID) + "'",
                         {{"WorkState", GuardRole::State}, {"Manager", GuardRole::Owner}});
    // A work still in its manager's hands takes parts whatever its state says of that.
    m_work.AcceptStates({"待确认", "正进行中", "更改"});
    m_work.Read();
    // The default row stands for no parent: Guard adds the parent only when its What() is
    // non-empty, so a part directly under the work guards the work alone.
    m_parent = CGuardedRow();
    if (PlaceInTree && upCode.CompareNoCase(WorkID) != 0) {
        m_parent = CGuardedRow("上级零部件 " + CString(vq::VisibleText(upCode.str())), "TeamWorkPartTree",
                               "WorkID='" + SqlQuote(WorkID) + "' AND DCode='" + SqlQuote(upCode) + "'", {});
        m_parent.Read();
    }
}

CWriteGuard CDesignPartDlg::Guard() {
    // The work's lock, which the part deletion and the work's other part forms take; a new code
    // also the code's, so that two windows of two works never link one code twice.
    CWriteGuard guard(kNotStored);
    guard.Lock(projects::WorkTaskLockName(WorkID));
    // A replacement under its own code needs only the work's lock.
    if (PartCode.CompareNoCase(OldPartCode) != 0)
        guard.Lock(CodeLockName());
    guard.Row(m_work);
    if (!m_parent.What().IsEmpty())
        guard.Row(m_parent);
    // Only a new link asks where else the code is already linked.
    if (NewInTree())
        guard.Also([this](CString& linked) { return FindPartInTree(linked); });
    return guard;
}

void CDesignPartDlg::ShowStoredPart() {
    const CString upCode = UpCode.IsEmpty() ? WorkID : UpCode;
    CString partSql, linkSql;
    partSql.Format(
        "SELECT UserName, TrastUser, IsAssemble FROM TeamWorkPart WHERE WorkID='%s' AND PartCode='%s'",
        SqlQuote(WorkID), SqlQuote(OldPartCode));
    linkSql.Format("SELECT Other1 FROM TeamWorkPartTree WHERE WorkID='%s' AND UpCode='%s' AND DCode='%s'",
                   SqlQuote(WorkID), SqlQuote(upCode), SqlQuote(OldPartCode));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(partSql, Connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            const CString declarer = VariantToString(rs->GetCollect(0L));
            // Empty stored values leave the login defaults in place.
            if (!declarer.IsEmpty())
                UserName = declarer;
            const CString trusted = VariantToString(rs->GetCollect(1L));
            if (!trusted.IsEmpty())
                TrastUser = trusted;
            const CString assembly = VariantToString(rs->GetCollect(2L));
            if (!assembly.IsEmpty())
                IsAssemble = std::atoi(assembly) != 0 ? 1 : 0;
        }
        if (CloseMode && rs->GetState() == adStateOpen)
            rs->Close();
        if (PlaceInTree) {
            _RecordsetPtr link;
            link.CreateInstance();
            link->Open(linkSql, Connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
            if (!link->IsEOF())
                Note = VariantToString(link->GetCollect(0L));
            if (CloseMode && link->GetState() == adStateOpen)
                link->Close();
        }
    } catch (_com_error& e) {
        // A failed read is shown and the dialog still opens with the defaults.
        ReportComError(e);
    }
}

bool CDesignPartDlg::ReadReplacedPart(KeptPartColumns& kept) {
    CString sql;
    sql.Format("SELECT PartRev, UsedFlag, State FROM TeamWorkPart WHERE WorkID='%s' AND PartCode='%s'",
               SqlQuote(WorkID), SqlQuote(OldPartCode));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, Connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // With no row the defaults of KeptPartColumns stay: revision A, flag 0 and state 分配.
        if (!rs->IsEOF()) {
            kept.partRev = VariantToString(rs->GetCollect(0L));
            kept.usedFlag = VariantToString(rs->GetCollect(1L));
            kept.state = VariantToString(rs->GetCollect(2L));
        }
        if (CloseMode && rs->GetState() == adStateOpen)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        return false;
    }
    return true;
}

std::vector<StoredField> CDesignPartDlg::PartFields() const {
    CString assembly;
    assembly.Format("%d", IsAssemble ? 1 : 0);
    // MergeStoredPart reads the merged values by position (1 name, 2 user, 3 trusted user, 4
    // assembly): a field added before these shifts those indexes.
    return {{"PartCode", "零部件图号", PartCode},
            {"PartName", "零部件图名", PartName},
            {"UserName", "负责人", UserName},
            {"TrastUser", "委托", TrastUser},
            {"IsAssemble", "部件或产品", assembly, true}};
}

std::vector<StoredField> CDesignPartDlg::LinkFields() const {
    return {{"Other1", "备注", Note}};
}

bool CDesignPartDlg::MergeStoredPart() {
    CString unused;
    const std::vector<StoredField> part = PartFields();
    const std::vector<StoredField> link = LinkFields();
    if ((m_storedPart && !m_storedPart->PrepareUpdate(part, {}, false, unused)) ||
        (m_storedLink && !m_storedLink->PrepareUpdate(link, {}, false, unused)))
        return false;
    if (m_storedPart) {
        const std::vector<CString> merged = m_storedPart->MergedValues(part);
        // PartCode, at position 0, is not taken back: the code on screen is the one stored.
        PartName = merged[1];
        UserName = merged[2];
        TrastUser = merged[3];
        IsAssemble = std::atoi(merged[4]) != 0 ? 1 : 0;
    }
    if (m_storedLink)
        Note = m_storedLink->MergedValues(link)[0];
    return true;
}

bool CDesignPartDlg::StorePart(const CString& savedAt) {
    // A replaced part keeps its revision, its submitted flag and its state, as stored when the
    // work's lock is held.
    KeptPartColumns kept;
    // The transaction begins before the guard takes its locks and reads.
    CSqlTransaction transaction;
    CWriteGuard guard = Guard();
    if (!transaction.IsActive() || !guard.Check())
        return false;
    // Only a replacement reads the kept columns and merges; a new part is stored with the
    // defaults.
    if (!OldPartCode.IsEmpty() && (!ReadReplacedPart(kept) || !MergeStoredPart()))
        return false;
    CString sql;
    if (PlaceInTree) {
        if (!OldPartCode.IsEmpty()) {
            // UpCode is never empty here: OnOK set it to WorkID.
            sql.Format("DELETE FROM TeamWorkPartTree WHERE WorkID='%s' AND UpCode='%s' AND DCode='%s'",
                       SqlQuote(WorkID), SqlQuote(UpCode), SqlQuote(OldPartCode));
            if (!theApp.ExecuteSql(sql))
                return false;
            sql.Format("DELETE FROM TeamWorkPart WHERE WorkID='%s' AND PartCode='%s'", SqlQuote(WorkID),
                       SqlQuote(OldPartCode));
            if (!theApp.ExecuteSql(sql))
                return false;
        }
        // Any link of the new code under this parent goes first, so the insert leaves one; for a
        // same-code replacement this repeats the delete above.
        sql.Format("DELETE FROM TeamWorkPartTree WHERE WorkID='%s' AND UpCode='%s' AND DCode='%s'",
                   SqlQuote(WorkID), SqlQuote(UpCode), SqlQuote(PartCode));
        if (!theApp.ExecuteSql(sql))
            return false;
        sql.Format(
            "INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName, Other1) VALUES('%s', '%s', '%s', "
            "'%s', '%s')",
            SqlQuote(WorkID), SqlQuote(UpCode), SqlQuote(PartCode), SqlQuote(PartName), SqlQuote(Note));
        if (!theApp.ExecuteSql(sql))
            return false;
        if (!OldPartCode.IsEmpty()) {
            // Children of the old code move under the new one; with an unchanged code this
            // rewrites UpCode to its own value.
            sql.Format("UPDATE TeamWorkPartTree SET UpCode='%s' WHERE WorkID='%s' AND UpCode='%s'",
                       SqlQuote(PartCode), SqlQuote(WorkID), SqlQuote(OldPartCode));
            if (!theApp.ExecuteSql(sql))
                return false;
        }
    }
    // Whether the code names a part already (of any work); read inside the transaction, so that
    // the row of the replaced part no longer counts.
    sql.Format("SELECT PartName FROM TeamWorkPart WHERE PartCode='%s'", SqlQuote(PartCode));
    CString existing;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, Connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF())
            existing = VariantToString(rs->GetCollect(0L));
        if (CloseMode && rs->GetState() == adStateOpen)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        return false;
    }
    // Without PlaceInTree a code stored in any work is refused; with it, a part of another work is
    // only linked here and its row is not stored again.
    if (!existing.IsEmpty() && !PlaceInTree) {
        CString message;
        message.Format("零部件图号已存在：%s[%s]", CString(vq::VisibleText(PartCode.str())),
                       CString(vq::VisibleText(existing.str())));
        AfxMessageBox(message);
        return false;
    }
    // A part replaced under its own code gets its row back even when another work has a part of
    // that code: the row deleted above was this work's.
    const bool sameCode = !OldPartCode.IsEmpty() && PartCode.CompareNoCase(OldPartCode) == 0;
    if (existing.IsEmpty() || sameCode) {
        // The flag is inserted unquoted, so it is rewritten as a number: " 1" gives 1, "x" gives
        // 0, and an empty flag stores NULL.
        const CString usedFlag = kept.usedFlag.IsEmpty()
                                     ? CString("NULL")
                                     : CString(std::to_string(std::atoi(kept.usedFlag)).c_str());
        sql.Format(
            "INSERT INTO TeamWorkPart (WorkID, PartCode, PartName, PartRev, UserName, TrastUser, SaveDate, "
            "UsedFlag, IsAssemble, State) VALUES('%s', '%s', '%s', '%s', '%s', '%s', '%s', %s, %d, '%s')",
            SqlQuote(WorkID), SqlQuote(PartCode), SqlQuote(PartName), SqlQuote(kept.partRev),
            SqlQuote(UserName), SqlQuote(TrastUser), SqlQuote(savedAt), usedFlag, IsAssemble ? 1 : 0,
            SqlQuote(kept.state));
        if (!theApp.ExecuteSql(sql))
            return false;
    }
    // A link of the code that a client taking none of our locks stored after the re-read.
    if (NewInTree()) {
        CString text, count;
        text.Format("零部件图号 %s 已被其他用户存储，本次没有%s。", CString(vq::VisibleText(PartCode.str())),
                    kNotStored);
        count.Format("SELECT count(*) FROM TeamWorkPartTree WHERE DCode='%s'", SqlQuote(PartCode));
        // The count must be exactly 1, the link inserted above; a second one means another client
        // linked the code meanwhile.
        if (!guard.CountAfter(count, 1).NothingCame(text))
            return false;
    }
    // Every failure above returns before this commit.
    return transaction.Commit();
}

void CDesignPartDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // The trimmed values are shown back before the checks, so the user sees what is checked and
    // stored.
    PartCode.Trim();
    PartName.Trim();
    UpdateData(FALSE);
    if (PartCode.IsEmpty()) {
        AfxMessageBox("未指定零部件图号...");
        return;
    }
    if (PartName.IsEmpty()) {
        AfxMessageBox("未指定零部件名称...");
        return;
    }
    CWaitCursor wait;
    // Taken once, so each run of StorePart writes the same save time.
    const CString savedAt = CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M");
    // Gives StorePart's statements the same parent key that OnInitDialog and ReadWhereStored use
    // for a part under the work.
    if (PlaceInTree && UpCode.IsEmpty())
        UpCode = WorkID;
    // A store the database refused as a conflict with another client's write at the same moment is
    // judged and run again: the judging then says what the other client stored.
    if (!RunAgainAfterConflict([&] { return StorePart(savedAt); }))
        return;
    // Reached only after a committed store; every failure keeps the dialog open for another try.
    EndDialog(IDOK);
}
