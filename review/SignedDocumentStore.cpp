#include "review/SignedDocumentStore.h"

#include "core/DocumentFetch.h"
#include "core/ChangeOrderState.h"
#include "core/ComError.h"
#include "core/FileInfo.h"
#include "core/FileStoreTransaction.h"
#include "core/SqlTransaction.h"
#include "core/StoredRow.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/base/File.h"
#include "platform/base/Folders.h"
#include "platform/base/InputFile.h"
#include "platform/base/MessageBox.h"
#include "platform/db/SqlText.h"
#include "platform/ftp/FtpConnection.h"
#include "platform/maker/FileStore.h"
#include "review/AuditFlowEngine.h"

#include <optional>
#include <utility>

namespace {

// A document stored by others this many times while it was signed is left to them (one box).
constexpr int kSignRounds = 3;
constexpr const char* kNotStored = "存储签名后的文档";

std::function<void()>& WhileSigningHook() {
    static std::function<void()> hook;
    return hook;
}

void RunWhileSigningHook() {
    std::function<void()> hook;
    hook.swap(WhileSigningHook());
    if (hook)
        hook();
}

const char* StoreFailedText(SignedDocumentKind kind) {
    return kind == SignedDocumentKind::Word ? "不能正常存储当前Word文档文件..."
                                            : "不能正常存储当前工程文档文件...";
}

CString PackQuery(const CString& fileId) {
    CString sql;
    sql.Format("SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='%s'", SqlQuote(fileId));
    return sql;
}

// The document's row as the signer fetched it: a signature stored since gives it another size or
// date, a document stored again under its number another name.
CGuardedRow DocumentRow(const CString& fileId) {
    return CGuardedRow("工作文档：" + CString(vq::VisibleText(fileId.str())), "TeamWorkResult",
                       "FileID='" + SqlQuote(fileId) + "'",
                       {{"FileName", GuardRole::Replaced},
                        {"FileSize", GuardRole::Replaced},
                        {"FileDate", GuardRole::Replaced}});
}

CString ReplacedRefusal(const CGuardedRow& document) {
    return WriteRefusal(document.What(), GuardChange(GuardRole::Replaced, CString()), kNotStored);
}

// Whether the stored content is still the one fetched (its copy at `fetched`), read again with its
// row kept from other writers; a signature of the same size and minute is told apart by its bytes.
// Only content kept in the database is compared: with the documents on the file server alone a
// row of the database's own may be an old copy, and a document without one has only its row's
// size and date to tell (which the guard compares). False after a failure (shown).
bool ContentAsFetched(const CString& fileId, const CString& fetched, bool& same) {
    same = true;
    if (!theApp.DocsInDatabase())
        return true;
    const CString now = fetched + ".stored";
    CVQSaveFileToDB store;
    if (store.PopFileFromDB(PackQuery(fileId) + LockingReadSuffix(), now, "DocContent", "PDM").IsEmpty()) {
        if (store.GetLastFailure() == vq::FetchFailure::NotOnServer)
            return true;
        const CString detail = StoredFetchDetail(store);
        ShowDbMessage(detail.IsEmpty() ? CString("文档下载失败!") : "文档下载失败!\n" + detail);
        return false;
    }
    const vq::InputFileRule bytes{std::size_t{1} << 31, vq::InputText::Bytes};
    const vq::InputFile before = vq::ReadInputFile(fetched, bytes);
    const vq::InputFile after = vq::ReadInputFile(now, bytes);
    CFile::Remove(now);
    if (!before.Read() || !after.Read()) {
        ShowDbMessage(!before.Read() ? before.why : after.why);
        return false;
    }
    same = before.text == after.text;
    return true;
}

bool StoreRows(const CString& fileId, const CString& path, const CFileInfo& info, SignedDocumentKind kind) {
    CString sql;
    if (theApp.DocsInDatabase()) {
        sql.Format("DELETE FROM TeamWorkResultPack WHERE FileID='%s'", SqlQuote(fileId));
        if (!theApp.ExecuteSql(sql))
            return false;
        sql.Format("INSERT INTO TeamWorkResultPack (FileID, DocSaved) VALUES('%s', '是')", SqlQuote(fileId));
        if (!theApp.ExecuteSql(sql))
            return false;
    }
    sql.Format("UPDATE TeamWorkResult SET FileSize='%s', FileDate='%s' WHERE FileID='%s'",
               SqlQuote(info.GetFileSizeKB()), SqlQuote(info.GetModifyTime()), SqlQuote(fileId));
    if (!theApp.ExecuteSql(sql))
        return false;
    if (theApp.DocsInDatabase()) {
        CVQSaveFileToDB store;
        if (!store.PushFileToDB(PackQuery(fileId), path, "DocContent", "PDM")) {
            ShowDbMessage(store.WithReadFault(StoreFailedText(kind)));
            return false;
        }
    }
    return true;
}

// The change task's own sheet is filed with its modification notice as the attached document
// "_VQ_ECO" (the notice's other attached documents stay).
bool FileChangeOrderSheet(const CString& ecoNo, const CString& path) {
    const CFileInfo info(path);
    CString sql;
    sql.Format("DELETE FROM ECORelateFile WHERE ECOGroup='修改单' AND ECONo='%s' AND DocType='_VQ_ECO'",
               SqlQuote(ecoNo));
    if (!theApp.ExecuteSql(sql))
        return false;
    sql.Format("INSERT INTO ECORelateFile (ECOGroup, ECONo, DocType, FileName, FileBulk, FileType, Other1) "
               "VALUES('%s', '%s', '%s', '%s', '%s', '%s', '%s')",
               "修改单", SqlQuote(ecoNo), "_VQ_ECO", SqlQuote(info.GetFileName()),
               SqlQuote(info.GetFileSizeKB()), SqlQuote(info.GetFileTypeName()),
               SqlQuote(info.GetModifyTime()));
    if (!theApp.ExecuteSql(sql))
        return false;
    sql.Format(
        "SELECT DocSaved, DocContent FROM ECORelateFile WHERE ECOGroup='%s' AND ECONo='%s' AND DocType='%s'",
        "修改单", SqlQuote(ecoNo), "_VQ_ECO");
    CVQSaveFileToDB store;
    if (!store.PushFileToDB(sql, path, "DocContent", "PDM")) {
        ShowDbMessage(store.WithReadFault("不能正常存储当前工程文档文件..."));
        return false;
    }
    return true;
}

// A change task's report goes with its modification notice, as read when the report was fetched:
// under the notice's lock, the notice neither published (then or since) nor deleted or made again.
void GuardSheetNotice(CWriteGuard& guard, const CChangeOrderState& notice) {
    notice.AddTo(guard, {"临时", "更改", "评审"});
    guard.Also([&notice](CString& published) {
        if (notice.State() == "正式")
            published = WriteRefusal(notice.What(), GuardChange(GuardRole::State, "正式"), kNotStored);
        return true;
    });
}

// Stores the signed file at `path` while the document is as fetched (its content's copy at
// `fetched`), with a change task's sheet when `ecoNo` names its notice: 1 when stored; 0 with
// `refusal` set when another client changed what the store depends on meanwhile, or after a
// failure (shown).
// The failure of the signed copy's store on the file server, with the server's reply that ended it
// when it gave one.
void SayCopyNotStored(CFtpConnection* ftp, SignedDocumentKind kind) {
    const CString reply = ftp ? FtpServerReplyOf(ftp->GetLastErrorText()) : CString();
    ShowDbMessage(reply.IsEmpty() ? CString(StoreFailedText(kind)) : StoreFailedText(kind) + ("\n" + reply));
}

// Stages the signed copy on the file server under a name of its own beside the document's copy in
// "Working": the document's copy keeps its content until the rows are stored. False after a box.
bool StageSignedCopy(CVQTWSaveFileToFTP& ftp, std::optional<CFileStoreTransaction>& file, const CString& path,
                     const CString& stored, SignedDocumentKind kind) {
    if (!ftp.InitVQPDMFTP())
        return false;
    // A stored name refused before anything was sent is named.
    if (!vq::StaysBelowFolder(stored)) {
        ShowDbMessage(StoreFailedText(kind) + ("\n" + UnusableNameText(stored)));
        return false;
    }
    file.emplace(ftp.Connection(), ftp.WorkingFolderPath(), stored);
    if (file->Stage(path))
        return true;
    SayCopyNotStored(ftp.Connection(), kind);
    return false;
}

// Stores the signed file at `path` while the document is as fetched (its content's copy at
// `fetched`), with a change task's sheet when `ecoNo` names its notice: 1 when stored; 0 with
// `refusal` set when another client changed what the store depends on meanwhile, or after a
// failure (shown).
int StoreSigned(const CString& fileId, const CString& path, const CString& fetched, const CGuardedRow& document,
                const CChangeOrderState& notice, const CString& ecoNo, SignedDocumentKind kind, CString& refusal) {
    CFileInfo info(path);
    CVQTWSaveFileToFTP ftp;
    CString projectNo, workId;
    if (!ftp.GetProjectInfoFromFileID(fileId, projectNo, workId)) {
        AfxMessageBox("取项目信息失败！");
        return 0;
    }
    // The copy on the server is replaced by the signed one under the same name, once the document
    // was read again under its lock; the unsigned one is removed only after the rows committed.
    std::optional<CFileStoreTransaction> file;
    if (theApp.DocsOnFileServer() && !StageSignedCopy(ftp, file, path, fileId + info.GetFileExt(), kind))
        return 0;
    {
        CSqlTransaction transaction;
        if (!transaction.IsActive())
            return 0;
        CWriteGuard guard(kNotStored);
        guard.Lock(CAuditFlowEngine::DocumentLockName(fileId)).Row(document).Also([&](CString& replaced) {
            bool same = false;
            if (!ContentAsFetched(fileId, fetched, same))
                return false;
            if (!same)
                replaced = ReplacedRefusal(document);
            return true;
        });
        if (!ecoNo.IsEmpty())
            GuardSheetNotice(guard, notice);
        if (!guard.Check(refusal))
            return 0;
        if (file && !file->Place()) {
            SayCopyNotStored(ftp.Connection(), kind);
            return 0;
        }
        if (!StoreRows(fileId, path, info, kind) || (!ecoNo.IsEmpty() && !FileChangeOrderSheet(ecoNo, path)))
            return 0;
        if (!transaction.Commit())
            return 0;
    }
    if (file)
        file->Complete();
    return 1;
}

// The modification notice a change task's report is filed with: the number before "[M]" of the
// task's work; empty for any other document.
CString SheetNoticeNumber(const CString& fileId) {
    CString sql;
    sql.Format("SELECT WorkID FROM TeamworkResult Where FileID = '%s' AND Other4 = '_ECO'", SqlQuote(fileId));
    const CString workId = theApp.GetSqlString(sql);
    const int mark = workId.Find("[M]");
    return mark >= 0 ? workId.Left(mark) : workId;
}

// One round: the document fetched, signed and stored as fetched. 1 when stored; 0 with `refusal`
// set when another client changed what the round read, or after a failure (shown).
int SignOnce(const CString& fileId, SignedDocumentKind kind, const SignedDocumentSteps& steps, CString& refusal) {
    CGuardedRow document = DocumentRow(fileId);
    if (!document.Read())
        return 0;
    const CString ecoNo =
        kind == SignedDocumentKind::Report && theApp.m_nUseChangeTask ? SheetNoticeNumber(fileId) : CString();
    CChangeOrderState notice(kModifyNoticeGroup, ecoNo);
    if (!ecoNo.IsEmpty() && !notice.Read())
        return 0;
    const CString path = steps.fetch();
    if (path.IsEmpty())
        return 0;
    // The content as fetched, for the store to tell it from another reviewer's.
    const CString fetched = path + ".fetched";
    int stored = 0;
    if (!CopyFile(path, fetched, FALSE)) {
        AfxMessageBox(StoreFailedText(kind));
    } else {
        RunWhileSigningHook();
        stored = steps.sign(path) && StoreSigned(fileId, path, fetched, document, notice, ecoNo, kind, refusal);
    }
    CFile::Remove(fetched);
    CFile::Remove(path);
    return stored;
}

} // namespace

std::function<CString()> FetchStep(std::function<CString()> download, const char* failText) {
    return [download = std::move(download), failText] {
        const CString path = download();
        if (path.IsEmpty() || !CFileInfo(path).Exists()) {
            AfxMessageBox(failText);
            return CString();
        }
        return path;
    };
}

void SetWhileSigningHook(std::function<void()> hook) {
    WhileSigningHook() = std::move(hook);
}

int SignStoredDocument(const CString& fileId, SignedDocumentKind kind, const SignedDocumentSteps& steps) {
    for (int round = 1;; ++round) {
        CString refusal;
        if (SignOnce(fileId, kind, steps, refusal))
            return 1;
        if (refusal.IsEmpty())
            return 0;
        // Another reviewer's signature came first: this one goes over it, as one after the other.
        if (round < kSignRounds && refusal == ReplacedRefusal(DocumentRow(fileId)))
            continue;
        ShowDbMessage(refusal);
        return 0;
    }
}
