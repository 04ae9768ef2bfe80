/*
 * Implements a Windows-style file API on POSIX calls. CFileException turns errno into causes, and
 * CFile keeps a stdio stream opened only on a plain file. CStdioFile adds line reading and writing
 * that converts between GBK with CRLF on disk and UTF-8 in memory when in text mode. Whole-file
 * writes (CopyFile, ReplaceFileContent, CreateFileWithContent) first write a temporary file made
 * by CreateFileBeside and only then give it the target name through CommitNewFile, so a failure
 * leaves the old target whole.
 */
#include "platform/base/File.h"

#include "platform/base/Folders.h"
#include "platform/base/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A null name becomes empty, which every caller here treats as failure.
std::string Resolve(LPCTSTR path) {
    return vq::NativePath(CString(path ? path : "")).str();
}

// Either separator counts; with none, ReverseFind gives -1 and the whole path is returned.
CString NamePart(const CString& path) {
    int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return path.Mid(slash + 1);
}

// Whole seconds only; the nanoseconds are dropped.
CTime ToCTime(const timespec& ts) {
    return CTime(ts.tv_sec);
}

// Writes until every byte is out, resuming after short writes and EINTR. A write of zero bytes is
// reported as ENOSPC so that IsDiskFullError can recognise it.
bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies everything from in (at its position) to out; errno says why when it fails.
bool CopyBytes(int in, int out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of zero means end of file and success; a negative one leaves errno set.
        if (n <= 0)
            return n == 0;
        if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n))))
            return false;
    }
}

// A working folder that is not the user's private folder (another's, or missing) takes no file.
bool WritableFolderOf(const std::string& path) {
    // EACCES lets the caller's CFileException or errno check report it as a refusal.
    if (vq::InWorkingFolder(CString(path)) && !vq::InPrivateWorkingFolder(CString(path))) {
        errno = EACCES;
        return false;
    }
    return true;
}

mode_t NewFileMode() {
    // umask can only be read by setting it, so the old mask is put back at once. With mask 022 the
    // result is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Whether a link at path is written through (see vq::CommitNewFile).
bool FollowsLink(const std::string& path, const struct stat& link) {
    // Links inside the working folder are replaced, never written through. Elsewhere a link is
    // followed if its folder is not writable by others or the link belongs to the effective user.
    if (vq::InWorkingFolder(CString(path)))
        return false;
    const std::string parent = fs::path(path).parent_path().string();
    struct stat folder;
    if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0)
        return false;
    return !(folder.st_mode & S_IWOTH) || link.st_uid == ::geteuid();
}

// Writes the complete file temp into the file that a link at path names, in place: the link, and
// the owner and mode of that file, stay as they are. The room is taken before a byte is written,
// so a full disk fails with the file untouched. Only a plain file is written: a link to a FIFO or a
// device is refused without opening it (the open of a FIFO waits for a reader without end), and
// the open does not wait should one stand there by then.
bool WriteThroughLink(const std::string& temp, const std::string& path) {
    struct stat named = {};
    // stat follows the link; a target that does not exist passes here and is created by the open
    // below.
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        errno = S_ISDIR(named.st_mode) ? EISDIR : ENXIO;
        return false;
    }
    const int in = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat source = {};
    struct stat target = {};
    bool ok = out >= 0 && ::fstat(in, &source) == 0 && ::fstat(out, &target) == 0;
    // Checked again on the opened descriptor, because the name may have changed since the stat.
    if (ok && !S_ISREG(target.st_mode)) {
        ok = false;
        errno = S_ISDIR(target.st_mode) ? EISDIR : ENXIO;
    }
    if (ok)
        ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
    if (ok && source.st_size > 0) {
        // posix_fallocate returns its error instead of setting errno, so it is copied over; on
        // success errno becomes 0.
        const int error = ::posix_fallocate(out, 0, source.st_size);
        ok = error == 0;
        errno = error;
    }
    // ftruncate cuts away the tail of a target that was longer than the new content.
    ok = ok && CopyBytes(in, out) && ::ftruncate(out, source.st_size) == 0;
    // errno is kept across the closes so the caller sees the first failure; a failing close of out
    // counts only if all else succeeded.
    int error = errno;
    ::close(in);
    if (out >= 0 && ::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    return ok;
}

} // namespace

