#include "mail/Smtp.h"

#include "core/Settings.h"
#include "mail/Base64.h"
#include "mail/MailLoginDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/NumberText.h"
#include "platform/base/TextCodec.h"
#include "platform/os/HostAddress.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr std::size_t kPieceSize = 1024;
// A reply longer than this without its last line is not a reply of an SMTP server.
constexpr std::size_t kReplyLimit = 64 * 1024;
// MAIL FROM answered with 530 is tried again after a new log-on (one that the server accepted)
// this many times in all.
constexpr int kMailFromAttempts = 3;
// Log-on prompts answered before the log-on is given up.
constexpr int kLogonPromptLimit = 8;

// Whether the text ends with the last line of a reply: a line that ends in LF and whose code is
// not followed by "-" (the lines before the last of a multi-line reply read "250-...").
bool HasLastLine(const std::string& text) {
    if (text.empty() || text.back() != '\n')
        return false;
    std::size_t end = text.size() - 1;
    std::size_t start = text.rfind('\n', end - (end > 0 ? 1 : 0));
    start = (start == std::string::npos || start >= end) ? 0 : start + 1;
    return end - start < 4 || text[start + 3] != '-';
}

bool HasLineBreak(const CString& text) {
    return text.FindOneOf("\r\n") >= 0;
}

// An address goes between "<" and ">" of MAIL FROM or RCPT TO: a bracket, a blank or a control
// character in it would end the address early and let the rest pass as parameters of the command.
// A blank may stand only inside the quotes of a quoted local part ("a b"@x), which servers read
// as one.
bool IsUnsafeAddress(const CString& address) {
    const std::string& text = address.str();
    const std::size_t quoteEnd = text.rfind('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool quoted = text[0] == '"' && quoteEnd != std::string::npos && i < quoteEnd;
        if ((byte == ' ' && !quoted) || byte < ' ' || byte == 127 || byte == '<' || byte == '>')
            return true;
    }
    return false;
}

bool HasNonAscii(const CString& text) {
    const std::string& bytes = text.str();
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
}

bool ListHasNonAscii(const std::vector<CMimeAddress>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const CMimeAddress& entry) { return HasNonAscii(entry.Address); });
}

// A reply of several lines on one line of a box (lists name one recipient a line).
CString OneLine(const CString& text) {
    std::string line = text.str();
    std::replace(line.begin(), line.end(), '\n', ' ');
    return CString(line);
}

// Whether the words of a reply (after its code) hold one of the words given, in any case.
bool ReplyNames(const CString& reply, std::initializer_list<const char*> words) {
    std::string text = reply.str().size() > 3 ? reply.str().substr(3) : std::string();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); });
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return text.find(word) != std::string::npos; });
}

bool IsUnsafeEntry(const CMimeAddress& entry) {
    return IsUnsafeAddress(entry.Address) || HasLineBreak(entry.Name);
}

bool ListHasUnsafeEntry(const std::vector<CMimeAddress>& list) {
    return std::any_of(list.begin(), list.end(), IsUnsafeEntry);
}

} // namespace

CString SmtpReplyText(const CString& reply) {
    // The server writes ASCII, now and then its own code page: what is no UTF-8 is read as code
    // page 936. Each line of a reply of several keeps its line; nothing else unseen stays.
    std::string text = vq::IsValidUtf8(reply.str()) ? reply.str() : vq::GbkToUtf8(reply.str());
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i] == '\n' ? '\n' : (byte < ' ' || byte == 127 ? ' ' : text[i]);
    }
    return CString(out);
}

bool SmtpWantsEncryption(const CString& reply) {
    const std::string& text = reply.str();
    if (text.size() < 3 || text[0] < '4' || text[0] > '5')
        return false;
    if (text.compare(0, 3, "538") == 0)
        return true;
    // Whole words only: an address in the reply ("<russl@x>") names no encryption.
    std::string word;
    for (std::size_t i = 3; i <= text.size(); ++i) {
        const char ch = i < text.size() ? text[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            continue;
        }
        if (word == "starttls" || word == "tls" || word == "ssl" || word.rfind("encrypt", 0) == 0)
            return true;
        word.clear();
    }
    return false;
}

CString SmtpEncryptionText() {
    return "邮件服务器要求使用加密的连接，本程序不支持加密连接，不能发送邮件，请与邮件服务器的管理员联系...";
}

