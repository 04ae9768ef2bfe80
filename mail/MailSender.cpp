#include "mail/MailSender.h"

#include "controls/ProgressWnd.h"
#include "core/InstallPath.h"
#include "core/Settings.h"
#include "mail/LfsrCipher.h"
#include "mail/MailAddress.h"
#include "mail/MimeMessage.h"
#include "mail/Smtp.h"
#include "platform/base/InputFile.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "platform/base/TextCodec.h"
#include "platform/base/WaitCursor.h"

#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The password file holds one enciphered password: far below this.
constexpr std::size_t kMaxPasswordBytes = 64 * 1024;

const char kMailSection[] = "邮件服务器配置";

CString ReadMailSetting(const char* path, const char* key, const char* def) {
    char buffer[260] = {};
    GetPrivateProfileString(kMailSection, key, def, buffer, sizeof buffer, path);
    return CString(buffer);
}

// The charset of one mail: GB2312 when it holds every character of the mail's texts (the charset
// every reader knows), else GB18030, which holds every character.
CString MailCharset(const std::vector<const CString*>& texts) {
    std::string bytes;
    for (const CString* text : texts)
        if (!vq::Utf8ToGb2312(text->str(), bytes))
            return "GB18030";
    return "GB2312";
}

CString InCharset(const CString& text, const CString& charset) {
    std::string bytes;
    if (charset == "GB2312" && vq::Utf8ToGb2312(text.str(), bytes))
        return CString(bytes);
    return CString(vq::Utf8ToGb18030(text.str()));
}

// The sender account as written in the settings: an address alone, or a display name before the
// address in angle brackets ("设计部门 <pdm@vq.example>", "\"Design Dept\" <pdm@vq.example>"), read as
// a recipient's entry is; the address as it goes on the wire. False, with why, when it cannot go
// into MAIL FROM: a "<" without its ">", text after the ">", an address that does not read as one
// (ReadMailAddress), or a line break in the name.
bool SplitSender(const CString& account, CString& name, CString& address, CString& fault) {
    CMimeAddress entry;
    CString after;
    if (!CMimeMessage::ParseAddress(account, entry, &after)) {
        fault = "'<'后没有'>'";
        return false;
    }
    if (!after.IsEmpty()) {
        fault = "'>'后还有其他文字";
        return false;
    }
    const MailAddressForm form = ReadMailAddress(entry.Address);
    if (!form.fault.IsEmpty()) {
        fault = form.fault;
        return false;
    }
    address = form.wire;
    name = DecodeEncodedWords(entry.Name);
    if (name.FindOneOf("\r\n") >= 0) {
        fault = "名称中有换行符";
        return false;
    }
    return true;
}

// A stored text on one line of a box: a control character shows as a blank.
CString OnOneLine(const CString& text) {
    std::string line = text.str();
    for (char& ch : line)
        if (static_cast<unsigned char>(ch) < ' ' || ch == 127)
            ch = ' ';
    return CString(line);
}

// What the job could not deliver, said in one box at its end: the receivers the server refused at
// RCPT TO, each with its reply (theirs alone is the fault), then the mails not sent, each by its
// record's address text and, where the cause is its own, why.
class Undelivered {
public:
    void Refused(const std::vector<SmtpRefusal>& refusals) {
        for (const SmtpRefusal& refusal : refusals)
            m_refused.push_back({refusal.address, refusal.reply});
    }
    void NotSent(const CString& address, const CString& why = CString()) {
        m_notSent.push_back({address, why});
    }
    bool Empty() const { return m_refused.empty() && m_notSent.empty(); }

    CString Text(const CString& headline) const {
        CString text = headline;
        if (!m_refused.empty())
            text += "\n以下收件人没有收到邮件：";
        for (const auto& [address, reply] : m_refused) {
            CString line = OnOneLine(SmtpReplyText(reply));
            if (SmtpSaysStorageFull(reply))
                line += "，邮件服务器称存储空间不足";
            text += "\n" + OnOneLine(address) + "（收件人被邮件服务器拒绝：" + line + "）";
        }
        if (!m_notSent.empty())
            text += "\n以下邮件没有发送：";
        for (const auto& [address, why] : m_notSent)
            text += "\n" + OnOneLine(address) + (why.IsEmpty() ? CString() : "（" + why + "）");
        return text;
    }

private:
    std::vector<std::pair<CString, CString>> m_refused;
    std::vector<std::pair<CString, CString>> m_notSent;
};

