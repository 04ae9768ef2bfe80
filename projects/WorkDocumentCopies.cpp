/*
 * Helpers for removing the FTP copies of work documents and telling the user what stayed.
 * ReadWorkDocuments collects FileID/FileName pairs. ReadTaskFolderKeys and
 * KeepCopiesOfStayingNames take out copies whose names a case-ignoring server would also read as a
 * task's folder or as a staying document's copy. JournaledCopyRemovals journals one removal per
 * remaining document. RemoveWorkDocumentCopies deletes each copy, checks again and clears the
 * journal entry only when the copy is gone. ReportFtpLeftovers gathers every kind of item left
 * behind into one warning box.
 */
#include "projects/WorkDocumentCopies.h"

#include "core/ComError.h"
#include "core/FileInfo.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/maker/FileStore.h"
#include "projects/ProjectTaskRecords.h"

namespace {
// Each list in the box shows at most this many items, followed by "..." when there are more.
constexpr int kMaxListedLeftovers = 20;
}

CString WorkDocumentRef::StoredName() const {
    // Example: FileID "F12" and file name "plan.doc" give "F12.doc".
    return fileId + CFileInfo(fileName).GetFileExt();
}

// Appends to `documents` without clearing it. Column 0 is taken as the FileID and column 1 as the
// FileName, and rows appended before an error stay.
bool ReadWorkDocuments(const CString& sql, std::vector<WorkDocumentRef>& documents) {
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            documents.push_back({VariantToString(rs->GetCollect(0L)), VariantToString(rs->GetCollect(1L))});
            rs->MoveNext();
        }
        if (theApp.m_nAdoCloseMode)
            rs->Close();
        return true;
    } catch (_com_error& e) {
        ReportComError(e);
        vq::ShowMessageBox("操作提示", sql, MB_OK | MB_ICONWARNING);
        return false;
    }
}

std::vector<CCopyRemoval> JournaledCopyRemovals(CVQTWSaveFileToFTP& store,
                                                const std::vector<WorkDocumentRef>& documents) {
    std::vector<CCopyRemoval> removals;
    if (documents.empty())
        return removals;
    CString vqFolder = store.WorkingFolderPath();
    // Cuts the last "/segment" from the working folder path. Every removal gets that parent
    // folder, with one removal per document in the same order, so removals[i] belongs to
    // documents[i].
    vqFolder = vqFolder.Left(vqFolder.ReverseFind('/'));
    for (const WorkDocumentRef& document : documents)
        removals.emplace_back(store.Connection(), vqFolder, document.fileId, document.StoredName());
    return removals;
}

void RemoveWorkDocumentCopies(CVQTWSaveFileToFTP& store, const std::vector<WorkDocumentRef>& documents,
                              CStringArray& leftovers, const std::vector<CCopyRemoval>& removals) {
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const WorkDocumentRef& document = documents[i];
        const CString stored = document.StoredName();
        // After the delete, the copy is looked for again. Any nonzero result lists the document as
        // left over, and its journal entry is kept for a later run.
        store.DeleteVQPDMFileInFTP(document.fileId, stored);
        if (store.FindVQPDMFileInFTP(stored) != 0)
            leftovers.Add(document.fileId + " (" + stored + ")");
        else if (i < removals.size())
            removals[i].Removed();
    }
}

bool ReadTaskFolderKeys(std::set<std::string>& keys) {
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open("SELECT ProjectNo FROM ProjectManage", theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly,
                 adCmdText);
        while (!rs->IsEOF()) {
            // A number that gives no folder name adds no key. Keys are appended to whatever `keys`
            // already holds.
            const CString name = StoredFolderName(VariantToStoredText(rs->GetCollect(0L)));
            if (!name.IsEmpty())
                keys.insert(vq::FolderNameKey(name.str()));
            rs->MoveNext();
        }
        if (theApp.m_nAdoCloseMode)
            rs->Close();
        return true;
    } catch (_com_error& e) {
        ReportComError(e);
        return false;
    }
}

