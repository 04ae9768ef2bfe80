// Text written to a terminal or a log (the host's lines): one line whatever it holds. Header-only:
// the host writes its results with it too, without the library.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vq {

// The text with each control character (C0, DEL, C1) as an escape ("\n", "\r", "\t", "\x1b" ...),
// so that a stored text can neither begin a line of its own nor move the cursor. Other characters
// stay as they are.
inline std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        // C1 controls are two bytes in UTF-8 (U+0080..U+009F: C2 80..C2 9F).
        const unsigned next = pos + 1 < text.size() ? static_cast<unsigned char>(text[pos + 1]) : 0u;
        const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;
        if (c >= 0x20 && c != 0x7F && !c1) {
            out += text[pos++];
            continue;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c1 ? next : static_cast<unsigned>(c));
            out += escape;
        }
        pos += c1 ? 2 : 1;
    }
    return out;
}

} // namespace vq