// Why no mail can go from the sender: the server refused its MAIL FROM (or a RCPT TO) for want of an
// encrypted connection, which this client cannot make, or of a log-on (530: one that it was not
// given), or refused the address itself (5xx); the server's reply says which. Another answer (a
// 4xx) is said as the server's fault in general.
CString SenderRefusalText(const CString& sender, const CString& reply, const CString& fault) {
    CString text;
    if (SmtpWantsEncryption(reply))
        text = SmtpEncryptionText();
    else if (reply.Left(3) == "530")
        text = "邮件服务器要求先登录才能发送邮件，不能发送邮件...";
    else if (reply.Left(1) == "5")
        text = "邮件服务器拒绝了发件人的地址，不能发送邮件...\n发件人：" + sender;
    else
        return "不能自动发送邮件信息...\n" + fault;
    if (!reply.IsEmpty())
        text += "\n邮件服务器的应答：" + SmtpReplyText(reply);
    return text;
}

// The recipients of a record's message as they go on the wire: each address read (ReadMailAddress),
// each display name with its stored encoded words read back. Why the record cannot be sent; empty
// when it can.
CString PrepareRecipients(CMimeMessage& message, bool smtpUtf8) {
    for (CMimeAddress& to : message.ToList) {
        to.Name = DecodeEncodedWords(to.Name);
        // An empty entry (a list ending in ";") gets no RCPT TO.
        if (to.Address.IsEmpty())
            continue;
        const MailAddressForm form = ReadMailAddress(to.Address);
        if (!form.fault.IsEmpty())
            return "收件人地址 " + OnOneLine(to.Address) + " 格式不正确：" + form.fault;
        if (form.utf8LocalPart && !smtpUtf8)
            return "收件人地址 " + to.Address + " 的用户名含有非ASCII字符，而邮件服务器不支持 SMTPUTF8";
        to.Address = form.wire;
    }
    return CString();
}

// The progress window of the SMTP way, hidden and destroyed when the way ends. Its cancel
// button stops the job.
class SmtpProgress {
public:
    SmtpProgress() { m_window.SetRange(0, 10); }
    ~SmtpProgress() { m_window.Hide(); }
    SmtpProgress(const SmtpProgress&) = delete;
    SmtpProgress& operator=(const SmtpProgress&) = delete;

    void Step(int position, const char* text = nullptr) {
        m_window.SetPos(position);
        if (text)
            m_window.SetText(text);
    }
    // Lets the window take its input; true once the person has cancelled.
    bool Cancelled() { return m_window.PeekAndPump() != FALSE; }

private:
    CProgressWnd m_window{nullptr, "发送邮件"};
};

// The job's SMTP client: its waits keep the progress window alive and end on its cancel.
class JobSmtp : public CSmtp {
public:
    explicit JobSmtp(SmtpProgress& progress) : m_progress(progress) {}
    bool cancelled = false;

protected:
    int OnWaiting() override {
        cancelled = cancelled || m_progress.Cancelled();
        return cancelled ? 0 : 1;
    }

private:
    SmtpProgress& m_progress;
};

} // namespace

int CMailSender::Send(int flag) {
    CWaitCursor wait;
    LoadSettings();
    m_bSettingsLoaded = true;
    int result = Mode == 0 ? SendBySmtp() : SendByMapi(flag, Mode != 1 ? 1 : 0);
    m_bSettingsLoaded = false;
    return result;
}

void CMailSender::LoadSettings() {
    char path[MAX_PATH] = {};
    GetInstallFilePath("qent\\spt\\vqpdmcad.ini", path);
    SmtpServer = ReadMailSetting(path, "SMTP地址", "");
    SenderAccount = ReadMailSetting(path, "SMTP邮件发送帐号", "");
    AuthAccount = ReadMailSetting(path, "SMTP校验帐号", "");
    ReadPassword(Password);
    UseServer = ReadSettingInt(kMailSection, "使用邮件服务器", "0", 0);
    Mode = ReadSettingInt(kMailSection, "邮件配置方式", "0", 0);
}

