/*
 * Downloads the other design documents that a drawing or assembly depends on into the same local
 * folder as that document. ReadFileParts sets m_folder, reads the document's part code, and
 * collects file ids: for a drawing, the other documents that share its part code, and for every
 * handled document, the sub-part files found by a hierarchical query or a stored procedure.
 * DownloadWithProgress fetches each file id, and the user can cancel from the progress window.
 * LocalPathFor keeps names unique across one reading through m_written. FetchContent records any
 * FTP failure for DownloadDocument to report. ReadFileParts must run first, because LocalPathFor
 * returns an empty path while m_folder is empty.
 */
#include "teamwork/DesignFilePartReader.h"

#include "controls/ProgressWnd.h"
#include "core/ComError.h"
#include "core/DocumentFetch.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/db/SqlText.h"
#include "platform/maker/FileStore.h"
#include "projects/WorkDocumentCopies.h"

#include <algorithm>

namespace {

// SetText fills in the total count and the one-based position.
constexpr const char* kStepText = "共 %d 个模型，正读取第 %d 个......\n\n      中止操作请按<取消>键...";

// The name after the last folder separator of either kind.
CString NameWithoutFolder(const CString& path) {
    // ReverseFind returns -1 when the separator is absent. For example, "a/b\c.prt" gives "c.prt".
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

void CloseIfAsked(const _RecordsetPtr& rs, int closeMode) {
    if (closeMode && rs && rs->GetState() == adStateOpen)
        rs->Close();
}

// Appends the text unless the list holds it already (without regard to case).
void AddDistinct(CStringArray& list, const CString& text) {
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i].CompareNoCase(text) == 0)
            return;
    list.Add(text);
}

} // namespace

CDesignFilePartReader::CDesignFilePartReader()
    : m_pConnection(theApp.m_pConnPDM), m_nDatabaseType(theApp.m_nDatabaseType),
      m_nAdoCloseMode(theApp.m_nAdoCloseMode) {}

CDesignFilePartReader::~CDesignFilePartReader() {
    ClearLines();
    m_pConnection = nullptr;
}

void CDesignFilePartReader::ClearLines() {
    m_arrUpCode.RemoveAll();
    m_arrDCode.RemoveAll();
    m_arrDName.RemoveAll();
    m_arrPartFileID.RemoveAll();
}

// The extension is searched anywhere in the upper-cased name, not only at its end, and models are
// checked first. ".ASM" also matches ".SLDASM", and "X.PRT.BAK" counts as a model.
CDesignFilePartReader::FileKind CDesignFilePartReader::GetFileKind(const CString& fileName) {
    CString name = NameWithoutFolder(fileName);
    name.MakeUpper();
    for (const char* model : {".ASM", ".IAM", ".SLDASM", ".PRT"})
        if (name.Find(model) >= 0)
            return FileKind::Model;
    for (const char* drawing : {".DFT", ".IDW", ".SLDDRW"})
        if (name.Find(drawing) >= 0)
            return FileKind::Drawing;
    return FileKind::NotHandled;
}

int CDesignFilePartReader::ReadFileParts(CString fileName, CString fileId) {
    const FileKind kind = GetFileKind(fileName);
    if (kind == FileKind::NotHandled)
        return 0;
    // The models go beside the document: the viewer finds the files a drawing or an assembly
    // refers to by their names in its folder (a native path).
    const int slash = fileName.ReverseFind('/');
    m_folder = slash >= 0 ? fileName.Left(slash + 1) : CString();
    if (m_folder.IsEmpty()) {
        // Nowhere of the caller's own to put them: nothing is read, and the person is told once.
        AfxMessageBox("下载文档失败！");
        return 0;
    }
    CString sql;
    sql.Format("SELECT PartCode FROM TeamWorkResult WHERE FileID='%s'", SqlQuote(fileId));
    const CString partCode = theApp.GetSqlString(sql);
    if (partCode.IsEmpty()) {
        AfxMessageBox("不能正确读取设计文档对应的零部件信息...");
        return 0;
    }
    // For a drawing, the assembly reading still follows. The drawing step's result is ignored, and
    // the assembly step's result is returned.
    if (kind == FileKind::Drawing)
        ReadDrawingModels(fileName, fileId, partCode);
    return ReadAssemblyModels(fileName, fileId, partCode);
}