bool SmtpSaysStorageFull(const CString& reply) {
    const CString code = reply.Left(3);
    if (code != "452" && code != "552")
        return false;
    return ReplyNames(reply, {"storage", "disk", "space", "quota", "full", "存储", "磁盘", "空间"});
}

CSmtp::CSmtp() {
    int port = vq::ServicePort("SMTP", "tcp");
    Port = port > 0 ? port : 25;
}

CSmtp::~CSmtp() {
    Disconnect();
}

void CSmtp::SetServer(const char* host) {
    if (!host)
        return;
    Host = host;
    // "server:port" names a server that listens elsewhere than on the mail port (a local test
    // or demo server cannot take port 25 without privileges).
    const int colon = Host.ReverseFind(':');
    if (colon <= 0 || Host.Find(':') != colon)
        return;
    if (!ServerPortFits(Host))
        return;
    Port = std::atoi(Host.Mid(colon + 1));
    Host = Host.Left(colon);
}

bool CSmtp::ServerPortFits(const CString& server) {
    const int colon = server.ReverseFind(':');
    if (colon <= 0 || server.Find(':') != colon)
        return true; // no port named (an IPv6 address has more colons)
    const CString digits = server.Mid(colon + 1);
    int port = 0;
    return !digits.IsEmpty() && digits.SpanIncluding("0123456789") == digits &&
           vq::WholeInt(digits.str(), port) && port >= 1 && port <= 65535;
}

void CSmtp::SetUser(const char* user) {
    User = user ? user : "";
}

void CSmtp::SetPassword(const char* password) {
    Password = password ? password : "";
}

