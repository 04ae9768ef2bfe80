/*
 * Reads one file whole under a rule and turns every failure into a fault whose sentence names the
 * file. ReadInputFile goes through Open, then a size check for a plain file, then ReadAll, then
 * Decode. ReadInputFileHead skips the size check and the decoding, and keeps only the head.
 * LookAtInputFile only stats the name. Open leaves the descriptor and what it saw in the caller's
 * hands, and the caller closes it after reading, whatever ReadAll returned.
 */
#include "platform/base/InputFile.h"

#include "platform/base/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq {
namespace {

// Picks the largest unit that divides the size exactly: 4194304 gives 4 MiB, 3072 gives 3 KiB, and
// 1536 stays in bytes because 1536 % 1024 is 512.
CString SizeText(std::size_t bytes) {
    CString text;
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        text.Format("%zu MiB", bytes >> 20);
    else if (bytes >= 1024 && bytes % 1024 == 0)
        text.Format("%zu KiB", bytes >> 10);
    else
        text.Format("%zu 字节", bytes);
    return text;
}

// A result that carries only a fault and its sentence; its text stays empty.
InputFile Fault(InputFault fault, const CString& why) {
    InputFile file;
    file.fault = fault;
    file.why = why;
    return file;
}

} // namespace

InputFile OpenFault(const CString& path, int error) {
    if (error == ENOENT || error == ENOTDIR) {
        // A link at the name whose file is gone is said as what it is: the person looks for the
        // file it names, not for the name.
        struct stat link {};
        char target[4096];
        // lstat does not follow the link, so only a link itself is read. readlink writes no NUL,
        // so the name is cut at the length it returns.
        const ssize_t length = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)
                                   ? ::readlink(path.c_str(), target, sizeof target - 1)
                                   : -1;
        // A readlink failure (-1), or a name that is no link, falls back to the plain missing-file
        // sentence.
        if (length > 0) {
            const CString named(std::string(target, static_cast<std::size_t>(length)));
            return Fault(InputFault::Missing,
                         "文件 " + path + " 是一个失效的链接: 它指向的 " + named + " 不存在。");
        }
        return Fault(InputFault::Missing, "文件 " + path + " 不存在。");
    }
    if (error == EACCES || error == EPERM)
        return Fault(InputFault::Unreadable, "文件 " + path + " 不能读取: 没有读取它的权限。");
    if (error == EISDIR)
        return Fault(InputFault::Folder, path + " 是一个文件夹，不是文件。");
    // Any other errno is named by strerror.
    return Fault(InputFault::Unreadable,
                 "文件 " + path + " 不能读取: " + CString(std::strerror(error)) + "。");
}

namespace {

// A name that holds something other than a plain file.
InputFile KindFault(const CString& path, mode_t mode) {
    if (S_ISDIR(mode))
        return Fault(InputFault::Folder, path + " 是一个文件夹，不是文件。");
    // Only a folder gets a fault kind of its own. A FIFO, a socket and every other kind that is
    // not a plain file, a block device included, share NotAFile.
    const char* kind = S_ISFIFO(mode) ? "一个管道(FIFO)" : S_ISSOCK(mode) ? "一个套接字" : "一个设备";
    return Fault(InputFault::NotAFile, path + " 是" + kind + "，不是普通文件。");
}

// The kinds a read may wait on. A block device is not among them, so it is refused even when the
// rule lets pipes through.
bool PipeLike(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode);
}

// Opens the file for reading without waiting (a FIFO without a writer would hold the open), after
// a look at what stands at the name: a device is never opened (an open may act on it).
InputFile Open(const CString& path, const InputFileRule& rule, int& fd, struct stat& st) {
    // fd is -1 on every fault return, so a caller closes it only after success.
    fd = -1;
    if (path.IsEmpty())
        return Fault(InputFault::Missing, "没有指定文件。");
    // stat follows links, so a link to a plain file passes as that file.
    if (::stat(path.c_str(), &st) != 0)
        return OpenFault(path, errno);
    const bool pipe = rule.pipeSeconds > 0 && PipeLike(st.st_mode);
    if (!S_ISREG(st.st_mode) && !pipe)
        return KindFault(path, st.st_mode);
    // O_NONBLOCK makes the open of a FIFO with no writer return at once instead of waiting.
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return OpenFault(path, errno);
    // The name may have been given to something else between the look and the open.
    if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !(rule.pipeSeconds > 0 && PipeLike(st.st_mode)))) {
        // From here the descriptor's own stat decides, and st keeps it, so the caller's pipe test
        // matches what was actually opened.
        InputFile fault = KindFault(path, st.st_mode);
        ::close(fd);
        fd = -1;
        return fault;
    }
    return InputFile{};
}

// Reads up to limit + 1 bytes (one more than the limit tells a file that is too large). A pipe is
// waited for until its end, within the rule's seconds: a FIFO nobody has written yet reads as
// ended at once, but reports nothing to the wait until a writer comes and goes.
InputFile ReadAll(int fd, bool pipe, const CString& path, std::size_t limit, int seconds,
                  std::string& bytes) {
    // The deadline matters only for a pipe. A plain file is read without polling, so seconds may
    // be 0 there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    for (;;) {
        if (pipe) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd pfd{fd, POLLIN, 0};
            // Time already used up counts as a timeout without polling. A poll cut short by a
            // signal retries with the shorter time that is left.
            const int ready = left.count() > 0 ? ::poll(&pfd, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                CString why;
                why.Format("文件 %s 在 %d 秒内没有读完。", path.c_str(), seconds);
                return Fault(InputFault::TimedOut, why);
            }
        }
        // bytes never exceeds limit at this point, so at least one byte is asked for, and reading
        // stops at limit + 1. With a 4 MiB limit, the last read asks only for the byte that shows
        // the file is too large.
        const std::size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n == 0)
            return InputFile{};
        if (n < 0) {
            // EAGAIN comes from the non-blocking descriptor when a pipe has nothing yet, and the
            // loop goes back to poll.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return Fault(InputFault::Unreadable,
                         "文件 " + path + " 不能读取: " + CString(std::strerror(errno)) + "。");
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit)
            return Fault(InputFault::TooLarge,
                         "文件 " + path + " 太大(超过 " + SizeText(limit) + ")，不是本系统读的文件。");
    }
}