// ---- CFileException

void CFileException::Set(int osError, const CString& fileName) {
    // 0 means no error, and any errno not listed maps to genericException.
    m_lOsError = osError;
    m_strFileName = fileName;
    switch (osError) {
    case 0:
        m_cause = none;
        break;
    case ENOENT:
        m_cause = fileNotFound;
        break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        m_cause = badPath;
        break;
    case EMFILE:
    case ENFILE:
        m_cause = tooManyOpenFiles;
        break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        m_cause = accessDenied;
        break;
    case ENOSPC:
        m_cause = diskFull;
        break;
    case EIO:
        m_cause = hardIO;
        break;
    default:
        m_cause = genericException;
        break;
    }
}

// ---- CFile

CFile::~CFile() {
    CFile::Close();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    // Reopening first drops any stream already held.
    Close();
    std::string path = Resolve(fileName);
    // The low two bits give the access, and anything other than write or read-write opens for
    // reading. Truncation comes only from O_TRUNC, as fdopen's "wb" does not truncate.
    int access = openFlags & 0x3;
    int flags = O_CLOEXEC;
    const char* mode;
    if (access == modeWrite) {
        flags |= O_WRONLY;
        mode = "wb";
    } else if (access == modeReadWrite) {
        flags |= O_RDWR;
        mode = "r+b";
    } else {
        flags |= O_RDONLY;
        mode = "rb";
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    // Opened without waiting (a FIFO without a writer, or without a reader, would hold the open
    // for ever); only a plain file is taken, and it is then used as every file is.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // A folder is reported as EISDIR and any other non-plain file as EINVAL, so
            // CFileException marks a folder as access denied.
            err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            ::close(fd);
            fd = -1;
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (fd >= 0) {
        // The stream takes over fd, and fd is closed by hand only if fdopen fails.
        m_file = ::fdopen(fd, mode);
        if (!m_file) {
            err = errno;
            ::close(fd);
        }
    }
    if (!m_file) {
        if (error)
            error->Set(err, CString(path));
        return FALSE;
    }
    m_path = CString(path);
    m_flags = openFlags;
    // On success the exception is reset to none with the resolved path.
    if (error)
        error->Set(0, m_path);
    return TRUE;
}

void CFile::Close() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

UINT CFile::Read(void* buffer, UINT count) {
    if (!m_file || !buffer || count == 0)
        return 0;
    // Fewer bytes than count mean end of file or a read error; a null buffer or zero count reads
    // nothing.
    return static_cast<UINT>(std::fread(buffer, 1, count, m_file));
}

BOOL CFile::Write(const void* buffer, UINT count) {
    if (!m_file)
        return FALSE;
    if (count == 0)
        return TRUE;
    // Succeeds only if every byte was accepted into the stream.
    return std::fwrite(buffer, 1, count, m_file) == count ? TRUE : FALSE;
}

void CFile::Flush() {
    if (m_file)
        std::fflush(m_file);
}

long long CFile::Seek(long long offset, UINT from) {
    if (!m_file)
        return -1;
    // Any value other than current or end seeks from the start; the result is the new position, or
    // -1.
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    if (::fseeko(m_file, static_cast<off_t>(offset), whence) != 0)
        return -1;
    return GetPosition();
}

long long CFile::GetPosition() const {
    return m_file ? static_cast<long long>(::ftello(m_file)) : -1;
}

long long CFile::GetLength() const {
    if (!m_file)
        return 0;
    // Flushed first so bytes still in the stream's buffer count toward the size.
    std::fflush(m_file);
    struct stat st;
    if (::fstat(::fileno(m_file), &st) != 0)
        return 0;
    return static_cast<long long>(st.st_size);
}

BOOL CFile::SetLength(long long length) {
    if (!m_file || length < 0)
        return FALSE;
    // Flushed before truncating so buffered bytes are not written past the new end later; the
    // stream position is left where it was.
    std::fflush(m_file);
    return ::ftruncate(::fileno(m_file), static_cast<off_t>(length)) == 0 ? TRUE : FALSE;
}

CString CFile::GetFileName() const {
    return NamePart(m_path);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    // Only the last dot is cut: "b.tar.gz" gives "b.tar", and a name without a dot is returned
    // whole.
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status) {
    std::string path = Resolve(fileName);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return FALSE;
    status.m_ctime = ToCTime(st.st_ctim);
    status.m_mtime = ToCTime(st.st_mtim);
    status.m_atime = ToCTime(st.st_atim);
    status.m_size = static_cast<long long>(st.st_size);
    // Only the low six attribute bits fit the status byte.
    status.m_attribute = static_cast<BYTE>(GetFileAttributes(path.c_str()) & 0x3F);
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    // Falls back to the resolved path when it cannot be made absolute.
    status.m_szFullName = CString(ec ? path : full.string());
    return TRUE;
}

BOOL CFile::Remove(LPCTSTR fileName) {
    return DeleteFile(fileName);
}

BOOL CFile::Rename(LPCTSTR oldName, LPCTSTR newName) {
    return MoveFile(oldName, newName);
}

// ---- CStdioFile

BOOL CStdioFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    m_pending.clear();
    // Text mode is the default; typeBinary keeps bytes as they are.
    m_text = !(openFlags & typeBinary);
    return CFile::Open(fileName, openFlags, error);
}