CString CSmtp::DiscardPendingInput() {
    std::string discarded;
    char buffer[kPieceSize];
    while (Socket.WaitReadable(0) == 1) {
        const long n = Socket.Receive(buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        if (discarded.size() < kReplyLimit)
            discarded.append(buffer, static_cast<std::size_t>(n));
    }
    return CString(discarded);
}

int CSmtp::WaitLimitMs() const {
    using namespace std::chrono;
    long long limit = static_cast<long long>(Timeout) * 1000;
    if (Deadline != steady_clock::time_point{})
        limit =
            std::min<long long>(limit, duration_cast<milliseconds>(Deadline - steady_clock::now()).count());
    return static_cast<int>(std::max<long long>(limit, 0));
}

int CSmtp::Wait(bool reading, long timeoutMs) {
    using namespace std::chrono;
    constexpr long kSliceMs = 100;
    const auto end = steady_clock::now() + milliseconds(timeoutMs);
    for (;;) {
        const auto now = steady_clock::now();
        if (Stopped || (Deadline != steady_clock::time_point{} && now >= Deadline)) {
            Stopped = 1;
            return -1;
        }
        if (now >= end)
            return 0;
        auto until = end;
        if (Deadline != steady_clock::time_point{})
            until = std::min(until, Deadline);
        const long slice =
            std::min<long>(kSliceMs, static_cast<long>(duration_cast<milliseconds>(until - now).count()) + 1);
        const int ready = reading ? Socket.WaitReadable(static_cast<int>(slice))
                                  : Socket.WaitWritable(static_cast<int>(slice));
        if (ready != 0)
            return ready;
        if (!OnWaiting()) {
            Stopped = 1;
            return -1;
        }
    }
}

bool CSmtp::SendPieces(const char* command) {
    const std::size_t total = std::strlen(command);
    for (std::size_t sent = 0; sent < total;) {
        std::size_t piece = std::min(kPieceSize, total - sent);
        // Room for the piece is waited for here, where a stop is heard; the send itself then
        // rarely waits.
        if (Wait(false, static_cast<long>(Timeout) * 1000) != 1 ||
            !Socket.SendAll(command + sent, piece, WaitLimitMs()))
            return false;
        sent += piece;
        if (total > kPieceSize &&
            !OnSendProgress(command, static_cast<unsigned>(sent), static_cast<unsigned>(total)))
            return false;
    }
    return true;
}

int CSmtp::ReadReply() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(Timeout);
    std::string text;
    char buffer[kPieceSize];
    bool complete = false;
    m_wire = Wire::Garbled; // a reply too long to be one
    while (!complete && text.size() < kReplyLimit) {
        auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = remaining <= 0 ? 0 : Wait(true, static_cast<long>(remaining));
        if (ready != 1) {
            m_wire = ready == 0 || Stopped ? Wire::Stalled : Wire::Dropped;
            break;
        }
        long n = Socket.Receive(buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_wire = Wire::Dropped; // the server closed the connection
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        complete = HasLastLine(text);
    }
    if (complete)
        m_wire = Wire::Answered;
    // The reply's text ends before its last CR LF.
    std::size_t end = text.rfind('\n');
    if (end != std::string::npos) {
        text.erase(end);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    LastReply = text;
    if (!complete)
        return -1;
    for (std::size_t i = 0; i < 3; ++i)
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            m_wire = Wire::Garbled;
            return -1;
        }
    const int code = std::atoi(text.substr(0, 3).c_str());
    // A 421 that came right after the reply (the server closing once it answered) is no part of
    // it: it answers the next command.
    if (const std::size_t closing = text.find("\n421"); code != 421 && closing != std::string::npos) {
        m_closing = CString(text.substr(closing + 1));
        LastReply = CString(text.substr(0, closing)).TrimRight("\r");
        InSession = 0;
    }
    // The server closes the connection after 421, whatever the command was: no QUIT follows.
    if (code == 421)
        InSession = 0;
    return code;
}

int CSmtp::SendStep(const char* step, const char* command) {
    m_step = step;
    return SendCommand(command);
}

int CSmtp::SendCommand(const char* command) {
    LastReply.Empty();
    if (!Socket.IsOpen() || Stopped) {
        m_wire = Wire::Dropped;
        return -1;
    }
    if (command) {
        // A server that closes the session between two commands (a time-out of its own, a
        // shutdown) says so with 421 first: that is its answer to the command it did not wait for.
        CString discarded = DiscardPendingInput();
        if (!m_closing.IsEmpty()) {
            discarded = m_closing + "\n";
            m_closing.Empty();
        }
        if (discarded.Left(3) == "421" && discarded.Find('\n') > 0) {
            LastReply = discarded.Left(discarded.Find('\n'));
            LastReply.TrimRight("\r");
            m_wire = Wire::Answered;
            InSession = 0;
            return 421;
        }
        if (!SendPieces(command)) {
            m_wire = Stopped ? Wire::Stalled : Wire::SendFailed;
            InSession = 0;
            return -1;
        }
    }
    int code = ReadReply();
    if (code == -1) {
        // No reply: the session is over, and is closed without QUIT.
        if (m_wire != Wire::Garbled)
            InSession = 0;
        return -1;
    }
    OnResponse(command, code, LastReply);
    return code;
}

int CSmtp::Connect() {
    Disconnect();
    Stopped = 0;
    FailureSaid = 0;
    Fault = SmtpFault::None;
    OffersSmtpUtf8 = 0;
    m_step.Empty();
    m_closing.Empty();
    // The windows keep running while the name is resolved and the server answers the connection,
    // and their cancel stops it.
    const vq::KeepWaiting keepWaiting = [this] { return OnWaiting() != 0; };
    if (!Socket.Connect(Host, Port, WaitLimitMs(), keepWaiting)) {
        if (Socket.ConnectFailure() == vq::ConnectFault::Stopped)
            Stopped = 1;
        m_wire = Wire::NotConnected;
        NoteFault(SmtpFault::Network);
        return 0;
    }
    int code = SendStep("", nullptr);
    if (code != 220) {
        NoteFault(WireFault());
        if (!Stopped) {
            AfxMessageBox("send null fail\n" + FaultText());
            FailureSaid = 1;
        }
        ReportError(code);
        Disconnect();
        return 0;
    }
    if (Hello() != 0) {
        Disconnect();
        return 0;
    }
    return 1;
}

void CSmtp::Disconnect() {
    if (Socket.IsOpen() && InSession && !Stopped)
        Quit();
    Socket.Close();
    InSession = 0;
}

int CSmtp::Hello() {
    CString name = vq::LocalHostName().Left(63);
    int code = -1;
    Esmtp = 0;
    if (TryEsmtp) {
        code = SendStep("EHLO", "EHLO " + name + "\r\n");
        if (code == 250) {
            Esmtp = 1;
            ReadExtensions();
        } else if (code == -1 || code == 421) {
            // No answer at all, or the server closing: a HELO would only wait as long again.
            NoteFault(WireFault());
            ReportError(code);
            return code;
        }
    }
    if (!Esmtp) {
        code = SendStep("HELO", "HELO " + name + "\r\n");
        if (code != 250) {
            NoteFault(WireFault());
            ReportError(code);
            return code;
        }
    }
    InSession = 1;
    if (Esmtp && AuthLogin() != 0) {
        // The server's own words say why (a wrong password, a log-on it does not offer, one it takes
        // only over an encrypted connection); a drop or a stall is the network's, and 421 the
        // server closing.
        NoteFault(WireFault());
        FailureSaid = 1;
        if (!Stopped) {
            CString text = "验证不成功!";
            if (m_wire != Wire::Answered || LastReply.Left(3) == "421")
                text += "\n" + FaultText();
            else if (SmtpWantsEncryption(LastReply))
                text = SmtpEncryptionText() + "\n邮件服务器的应答：" + SmtpReplyText(LastReply);
            else if (!LastReply.IsEmpty())
                text += "\n邮件服务器拒绝了登录：\n" + SmtpReplyText(LastReply);
            vq::ShowMessageBox("提示", text, MB_OK | MB_ICONEXCLAMATION);
        }
        return -1;
    }
    return 0;
}

void CSmtp::ReadExtensions() {
    // Each line of the EHLO reply after the first names one extension: "250-SMTPUTF8", "250 SIZE 10".
    const std::string& text = LastReply.str();
    std::size_t start = text.find('\n');
    while (start != std::string::npos) {
        ++start;
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.size() > 4) {
            std::string keyword = line.substr(4, line.find_first_of(" \r", 4) - 4);
            std::transform(keyword.begin(), keyword.end(), keyword.begin(), [](char ch) {
                return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            });
            if (keyword == "SMTPUTF8")
                OffersSmtpUtf8 = 1;
        }
        start = end;
    }
}

