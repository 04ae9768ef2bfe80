#include "mail/MailSender.h"

#include "controls/ProgressWnd.h"
#include "core/InstallPath.h"
#include "core/Settings.h"
#include "mail/LfsrCipher.h"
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
// a recipient's entry is. False when the address cannot go between the brackets of MAIL FROM: a "<"
// without its ">", text after the ">", or an address that is empty, holds no "@", or holds a blank,
// bracket or control character.
bool SplitSender(const CString& account, CString& name, CString& address) {
    CMimeAddress entry;
    CString after;
    if (!CMimeMessage::ParseAddress(account, entry, &after) || !after.IsEmpty())
        return false;
    address = entry.Address;
    name = entry.Name;
    if (address.IsEmpty() || address.Find('@') < 0)
        return false;
    for (const char ch : address.str()) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte <= ' ' || byte == 127 || ch == '<' || ch == '>' || ch == '"')
            return false;
    }
    return name.FindOneOf("\r\n") < 0;
}

// The receivers who got nothing, one a line after the job's message; a control character in a
// stored address shows as a blank, so that each name keeps its line.
CString NotSentText(const CString& message, const std::vector<CString>& receivers) {
    CString text = message;
    if (receivers.empty())
        return text;
    text += "\n以下收件人没有收到邮件：";
    for (const CString& receiver : receivers) {
        std::string name = receiver.str();
        for (char& ch : name)
            if (static_cast<unsigned char>(ch) < ' ' || ch == 127)
                ch = ' ';
        text += "\n" + CString(name);
    }
    return text;
}

// Why no mail can go from the sender: the server refused its MAIL FROM (or a RCPT TO) for want of an
// encrypted connection, which this client cannot make, or of a log-on (530: one that it was not
// given), or refused the address itself; the server's reply says which.
CString SenderRefusalText(const CString& sender, const CString& reply) {
    CString text = SmtpWantsEncryption(reply) ? SmtpEncryptionText()
                   : reply.Left(3) == "530"
                       ? CString("邮件服务器要求先登录才能发送邮件，不能发送邮件...")
                       : "邮件服务器拒绝了发件人的地址，不能发送邮件...\n发件人：" + sender;
    if (!reply.IsEmpty())
        text += "\n邮件服务器的应答：" + SmtpReplyText(reply);
    return text;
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
    CString senderName, senderAddress;
    if (!SplitSender(SenderAccount, senderName, senderAddress)) {
        AfxMessageBox("邮件发件人的地址格式不正确，不能发送邮件...\n发件人：" + SenderAccount, MB_OK);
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
    // The receivers who got nothing (UTF-8), and how many mails went out.
    std::vector<CString> notSent;
    int sent = 0;
    // A cancel or the job's limit ends the conversation at once; the mails before it stay sent.
    auto stopped = [&]() {
        client->Disconnect();
        progress.Step(10);
        CString text;
        text.Format(client->cancelled ? "邮件发送已取消：已发送 %d 封邮件，其余 %d 封邮件未发送。"
                                      : "邮件发送超过时限：已发送 %d 封邮件，其余 %d 封邮件未发送。",
                    sent, static_cast<int>(Items.GetSize()) - sent);
        AfxMessageBox(NotSentText(text, notSent), MB_OK);
        return 0;
    };
    if (!client->Connect()) {
        if (client->Stopped)
            return stopped();
        // A refused log-on has said so, with the server's words.
        if (!client->LogonRefused)
            AfxMessageBox("连接邮件服务器失败，不能发送邮件信息...", MB_OK);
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
        // The addresses go as stored; the texts a reader shows go in one charset that holds them. A
        // list that cannot be read whole goes to nobody of it: the record is named as not sent.
        if (!message.AddRecipients(item.Address)) {
            notSent.push_back(item.Address);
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
        if (!accepted && client->SenderRefused) {
            // Every mail goes from the same sender: none of the others would be taken either.
            for (int rest = i; rest < Items.GetSize(); ++rest)
                notSent.push_back(Items[rest].Address);
            client->Disconnect();
            progress.Step(10);
            AfxMessageBox(NotSentText(SenderRefusalText(senderAddress, client->SenderReply), notSent), MB_OK);
            return 0;
        }
        // A mail not sent is named by its record's address text as stored; of a mail sent, the
        // recipients the server refused.
        if (!accepted)
            notSent.push_back(item.Address);
        else
            for (const CString& refused : client->Refused)
                notSent.push_back(refused);
        if (!client->InSession) {
            // The connection is gone: the mails after this one cannot go either.
            for (int rest = i + 1; rest < Items.GetSize(); ++rest)
                notSent.push_back(Items[rest].Address);
            client->Disconnect();
            AfxMessageBox(NotSentText("不能自动发送邮件信息...", notSent), MB_OK);
            progress.Step(10);
            return 0;
        }
    }
    if (!notSent.empty()) {
        // A refused receiver stops nobody else; the job says who got nothing, and that not every
        // mail went out.
        client->Disconnect();
        progress.Step(10);
        AfxMessageBox(NotSentText("不能自动发送邮件信息...", notSent), MB_OK);
        return 0;
    }
    client->Disconnect();
    progress.Step(9, "邮件发送成功......");
    progress.Step(10);
    return 1;
}
