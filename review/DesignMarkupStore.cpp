/*
 * Stores, finds, downloads and deletes a reviewer's markup file for one review step and round. All
 * step queries use kStepCondition with StoredAuditDate, so each round of a step has its own rows.
 * Storing reads the file, takes a sequence key on database type 2, and runs WriteRows inside
 * WriteMarkup's transaction. WriteRows takes the document and markup locks, checks the step kept
 * by KeepStep, inserts the manage row, reads its key back, inserts the package row with the bytes,
 * and then removes the earlier markup. Failures are said only after the rollback, and the fields
 * are updated only after a commit.
 */
#include "review/DesignMarkupStore.h"

#include "core/ComError.h"
#include "core/DocumentFetch.h"
#include "core/FileInfo.h"
#include "core/InstallPath.h"
#include "core/ItemText.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/File.h"
#include "platform/base/InputFile.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/com/DrawingViewer.h"
#include "platform/db/SqlText.h"
#include "platform/maker/FileStore.h"
#include "review/AuditFlowEngine.h"

#include <cstdlib>
#include <optional>

namespace {

// Every lookup, read-back and delete of a step's markup uses this condition; its AuditDate is
// StoredAuditDate, so rounds do not mix.
constexpr const char* kStepCondition =
    "TaskGroup='_T' AND FileID='%s' AND AuditName='%s' AND AuditDate='%s' AND "
    "FileGroup='_Markup'";

// Converts trimmed text to an integer; text that is not a number gives 0, which callers treat as
// no key.
long long ToKey(CString text) {
    text.Trim();
    return std::atoll(text);
}

// The first value of a statement's first row as a key; 0 when there is no row. A failure throws.
long long FirstKey(const _ConnectionPtr& connection, const CString& sql) {
    _RecordsetPtr rs;
    rs.CreateInstance();
    rs->Open(sql, connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    // Only the first column of the first row is read.
    const long long key = rs->IsEOF() ? 0 : ToKey(VariantToString(rs->GetCollect(0L)));
    rs->Close();
    return key;
}

} // namespace

// The version setting defaults to 1; it decides the tool name and the markup file extension.
CDesignMarkupStore::CDesignMarkupStore() {
    m_dVoloViewVersion = std::atof(ReadSetting("设计过程管理", "VoloView版本", "1"));
}

CString CDesignMarkupStore::MarkupToolName() const {
    if (m_dVoloViewVersion > 1.0) {
        CString name;
        name.Format("VoloView%g", m_dVoloViewVersion);
        return name;
    }
    return "VoloView1.0";
}

// Round 0 keeps the plain date; round n above 0 appends " #" and n+1, so round 1 stores the date
// followed by " #2".
CString CDesignMarkupStore::StoredAuditDate() const {
    if (m_nRound <= 0)
        return m_strAuditDate;
    CString date;
    date.Format("%s #%d", m_strAuditDate.c_str(), m_nRound + 1);
    return date;
}

// Counts the log rows for this file, task and audit date; SetRoundOfStep derives the round from
// the count.
int CDesignMarkupStore::LoggedRounds() const {
    CString sql;
    sql.Format("SELECT count(*) FROM TaskLogInformation WHERE ProjectNo='%s' AND TaskName='%s' AND Other1='%s'",
               SqlQuote(m_strFileID), SqlQuote(m_strAuditTask), SqlQuote(m_strAuditDate));
    return theApp.GetSqlInt(sql);
}

// Example: 2 logged rows give round 2 for an open step and round 1 for a finished one; 0 logged
// rows give round 0 either way.
void CDesignMarkupStore::SetRoundOfStep(const CString& stepState) {
    const int logged = LoggedRounds();
    m_nRound = stepState == "已完成" && logged > 0 ? logged - 1 : logged;
}

// Reads the markup row of the step's current round into the fields. firstRow stops after the first
// row; otherwise the last row read wins. m_bLookupFailed tells a read error from a missing row,
// and both return 0.
int CDesignMarkupStore::FindStoredMarkup(bool firstRow) {
    CString where;
    where.Format(kStepCondition, SqlQuote(m_strFileID), SqlQuote(m_strAuditTask), SqlQuote(StoredAuditDate()));
    CString sql =
        "SELECT FileLogID, FileBulk, Auditor, SaveTime, FileType, MarkupTool FROM DesignMarkupManage "
        "WHERE " +
        where;
    m_bMarkupFound = 0;
    m_bLookupFailed = 0;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF() && !(firstRow && m_bMarkupFound)) {
            m_nFileLogID = ToKey(VariantToString(rs->GetCollect(0L)));
            m_strFileBulk = VariantToString(rs->GetCollect(1L));
            m_strStoredAuditor = VariantToString(rs->GetCollect(2L));
            m_strSaveTime = VariantToString(rs->GetCollect(3L));
            m_strFileType = VariantToString(rs->GetCollect(4L));
            m_strMarkupTool = VariantToString(rs->GetCollect(5L));
            m_bMarkupFound = 1;
            rs->MoveNext();
        }
        rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        m_bMarkupFound = 0;
        m_bLookupFailed = 1;
    }
    return m_bMarkupFound;
}