int CSmtp::AuthLogin() {
    if (ReadSettingInt("邮件服务器配置", "不进行安全帐号校验", "0") != 0)
        return 0;
    if (Password.IsEmpty()) {
        CMailLoginDlg dlg;
        dlg.m_strServer = Host;
        dlg.m_strUserName = User;
        if (dlg.DoModal() != IDOK)
            return 0;
        // Typed text is UTF-8; the password file holds code page 936 bytes.
        Password = vq::Utf8ToGbk(dlg.m_strPassword.str());
    }
    if (User.IsEmpty())
        return 0;
    LoggedOn = 0;
    const CString user = vq::Utf8ToGbk(User.str());
    for (;;) {
        int code = SendStep("AUTH LOGIN", "AUTH LOGIN\r\n");
        if (code != 334) {
            ReportRecoverable(code);
            return code;
        }
        for (int prompts = 0;; ++prompts) {
            if (prompts == kLogonPromptLimit) {
                ReportError(334);
                return 334;
            }
            CBase64 coder;
            coder.Decode(LastReply.Mid(4).Left(259).c_str());
            const CString prompt(reinterpret_cast<const char*>(coder.DecodedMessage()));
            const CString* answer = nullptr;
            if (prompt.CompareNoCase("Username:") == 0)
                answer = &user;
            else if (prompt.CompareNoCase("Password:") == 0)
                answer = &Password;
            else {
                ReportError(334);
                return 334;
            }
            CBase64 encoder;
            encoder.Encode(answer->c_str(), static_cast<unsigned>(answer->GetLength()));
            code = SendStep("AUTH LOGIN", CString(encoder.EncodedMessage()) + "\r\n");
            if (code == 334)
                continue;
            if (code == 235) {
                LoggedOn = 1;
                return 0;
            }
            if (code == 535) {
                int next = OnRecoverableError(535, LastReply);
                if (next == 334)
                    continue;
                if (next == 235) {
                    LoggedOn = 1;
                    return 0;
                }
                if (next == 1)
                    break; // start again with AUTH LOGIN
                if (next == 0)
                    next = 535;
                ReportError(next);
                return next;
            }
            ReportError(code);
            return code;
        }
    }
}

int CSmtp::MailFrom(const char* address) {
    const CString line = CString("MAIL FROM: <") + address + (m_mailUtf8 ? "> SMTPUTF8\r\n" : ">\r\n");
    int code = SendStep("MAIL FROM", line);
    for (int attempt = 1; code == 530 && !SmtpWantsEncryption(LastReply) && attempt < kMailFromAttempts;
         ++attempt) {
        // Only a log-on the server took can change its answer: a skipped or refused one leaves the
        // refusal as it is, and the line is not sent again; nor can any log-on change a demand for
        // an encrypted connection.
        const CString refusal = LastReply;
        LoggedOn = 0;
        AuthLogin();
        if (!LoggedOn) {
            // The refusal stays what is said, not the log-on's own answer.
            LastReply = refusal;
            m_step = "MAIL FROM";
            m_wire = Wire::Answered;
            break;
        }
        code = SendStep("MAIL FROM", line);
    }
    if (code == 250)
        return 0;
    ReportError(code);
    return code;
}