void CStdioFile::Close() {
    m_pending.clear();
    CFile::Close();
}

// Appends one raw line to m_pending, including its '\n' if one was found. It returns false only at
// end of file with nothing read, so a last line without a newline is still returned. In text mode
// "ab\r\n" becomes "ab" converted from GBK plus '\n'.
bool CStdioFile::FillLine() {
    if (!m_file)
        return false;
    std::string raw;
    int c;
    bool newline = false;
    while ((c = std::fgetc(m_file)) != EOF) {
        if (c == '\n') {
            newline = true;
            break;
        }
        raw += static_cast<char>(c);
    }
    if (raw.empty() && !newline)
        return false;
    if (m_text) {
        if (newline && !raw.empty() && raw.back() == '\r')
            raw.pop_back();
        m_pending += vq::GbkToUtf8(raw);
    } else {
        m_pending += raw;
    }
    if (newline)
        m_pending += '\n';
    return true;
}

BOOL CStdioFile::ReadString(CString& line) {
    line.Empty();
    // Buffered text is used before anything new is read; FALSE only once both are exhausted.
    if (m_pending.empty() && !FillLine())
        return FALSE;
    std::size_t nl = m_pending.find('\n');
    if (nl == std::string::npos) {
        line = CString(m_pending);
        m_pending.clear();
    } else {
        // The newline is dropped, and an empty line still returns TRUE with an empty string.
        line = CString(m_pending.substr(0, nl));
        m_pending.erase(0, nl + 1);
    }
    return TRUE;
}

LPTSTR CStdioFile::ReadString(LPTSTR buffer, UINT maxCount) {
    if (!buffer || maxCount == 0)
        return nullptr;
    if (m_pending.empty() && !FillLine())
        return nullptr;
    std::size_t nl = m_pending.find('\n');
    // This form keeps the newline and cuts the text to maxCount-1 bytes with vq::TruncateUtf8,
    // leaving the rest in m_pending for the next call. With maxCount 4 and "abcdef\n" pending, it
    // gives "abc" and leaves "def\n".
    std::size_t take = nl == std::string::npos ? m_pending.size() : nl + 1;
    take = vq::TruncateUtf8(std::string_view(m_pending).substr(0, take), maxCount - 1).size();
    std::memcpy(buffer, m_pending.data(), take);
    buffer[take] = '\0';
    m_pending.erase(0, take);
    return buffer;
}