// Downloads the found markup's package content into the call folder, under a name built from its
// key and type. Returns an empty path when no markup is known or the fetch fails. A downloaded
// file is recorded in m_arrTempFiles and with the application.
CString CDesignMarkupStore::DownloadMarkupFile(const CString& failureText) {
    // This failure kind stays when nothing is fetched because no markup is known.
    m_downloadFailure = vq::FetchFailure::NotOnServer;
    if (m_strFileBulk.IsEmpty() || m_nFileLogID == 0)
        return CString();
    CString name;
    name.Format("Vq_Markup_%lld%s", m_nFileLogID, MakeValidFileName(m_strFileType).c_str());
    CString sql;
    sql.Format("SELECT DocSaved, DocContent FROM DesignMarkupPackage WHERE FileLogID=%lld", m_nFileLogID);
    CWaitCursor wait;
    CVQSaveFileToDB store;
    CString path = store.PopFileFromDB(sql, m_callFolder.Path() + name, "DocContent", "PDM");
    m_downloadFailure = store.GetLastFailure();
    if (path.IsEmpty()) {
        // The fetch failure is reported under the generic kind, with the detail taken from the
        // store.
        ReportFetchFailure(name, vq::FetchFailure::Other, failureText, StoredFetchDetail(store));
        return CString();
    }
    m_arrTempFiles.Add(path);
    theApp.AddUniqueFile(path);
    return path;
}

// Path the viewer writes markup to: empty for AutoVue, an rml file for versions above 1.0 and a
// dwf file otherwise.
CString CDesignMarkupStore::MarkupFileName() const {
    if (m_bAutoVue)
        return CString();
    CString name;
    name.Format(m_dVoloViewVersion > 1.0 ? "%s_Vq_%s_%s.rml" : "%s_Vq_%s_%s.dwf", m_callFolder.Path().c_str(),
                MakeValidFileName(m_strFileID).c_str(), MakeValidFileName(m_strAuditTask).c_str());
    return name;
}

// Stores the file and then removes it. Returns 0 when there is no path or no file, -1 when storing
// failed and the file stays, and 1 when it was stored and removed.
int CDesignMarkupStore::SaveMarkup(const CString& path) {
    if (path.IsEmpty())
        return 0;
    const vq::InputFile file = ReadMarkup(path);
    if (file.Missing())
        return 0;
    if (!StoreRead(path, file))
        return -1;
    CFile::Remove(path);
    return 1;
}

// Reads at most kMaxMarkupFileBytes, as raw bytes.
vq::InputFile CDesignMarkupStore::ReadMarkup(const CString& path) {
    return vq::ReadInputFile(vq::NativePath(path), {vq::kMaxMarkupFileBytes, vq::InputText::Bytes});
}

// Used only for database type 2; returns the sequence's next value, or 0 after a read error (said
// by SayStoreFailed) or when no value came back.
long long CDesignMarkupStore::NextSequenceKey() {
    long long key = 0;
    try {
        key = FirstKey(theApp.m_pConnPDM, "SELECT Markup_FileLogID.nextVal FROM dual");
    } catch (_com_error& e) {
        SayStoreFailed(&e);
        return 0;
    }
    if (key == 0)
        AfxMessageBox("请检查数据库中是否存在名称为: Markup_FileLogID 的序列, 如果没有请联系服务商!",
                      MB_OK | MB_ICONEXCLAMATION);
    return key;
}

// With key 0 the insert leaves FileLogID to the database; otherwise it sets the key itself.
CString CDesignMarkupStore::InsertStatement(long long key, const CString& size, const CString& time,
                                            const CString& ext) const {
    // The opinion goes in with the row: a row without it never becomes visible.
    CString values;
    values.Format("'%s', '_T', '%s', '%s', '%s', '%s', '_Markup', '%s', '%s', '%s', '%s', '%s'",
                  SqlQuote(m_strWorkID), SqlQuote(m_strFileID), SqlQuote(m_strAuditTask),
                  SqlQuote(m_strAuditor), SqlQuote(StoredAuditDate()), SqlQuote(size), SqlQuote(time),
                  SqlQuote(ext), SqlQuote(MarkupToolName()), SqlQuote(m_strOpinion));
    CString sql;
    if (key != 0)
        sql.Format(
            "INSERT INTO DesignMarkupManage (FileLogID, TaskID, TaskGroup, FileID, AuditName, Auditor, "
            "AuditDate, FileGroup, FileBulk, SaveTime, FileType, MarkupTool, Other1) VALUES(%lld, %s)",
            key, values.c_str());
    else
        sql.Format(
            "INSERT INTO DesignMarkupManage (TaskID, TaskGroup, FileID, AuditName, Auditor, AuditDate, "
            "FileGroup, FileBulk, SaveTime, FileType, MarkupTool, Other1) VALUES(%s)",
            values.c_str());
    return sql;
}