int CDesignFilePartReader::ReadDrawingModels(CString /*fileName*/, CString fileId, CString partCode) {
    CString sql;
    sql.Format("SELECT DISTINCT FileID FROM TeamworkResult WHERE PartCode='%s'", SqlQuote(partCode));
    CStringArray others;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            const CString id = VariantToString(rs->GetCollect(0L));
            // The document itself is left out by comparing ids with case ignored.
            if (id.CompareNoCase(fileId) != 0)
                others.Add(id);
            rs->MoveNext();
        }
        CloseIfAsked(rs, m_nAdoCloseMode);
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
        return 0;
    }
    // Returns 1 when there is nothing to fetch and 0 after a query error.
    if (others.GetSize() == 0)
        return 1;
    return DownloadWithProgress(others,
                                "读取三维工程图纸相关的模型信息......\n\n      中止操作请按<取消>键...");
}

int CDesignFilePartReader::ReadAssemblyModels(CString /*fileName*/, CString /*fileId*/, CString partCode) {
    // Database type 2 uses the hierarchical query, and every other type uses the stored procedure.
    // Both refill the four parallel arrays.
    if (m_nDatabaseType == 2)
        ReadSubPartsOracle(partCode);
    else
        ReadSubPartsProc(partCode);
    CStringArray models;
    // The same sub-part file can appear under several assemblies, so it is downloaded only once.
    for (int i = 0; i < m_arrPartFileID.GetSize(); ++i)
        AddDistinct(models, m_arrPartFileID[i]);
    if (models.GetSize() == 0)
        return 1;
    return DownloadWithProgress(models,
                                "读取三维装配模型相关的子模型信息......\n\n      中止操作请按<取消>键...");
}

int CDesignFilePartReader::DownloadWithProgress(const CStringArray& fileIds, const CString& firstText) {
    const int count = static_cast<int>(fileIds.GetSize());
    CProgressWnd progress(nullptr, "正在进行");
    progress.SetRange(0, count, 1);
    progress.SetText(firstText);
    progress.StepIt();
    progress.PeekAndPump();
    for (int i = 0; i < count; ++i) {
        progress.SetText(kStepText, count, i + 1);
        progress.StepIt();
        // PeekAndPump returns true when the user pressed Cancel. The window is then hidden and 0
        // returned. A file that fails to download does not stop the loop, and the result is still
        // 1.
        if (progress.PeekAndPump()) {
            progress.Hide();
            return 0;
        }
        DownloadDocument(fileIds[i]);
    }
    return 1;
}

void CDesignFilePartReader::ReadSubPartsOracle(CString partCode) {
    ClearLines();
    CString sql;
    // Returns rows from every level below partCode, not only the direct children.
    sql.Format(
        "SELECT PartFileID, UpCode, DCode, DItem, DName FROM VqkorvelTeam_Detail START WITH UpCode='%s' "
        "CONNECT BY UpCode=Prior DCode",
        SqlQuote(partCode));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            m_arrUpCode.Add(VariantToString(rs->GetCollect(1L)));
            m_arrDCode.Add(VariantToString(rs->GetCollect(2L)));
            m_arrDName.Add(VariantToString(rs->GetCollect(4L)));
            m_arrPartFileID.Add(VariantToString(rs->GetCollect(0L)));
            rs->MoveNext();
        }
        CloseIfAsked(rs, m_nAdoCloseMode);
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
}

