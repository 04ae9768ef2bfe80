#include "core/DocumentFetch.h"

#include "core/ComError.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/ftp/FtpConnection.h"
#include "platform/maker/FileStore.h"

namespace {
// A stored name as the person is shown it: what cannot be seen in it written out.
CString LeavingName(const CString& name) {
    return CString(vq::VisibleText(name.str()));
}
} // namespace

CString FetchFailureText(const CString& name, vq::FetchFailure why, const CString& detail) {
    // The server's own reply that ended the fetch, when it gave one, follows the cause in words.
    const CString reply = FtpServerReplyOf(detail);
    const CString replyLine = reply.IsEmpty() ? CString() : "\n" + reply;
    switch (why) {
    case vq::FetchFailure::NotOnServer:
        return "不能取得文档" + name + "：服务器上没有该文件。";
    case vq::FetchFailure::AccessDenied:
        return "不能取得文档" + name + "：服务器拒绝访问该文件。" + replyLine;
    case vq::FetchFailure::LocalDiskFull:
        return "不能取得文档" + name + "：本地磁盘已满。";
    case vq::FetchFailure::NameTooLong:
        return "不能取得文档" + name + "：文件名太长。" + replyLine;
    case vq::FetchFailure::UnusableName:
        return "不能取得文档" + name + "：文件服务器上不能使用这个文件名。";
    case vq::FetchFailure::LeavesFolder:
        return "不能取得文档" + LeavingName(name) + "：这个存储的文件名指向它的文件夹之外，不能使用。";
    case vq::FetchFailure::ServerBusy:
    case vq::FetchFailure::LoginRefused:
    case vq::FetchFailure::EncryptionRequired:
    case vq::FetchFailure::ServiceUnavailable:
    case vq::FetchFailure::NoDataConnection:
    case vq::FetchFailure::FileInUse:
        // The connection's text is the cause followed by the server's line.
        return "不能取得文档" + name + "：" + (detail.IsEmpty() ? FtpServerFailureText(why) : detail);
    default:
        break;
    }
    // Any other reply of the server that ended the fetch is said as the server said it, as for a
    // store; what went wrong without one (a lost connection, a stalled transfer) as the connection
    // says it.
    if (!reply.IsEmpty())
        return "不能取得文档" + name + "，FTP服务器的应答：\n" + reply;
    return detail.IsEmpty() ? "不能取得文档" + name + "。" : "不能取得文档" + name + "：\n" + detail;
}

void ReportFetchFailure(const CString& name, vq::FetchFailure why, const CString& otherwise,
                        const CString& detail) {
    // The person stopped the fetch (or the program is ending): nothing to tell.
    if (why == vq::FetchFailure::Cancelled)
        return;
    // A reply of the server that ended the fetch is said in its own words, rather than the caller's
    // usual text; what became of the connection without one (no answer in time, a lost connection)
    // follows the usual text.
    const bool named = why != vq::FetchFailure::Other && why != vq::FetchFailure::None;
    if (named || otherwise.IsEmpty() || !FtpServerReplyOf(detail).IsEmpty())
        AfxMessageBox(FetchFailureText(name, why, detail));
    else
        AfxMessageBox(detail.IsEmpty() ? otherwise : otherwise + "\n" + detail);
}

CString StoredFetchDetail(const CVQSaveFileToDB& store) {
    const _com_error* error = store.GetLastReadError();
    if (!error)
        return CString();
    if (!IsConnectionLost(*error))
        return DbErrorText(*error);
    // Said once, in the system's words alone, as every failure of a lost connection.
    if (theApp.m_bConnectionLost)
        return CString();
    theApp.m_bConnectionLost = TRUE;
    return DbFailureText(DbFailure::ConnectionLost);
}

void ReportStoredFetchFailure(const CString& name, const CVQSaveFileToDB& store, const CString& otherwise) {
    ReportFetchFailure(name, store.GetLastFailure(), otherwise, StoredFetchDetail(store));
}

bool FetchDocumentCopy(CFtpConnection* ftp, const CString& remote, const CString& local, const CString& name,
                       const CString& otherwise) {
    if (!ftp) {
        ReportFetchFailure(name, vq::FetchFailure::Other, otherwise);
        return false;
    }
    if (!ftp->GetFile(remote, local, FALSE, FILE_ATTRIBUTE_NORMAL, FTP_TRANSFER_TYPE_BINARY, 1)) {
        ReportFetchFailure(name, ftp->GetLastFailure(), otherwise, ftp->GetLastErrorText());
        return false;
    }
    theApp.AddUniqueFile(local);
    return true;
}

CString StoreFailureText(const CFtpConnection* ftp, const CString& usual, const CString& remote) {
    switch (ftp ? ftp->GetLastFailure() : vq::FetchFailure::Other) {
    case vq::FetchFailure::ServerDiskFull:
        return "增加文档失败，服务器磁盘已满：\n" + ftp->GetLastErrorText();
    case vq::FetchFailure::AccessDenied:
        return "增加文档失败，服务器拒绝写入该文件：\n" + ftp->GetLastErrorText();
    case vq::FetchFailure::NameTooLong:
        return "增加文档失败，文件名太长:\n" + CString(vq::VisibleText(remote.str()));
    case vq::FetchFailure::UnusableName:
    case vq::FetchFailure::LeavesFolder:
        return UnusableNameText(remote);
    case vq::FetchFailure::Cancelled:
        return "增加文档失败，文件传输已取消。";
    case vq::FetchFailure::ServerBusy:
    case vq::FetchFailure::LoginRefused:
    case vq::FetchFailure::EncryptionRequired:
    case vq::FetchFailure::ServiceUnavailable:
    case vq::FetchFailure::NoDataConnection:
    case vq::FetchFailure::FileInUse:
        return "增加文档失败，" + ftp->GetLastErrorText();
    default:
        break;
    }
    // Any other reply of the server that ended the store is said as the server said it, not as a
    // fault of the network.
    if (const CString reply = ftp ? FtpServerReplyOf(ftp->GetLastErrorText()) : CString(); !reply.IsEmpty())
        return "增加文档失败，FTP服务器的应答：\n" + reply;
    // Without a reply, what went wrong is said as the connection names it: the server did not answer
    // in time, the connection was lost, a local file could not be read.
    if (ftp && !ftp->GetLastErrorText().IsEmpty())
        return "增加文档失败，" + ftp->GetLastErrorText();
    return usual;
}

void ReportStoreFailure(const CFtpConnection* ftp, const CString& usual, const CString& remote) {
    if (ftp && ftp->GetLastFailure() == vq::FetchFailure::Cancelled)
        return;
    AfxMessageBox(StoreFailureText(ftp, usual, remote));
}

CString UnusableNameText(const CString& name) {
    return "增加文档失败，文件服务器上不能使用这个名称:\n" + CString(vq::VisibleText(name.str()));
}