CString CDesignMarkupStore::ReadBackStatement() const {
    // The store holds the lock of the document's markup, so the newest row of the step under the
    // reviewer's name is the one it has just written: the earlier markup is still there until the
    // end of the store.
    CString where;
    where.Format(kStepCondition, SqlQuote(m_strFileID), SqlQuote(m_strAuditTask), SqlQuote(StoredAuditDate()));
    CString sql;
    sql.Format("SELECT max(FileLogID) FROM DesignMarkupManage WHERE %s AND Auditor='%s'", where.c_str(),
               SqlQuote(m_strAuditor));
    return sql;
}

// Shows one failure box with the fixed text, the optional reason and the cause classified from the
// error; a lost connection is reported by ReportComError alone.
void CDesignMarkupStore::SayStoreFailed(const _com_error* error, const CString& why) const {
    CString text = "未能正确存储红线批注文件...";
    if (!why.IsEmpty())
        text += "\n" + why;
    if (error) {
        // A lost connection is said once, as everywhere; the caller stops on it.
        if (IsConnectionLost(*error)) {
            ReportComError(*error);
            return;
        }
        const DbFailure failure = ClassifyDbError(*error);
        const CString cause = failure == DbFailure::Other ? error->Description() : DbFailureText(failure);
        if (!cause.IsEmpty())
            text += "\n" + cause;
    }
    AfxMessageBox(text + "\n评审结果没有保存，请稍后再试。", MB_OK | MB_ICONEXCLAMATION);
}

// Runs inside WriteMarkup's transaction. Returns the stored key, or 0 when refused or when the
// read-back or byte push fails; COM errors pass through to the caller.
long long CDesignMarkupStore::WriteRows(const _ConnectionPtr& connection, long long key,
                                        const std::string& bytes, const CString& size, const CString& time,
                                        const CString& ext) {
    // Two stores of the document's markup (the reviewer's two windows on a step) are taken one
    // after the other, and a decision or hand-over of the step before or after this store.
    CString lock = "DesignMarkupManage:" + m_strFileID;
    lock.MakeUpper();
    CWriteGuard guard("保存红线批注");
    // The document lock is taken before the markup lock on the same guard.
    guard.Lock(CAuditFlowEngine::DocumentLockName(m_strFileID)).Lock(lock);
    // The step row is checked only when KeepStep has set it.
    if (!m_step.What().IsEmpty())
        guard.Row(m_step);
    if (!guard.Check(m_strRefusal)) {
        // A refusal with text is shown later by WriteMarkup; an empty one means Check has already
        // said the failure.
        m_bFailureSaid = m_strRefusal.IsEmpty();
        return 0;
    }
    connection->Execute(InsertStatement(key, size, time, ext));
    const long long stored = FirstKey(connection, ReadBackStatement());
    // Example: with sequence key 42 the read-back must also give 42; with key 0 any non-zero
    // newest key is taken.
    if (stored == 0 || (key != 0 && stored != key))
        return 0;
    CString sql;
    sql.Format("INSERT INTO DesignMarkupPackage (FileLogID, FileType, FileDate) VALUES(%lld, '%s', '%s')",
               stored, SqlQuote(ext), SqlQuote(time));
    connection->Execute(sql);
    sql.Format("SELECT DocSaved, DocContent FROM DesignMarkupPackage WHERE FileLogID=%lld", stored);
    CVQSaveFileToDB store;
    // The bytes go into DocContent of the package row just inserted.
    if (!store.PushBytesToDB(sql, bytes, "DocContent", "PDM"))
        return 0;
    // A reviewer keeps one stored markup per step: the earlier one goes once the new one is in.
    if (m_nFileLogID != 0) {
        sql.Format("DELETE FROM DesignMarkupPackage WHERE FileLogID=%lld", m_nFileLogID);
        connection->Execute(sql);
        sql.Format("DELETE FROM DesignMarkupManage WHERE FileLogID=%lld", m_nFileLogID);
        connection->Execute(sql);
    }
    return stored;
}

