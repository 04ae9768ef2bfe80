// The one reader of the files the system reads: the files of the installation (vqpdm.txt,
// vqsetup.ini, the settings file, vqviewer.ini, the configuration database's head, the ODBC
// files), the registry store, scripts, import files and the small files of the dialogs. Each is
// read whole, once, and checked before anything of it is used:
// - what it is: a plain file; a folder, a FIFO, a socket or a device is refused without waiting
//   (it is opened without blocking and looked at with fstat), unless the rule lets a pipe through
//   for a bounded time (a script given as a pipe);
// - its size: at most the rule's bound;
// - its encoding: code page 936 is expected; a UTF-8 text (with or without a byte order mark), a
//   UTF-16 text or NUL bytes are named, and read as what they are only where the rule says so.
// A fault names the file and its cause in one sentence, in the users' words.
#pragma once

#include "platform/base/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// How the bytes of a file are taken.
enum class InputText {
    Bytes,       // as they are (a database's head, the registry store, a password)
    Cp936,       // code page 936 text, given out in UTF-8; text of another encoding is refused
    Cp936OrUtf8, // code page 936 text, or UTF-8 text (its byte order mark dropped) read as UTF-8
    Utf8,        // UTF-8 text (its byte order mark dropped); other bytes are refused
};

struct InputFileRule {
    std::size_t maxBytes = std::size_t{4} << 20;
    InputText text = InputText::Cp936;
    // More than 0: a pipe or a character device (a script given as "<(...)", /dev/stdin) is read
    // when it ends within this many seconds; 0: it is refused as every other file that is not a
    // plain file.
    int pipeSeconds = 0;
};

enum class InputFault {
    None,
    Missing,    // no such file (or a folder on its way is missing)
    Unreadable, // the file may not be read, or reading it failed
    Folder,     // a folder stands at the name
    NotAFile,   // a FIFO, a socket or a device stands at the name
    TooLarge,   // larger than the rule's bound
    TimedOut,   // a pipe that did not end in time
    Encoding,   // text of another encoding than the rule takes
};

struct InputFile {
    InputFault fault = InputFault::None;
    // The content: UTF-8 text for a text rule, the bytes as they are for InputText::Bytes.
    std::string text;
    // The file and what is wrong with it, in one sentence; empty when it was read.
    CString why;

    bool Read() const { return fault == InputFault::None; }
    bool Missing() const { return fault == InputFault::Missing; }
};

// Reads the file at the native path under the rule.
InputFile ReadInputFile(const CString& path, const InputFileRule& rule = {});
// Looks at what the file is, as ReadInputFile does, and reads at most its first headBytes bytes
// (fewer when the file is shorter) as they are: for a file that another program then opens (a
// database's driver), which must not find a FIFO or a folder there.
InputFile ReadInputFileHead(const CString& path, std::size_t headBytes);
// Looks at what stands at the native path without opening it: a plain file passes, anything else
// is refused with the same words as ReadInputFile's, and so is one larger than maxBytes. For a file
// that must not be opened beside its owner's own layer (a database file whose locks the process
// holds), or that another program's loader opens (a library).
InputFile LookAtInputFile(const CString& path, std::size_t maxBytes = SIZE_MAX);
// The fault of a file whose open failed with this errno, in ReadInputFile's words.
InputFile OpenFault(const CString& path, int error);

// The lines of a text: a line ends at CR LF, LF or a CR alone, as the programs that write the
// system's files end them; a last line without a line end counts, an empty text has no line.
std::vector<std::string> SplitLines(std::string_view text);

} // namespace vq
