/*
 * Starts an outside program, chosen per file extension from a profile file, to show a document,
 * and gives tests a way to put their own viewer in place. CreateDocumentViewer first asks a
 * process-wide factory; when none is set, it looks up the program in vqviewer.ini under the
 * Windows folder, and returns a ConfiguredViewer only when one is configured for the file's type.
 * ConfiguredViewer::OpenFile splits that command into program and arguments, adds the native path
 * as the last argument and starts the program. Two small helpers sit alongside: file times set
 * through utime, and the running program's name read from /proc/self/exe.
 */
#include "platform/com/DocViewer.h"

#include "platform/base/Folders.h"
#include "platform/base/Profile.h"
#include "platform/os/ShellOpen.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <vector>

namespace vq {
namespace {

const char* const kSection = "文档浏览程序";

// The value cut into program and arguments: blanks separate, double quotes group.
std::vector<CString> SplitCommand(const CString& command) {
    // "any" records that a quote was seen, so that "" yields an empty argument. Quotes are dropped
    // wherever they stand, and an unclosed quote groups to the end. For example, a "b c" "" gives
    // a, b c and an empty part.
    std::vector<CString> parts;
    std::string current;
    bool quoted = false, any = false;
    for (char ch : command.str()) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if ((ch == ' ' || ch == '\t') && !quoted) {
            if (any || !current.empty())
                parts.emplace_back(current);
            current.clear();
            any = false;
        } else {
            current += ch;
        }
    }
    if (any || !current.empty())
        parts.emplace_back(current);
    return parts;
}

// The program configured for the file's type, or for every type; empty when there is none.
CString ProgramFor(const CString& config, const CString& path) {
    // The extension is what follows the last dot of the name after the last '/'. A name without a
    // dot, or one ending in a dot, falls back to the "*" key, and so does a value made only of
    // blanks. For example, /a/plan.dwg looks up the key "dwg".
    const CString native = NativePath(path);
    const CString name = native.Mid(native.ReverseFind('/') + 1);
    const int dot = name.ReverseFind('.');
    CString command;
    if (dot >= 0 && dot + 1 < name.GetLength())
        command = ReadProfileString(kSection, name.Mid(dot + 1), "", config);
    if (command.Trim().IsEmpty())
        command = ReadProfileString(kSection, "*", "", config);
    return command.Trim();
}

class ConfiguredViewer : public DocumentViewer {
public:
    explicit ConfiguredViewer(CString config) : m_config(std::move(config)) {}

    bool OpenFile(const CString& path) override {
        const CString native = NativePath(path);
        struct stat st;
        // A path that does not exist fails here, before any program is started.
        if (native.IsEmpty() || ::stat(native.c_str(), &st) != 0)
            return false;
        std::vector<CString> parts = SplitCommand(ProgramFor(m_config, native));
        if (parts.empty())
            return false;
        const CString program = parts.front();
        // For "dwgview --readonly" and /a/b.dwg, this starts dwgview with the arguments --readonly
        // and /a/b.dwg.
        parts.erase(parts.begin());
        parts.push_back(native);
        return StartProgram(program, parts);
    }
    // The programs started here keep no view cache of ours.
    void SetViewCacheMode(bool) override {}
    void ResetViewCache() override {}
    void SetCachedFileName(const CString&) override {}

private:
    CString m_config;
};

DocumentViewerFactory& Factory() {
    // This is a function-local static created on first use. An empty std::function means the
    // default viewer is used.
    static DocumentViewerFactory factory;
    return factory;
}

} // namespace

CString DocumentViewerConfigPath() {
    const CString folder = WindowsFolder();
    return folder.IsEmpty() ? CString() : NativePath(folder + "/vqviewer.ini");
}

std::unique_ptr<DocumentViewer> CreateDocumentViewer(const CString& path) {
    // A set factory overrides the configuration entirely, even when it returns null.
    if (Factory())
        return Factory()(path);
    const CString config = DocumentViewerConfigPath();
    if (config.IsEmpty() || ProgramFor(config, path).IsEmpty())
        return nullptr;
    return std::make_unique<ConfiguredViewer>(config);
}

CString DocumentViewerConfigFault() {
    // While a test factory is in place, the configuration plays no part, so it has no fault to
    // report.
    if (Factory())
        return CString();
    const CString config = DocumentViewerConfigPath();
    if (config.IsEmpty())
        return CString();
    // Read faults (a folder, a FIFO, an unreadable file) are reported before encoding faults.
    const CString unread = ProfileReadFault(config);
    if (!unread.IsEmpty())
        return unread;
    const CString encoding = ProfileEncodingFault(config);
    return encoding.IsEmpty() ? CString() : "文件 " + config + " 不是代码页936(GBK)文本: " + encoding + "。";
}

DocumentViewerFactory SetDocumentViewerFactory(DocumentViewerFactory factory) {
    DocumentViewerFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

bool SetFileTimes(const CString& path, const CTime& time) {
    const CString native = NativePath(path);
    struct utimbuf times;
    times.actime = time.GetTime();
    times.modtime = time.GetTime();
    return ::utime(native.c_str(), &times) == 0;
}

CString HostProgramFileName() {
    char buffer[4096];
    // readlink writes no terminating NUL, so the string is built from the count n. A result of 0
    // or less gives an empty name.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return CString();
    const CString path(buffer, static_cast<int>(n));
    return path.Mid(path.ReverseFind('/') + 1);
}

} // namespace vq