namespace {

// The keys of the copy names of the staying documents that a server ignoring case may read as
// `stored`: a FileID whose key is that of the name, or of the name cut before one of its dots
// (the FileID of a document whose file name gives the rest as its extension).
bool ReadStayingCopyKeys(const CString& stored, const CString& stayingDocuments,
                         std::set<std::string>& keys) {
    CString candidates = projects::NumberIs("FileID", stored);
    // Example: stored "F12.tar.gz" gives candidates "F12.tar.gz", "F12" and "F12.tar". A dot at
    // position 0 is skipped, so ".x" gives only ".x".
    for (int dot = stored.Find('.'); dot > 0; dot = stored.Find('.', dot + 1))
        candidates += " OR " + projects::NumberIs("FileID", stored.Left(dot));
    const CString sql = "SELECT FileID, FileName FROM TeamWorkResult WHERE (" + candidates + ") AND (" +
                        stayingDocuments + ")";
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            const WorkDocumentRef other{VariantToStoredText(rs->GetCollect(0L)),
                                        VariantToStoredText(rs->GetCollect(1L))};
            // Both the FileID and the stored name of each match become keys, since either can be
            // the name on the server.
            keys.insert(vq::FolderNameKey(other.fileId.str()));
            keys.insert(vq::FolderNameKey(other.StoredName().str()));
            rs->MoveNext();
        }
        if (theApp.m_nAdoCloseMode)
            rs->Close();
        return true;
    } catch (_com_error& e) {
        ReportComError(e);
        return false;
    }
}

} // namespace

bool KeepCopiesOfStayingNames(std::vector<WorkDocumentRef>& documents,
                              const std::set<std::string>& taskFolderKeys, const CString& stayingDocuments,
                              CStringArray& kept) {
    std::vector<WorkDocumentRef> going;
    CStringArray staying;
    for (const WorkDocumentRef& document : documents) {
        const CString stored = document.StoredName();
        const std::string key = vq::FolderNameKey(stored.str());
        const bool taskFolder = taskFolderKeys.count(key) > 0;
        std::set<std::string> copies;
        // A name that is a task's folder needs no query. A failed query returns false before
        // `documents` or `kept` is touched, so both stay as they were.
        if (!taskFolder && !ReadStayingCopyKeys(stored, stayingDocuments, copies))
            return false;
        if (taskFolder || copies.count(key))
            staying.Add(CString(vq::VisibleText(document.fileId.str())) + " (" +
                        CString(vq::VisibleText(stored.str())) + ")");
        else
            going.push_back(document);
    }
    documents = std::move(going);
    kept.Append(staying);
    return true;
}

namespace {

void AppendListed(CString& text, const CStringArray& items) {
    // Example: 25 items list the first 20, then a line "...".
    for (int i = 0; i < items.GetSize() && i < kMaxListedLeftovers; ++i)
        text += "\n" + items[i];
    if (items.GetSize() > kMaxListedLeftovers)
        text += "\n...";
}

// A paragraph of the box: the heading (its %d the number of items) and the items, when there are any.
void AppendSection(CString& text, const char* heading, const CStringArray& items) {
    if (items.GetSize() == 0)
        return;
    CString part;
    part.Format(heading, static_cast<int>(items.GetSize()));
    AppendListed(part, items);
    // Sections are separated by a blank line, with none before the first.
    text += (text.IsEmpty() ? "" : "\n\n") + part;
}

} // namespace

void ReportFtpLeftovers(const CStringArray& leftovers, const CStringArray& keptTasks, bool keptBelowDeleted,
                        const CStringArray& sharedFolders, const CStringArray& sharedCopies,
                        const CStringArray& unnamableFolders) {
    CString text;
    // The kept-tasks paragraph always comes first. The other sections follow in a fixed order, and
    // each is added only when it has items.
    if (keptTasks.GetSize() > 0) {
        text.Format(
            "以下 %d 项任务的编号不能用作文件服务器(FTP)上的文件夹名，或不能从数据库中确切读出。为免误删其他"
            "任务的内容，这些任务在文件服务器上的内容都没有删除，任务本身及其文档、评审及日志等记录也都已保留"
            "%s，"
            "请通知系统管理员处理：\n",
            static_cast<int>(keptTasks.GetSize()),
            keptBelowDeleted ? "（其上级任务已删除，项目结构中不再显示这些任务）" : "");
        AppendListed(text, keptTasks);
    }
    AppendSection(
        text,
        "以下 %d 个文件夹也是其他现有任务的文件夹（两项任务的编号在文件服务器(FTP)上对应同一个文件夹名），"
        "为免误删这些任务的文件，没有删除：\n",
        sharedFolders);
    AppendSection(
        text,
        "以下 %d 项文档内容在不区分大小写的文件服务器(FTP)上与现有任务的文件夹或其他文档的内容同名，"
        "为免误删它们的文件，没有删除：\n",
        sharedCopies);
    AppendSection(text, "数据已删除，但以下 %d 项内容未能从文件服务器(FTP)上删除，请通知系统管理员清理：\n",
                  leftovers);
    AppendSection(text,
                  "以下 %d 个文件夹的名称中有文件服务器(FTP)不能表示的字符，服务器上不会有这些文件夹，"
                  "无需清理：\n",
                  unnamableFolders);
    // When every list is empty, no box is shown.
    if (!text.IsEmpty())
        vq::ShowMessageBox("警告", text, MB_OK | MB_ICONWARNING);
}
