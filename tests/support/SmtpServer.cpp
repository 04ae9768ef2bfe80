/*
 * Gives tests a real SMTP server: the Python script below, run on aiosmtpd through
 * StartPythonServer, which requires AUTH LOGIN with the given user and password, refuses the
 * listed recipients with 550 and offers SMTPUTF8 on request. The script writes each accepted mail
 * into a fresh temporary folder as a numbered file, so the test learns of mails only by reading
 * that folder: Received parses the finished files and WaitForMails polls it. HeaderLines and
 * HeaderText pull one header out of a message. ReadAsMailReaders has Python's email package parse
 * a message and report what it saw.
 */
#include "tests/support/SmtpServer.h"

#include "platform/base/TextCodec.h"
#include "tests/support/PythonServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vqtest {
namespace {

// argv: folder, user, password, refused recipients (comma-separated), "1" to offer SMTPUTF8. Prints
// the port first.
// Each accepted mail becomes NNNNN.eml: "MAIL FROM:", "RCPT TO:" lines, "LOGIN:", "SMTPUTF8" when
// MAIL FROM asked for it, an empty line, then the message text; it is written under another name and renamed
// when complete.
const char* kSmtpServerScript = R"PY(
import asyncio, logging, os, sys, warnings
warnings.simplefilter("ignore")
logging.disable(logging.CRITICAL)
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
folder = sys.argv[1]
user, password = sys.argv[2].encode(), sys.argv[3].encode()
refused = set(a for a in sys.argv[4].split(",") if a)
smtputf8 = sys.argv[5] == "1"

class Server(SMTP):
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"

class Handler:
    count = 0
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"
    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        base = os.path.join(folder, "%05d" % Handler.count)
        with open(base + ".tmp", "wb") as f:
            f.write(b"MAIL FROM:" + envelope.mail_from.encode("utf-8", "surrogateescape") + b"\n")
            for r in envelope.rcpt_tos:
                f.write(b"RCPT TO:" + r.encode("utf-8", "surrogateescape") + b"\n")
            f.write(b"LOGIN:" + (session.login_data or b"") + b"\n")
            f.write(b"SMTPUTF8\n\n" if envelope.smtp_utf8 else b"\n")
            f.write(envelope.original_content)
        os.rename(base + ".tmp", base + ".eml")
        return "250 OK"

def authenticate(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password:
        return AuthResult(success=True, auth_data=auth_data)
    return AuthResult(success=False, handled=False)

async def main():
    loop = asyncio.get_running_loop()
    handler = Handler()
    server = await loop.create_server(
        lambda: Server(handler, decode_data=False, authenticator=authenticate, auth_required=True,
                       auth_require_tls=False, hostname="mail.vq.test", enable_SMTPUTF8=smtputf8),
        "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()

asyncio.run(main())
)PY";

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

} // namespace

SmtpServer::SmtpServer(const CString& user, const CString& password, const std::vector<CString>& refused,
                       bool smtpUtf8)
    : m_user(user), m_password(password) {
    std::string templ = (std::filesystem::temp_directory_path() / "vqsmtp.XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
        // ADD_FAILURE fails the test but lets it go on; m_folder stays empty, so Received finds
        // nothing and the destructor removes nothing.
        ADD_FAILURE() << "cannot create the SMTP server's folder";
        return;
    }
    m_folder = CString(templ);
    std::string refusedList;
    for (const CString& each : refused)
        refusedList += (refusedList.empty() ? "" : ",") + each.str();

    m_port = vqtest::StartPythonServer(
        kSmtpServerScript,
        {m_folder.str(), m_user.str(), m_password.str(), refusedList, smtpUtf8 ? "1" : "0"}, m_pid);
    if (m_port == 0)
        ADD_FAILURE() << "the SMTP server did not start (python3-aiosmtpd installed?)";
}

SmtpServer::~SmtpServer() {
    vqtest::StopPythonServer(m_pid);
    if (!m_folder.IsEmpty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder.str(), ec);
    }
}

