/*
 * Opens a document either through the shell or in a document viewer created for it. OpenDocument
 * first consults settings: a .DOC file when the Word setting is on, and any extension in the
 * configured list, go to the shell. Everything else gets a new viewer; in cache mode, files other
 * than assemblies and parts are first moved into the viewer's cache folder and opened from there.
 * Results are 1 for the shell, -1 for the viewer and 0 for failure, and each failure shows a
 * message box.
 */
#include "controls/DocViewLauncher.h"

#include "core/FileInfo.h"
#include "core/InstallPath.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "platform/base/TextCodec.h"
#include "platform/base/Time.h"
#include "platform/com/DocViewer.h"
#include "platform/os/ShellOpen.h"

namespace {

const char* const kViewerMissing = "不能正常创建工程文档浏览窗口!";

// The extension list is read through a buffer of 260 characters, as the host writes it.
CString ReadExtensionList() {
    const CString path = GetSettingsFilePath();
    // Without a settings file path the list is empty, so no extension is sent to the shell by it.
    if (path.IsEmpty())
        return CString();
    const CString value = vq::ReadProfileString("浏览器配置", "直接浏览文档格式", "", path);
    // 259 GBK bytes leave room for the terminator in 260; a list longer than that loses its tail,
    // and its last item may be cut short.
    return CString(vq::TruncateToGbkBytes(value.str(), 259));
}

// True when ".<item>" of one of the "; "-separated items equals ext without regard to case.
bool ListHolds(CString list, const CString& ext) {
    // E.g. list "pdf; xls" and ext ".XLS": first item "pdf" (".pdf" differs), then "xls", and
    // ".xls" matches. The separator is exactly "; ", so "pdf;xls" is a single item.
    while (!list.IsEmpty()) {
        CString item;
        const int separator = list.Find("; ");
        if (separator >= 0) {
            item = list.Left(separator);
            list = list.Mid(separator + 2);
        } else {
            item = list;
            list.Empty();
        }
        if (("." + item).CompareNoCase(ext) == 0)
            return true;
    }
    return false;
}

} // namespace

CDocViewLauncher::CDocViewLauncher() = default;

CDocViewLauncher::~CDocViewLauncher() = default;

int CDocViewLauncher::HandToShell(const CString& path) {
    if (vq::ShellOpenFile(path))
        return 1;
    AfxMessageBox("不能正常打开文档: " + path, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

int CDocViewLauncher::OpenDocument(CString path) {
    // Read on every call, so a changed setting takes effect with the next document.
    m_bOpenWordDirectly = ReadSettingInt("浏览器配置", "启动WORD系统", "0");
    const CString ext = CFileInfo(path).GetFileExt();
    // The comparison ignores case, so ".doc" matches too, but ".docx" does not.
    if (ext.CompareNoCase(".DOC") == 0 && m_bOpenWordDirectly != 0)
        return HandToShell(path);
    if (!ext.IsEmpty() && ListHolds(ReadExtensionList(), ext))
        return HandToShell(path);

    // The previous viewer is released before a new one is created.
    m_pViewer.reset();
    m_pViewer = vq::CreateDocumentViewer(path);
    if (!m_pViewer) {
        // A configuration that cannot be read is named with its cause: the viewer is there.
        const CString why = vq::DocumentViewerConfigFault();
        AfxMessageBox(why.IsEmpty() ? CString(kViewerMissing) : kViewerMissing + CString("\n") + why);
        return 0;
    }
    if (m_bViewCacheMode) {
        m_pViewer->SetViewCacheMode(true);
        // Upper-casing makes the Find checks below ignore case; the upper-cased path is also what
        // is copied and opened.
        path.MakeUpper();
        m_pViewer->ResetViewCache();
        // A path containing .ASM, .IAM, .SLDASM or .PRT is opened where it is; any other is moved
        // into the cache, and path then names the copy.
        if (path.Find(".ASM") < 0 && path.Find(".IAM") < 0 && path.Find(".SLDASM") < 0 &&
            path.Find(".PRT") < 0) {
            const CString name = CopyToViewCache(path);
            if (name.IsEmpty()) {
                AfxMessageBox("不能正常打开文档: " + path, MB_OK | MB_ICONEXCLAMATION);
                return 0;
            }
            m_pViewer->SetCachedFileName(name);
        }
    }
    // -1 tells callers the document opened in the viewer, apart from 1 for the shell.
    if (m_pViewer->OpenFile(path))
        return -1;
    AfxMessageBox("不能正常打开文档: " + path, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

// Trailing all-digit parts are skipped: "plan.dwg.2" gives ".dwg"; "a.12.3" gives "" because no
// part has a non-digit; "name." gives "" because its last part is empty.
CString CDocViewLauncher::GetRealFileExt(const CString& fileName) {
    CString name = fileName;
    for (;;) {
        const int dot = name.ReverseFind('.');
        if (dot < 0)
            return CString();
        const CString part = name.Mid(dot + 1);
        if (part.IsEmpty())
            return CString();
        if (part.SpanIncluding("0123456789").GetLength() != part.GetLength())
            return "." + part;
        name = name.Left(dot);
    }
}

CString CDocViewLauncher::CopyToViewCache(CString& path) {
    char folder[MAX_PATH];
    // An empty result makes OpenDocument report that the document cannot be opened.
    if (!GetInstallFilePath("qent\\spt\\View", folder))
        return CString();
    if (!CFileInfo(folder).Exists())
        CreateDirectory(folder);

    // The later of the two separators wins; with neither, ReverseFind gives -1 and the whole path
    // is the name.
    const int slash =
        path.ReverseFind('\\') > path.ReverseFind('/') ? path.ReverseFind('\\') : path.ReverseFind('/');
    const CString name = path.Mid(slash + 1);
    // The copy is named after the host program up to its first dot, e.g. host "Design.exe" and
    // file "plan.dwg.2" give "<folder>/Design.dwg", so later copies with the same extension
    // overwrite it (FALSE allows overwriting).
    CString title = vq::HostProgramFileName();
    if (title.Find('.') >= 0)
        title = title.Left(title.Find('.'));
    const CString copy = CString(folder) + "/" + title + GetRealFileExt(name);

    if (!CopyFile(path, copy, FALSE))
        return CString();
    // The source file is deleted once copied, and the copy is recorded in the application's list
    // of downloaded files.
    DeleteFile(path);
    theApp.m_arrDownloadFiles.Add(copy);
    // The viewer recognises the copies of its cache by this fixed time.
    vq::SetFileTimes(copy, CTime(2000, 5, 25, 2, 15, 12));
    // Through the reference, OpenDocument now opens the copy, while the original file name is
    // returned for SetCachedFileName.
    path = copy;
    return name;
}

int OpenDocumentFile(CString path) {
    // A new launcher per call, so cache mode and the Word setting start from the launcher's
    // defaults each time.
    CDocViewLauncher launcher;
    return launcher.OpenDocument(path);
}