int CMailSender::ReadPassword(CString& password) {
    password.Empty();
    m_strPasswordFault.Empty();
    char path[MAX_PATH] = {};
    GetInstallFilePath("qent\\spt\\_vqpass.ini", path);
    if (!path[0])
        return 0;
    const vq::InputFile file = vq::ReadInputFile(path, {kMaxPasswordBytes, vq::InputText::Bytes});
    if (!file.Read()) {
        if (!file.Missing())
            m_strPasswordFault = file.why;
        return 0;
    }
    // The cipher never writes a zero byte: a file that holds one was not made as a password file.
    if (file.text.find('\0') != std::string::npos) {
        m_strPasswordFault = "文件 " + CString(path) + " 含有NUL字节，不是口令文件。";
        return 0;
    }
    // Every byte belongs to the password, a line end included.
    password = CString(file.text);
    CLfsrCipher cipher;
    cipher.TransformString(CLfsrCipher::kMailKey, &password);
    // The password goes to the server in code page 936, as one typed at the log-on is: one of
    // another encoding (made from a UTF-8 or UTF-16 text) would be refused by the server without
    // naming the file.
    const std::string fault = vq::Cp936TextFault(password.str());
    if (!fault.empty()) {
        password.Empty();
        m_strPasswordFault =
            "文件 " + CString(path) + " 中的口令不是代码页936(GBK)文本: " + CString(fault) + "。";
        return 0;
    }
    return 1;
}

int CMailSender::CheckAddresses() {
    const char* failure = nullptr;
    if (SenderAccount.IsEmpty())
        failure = "邮件发件人的地址不能为空，不能发送邮件...";
    else if (SenderAccount.Find('@') < 0)
        failure = "邮件发件人的地址要包含'@'，不能发送邮件...";
    else if (To.IsEmpty())
        failure = "邮件收件人的地址不能为空，不能发送邮件...";
    else if (To.Find('@') < 0)
        failure = "邮件收件人的地址要包含'@'，不能发送邮件...";
    else if (!Cc.IsEmpty() && Cc.Find('@') < 0)
        failure = "邮件抄送人的地址要包含'@'，不能发送邮件...";
    else if (!Bcc.IsEmpty() && Bcc.Find('@') < 0)
        failure = "邮件密送人的地址要包含'@'，不能发送邮件...";
    if (!failure)
        return 1;
    AfxMessageBox(failure, MB_OK);
    return 0;
}