BOOL CStdioFile::WriteString(LPCTSTR text) {
    if (!m_file)
        return FALSE;
    if (!text || !*text)
        return TRUE;
    // Text mode writes GBK with CRLF through TextFileBytes; an empty string succeeds without
    // writing.
    std::string out = m_text ? vq::TextFileBytes(text) : std::string(text);
    return CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

// ---- free functions

BOOL CopyFile(LPCTSTR existingFile, LPCTSTR newFile, BOOL failIfExists) {
    std::string from = Resolve(existingFile);
    std::string to = Resolve(newFile);
    if (from.empty() || to.empty())
        return FALSE;
    // Opened without waiting: a FIFO at the name would hold the open until a writer came.
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return FALSE;
    struct stat st;
    // Only a plain source is copied, and it is then switched back to blocking reads.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return FALSE;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    // A failed copy leaves the old target whole: the bytes go to a new file first.
    std::string temp;
    const int out = vq::CreateFileBeside(to, temp);
    if (out < 0) {
        ::close(in);
        return FALSE;
    }
    bool ok = CopyBytes(in, out);
    ::close(in);
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return FALSE;
    }
    // The copy keeps the source's permission bits, and failIfExists decides whether an existing
    // target blocks it.
    return vq::CommitNewFile(temp, CString(to), static_cast<int>(st.st_mode & 0777), failIfExists) ? TRUE
                                                                                                   : FALSE;
}

BOOL DeleteFile(LPCTSTR fileName) {
    std::string path = Resolve(fileName);
    struct stat st;
    // lstat makes a link itself the thing removed; folders are refused.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return FALSE;
    return ::unlink(path.c_str()) == 0 ? TRUE : FALSE;
}