int CSmtp::RcptTo(const char* address) {
    int code = SendStep("RCPT TO", CString("RCPT TO: <") + address + ">\r\n");
    if (code == 250 || code == 251)
        return 0;
    ReportRecoverable(code);
    return code;
}

int CSmtp::Data(CMimeMessage& message) {
    int code = SendStep("DATA", "DATA\r\n");
    if (code != 354) {
        ReportError(code);
        return code;
    }
    CString text;
    message.BuildText(text);
    text += "\r\n.\r\n";
    code = SendStep("邮件正文", text);
    if (code == 250)
        return 0;
    ReportError(code);
    return code;
}

int CSmtp::Quit() {
    if (!InSession)
        return 0;
    int code = SendStep("QUIT", "QUIT\r\n");
    if (code != 221)
        ReportError(code);
    InSession = 0;
    return code == 221 ? 0 : code;
}

int CSmtp::SendMessage(CMimeMessage& message) {
    Refused.clear();
    SenderRefused = 0;
    SenderReply.Empty();
    Fault = SmtpFault::None;
    if (message.From.Address.IsEmpty() || IsUnsafeEntry(message.From)) {
        SenderRefused = 1;
        NoteClientFault("发件人的地址不能用于 MAIL FROM 命令。");
        return -1;
    }
    if (message.ToList.empty()) {
        NoteClientFault("邮件没有收件人。");
        return -1;
    }
    // A line break in a name or the subject would end the header line early and let the rest
    // pass as headers or commands of its own; an address must not leave its brackets. Such a
    // message is not sent at all.
    if (HasLineBreak(message.Subject)) {
        NoteClientFault("邮件主题含有换行符。");
        return -1;
    }
    if (ListHasUnsafeEntry(message.ToList) || ListHasUnsafeEntry(message.CcList) ||
        ListHasUnsafeEntry(message.BccList)) {
        NoteClientFault("收件人的地址或名称含有空格、尖括号、换行符或控制字符。");
        return -1;
    }
    // An address whose local part is not ASCII goes only to a server that takes it (SMTPUTF8); to
    // any other it would arrive as bytes the server may read as another mailbox.
    m_mailUtf8 = HasNonAscii(message.From.Address) || ListHasNonAscii(message.ToList) ||
                 ListHasNonAscii(message.CcList) || ListHasNonAscii(message.BccList);
    if (m_mailUtf8 && !OffersSmtpUtf8) {
        SenderRefused = HasNonAscii(message.From.Address) ? 1 : 0;
        NoteClientFault("地址的用户名含有非ASCII字符，而邮件服务器不支持 SMTPUTF8。");
        return -1;
    }
    int result = MailFrom(message.From.Address);
    if (result != 0) {
        // Refused for the sender (not the server closing): none of the job's mails would pass.
        SenderRefused = result != -1 && result != 421 ? 1 : 0;
        SenderReply = LastReply;
        NoteFault(WireFault());
        return result;
    }
    int accepted = 0;
    int last = -1;
    for (const auto* list : {&message.ToList, &message.CcList, &message.BccList}) {
        for (const CMimeAddress& recipient : *list) {
            if (recipient.Address.IsEmpty())
                continue;
            last = RcptTo(recipient.Address);
            if (last == -1 || last == 421) {
                // The connection is gone, or going: the other recipients would only wait in vain.
                NoteFault(WireFault());
                ReportError(last);
                return last;
            }
            if (last == 530 || SmtpWantsEncryption(LastReply)) {
                // Refused for the session (a log-on or an encrypted connection it wants), not for the
                // address: no recipient would pass, and the fault is not theirs.
                SenderRefused = 1;
                SenderReply = LastReply;
                NoteFault(SmtpFault::Server);
                if (InSession)
                    SendStep("RSET", "RSET\r\n");
                return last;
            }
            if (last == 0)
                ++accepted;
            else
                Refused.push_back({recipient.Address, LastReply});
        }
    }
    if (accepted > 0) {
        result = Data(message);
        if (result != 0)
            NoteFault(WireFault());
    } else {
        Fault = SmtpFault::Recipients;
        ReportError(last);
        result = last;
    }
    // The mail transaction begun by MAIL FROM ends here, so that the next message can begin its
    // own (a server refuses a MAIL FROM inside an open one).
    if (result != 0 && result != -1 && InSession)
        SendStep("RSET", "RSET\r\n");
    return result;
}