std::vector<SmtpServer::Mail> SmtpServer::Received() const {
    // Only .eml files count: the script writes each mail as .tmp and renames it when complete, so
    // a mail still being written is not read.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.str(), ec))
        if (entry.path().extension() == ".eml")
            files.push_back(entry.path());
    // The names are the script's five-digit zero-padded counter, so path order is acceptance
    // order, e.g. 00002.eml before 00010.eml.
    std::sort(files.begin(), files.end());
    std::vector<Mail> mails;
    for (const auto& path : files) {
        std::string text = ReadWhole(path);
        // The script ends its envelope lines with an empty line, so the first blank line splits
        // them from the message text; a file without one is skipped.
        std::size_t blank = text.find("\n\n");
        if (blank == std::string::npos)
            continue;
        Mail mail;
        std::istringstream head(text.substr(0, blank));
        for (std::string line; std::getline(head, line);) {
            if (line.rfind("MAIL FROM:", 0) == 0)
                mail.from = line.substr(10);
            else if (line.rfind("RCPT TO:", 0) == 0)
                mail.recipients.push_back(line.substr(8));
            else if (line.rfind("LOGIN:", 0) == 0)
                mail.login = line.substr(6);
            else if (line == "SMTPUTF8")
                mail.smtpUtf8 = true;
        }
        mail.data = text.substr(blank + 2);
        mails.push_back(std::move(mail));
    }
    return mails;
}

// Re-reads the whole folder every 20 ms until it holds at least count mails; a count of 0 returns
// true at once.
bool SmtpServer::WaitForMails(std::size_t count, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Received().size() >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> SmtpServer::HeaderLines(const std::string& data, const std::string& name) {
    std::vector<std::string> lines;
    // Only the head is searched: everything before the first empty CR LF line, or the whole text
    // when there is none.
    const std::string head = data.substr(0, data.find("\r\n\r\n"));
    std::istringstream in(head);
    bool inHeader = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        // After the matched line, lines starting with a blank or tab are its continuation and keep
        // that leading blank; the first other line ends the search, so only the first header of
        // that name is returned.
        if (inHeader && folded) {
            lines.push_back(line);
            continue;
        }
        if (inHeader)
            break;
        const std::size_t colon = line.find(':');
        // The colon must follow the name directly, compared without case: for Subject, "subject:
        // x" and "SUBJECT:x" match, "Subject-Id: x" and "Subject : x" do not.
        if (colon != std::string::npos && colon == name.size() &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            inHeader = true;
            lines.push_back(line);
        }
    }
    return lines;
}

namespace {

// Characters outside the alphabet, padding and line breaks among them, are skipped rather than
// rejected.
std::string DecodeBase64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    unsigned bits = 0, count = 0;
    for (const char ch : text) {
        const std::size_t value = alphabet.find(ch);
        if (value == std::string::npos)
            continue;
        bits = bits << 6 | static_cast<unsigned>(value);
        count += 6;
        // Each character adds 6 bits and a byte is taken once 8 are held: four characters give 24
        // bits and three bytes, two characters 12 bits and one byte, the 4 left over dropped.
        if (count >= 8) {
            count -= 8;
            decoded += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return decoded;
}

} // namespace

CString SmtpServer::HeaderText(const std::string& data, const std::string& name) {
    std::vector<std::string> lines = HeaderLines(data, name);
    if (lines.empty())
        return CString();
    // The value starts right after the colon; continuation lines are joined without line breaks
    // but keep their leading blank.
    std::string value = lines[0].substr(name.size() + 1);
    for (std::size_t i = 1; i < lines.size(); ++i)
        value += lines[i];
    // Blanks between two encoded words are part of the folding, not of the text.
    std::string text;
    std::size_t pos = 0;
    bool afterWord = false;
    // Walks the value one encoded word of the form =?charset?encoding?payload?= at a time, taking
    // the text before each word as plain text.
    while (pos < value.size()) {
        const std::size_t open = value.find("=?", pos);
        std::size_t end = std::string::npos;
        std::string charset, encoding, payload;
        if (open != std::string::npos) {
            const std::size_t q1 = value.find('?', open + 2);
            const std::size_t q2 = q1 == std::string::npos ? q1 : value.find('?', q1 + 1);
            end = q2 == std::string::npos ? q2 : value.find("?=", q2 + 1);
            if (end != std::string::npos) {
                charset = value.substr(open + 2, q1 - open - 2);
                encoding = value.substr(q1 + 1, q2 - q1 - 1);
                payload = value.substr(q2 + 1, end - q2 - 1);
            }
        }
        // With no complete word left (an =? without its closing ?=, or none at all), the rest is
        // taken as plain text and the walk ends.
        if (end == std::string::npos) {
            text += vq::GbkToUtf8(value.substr(pos));
            break;
        }
        const std::string between = value.substr(pos, open - pos);
        // Example: for " a =?cs?B?p1?= =?cs?B?p2?=" the text " a " before the first word is kept,
        // the lone blank between the two words is dropped, and the two decoded payloads follow
        // each other directly.
        if (!(afterWord && between.find_first_not_of(" \t") == std::string::npos))
            text += vq::GbkToUtf8(between);
        // B or b payloads are base64-decoded, any other encoding keeps the payload as written;
        // each piece passes through vq::GbkToUtf8 on its own.
        text += vq::GbkToUtf8(encoding == "B" || encoding == "b" ? DecodeBase64(payload) : payload);
        afterWord = true;
        pos = end + 2;
    }
    // Drops the blank after the colon and any further leading spaces; tabs stay.
    const std::size_t first = text.find_first_not_of(' ');
    return CString(first == std::string::npos ? std::string() : text.substr(first));
}

namespace {

// argv: the message file. Prints one line per value: a key, a blank, the value's UTF-8 in hex.
const char* kReaderScript = R"PY(
import sys, email
from email import policy
from email.header import decode_header, make_header
data = open(sys.argv[1], "rb").read()
def out(key, value):
    sys.stdout.write(key + " " + value.encode("utf-8", "surrogateescape").hex() + "\n")
m = email.message_from_bytes(data, policy=policy.default)
for d in m.defects:
    out("defect", "message: " + type(d).__name__)
for name in ("From", "To", "Subject"):
    h = m[name]
    if h is None:
        out("defect", name + ": missing")
        continue
    out(name, str(h))
    for d in h.defects:
        out("defect", name + ": " + type(d).__name__)
    if name != "Subject":
        for a in h.addresses:
            out("address", a.display_name + " <" + a.addr_spec + ">" if a.display_name else a.addr_spec)
out("charset", m.get_content_charset() or "")
try:
    out("body", m.get_content())
except Exception as e:
    out("defect", "body: " + repr(e))
c = email.message_from_bytes(data, policy=policy.compat32)
for name in ("From", "To", "Subject"):
    try:
        out("old" + name, str(make_header(decode_header(c[name]))))
    except Exception as e:
        out("defect", "compat32 " + name + ": " + repr(e))
try:
    out("oldBody", c.get_payload(decode=True).decode(c.get_content_charset()))
except Exception as e:
    out("defect", "compat32 body: " + repr(e))
out("done", "")
)PY";

// Turns each pair of hex digits into one byte, e.g. "4142" into the bytes 0x41 and 0x42; a last
// odd digit is ignored.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Removes only a CR directly followed by LF: "a\r\nb\rc" becomes "a\nb\rc".
CString WithLfLineEnds(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return CString(out);
}

} // namespace