InputFile EncodingFault(const CString& path, const char* expected, const std::string& what) {
    return Fault(InputFault::Encoding, "文件 " + path + " 不是" + expected + ": " + CString(what) + "。");
}

// The text of the bytes under the rule.
InputFile Decode(const CString& path, InputText rule, std::string bytes) {
    InputFile file;
    if (rule == InputText::Bytes) {
        file.text = std::move(bytes);
        return file;
    }
    const TextSign sign = TextSignOf(bytes);
    // Plain code page 936 accepts no sign of any other encoding, and the fault names what was
    // found.
    if (rule == InputText::Cp936) {
        if (sign != TextSign::None)
            return EncodingFault(path, "代码页936(GBK)文本", Cp936TextFault(bytes));
        file.text = GbkToUtf8(bytes);
        return file;
    }
    const char* expected = rule == InputText::Utf8 ? "UTF-8文本" : "代码页936(GBK)或UTF-8文本";
    // UTF-16 and NUL bytes are refused under both rules that allow UTF-8.
    if (sign == TextSign::Utf16Bom || sign == TextSign::NulBytes)
        return EncodingFault(path, expected, Cp936TextFault(bytes));
    if (sign == TextSign::Utf8Bom) {
        // The three bytes of the UTF-8 byte order mark are dropped from this local copy, and the
        // rest must then be valid UTF-8.
        bytes.erase(0, 3);
        if (!IsValidUtf8(bytes))
            return EncodingFault(path, expected, "它以UTF-8的字节顺序标记开头，却含有不是UTF-8的字节");
        file.text = std::move(bytes);
        return file;
    }
    if (rule == InputText::Utf8 && !IsValidUtf8(bytes))
        return EncodingFault(path, expected, "它含有不是UTF-8的字节");
    // Under Cp936OrUtf8, bytes the sign takes for UTF-8 are kept as they are, and all others are
    // converted from GBK.
    file.text = rule == InputText::Utf8 || sign == TextSign::Utf8 ? std::move(bytes) : GbkToUtf8(bytes);
    return file;
}

} // namespace

InputFile ReadInputFile(const CString& path, const InputFileRule& rule) {
    int fd = -1;
    struct stat st {};
    InputFile opened = Open(path, rule, fd, st);
    if (!opened.Read())
        return opened;
    // Open let through only a plain file or, with pipeSeconds set, a pipe-like one, so anything
    // that is not plain is read as a pipe.
    const bool pipe = !S_ISREG(st.st_mode);
    // A plain file's size is known before reading, so an oversized one is refused unread. ReadAll
    // still bounds a file that grows in the meantime.
    if (!pipe && static_cast<unsigned long long>(st.st_size) > rule.maxBytes) {
        ::close(fd);
        return Fault(InputFault::TooLarge,
                     "文件 " + path + " 太大(超过 " + SizeText(rule.maxBytes) + ")，不是本系统读的文件。");
    }
    std::string bytes;
    // The descriptor is closed whether or not the read succeeded.
    InputFile read = ReadAll(fd, pipe, path, rule.maxBytes, rule.pipeSeconds, bytes);
    ::close(fd);
    if (!read.Read())
        return read;
    return Decode(path, rule.text, std::move(bytes));
}

InputFile ReadInputFileHead(const CString& path, std::size_t headBytes) {
    int fd = -1;
    struct stat st {};
    // The default rule allows no pipe, so only a plain file is read. Its maxBytes and text
    // settings play no part here.
    InputFile opened = Open(path, InputFileRule{}, fd, st);
    if (!opened.Read())
        return opened;
    std::string bytes;
    InputFile read = ReadAll(fd, false, path, headBytes, 0, bytes);
    ::close(fd);
    // Here TooLarge only means the file is longer than the head, and the one extra byte is cut
    // off. With headBytes 0, a nonempty file reads one byte and returns empty text.
    if (read.fault == InputFault::TooLarge) {
        read = InputFile{};
        bytes.resize(headBytes);
    }
    if (!read.Read())
        return read;
    read.text = std::move(bytes);
    return read;
}

// No descriptor is opened: stat follows links, and the size bound is checked from the stat alone.
InputFile LookAtInputFile(const CString& path, std::size_t maxBytes) {
    if (path.IsEmpty())
        return Fault(InputFault::Missing, "没有指定文件。");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return OpenFault(path, errno);
    if (!S_ISREG(st.st_mode))
        return KindFault(path, st.st_mode);
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return Fault(InputFault::TooLarge,
                     "文件 " + path + " 太大(超过 " + SizeText(maxBytes) + ")，不是本系统读的文件。");
    return InputFile{};
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one line end only when both bytes are there. "a\r\nb\rc\n" gives a, b
        // and c; "\n\n" gives two empty lines; a final line end adds no empty line.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

} // namespace vq