SmtpFault CSmtp::WireFault() const {
    return m_wire == Wire::Answered || m_wire == Wire::Garbled ? SmtpFault::Server : SmtpFault::Network;
}

void CSmtp::NoteFault(SmtpFault fault) {
    Fault = fault;
    m_faultStep = m_step;
    m_faultReply = LastReply;
    m_faultWire = m_wire;
}

void CSmtp::NoteClientFault(const CString& why) {
    Fault = SmtpFault::Client;
    m_faultStep.Empty();
    m_faultReply = why;
    m_faultWire = Wire::Answered;
}

CString CSmtp::FaultText() const {
    if (Fault == SmtpFault::None || Fault == SmtpFault::Recipients)
        return CString();
    if (Fault == SmtpFault::Client)
        return m_faultReply;
    // What the server was to answer: its greeting, or its reply to a command (a command word stands
    // between blanks, a step in words does not).
    const bool word = !m_faultStep.IsEmpty() && !HasNonAscii(m_faultStep);
    const CString step = word ? " " + m_faultStep + " " : m_faultStep;
    const CString awaited = m_faultStep.IsEmpty() ? CString("的问候") : "对" + step + "的应答";
    const CString line = OneLine(SmtpReplyText(m_faultReply));
    CString text;
    switch (m_faultWire) {
    case Wire::NotConnected:
        text.Format("原因（网络）：不能连接到邮件服务器 %s 的端口 %d：", Host.c_str(), Port);
        return text + ConnectFaultText();
    case Wire::Dropped:
        return "原因（网络）：等待邮件服务器" + awaited + "时连接断开了。";
    case Wire::Stalled:
        text.Format("原因（网络）：%d 秒内没有收到邮件服务器%s。", Timeout, awaited.c_str());
        return text;
    case Wire::SendFailed:
        return "原因（网络）：发送" + step + "时连接断开了。";
    case Wire::Garbled:
        return "原因（邮件服务器）：邮件服务器" + awaited + "不是SMTP应答：" + line;
    case Wire::Answered:
        break;
    }
    const int code = std::atoi(m_faultReply.Left(3).c_str());
    if (code == 421)
        text = "原因（邮件服务器）：邮件服务器关闭了连接：" + line;
    else if (m_faultStep.IsEmpty())
        text = "原因（邮件服务器）：邮件服务器拒绝了连接：" + line;
    else if (code >= 400)
        text =
            "原因（邮件服务器）：邮件服务器拒绝了" + (word ? " " + m_faultStep : m_faultStep) + "：" + line;
    else
        text = "原因（邮件服务器）：邮件服务器" + awaited + "不是预期的应答：" + line;
    if (SmtpSaysStorageFull(m_faultReply))
        text += "（邮件服务器称存储空间不足）";
    return text;
}

CString CSmtp::ConnectFaultText() const {
    switch (Socket.ConnectFailure()) {
    case vq::ConnectFault::NameNotFound:
        return "找不到这个服务器名称。";
    case vq::ConnectFault::NameServers:
        return "域名服务器没有及时应答，不能解析服务器名称。";
    case vq::ConnectFault::Refused:
        return "服务器拒绝了连接，该端口上没有邮件服务。";
    case vq::ConnectFault::Unreachable:
        return "网络不通，到达不了该服务器。";
    case vq::ConnectFault::TimedOut: {
        CString text;
        text.Format("%d 秒内服务器没有应答连接。", Timeout);
        return text;
    }
    case vq::ConnectFault::None:
    case vq::ConnectFault::Stopped:
    case vq::ConnectFault::Other:
        break;
    }
    const CString& error = Socket.ConnectErrorText();
    return error.IsEmpty() ? CString("连接失败。") : error + "。";
}

void CSmtp::ReportError(int code) {
    if (code == -1)
        InSession = 0;
    OnError(code, LastReply);
}

int CSmtp::ReportRecoverable(int code) {
    return OnRecoverableError(code, LastReply);
}