// Writes the script and the message to a fresh folder, runs the script with python3, removes the
// folder, then maps each printed key to a field of the view.
SmtpServer::ReaderView SmtpServer::ReadAsMailReaders(const std::string& data) {
    ReaderView view;
    std::string templ = (std::filesystem::temp_directory_path() / "vqmailread.XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
        view.defects.push_back("cannot create a folder for the readers");
        return view;
    }
    const std::filesystem::path folder(templ);
    {
        // The inner scope closes both files, flushing them, before python3 reads them.
        std::ofstream script(folder / "read.py", std::ios::binary);
        script << kReaderScript;
        std::ofstream mail(folder / "mail.eml", std::ios::binary);
        mail << data;
    }
    // 2>&1 merges Python's error output into what is read, so a traceback shows up as lines that
    // are not key and hex.
    const std::string command = "/usr/bin/python3 '" + (folder / "read.py").string() + "' '" +
                                (folder / "mail.eml").string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        // A valid line is a key, one blank and lowercase hex as Python's .hex() prints it;
        // anything else goes to defects whole.
        if (blank == std::string::npos ||
            line.find_first_not_of("0123456789abcdef", blank + 1) != std::string::npos) {
            view.defects.push_back("reader: " + line); // a traceback
            continue;
        }
        // The script prints each value as hex of its UTF-8, so line breaks and any bytes inside a
        // value survive the one-line-per-value format.
        const CString value = WithLfLineEnds(FromHex(line.substr(blank + 1)));
        // Unknown keys are ignored; ran is set only by the done line the script prints last, so a
        // script that stopped early leaves it false.
        if (key == "defect")
            view.defects.push_back(value);
        else if (key == "From")
            view.from = value;
        else if (key == "To")
            view.to = value;
        else if (key == "Subject")
            view.subject = value;
        else if (key == "address")
            view.addresses.push_back(value);
        else if (key == "charset")
            view.charset = value;
        else if (key == "body")
            view.body = value;
        else if (key == "oldFrom")
            view.oldFrom = value;
        else if (key == "oldTo")
            view.oldTo = value;
        else if (key == "oldSubject")
            view.oldSubject = value;
        else if (key == "oldBody")
            view.oldBody = value;
        else if (key == "done")
            view.ran = true;
    }
    return view;
}

} // namespace vqtest
