/*
 * A line-based client for a message server. It splits a server name into host and port, connects
 * with a time limit and accepts the session only after a greeting that starts with "OK". After
 * that, each command is sent as one line and gets one reply line. Arguments are escaped so that
 * tabs and line breaks inside them cannot split a command. Send works only after Logon succeeded,
 * and any failure to send or read a reply disconnects, which clears the logon flag and the
 * buffered bytes.
 */
#include "platform/com/MessageClient.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace vq {
namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kReplyTimeoutMs = 10000;
// A reply is a short line; a server that sends more without a line end is not one of ours.
constexpr std::size_t kMaxReplyLength = 4096;

// Splits "host", "host:port", "[v6]:port" and a bare IPv6 address.
bool SplitServerName(const CString& name, std::string& host, std::string& port) {
    // The name is trimmed first, and the port stays at the default unless the name gives one.
    std::string text = CString(name).Trim().str();
    port = std::to_string(kMessageServerDefaultPort);
    if (text.empty())
        return false;
    if (text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        // For "[::1]:80" the host is "::1" and the port "80"; "[::1]" keeps the default port,
        // while "[::1]x" or "[::1]:" fail.
        host = text.substr(1, close - 1);
        std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':' || rest.size() == 1)
                return false;
            port = rest.substr(1);
        }
    } else {
        std::size_t colon = text.find(':');
        // Only a single colon means host:port; a name with two or more colons is taken whole as a
        // bare IPv6 host with the default port.
        if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        } else {
            host = text;
        }
    }
    // The port must be one to five digits in 1..65535; "99999" passes the length and digit checks
    // but fails the range check, and "0" fails too.
    if (host.empty() || port.empty() || port.size() > 5)
        return false;
    for (char ch : port) {
        if (ch < '0' || ch > '9')
            return false;
    }
    int value = std::atoi(port.c_str());
    return value > 0 && value <= 65535;
}

} // namespace

bool MessageServerNameFits(const CString& serverName) {
    std::string host, port;
    return SplitServerName(serverName, host, port);
}

CString EscapeMessageArgument(const CString& text) {
    std::string out;
    // Backslashes are doubled so that an escaped tab stays distinct from a literal backslash
    // followed by t; "a<TAB>b" becomes "a\tb".
    for (char ch : text.str()) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

CString UnescapeMessageArgument(const CString& text) {
    const std::string& in = text.str();
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A lone backslash at the very end is kept as it is, and an unknown escape such as "\x"
        // yields just "x".
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        char next = in[++i];
        switch (next) {
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            out += next;
        }
    }
    return out;
}

CMessageClient::~CMessageClient() {
    Disconnect();
}

bool CMessageClient::Connect() {
    // Starting from Disconnect drops any previous socket, logon flag and leftover reply bytes.
    Disconnect();
    std::string host, port;
    if (!SplitServerName(m_strServerName, host, port))
        return false;
    if (!m_socket.Connect(CString(host), std::atoi(port.c_str()), kConnectTimeoutMs))
        return false;
    CString greeting;
    if (!ReadReply(greeting) || greeting.Left(2) != "OK") {
        Disconnect();
        return false;
    }
    return true;
}

void CMessageClient::Disconnect() {
    m_socket.Close();
    m_bLoggedOn = false;
    m_pending.clear();
}

bool CMessageClient::SendLine(const CString& line) {
    return m_socket.SendAll(line + "\n", kReplyTimeoutMs);
}

bool CMessageClient::ReadReply(CString& reply) {
    // The whole answer must arrive in time: a server that trickles bytes without ever ending the
    // line is given up like a silent one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    for (;;) {
        // Bytes left over after an earlier line are served first, without waiting on the socket.
        std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            reply = CString(line);
            return true;
        }
        // More than kMaxReplyLength bytes without a line end fails before any further wait.
        if (m_pending.size() > kMaxReplyLength)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        char buffer[1024];
        // Each receive waits only for the time left until the deadline, so several slow chunks
        // cannot stretch the total.
        long n = m_socket.Receive(buffer, sizeof buffer, static_cast<int>(left.count()));
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

bool CMessageClient::Command(const CString& line) {
    if (!m_socket.IsOpen())
        return false;
    CString reply;
    if (!SendLine(line) || !ReadReply(reply)) {
        Disconnect();
        return false;
    }
    // A reply other than "OK" or "OK ..." returns false but leaves the connection open; only
    // transport failures disconnect.
    return reply == "OK" || reply.Left(3) == "OK ";
}

BOOL CMessageClient::Logon(const CString& account) {
    if (!Connect())
        return FALSE;
    m_bLoggedOn = Command("LOGON " + EscapeMessageArgument(account));
    return m_bLoggedOn ? TRUE : FALSE;
}

BOOL CMessageClient::Send(const CString& text1, const CString& text2) {
    if (!IsLoggedOn())
        return FALSE;
    // The two texts are joined by a literal tab, which escaping keeps out of either text.
    return Command("SEND " + EscapeMessageArgument(text1) + "\t" + EscapeMessageArgument(text2)) ? TRUE
                                                                                                 : FALSE;
}

void CMessageClient::Logoff() {
    // The reply to LOGOFF is ignored, and the client disconnects in every case.
    if (m_socket.IsOpen())
        Command("LOGOFF");
    Disconnect();
}

} // namespace vq