int CMailSender::SendBySmtp() {
    CWaitCursor wait;
    // Within Send the settings (and the password file) were read a moment ago.
    if (!m_bSettingsLoaded)
        LoadSettings();
    if (UseServer == 0)
        return 1;
    if (!CheckAddresses())
        return 0;
    // A password file that is there but cannot be read would send the mail without the account's
    // password: said, and nothing is sent.
    if (!m_strPasswordFault.IsEmpty()) {
        AfxMessageBox("邮件服务器的口令文件不能读取，不能发送邮件...\n" + m_strPasswordFault, MB_OK);
        return 0;
    }
    CString senderName, senderAddress, senderFault;
    if (!SplitSender(SenderAccount, senderName, senderAddress, senderFault)) {
        AfxMessageBox("邮件发件人的地址格式不正确，不能发送邮件...\n发件人：" + SenderAccount + "\n" +
                          senderFault,
                      MB_OK);
        return 0;
    }

    // A port that does not fit is not passed over for the mail port: nothing is sent.
    if (!CSmtp::ServerPortFits(SmtpServer)) {
        AfxMessageBox(SettingRefusedText(kMailSection, "SMTP地址", SmtpServer,
                                         "的端口不是 1 到 65535 之间的整数", "不能发送邮件..."),
                      MB_OK);
        return 0;
    }
    SmtpProgress progress;
    progress.Step(4, "正在连接邮件服务器......");
    auto client = std::make_unique<JobSmtp>(progress);
    client->SetServer(SmtpServer);
    client->SetUser(AuthAccount);
    client->SetPassword(Password);
    if (SmtpPort > 0)
        client->Port = SmtpPort;
    if (SmtpTimeout > 0)
        client->Timeout = SmtpTimeout;
    client->Deadline = std::chrono::steady_clock::now() +
                       std::chrono::seconds(SmtpJobTimeout > 0 ? SmtpJobTimeout : kSmtpJobLimit);
    // What was not delivered, and how many mails went out.
    Undelivered undelivered;
    int sent = 0;
    // A cancel or the job's limit ends the conversation at once; the mails before it stay sent.
    auto stopped = [&]() {
        client->Disconnect();
        progress.Step(10);
        CString text;
        text.Format(client->cancelled ? "邮件发送已取消：已发送 %d 封邮件，其余 %d 封邮件未发送。"
                                      : "邮件发送超过时限：已发送 %d 封邮件，其余 %d 封邮件未发送。",
                    sent, static_cast<int>(Items.GetSize()) - sent);
        AfxMessageBox(undelivered.Text(text), MB_OK);
        return 0;
    };
    // A fault that no later mail would pass ends the job at record `from`: it and the records after
    // it are named as not sent (the first with why, when the headline does not say it).
    auto endAt = [&](int from, const CString& headline, const CString& whyFirst) {
        for (int rest = from; rest < Items.GetSize(); ++rest)
            undelivered.NotSent(Items[rest].Address, rest == from ? whyFirst : CString());
        client->Disconnect();
        progress.Step(10);
        AfxMessageBox(undelivered.Text(headline), MB_OK);
        return 0;
    };
    if (!client->Connect()) {
        if (client->Stopped)
            return stopped();
        // A refused greeting or log-on has said so itself, with the server's words.
        if (!client->FailureSaid)
            AfxMessageBox("连接邮件服务器失败，不能发送邮件信息...\n" + client->FaultText(), MB_OK);
        progress.Step(10);
        return 0;
    }
    progress.Step(7, "正在自动发送消息邮件......");
    for (int i = 0; i < Items.GetSize(); ++i) {
        if (progress.Cancelled()) {
            client->cancelled = true;
            return stopped();
        }
        const CMailItem& item = Items[i];
        CMimeMessage message;
        // The addresses go as they are written on the wire; the texts a reader shows go in one
        // charset that holds them. A list that cannot be read whole, or one address of it that
        // cannot go, sends the record to nobody: it is named as not sent, with why.
        const CString why = message.AddRecipients(item.Address)
                                ? PrepareRecipients(message, client->OffersSmtpUtf8 != 0)
                                : CString("收件人地址列表不能读取：'<'后没有'>'");
        if (!why.IsEmpty()) {
            undelivered.NotSent(item.Address, why);
            continue;
        }
        std::vector<const CString*> texts{&senderName, &item.Subject, &item.Text};
        for (const CMimeAddress& to : message.ToList)
            texts.push_back(&to.Name);
        const CString charset = MailCharset(texts);
        message.From = CMimeAddress(senderAddress, InCharset(senderName, charset));
        for (CMimeAddress& to : message.ToList)
            to.Name = InCharset(to.Name, charset);
        message.Subject = InCharset(item.Subject, charset);
        message.BodyParts.emplace_back(InCharset(item.Text, charset).c_str(), "text/plain", charset,
                                       CMimeBodyPart::EncodingAuto);
        const bool accepted = client->SendMessage(message) == 0;
        sent += accepted ? 1 : 0;
        if (client->Stopped)
            return stopped();
        // Receivers refused at RCPT TO are theirs alone: the mail went to the others, or to nobody.
        undelivered.Refused(client->Refused);
        if (accepted || client->Fault == SmtpFault::Recipients)
            continue;
        const CString fault = client->FaultText();
        if (client->SenderRefused) {
            // Every mail goes from the same sender: none of the others would be taken either.
            const CString headline =
                client->Fault == SmtpFault::Client
                    ? "邮件发件人的地址不能使用，不能发送邮件...\n发件人：" + senderAddress + "\n" + fault
                    : SenderRefusalText(senderAddress, client->SenderReply, fault);
            return endAt(i, headline, CString());
        }
        if (client->Fault == SmtpFault::Network || !client->InSession) {
            // The connection is gone (or the server closed it): the mails after this one cannot go
            // either. A mail whose text went whole may have arrived without the server saying so.
            const bool textSent = client->Fault == SmtpFault::Network && client->FaultStep() == "邮件正文";
            return endAt(i, "不能自动发送邮件信息...\n" + fault,
                         textSent ? CString("邮件正文已发出，邮件服务器没有确认收到") : CString());
        }
        // Refused for this mail alone (its text, or an address the client cannot send): the next
        // mails still go.
        undelivered.NotSent(item.Address, fault);
    }
    if (!undelivered.Empty()) {
        client->Disconnect();
        progress.Step(10);
        AfxMessageBox(undelivered.Text("不能自动发送邮件信息..."), MB_OK);
        return 0;
    }
    client->Disconnect();
    progress.Step(9, "邮件发送成功......");
    progress.Step(10);
    return 1;
}