void CDesignFilePartReader::ReadSubPartsProc(CString partCode) {
    ClearLines();
    try {
        _CommandPtr cmd;
        cmd.CreateInstance();
        cmd->PutActiveConnection(m_pConnection);
        cmd->PutCommandText("ShowTeamworkFile");
        cmd->PutCommandType(adCmdText);
        // A timeout of 0 lets ADO wait without limit for the procedure.
        cmd->PutCommandTimeout(0);
        cmd->GetParameters()->Append(
            cmd->CreateParameter("UpCode", adBSTR, adParamInput, 50, _variant_t(partCode)));
        _RecordsetPtr rs = cmd->Execute(nullptr, nullptr, adCmdStoredProc);
        while (!rs->IsEOF()) {
            m_arrUpCode.Add(VariantToString(rs->GetCollect(1L)));
            m_arrDCode.Add(VariantToString(rs->GetCollect(2L)));
            m_arrDName.Add(VariantToString(rs->GetCollect(4L)));
            // Here the file id comes from column 5, while the hierarchical query gives it in
            // column 0.
            m_arrPartFileID.Add(VariantToString(rs->GetCollect(5L)));
            rs->MoveNext();
        }
        CloseIfAsked(rs, m_nAdoCloseMode);
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

CString CDesignFilePartReader::LocalPathFor(const CString& fileId, const CString& fileName) {
    // Only the name is used: a stored name with folders in it never leads out of the
    // document's folder. It is kept as stored (the documents that an assembly refers to are found
    // by their names); one that names no file of its own ("", "..") gives way to the id.
    CString name = NameWithoutFolder(fileName);
    if (StoredFolderName(name).IsEmpty())
        name = StoredFolderName(fileId);
    const CString& folder = m_folder;
    if (folder.IsEmpty() || name.IsEmpty())
        return CString();
    CString path = folder + name;
    // m_written is keyed by the upper-cased path, so names that differ only in case clash. For
    // example, id 7 with "a.prt" and then id 9 with "A.PRT" gives the second one the id-prefixed
    // name. The same id asked for again gets its earlier path.
    CString key = path;
    key.MakeUpper();
    auto it = m_written.find(key);
    if (it != m_written.end() && it->second.CompareNoCase(fileId) != 0) {
        // Another document of this reading has the same name: this one gets its id in front.
        path = folder + MakeValidFileName(fileId) + "_" + name;
        key = path;
        key.MakeUpper();
    }
    // The prefixed path is recorded too, so a third document with that name can be told apart.
    m_written[key] = fileId;
    return path;
}

CString CDesignFilePartReader::FetchContent(const CString& fileId, const CString& fileName,
                                            const CString& localPath) {
    // With mode 2, FTP is tried first, and with any other mode the database is tried first. Mode 0
    // never falls back to the other store.
    const int mode = theApp.m_nDocStorageMode;
    auto fromDatabase = [&]() {
        CString sql;
        sql.Format("SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='%s'", SqlQuote(fileId));
        CVQSaveFileToDB store;
        return store.PopFileFromDB(sql, localPath, "DocContent", fileId, fileName);
    };
    // The failure state is reset on each fetch, so DownloadDocument never reports a failure left
    // from an earlier file.
    m_ftpFailure = vq::FetchFailure::None;
    m_strFtpFailure.Empty();
    auto fromFtp = [&]() {
        CVQTWSaveFileToFTP store;
        const WorkDocumentRef document{fileId, fileName};
        if (store.GetVQPDMFileFromFTP(document.StoredName(), localPath))
            return localPath;
        m_ftpFailure = store.GetLastFailure();
        m_strFtpFailure = store.GetLastFetchErrorText();
        return CString();
    };
    CString written = mode == 2 ? fromFtp() : fromDatabase();
    // A fetch the person stopped is not made again from the other store.
    if (written.IsEmpty() && mode != 0 && m_ftpFailure != vq::FetchFailure::Cancelled)
        written = mode == 2 ? fromDatabase() : fromFtp();
    return written;
}

CString CDesignFilePartReader::FetchFailureBox(const CString& fileName) const {
    // What ended the FTP server's fetch, its reply among it, follows the usual text; a document the
    // server does not hold needs no more words.
    const bool known = m_ftpFailure != vq::FetchFailure::None &&
                       m_ftpFailure != vq::FetchFailure::NotOnServer &&
                       (m_ftpFailure != vq::FetchFailure::Other || !m_strFtpFailure.IsEmpty());
    return known ? "下载文档失败！\n" + FetchFailureText(fileName, m_ftpFailure, m_strFtpFailure)
                 : CString("下载文档失败！");
}

int CDesignFilePartReader::DownloadDocument(CString fileId) {
    CString sql;
    sql.Format("SELECT FileName,FileSize FROM TeamWorkResult WHERE FileID ='%s'", SqlQuote(fileId));
    CString fileName;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // If several rows exist, the last row's name is used.
        while (!rs->IsEOF()) {
            fileName = VariantToString(rs->GetCollect(0L));
            rs->MoveNext();
        }
        CloseIfAsked(rs, m_nAdoCloseMode);
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
        return 0;
    }
    const CString localPath = LocalPathFor(fileId, fileName);
    // An empty local path counts as a failed fetch and is reported in the same way.
    const CString written = localPath.IsEmpty() ? CString() : FetchContent(fileId, fileName, localPath);
    if (written.IsEmpty()) {
        // The person stopped the fetch: nothing to tell.
        if (m_ftpFailure != vq::FetchFailure::Cancelled)
            AfxMessageBox(FetchFailureBox(fileName.IsEmpty() ? fileId : fileName));
        return 0;
    }
    // The written file is registered with the application only when the fetch succeeded.
    theApp.AddUniqueFile(written);
    return 1;
}
