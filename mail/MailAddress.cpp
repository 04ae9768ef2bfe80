#include "mail/MailAddress.h"

#include "platform/base/TextCodec.h"

#include <idn2.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kLocalPartLimit = 64;
constexpr std::size_t kDomainLimit = 253;
constexpr std::size_t kLabelLimit = 63;

bool IsNonAscii(char ch) {
    return static_cast<unsigned char>(ch) >= 0x80;
}

bool IsAtext(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) ||
           std::strchr("!#$%&'*+-/=?^_`{|}~", ch) != nullptr || IsNonAscii(ch);
}

// The character as a box names it: printable as itself, a control character by its code.
CString Shown(char ch) {
    CString text;
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
        text.Format("(0x%02X)", static_cast<unsigned>(static_cast<unsigned char>(ch)));
    else
        text.Format("'%c'", ch);
    return text;
}

// Why a dot-atom local part cannot go; empty when it can.
CString DotAtomFault(std::string_view local) {
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return "'@'前的用户名不能以'.'开头或结尾，也不能有连续的'.'";
    for (const char ch : local)
        if (ch != '.' && !IsAtext(ch))
            return "'@'前的用户名含有不允许的字符" + Shown(ch) + "（含有这样的字符时用户名要写在双引号中）";
    return CString();
}

// Why a quoted local part ("a b", with a backslash before a quote or backslash inside) cannot go;
// empty when it can.
CString QuotedFault(std::string_view local) {
    for (std::size_t i = 1; i + 1 < local.size(); ++i) {
        const auto byte = static_cast<unsigned char>(local[i]);
        if (local[i] == '\\' && i + 2 < local.size())
            ++i;
        else if (local[i] == '"' || local[i] == '\\')
            return "'@'前带引号的用户名中的'\"'和'\\'前要有'\\'";
        else if (byte < 0x20 || byte == 0x7F)
            return "'@'前的用户名含有控制字符" + Shown(local[i]);
    }
    return CString();
}

// Why an address literal ("[192.0.2.1]", "[IPv6:2001:db8::1]") cannot go; empty when it can.
CString LiteralFault(std::string_view domain) {
    const std::string_view inside = domain.substr(1, domain.size() - 2);
    const bool v6 = inside.substr(0, 5) == "IPv6:";
    const std::string_view digits = v6 ? inside.substr(5) : inside;
    const char* allowed = v6 ? "0123456789abcdefABCDEF:." : "0123456789.";
    if (digits.empty() || domain.back() != ']' || digits.find_first_not_of(allowed) != std::string_view::npos)
        return "'@'后的地址 " + CString(std::string(domain)) + " 不是有效的IP地址";
    return CString();
}

// Why an ASCII domain cannot go; empty when it can.
CString AsciiDomainFault(std::string_view domain) {
    if (domain.size() > kDomainLimit)
        return "'@'后的域名超过253个字符";
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label =
            domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty())
            return "'@'后的域名不能以'.'开头或结尾，也不能有连续的'.'";
        if (label.size() > kLabelLimit)
            return "'@'后的域名中的一段超过63个字符";
        for (const char ch : label)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-')
                return "'@'后的域名含有不允许的字符" + Shown(ch);
        if (label.front() == '-' || label.back() == '-')
            return "'@'后的域名中的一段不能以'-'开头或结尾";
        if (dot == std::string_view::npos)
            return CString();
        start = dot + 1;
    }
}

// The domain as it goes on the wire (A-labels for an internationalised name), or why it cannot.
CString WireDomain(const std::string& domain, CString& fault) {
    if (domain.empty()) {
        fault = "地址缺少'@'后的域名";
        return CString();
    }
    if (domain.front() == '[') {
        fault = LiteralFault(domain);
        return domain;
    }
    std::string ascii = domain;
    if (std::any_of(domain.begin(), domain.end(), IsNonAscii)) {
        char* labels = nullptr;
        const int rc = idn2_to_ascii_8z(domain.c_str(), &labels, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
        if (rc != IDN2_OK || !labels) {
            idn2_free(labels);
            fault = "'@'后的域名 " + CString(domain) + " 不是有效的国际化域名";
            return CString();
        }
        ascii = labels;
        idn2_free(labels);
    }
    fault = AsciiDomainFault(ascii);
    return CString(ascii);
}

// The end of the quoted string that opens text (a backslash escapes the byte after it), or npos.
std::size_t QuoteEnd(std::string_view text) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

int Base64Value(char ch) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* found = ch ? std::strchr(alphabet, ch) : nullptr;
    return found ? static_cast<int>(found - alphabet) : -1;
}

// The bytes of an encoded word's text; false when it is not Base64 ("B") or Q text.
bool DecodeWordBytes(char encoding, std::string_view text, std::string& bytes) {
    bytes.clear();
    if (encoding == 'B' || encoding == 'b') {
        unsigned bits = 0, count = 0;
        std::size_t end = text.find_last_not_of('=');
        end = end == std::string_view::npos ? 0 : end + 1;
        if (text.size() % 4 != 0 || text.size() - end > 2)
            return false;
        for (std::size_t i = 0; i < end; ++i) {
            const int value = Base64Value(text[i]);
            if (value < 0)
                return false;
            bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
            count += 6;
            if (count >= 8) {
                count -= 8;
                bytes += static_cast<char>((bits >> count) & 0xFF);
            }
        }
        return true;
    }
    if (encoding != 'Q' && encoding != 'q')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            bytes += ' ';
        } else if (text[i] == '=') {
            if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return false;
            bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return true;
}