BOOL MoveFile(LPCTSTR existingFile, LPCTSTR newFile) {
    std::string from = Resolve(existingFile);
    std::string to = Resolve(newFile);
    struct stat st;
    // Any existing target, a dangling link included, makes the move fail instead of replacing it.
    if (from.empty() || to.empty() || ::lstat(from.c_str(), &st) != 0 || ::lstat(to.c_str(), &st) == 0)
        return FALSE;
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return TRUE;
    if (errno != EXDEV)
        return FALSE;
    // Another file system: copy the file, then remove the original.
    std::error_code ec;
    // Across file systems only a plain file is moved; if the source cannot then be removed, the
    // copy is deleted so the file is not left in two places.
    if (!fs::is_regular_file(from, ec) || !fs::copy_file(from, to, fs::copy_options::none, ec) || ec)
        return FALSE;
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectory(LPCTSTR pathName, void*) {
    std::string path = Resolve(pathName);
    // The second argument is ignored, and the new folder's mode is 0777 less the umask.
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0 ? TRUE : FALSE;
}

BOOL RemoveDirectory(LPCTSTR pathName) {
    std::string path = Resolve(pathName);
    return !path.empty() && ::rmdir(path.c_str()) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributes(LPCTSTR fileName) {
    std::string path = Resolve(fileName);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only means the current process may not write it, whatever the mode bits say.
    if (::access(path.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    std::string name = NamePart(CString(path)).str();
    // A dot name counts as hidden, except "." (too short) and "..".
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL PathFileExists(LPCTSTR path) {
    std::string p = Resolve(path);
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 ? TRUE : FALSE;
}

namespace vq {

std::string TextFileBytes(std::string_view utf8) {
    std::string converted = Utf8ToGbk(utf8);
    std::string out;
    out.reserve(converted.size() + 8);
    for (std::size_t i = 0; i < converted.size(); ++i) {
        // A carriage return goes before each '\n' that lacks one, so "a\nb\r\n" becomes
        // "a\r\nb\r\n" with no doubled CR.
        if (converted[i] == '\n' && (i == 0 || converted[i - 1] != '\r'))
            out += '\r';
        out += converted[i];
    }
    return out;
}

bool IsDiskFullError(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

namespace {

// The bytes go to a new file beside the name, which then takes the name (see CommitNewFile).
bool WriteFileContent(const CString& file, std::string_view bytes, bool failIfExists) {
    const std::string path = Resolve(file.c_str());
    if (path.empty())
        return false;
    std::string temp;
    const int fd = CreateFileBeside(path, temp);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes);
    // errno is saved before close and unlink can overwrite it.
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        // The caller may tell a full disk from other failures.
        errno = error;
        return false;
    }
    return CommitNewFile(temp, CString(path), -1, failIfExists);
}

} // namespace

bool ReplaceFileContent(const CString& file, std::string_view bytes) {
    return WriteFileContent(file, bytes, false);
}

bool CreateFileWithContent(const CString& file, std::string_view bytes) {
    return WriteFileContent(file, bytes, true);
}

int CreateFileBeside(const std::string& path, std::string& temp) {
    // A short name of its own: a target named near the file system's limit still has one.
    const std::size_t slash = path.rfind('/');
    // The temporary file sits in the target's folder, or in the current one for a bare name, so
    // the final rename or link never leaves that folder. mkostemp replaces the six X's, and the
    // name ends up in temp.
    temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".vqnew.XXXXXX";
    if (!WritableFolderOf(path))
        return -1;
    return ::mkostemp(temp.data(), O_CLOEXEC);
}

// Gives the finished temp file the name file. A link that FollowsLink accepts is written through
// and left in place. Otherwise the temp file gets its mode and is renamed over the name, or
// hard-linked when failIfExists. The temp name is removed in every case but a successful rename,
// keeping errno.
bool CommitNewFile(const std::string& temp, const CString& file, int mode, bool failIfExists) {
    const std::string path = Resolve(file.c_str());
    struct stat st;
    const bool exists = !path.empty() && ::lstat(path.c_str(), &st) == 0;
    bool ok = false;
    bool renamed = false;
    if (path.empty()) {
        errno = ENOENT;
    } else if (exists && S_ISLNK(st.st_mode) && !failIfExists && FollowsLink(path, st)) {
        ok = WriteThroughLink(temp, path);
    } else {
        mode_t bits = NewFileMode();
        // Mode precedence: 0600 in the working folder, then an explicit mode, then an existing
        // plain file's own bits, then the umask default (0644 under mask 022).
        if (InWorkingFolder(CString(path)))
            bits = 0600;
        else if (mode >= 0)
            bits = static_cast<mode_t>(mode);
        else if (exists && S_ISREG(st.st_mode))
            bits = st.st_mode & 07777;
        // failIfExists: link() refuses any name that is taken (a dangling link included).
        ok = ::chmod(temp.c_str(), bits) == 0 && (failIfExists ? ::link(temp.c_str(), path.c_str()) == 0
                                                               : ::rename(temp.c_str(), path.c_str()) == 0);
        // After link() the file has two names, so the temp one must still be unlinked below.
        renamed = ok && !failIfExists;
    }
    if (!renamed) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

CString CreateUniqueFile(const CString& folder, const CString& prefix, const CString& suffix) {
    std::string dir = NativePath(folder).str();
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    std::string pattern = dir + prefix.str() + "XXXXXX" + suffix.str();
    if (!WritableFolderOf(pattern))
        return CString();
    // mkstemps keeps the suffix after the X's. Folder "/tmp", prefix "a" and suffix ".txt" give
    // "/tmp/a" plus six random characters plus ".txt". An empty result means failure, and the file
    // is left created but closed.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.str().size()));
    if (fd < 0)
        return CString();
    if (::close(fd) != 0) {
        ::unlink(pattern.c_str());
        return CString();
    }
    return CString(pattern);
}

} // namespace vq