long long CDesignMarkupStore::WriteMarkup(long long key, const std::string& bytes, const CString& size,
                                          const CString& time, const CString& ext) {
    _ConnectionPtr connection = theApp.m_pConnPDM;
    // The failure is said once the transaction has been rolled back: the earlier markup stays as
    // it was, and no other client waits on the box.
    std::optional<_com_error> failure;
    // Cleared so that WriteMarkup decides its box from this store alone.
    m_strRefusal.Empty();
    m_bFailureSaid = false;
    try {
        connection->BeginTrans();
        try {
            const long long stored = WriteRows(connection, key, bytes, size, time, ext);
            if (stored != 0) {
                connection->CommitTrans();
                return stored;
            }
        } catch (_com_error& e) {
            failure = e;
        }
        // A commit that failed has ended the transaction already.
        if (connection->InTransaction())
            connection->RollbackTrans();
    } catch (_com_error& e) {
        if (!failure)
            failure = e;
    }
    // A refusal text is shown as a database message. Otherwise a failure box appears, unless
    // WriteRows had already said the failure and no exception came.
    if (!m_strRefusal.IsEmpty())
        ShowDbMessage(m_strRefusal);
    else if (!m_bFailureSaid || failure)
        SayStoreFailed(failure ? &*failure : nullptr);
    return 0;
}

// Keeps the step row that WriteRows checks under the lock. The table and condition locate it, and
// it records whether it was found along with its State and Auditor.
void CDesignMarkupStore::KeepStep(const CString& table, const CString& condition, bool found,
                                  const CString& state, const CString& auditor) {
    m_step = CGuardedRow("评审任务 " + CString(vq::VisibleText(m_strAuditTask.str())), table, condition,
                         {{"State", GuardRole::State}, {"Auditor", GuardRole::Owner}});
    m_step.Keep(found, {state, auditor});
}

// Like SaveMarkup, but leaves the file in place.
int CDesignMarkupStore::StoreMarkup(const CString& path) {
    if (path.IsEmpty())
        return 0;
    const vq::InputFile file = ReadMarkup(path);
    return file.Missing() ? 0 : StoreRead(path, file);
}

int CDesignMarkupStore::StoreRead(const CString& path, const vq::InputFile& file) {
    // What cannot be stored is said before anything is written: the earlier markup stays.
    CString why = file.why;
    // file.why holds any read failure; an empty file or a missing PDM connection is refused as
    // well.
    if (file.Read() && file.text.empty())
        why = "文件 " + path + " 是空文件，其中没有红线批注。";
    else if (file.Read() && !theApp.m_pConnPDM)
        why = "没有连接到产品数据库。";
    if (!why.IsEmpty()) {
        SayStoreFailed(nullptr, why);
        return 0;
    }
    CFileInfo info(path);
    const CString size = info.GetFileSizeKB();
    const CString ext = info.GetFileExt();
    const CString time = info.GetModifyTime();
    long long key = 0;
    // Only database type 2 takes a sequence key first; other types let the insert assign one.
    if (theApp.m_nDatabaseType == 2) {
        key = NextSequenceKey();
        if (key == 0)
            return 0;
    }
    CWaitCursor wait;
    const long long stored = WriteMarkup(key, file.text, size, time, ext);
    if (stored == 0)
        return 0;
    // The fields now describe the new markup, so a later store replaces it and DeleteMarkupById
    // removes it.
    m_nFileLogID = stored;
    m_bMarkupFound = 1;
    m_strFileBulk = size;
    m_strStoredAuditor = m_strAuditor;
    m_strSaveTime = time;
    m_strFileType = ext;
    m_strMarkupTool = MarkupToolName();
    return 1;
}

// Deletes the package row and then the manage row by key; returns 1 with nothing to do when no key
// is held.
int CDesignMarkupStore::DeleteMarkupById() {
    if (m_nFileLogID == 0)
        return 1;
    CString sql;
    sql.Format("DELETE FROM DesignMarkupPackage WHERE FileLogID=%lld", m_nFileLogID);
    if (!theApp.ExecuteSql(sql))
        return 0;
    sql.Format("DELETE FROM DesignMarkupManage WHERE FileLogID=%lld", m_nFileLogID);
    return theApp.ExecuteSql(sql) ? 1 : 0;
}

// Deletes every manage row of the step's current round but only the package of the held key, and
// clears the held key on success.
int CDesignMarkupStore::DeleteStoredMarkup() {
    CString where;
    where.Format(kStepCondition, SqlQuote(m_strFileID), SqlQuote(m_strAuditTask), SqlQuote(StoredAuditDate()));
    if (!theApp.ExecuteSql("delete FROM DesignMarkupManage WHERE " + where))
        return 0;
    if (m_nFileLogID != 0) {
        CString sql;
        sql.Format("delete FROM DesignMarkupPackage WHERE FileLogID=%lld", m_nFileLogID);
        if (!theApp.ExecuteSql(sql))
            return 0;
    }
    m_nFileLogID = 0;
    m_bMarkupFound = 0;
    return 1;
}