// The bytes of a charset as UTF-8; false for a charset not read here or bytes that are not its text.
bool CharsetToUtf8(std::string charset, const std::string& bytes, std::string& utf8) {
    std::transform(charset.begin(), charset.end(), charset.begin(),
                   [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); });
    charset = charset.substr(0, charset.find('*')); // "utf-8*zh": a language after the charset
    if (charset == "utf-8" || charset == "utf8" || charset == "us-ascii") {
        utf8 = bytes;
        return vq::IsValidUtf8(bytes) &&
               (charset != "us-ascii" || !std::any_of(bytes.begin(), bytes.end(), IsNonAscii));
    }
    if (charset == "iso-8859-1" || charset == "latin1") {
        utf8.clear();
        for (const char ch : bytes)
            vq::AppendUtf8Character(utf8, static_cast<unsigned char>(ch));
        return true;
    }
    // GB18030 writes a character outside code page 936 in four bytes, which only its own reading
    // places.
    if (charset == "gb18030")
        return vq::Gb18030ToUtf8(bytes, utf8) && vq::IsValidUtf8(utf8);
    if (charset == "gb2312" || charset == "gbk" || charset == "cp936" || charset == "euc-cn") {
        // A byte the GB reading cannot place comes back as U+FFFD: such a word is not taken.
        utf8 = vq::GbkToUtf8(bytes);
        return utf8.find("\xEF\xBF\xBD") == std::string::npos;
    }
    return false;
}

// The encoded word that begins at pos ("=?charset?X?text?="): its text in UTF-8 and the position
// after it; false when none begins there or it cannot be read.
bool ReadEncodedWord(std::string_view text, std::size_t pos, std::string& decoded, std::size_t& after) {
    if (text.substr(pos, 2) != "=?")
        return false;
    const std::size_t q1 = text.find('?', pos + 2);
    if (q1 == std::string_view::npos || q1 + 2 >= text.size() || text[q1 + 2] != '?')
        return false;
    const std::size_t end = text.find("?=", q1 + 3);
    if (end == std::string_view::npos)
        return false;
    const std::string_view payload = text.substr(q1 + 3, end - q1 - 3);
    if (payload.find_first_of(" \t?") != std::string_view::npos)
        return false;
    std::string bytes;
    if (!DecodeWordBytes(text[q1 + 1], payload, bytes) ||
        !CharsetToUtf8(std::string(text.substr(pos + 2, q1 - pos - 2)), bytes, decoded))
        return false;
    after = end + 2;
    return true;
}

} // namespace

MailAddressForm ReadMailAddress(const CString& address) {
    MailAddressForm form;
    const std::string& text = address.str();
    if (!vq::IsValidUtf8(text)) {
        form.fault = "地址含有不是UTF-8文本的字节";
        return form;
    }
    std::size_t at = std::string::npos;
    if (!text.empty() && text.front() == '"') {
        const std::size_t close = QuoteEnd(text);
        if (close == std::string::npos) {
            form.fault = "'@'前的用户名缺少结束的'\"'";
            return form;
        }
        at = close + 1 < text.size() && text[close + 1] == '@' ? close + 1 : std::string::npos;
        if (at == std::string::npos) {
            form.fault = "带引号的用户名后面要紧接'@'";
            return form;
        }
    } else {
        at = text.find('@');
    }
    if (at == std::string::npos) {
        form.fault = "地址缺少'@'";
        return form;
    }
    const std::string local = text.substr(0, at);
    const std::string domain = text.substr(at + 1);
    if (local.empty()) {
        form.fault = "地址缺少'@'前的用户名";
        return form;
    }
    if (domain.find('@') != std::string::npos) {
        form.fault = "地址中有多个'@'";
        return form;
    }
    if (local.size() > kLocalPartLimit) {
        form.fault = "'@'前的用户名超过64个字节";
        return form;
    }
    form.fault = local.front() == '"' ? QuotedFault(local) : DotAtomFault(local);
    if (!form.fault.IsEmpty())
        return form;
    const CString wireDomain = WireDomain(domain, form.fault);
    if (!form.fault.IsEmpty())
        return form;
    form.utf8LocalPart = std::any_of(local.begin(), local.end(), IsNonAscii);
    form.wire = CString(local) + "@" + wireDomain;
    return form;
}

CString DecodeEncodedWords(const CString& name) {
    const std::string_view text = name.str();
    if (text.find("=?") == std::string_view::npos)
        return name;
    std::string out;
    std::size_t pos = 0;
    std::size_t lastWordEnd = std::string_view::npos; // where the last encoded word ended in out
    while (pos < text.size()) {
        std::string decoded;
        std::size_t after = 0;
        if (ReadEncodedWord(text, pos, decoded, after)) {
            // Blanks between two encoded words belong to neither.
            if (lastWordEnd != std::string_view::npos &&
                out.find_first_not_of(" \t", lastWordEnd) == std::string::npos)
                out.erase(lastWordEnd);
            out += decoded;
            lastWordEnd = out.size();
            pos = after;
            continue;
        }
        if (text[pos] != ' ' && text[pos] != '\t')
            lastWordEnd = std::string_view::npos;
        out += text[pos++];
    }
    return CString(out);
}
