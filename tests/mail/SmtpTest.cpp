// The SMTP client against a scripted server: replies split over several sends, EHLO refused,
// the log-on with its prompts, refusals, the password dialog, a server that stops answering,
// pieces of long commands and refused header-breaking texts.
#include "mail/Smtp.h"
#include "mail/MailLoginDlg.h"
#include "platform/os/HostAddress.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScriptedSmtpServer.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <unistd.h>

namespace {
namespace smtp_test {

using vqtest::ScriptedSmtpServer;

namespace {

constexpr const char* kUserB64 = "bWFpbGVy";     // "mailer"
constexpr const char* kPasswordB64 = "c2VjcmV0"; // "secret"

// Overrides the two hooks to record what the client reports. Every OnError call appends its code,
// so tests compare the whole vector and an extra or missing report fails them. OnError always
// returns 0 and OnSendProgress always returns 1, whatever they record.
class RecordingSmtp : public CSmtp {
public:
    std::vector<int> errors;
    // The `sent` count at each progress call, in call order. For a long command it grows piece by
    // piece up to the command's full length.
    std::vector<unsigned> progress;

protected:
    int OnError(int code, const char* reply) override {
        errors.push_back(code);
        return 0;
    }
    int OnSendProgress(const char* buffer, unsigned sent, unsigned total) override {
        progress.push_back(sent);
        return 1;
    }
};

// Points the client at the scripted loopback server, with fixed user and password. Timeout 5 keeps
// a hanging test far shorter than the default of 30 checked below. Passing an empty password makes
// Connect open the log-on dialog, as the dialog tests rely on.
void Prepare(CSmtp& client, const ScriptedSmtpServer& server, const char* password = "secret") {
    client.SetServer("127.0.0.1");
    client.SetUser("mailer");
    client.SetPassword(password);
    client.Port = server.Port();
    client.Timeout = 5;
}

// Builds a message with a sender address only and a single GB2312 text/plain part. The `to` list
// goes through AddRecipients, so ";"-separated entries, empty entries and bad entries follow its
// parsing rules.
CMimeMessage Message(const char* to, const char* subject = "subject", const char* text = "text") {
    CMimeMessage message;
    message.From.SetAddress("sender@vq.example");
    message.AddRecipients(to);
    message.Subject = subject;
    message.BodyParts.emplace_back(text, "text/plain", "GB2312");
    return message;
}

// Turns a braced list into the vector type that server.Commands() returns, so EXPECT_EQ compares
// the whole command sequence in order.
std::vector<std::string> Expected(std::initializer_list<std::string> commands) {
    return commands;
}

} // namespace

TEST(Smtp, DefaultsAndServicePort) {
    CSmtp client;
    EXPECT_EQ(1, client.TryEsmtp);
    EXPECT_EQ(30, client.Timeout);
    EXPECT_EQ(25, client.Port); // the services database has no entry "SMTP" (names are lower case)
    EXPECT_EQ(0, client.InSession);
}

// A port is split off only for exactly one colon followed by a port number in range. "mail:" has
// no number, "mail:70000" is out of range, "mail:25x" has trailing text, and "::1" and "a:b:25"
// have two colons. Each of these keeps Host whole and Port 25.
TEST(Smtp, ServerAddressMayCarryItsPort) {
    CSmtp client;
    client.SetServer("127.0.0.1:2525");
    EXPECT_EQ("127.0.0.1", client.Host);
    EXPECT_EQ(2525, client.Port);
    // Anything that is not one colon and a port number stays the server's name.
    for (const char* name : {"mail.vq.test", "mail:", "mail:70000", "mail:25x", "::1", "a:b:25"}) {
        CSmtp other;
        other.SetServer(name);
        EXPECT_EQ(CString(name), other.Host) << name;
        EXPECT_EQ(25, other.Port) << name;
    }
}

// The EHLO reply arrives in three sends, with "SIZE 1000" broken inside the number. The client
// must keep reading until a line has a blank after its code before it sends AUTH LOGIN. The
// prompts differ in letter case and are still answered with user then password.
TEST(Smtp, SplitMultiLineReplyIsReadWholeAndLogOnAnswersPromptsInAnyCase) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ScriptedSmtpServer server([](const std::string& command) -> std::vector<std::string> {
        if (command.rfind("EHLO", 0) == 0)
            return {"250-fake.vq.test greets you\r\n", "250-AUTH LOGIN PLAIN\r\n250-SIZE 1000",
                    "0\r\n250 8BITMIME\r\n"};
        if (command == "AUTH LOGIN")
            return {"334 VVNFUk5BTUU6\r\n"}; // "USERNAME:"
        if (command == kUserB64)
            return {"334 UGFzc3dvcmQ6\r\n"};
        if (command == kPasswordB64)
            return {"235 2.7.0 accepted\r\n"};
        return ScriptedSmtpServer::Accepting(command);
    });
    CSmtp client;
    Prepare(client, server);
    ASSERT_EQ(1, client.Connect());
    EXPECT_EQ(1, client.Esmtp);
    EXPECT_EQ(1, client.InSession);
    CMimeMessage message = Message("a@vq.example");
    EXPECT_EQ(0, client.SendMessage(message));
    client.Disconnect();
    // EHLO carries the local host name cut to 63 characters. The expected list is built the same
    // way, so the test holds on any machine.
    const std::string ehlo = "EHLO " + vq::LocalHostName().Left(63).str();
    EXPECT_EQ(Expected({ehlo, "AUTH LOGIN", kUserB64, kPasswordB64, "MAIL FROM: <sender@vq.example>",
                        "RCPT TO: <a@vq.example>", "DATA", "QUIT"}),
              server.Commands());
}

// A 500 reply to EHLO leads to HELO with the same name and Esmtp 0. No AUTH LOGIN follows: the
// whole session is EHLO, HELO, QUIT.
TEST(Smtp, RefusedEhloFallsBackToHeloWithoutLogOn) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ScriptedSmtpServer server([](const std::string& command) -> std::vector<std::string> {
        if (command.rfind("EHLO", 0) == 0)
            return {"500 unknown command\r\n"};
        return ScriptedSmtpServer::Accepting(command);
    });
    CSmtp client;
    Prepare(client, server);
    ASSERT_EQ(1, client.Connect());
    EXPECT_EQ(0, client.Esmtp);
    client.Disconnect();
    const std::string name = vq::LocalHostName().Left(63).str();
    EXPECT_EQ(Expected({"EHLO " + name, "HELO " + name, "QUIT"}), server.Commands());
}

// This workspace setting turns the log-on off, so only EHLO and QUIT reach the server.
TEST(Smtp, SettingSkipsTheLogOn) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ws.WriteSetting("邮件服务器配置", "不进行安全帐号校验", "1");
    ScriptedSmtpServer server(ScriptedSmtpServer::Accepting);
    CSmtp client;
    Prepare(client, server);
    ASSERT_EQ(1, client.Connect());
    client.Disconnect();
    ASSERT_EQ(2u, server.Commands().size());
    EXPECT_EQ("QUIT", server.Commands()[1]);
}

// Connect returns 0 and the expected box is shown with its caption. OnError hears 535 exactly
// once.
TEST(Smtp, RefusedPasswordEndsTheConnection) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    boxes.Expect("验证不成功!");
    ScriptedSmtpServer server([](const std::string& command) -> std::vector<std::string> {
        if (command == kPasswordB64)
            return {"535 5.7.8 Authentication credentials invalid\r\n"};
        if (command == kUserB64)
            return {"334 UGFzc3dvcmQ6\r\n"};
        return ScriptedSmtpServer::Accepting(command);
    });
    RecordingSmtp client;
    Prepare(client, server);
    EXPECT_EQ(0, client.Connect());
    EXPECT_EQ(0, boxes.Pending());
    EXPECT_EQ("提示", boxes.Shown().at(0).caption);
    EXPECT_EQ(std::vector<int>{535}, client.errors);
    // The session was open: it is closed with QUIT.
    EXPECT_EQ("QUIT", server.Commands().back());
}

// A prompt the client does not recognise ends the log-on. Connect fails and OnError gets the 334
// reply's code.
TEST(Smtp, UnknownPromptEndsTheLogOn) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    boxes.Expect("验证不成功!");
    ScriptedSmtpServer server([](const std::string& command) -> std::vector<std::string> {
        if (command == "AUTH LOGIN")
            return {"334 VXNlciBOYW1lAA==\r\n"}; // "User Name" and a zero byte
        return ScriptedSmtpServer::Accepting(command);
    });
    RecordingSmtp client;
    Prepare(client, server);
    EXPECT_EQ(0, client.Connect());
    EXPECT_EQ(std::vector<int>{334}, client.errors);
}

// ScriptedUser answers the dialog: it checks the server and user fields, that the user field is
// read-only and the password field is masked, then types the password and clicks OK. Five commands
// follow: EHLO, AUTH LOGIN, user, password, QUIT, so index 3 is the password. The typed password
// is kept in client.Password.
TEST(Smtp, PasswordDialogShowsServerAndUserAndItsPasswordIsUsed) {
    vqtest::Workspace ws;
    ScriptedSmtpServer server(ScriptedSmtpServer::Accepting);
    CSmtp client;
    Prepare(client, server, "");
    vq::ScriptedUser user;
    user.Dialog("登录邮件服务器")
        .Do([](CDialog& d) {
            CString text;
            d.GetDlgItemText(CMailLoginDlg::kServerId, text);
            EXPECT_EQ("127.0.0.1", text);
            d.GetDlgItemText(CMailLoginDlg::kUserNameId, text);
            EXPECT_EQ("mailer", text);
            EXPECT_TRUE(d.GetDlgItem(CMailLoginDlg::kUserNameId)->GetStyle() & ES_READONLY);
            EXPECT_TRUE(d.GetDlgItem(CMailLoginDlg::kPasswordId)->GetStyle() & ES_PASSWORD);
        })
        .Set(CMailLoginDlg::kPasswordId, "secret")
        .Click(IDOK);
    ASSERT_EQ(1, client.Connect());
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ("secret", client.Password);
    client.Disconnect();
    auto commands = server.Commands();
    ASSERT_EQ(5u, commands.size());
    EXPECT_EQ(kPasswordB64, commands[3]);
}

// Cancelling still lets Connect succeed, but no AUTH is sent: only EHLO and QUIT.
TEST(Smtp, CancelledPasswordDialogGoesOnWithoutLogOn) {
    vqtest::Workspace ws;
    ScriptedSmtpServer server(ScriptedSmtpServer::Accepting);
    CSmtp client;
    Prepare(client, server, "");
    vq::ScriptedUser user;
    user.Dialog("登录邮件服务器").Click(IDCANCEL);
    ASSERT_EQ(1, client.Connect());
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    client.Disconnect();
    ASSERT_EQ(2u, server.Commands().size());
    EXPECT_EQ("QUIT", server.Commands()[1]);
}

// A refused RCPT is skipped. The first message still has good@x, so it gets DATA and returns 0.
// The second has every recipient refused, so it returns 550 without DATA. That makes four RCPT
// commands in all: bad1, good, bad1, bad2. The empty entry from the trailing ";" gets no RCPT, yet
// the To header still lists all three entries, including "<>".
TEST(Smtp, RefusedRecipientsAreSkippedAndAllRefusedSendsNoData) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ScriptedSmtpServer server([](const std::string& command) -> std::vector<std::string> {
        if (command.find("<bad") != std::string::npos)
            return {"550 5.1.1 no such user\r\n"};
        return ScriptedSmtpServer::Accepting(command);
    });
    CSmtp client;
    Prepare(client, server);
    ASSERT_EQ(1, client.Connect());
    CMimeMessage one = Message("bad1@x;good@x;");
    EXPECT_EQ(0, client.SendMessage(one));
    CMimeMessage none = Message("bad1@x;bad2@x");
    EXPECT_EQ(550, client.SendMessage(none));
    client.Disconnect();
    auto commands = server.Commands();
    EXPECT_EQ(1, std::count(commands.begin(), commands.end(), "DATA"));
    EXPECT_EQ(4, std::count_if(commands.begin(), commands.end(),
                               [](const std::string& c) { return c.rfind("RCPT TO:", 0) == 0; }));
    ASSERT_EQ(1u, server.Messages().size());
    EXPECT_NE(std::string::npos, server.Messages()[0].find("To: <bad1@x>,\r\n    <good@x>,\r\n    <>\r\n"));
}

// MAIL FROM refused for want of a log-on goes again only after a log-on the server took: a few
// times when each is taken, once when the log-on is skipped or refused. The refusal's own reply is
// the one the client keeps.
TEST(Smtp, MailFromRefusedWithLogOnRequiredIsTriedAgainOnlyAfterALogOn) {
    // skipLogOn writes the setting that turns the log-on off. laterLogOnsRefused answers the
    // second and later AUTH LOGIN with 530. The last two fields are the expected counts of MAIL
    // FROM and AUTH LOGIN.
    struct Row {
        const char* name;
        bool skipLogOn;
        bool laterLogOnsRefused;
        int mailFroms;
        int authLogins;
    };
    // With every log-on taken, the Connect log-on plus two more each followed by MAIL FROM gives 3
    // and 3. With the log-on skipped, there is one MAIL FROM and no AUTH. When the second log-on
    // is refused, there are 2 AUTH LOGIN and MAIL FROM is not repeated.
    const Row rows[] = {
        {"every log-on taken", false, false, 3, 3},
        {"log-on skipped", true, false, 1, 0},
        {"the log-on after the refusal refused", false, true, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vqtest::Workspace ws;
        if (row.skipLogOn)
            ws.WriteSetting("邮件服务器配置", "不进行安全帐号校验", "1");
        vqtest::MessageBoxRecorder boxes;
        int auths = 0;
        // auths counts every AUTH LOGIN, including the one during Connect, so "++auths > 1"
        // refuses only those sent after MAIL FROM was refused.
        ScriptedSmtpServer server([&row, &auths](const std::string& command) -> std::vector<std::string> {
            if (command.rfind("MAIL FROM", 0) == 0)
                return {"530 5.7.0 Authentication required\r\n"};
            if (command == "AUTH LOGIN" && ++auths > 1 && row.laterLogOnsRefused)
                return {"530 5.7.0 Must issue a STARTTLS command first\r\n"};
            return ScriptedSmtpServer::Accepting(command);
        });
        CSmtp client;
        Prepare(client, server);
        ASSERT_EQ(1, client.Connect());
        CMimeMessage message = Message("a@x");
        EXPECT_EQ(530, client.SendMessage(message));
        EXPECT_EQ(1, client.SenderRefused);
        // SenderReply keeps the MAIL FROM refusal without its CR LF, not the reply to any later
        // log-on.
        EXPECT_EQ("530 5.7.0 Authentication required", client.SenderReply);
        client.Disconnect();
        auto commands = server.Commands();
        EXPECT_EQ(row.mailFroms, std::count_if(commands.begin(), commands.end(), [](const std::string& c) {
                      return c.rfind("MAIL FROM", 0) == 0;
                  }));
        EXPECT_EQ(row.authLogins, std::count(commands.begin(), commands.end(), "AUTH LOGIN"));
    }
}

// A QUIT reply other than the expected one is reported through OnError with its code 250. The
// session flag is cleared, and a later SendCommand returns -1 because the socket is closed.
TEST(Smtp, QuitAnsweredWrongIsReportedAndTheSocketClosed) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ScriptedSmtpServer server([](const std::string& command) -> std::vector<std::string> {
        if (command == "QUIT")
            return {"250 fine\r\n"};
        return ScriptedSmtpServer::Accepting(command);
    });
    RecordingSmtp client;
    Prepare(client, server);
    ASSERT_EQ(1, client.Connect());
    client.Disconnect();
    EXPECT_EQ(std::vector<int>{250}, client.errors);
    EXPECT_EQ(0, client.InSession);
    EXPECT_EQ(-1, client.SendCommand("NOOP\r\n"));
}

TEST(Smtp, LongCommandsGoInPiecesOf1024) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ScriptedSmtpServer server([](const std::string& command) -> std::vector<std::string> {
        if (command.rfind("NOOP", 0) == 0)
            return {"250 OK\r\n"};
        return ScriptedSmtpServer::Accepting(command);
    });
    RecordingSmtp client;
    Prepare(client, server);
    ASSERT_EQ(1, client.Connect());
    // 5 for "NOOP ", plus 4993, plus 2 for CR LF makes 5000 bytes. That is four pieces of 1024 and
    // a last piece of 904, hence the progress values.
    std::string command = "NOOP " + std::string(4993, 'x') + "\r\n";
    ASSERT_EQ(5000u, command.size());
    EXPECT_EQ(250, client.SendCommand(command.c_str()));
    EXPECT_EQ((std::vector<unsigned>{1024, 2048, 3072, 4096, 5000}), client.progress);
}

// The server swallows the terminating "." and never replies. With Timeout 1, SendMessage returns
// -1 after at least about 0.9 seconds. The 15-second bound shows the configured timeout, not a
// longer built-in wait, ended it. OnError hears -1 once.
TEST(Smtp, ServerThatStopsAnsweringEndsAfterTheTimeout) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ScriptedSmtpServer server([](const std::string& command) -> std::vector<std::string> {
        if (command == ".")
            return {}; // swallows the message and never answers
        return ScriptedSmtpServer::Accepting(command);
    });
    RecordingSmtp client;
    Prepare(client, server);
    client.Timeout = 1;
    ASSERT_EQ(1, client.Connect());
    CMimeMessage message = Message("a@x");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, client.SendMessage(message));
    client.Disconnect();
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(15)); // the client's own 30 seconds did not count
    EXPECT_EQ(std::vector<int>{-1}, client.errors);
    // The message text arrived; the broken session is closed without QUIT.
    EXPECT_EQ(1u, server.Messages().size());
    EXPECT_EQ("DATA", server.Commands().back());
}

// An empty greeting list means the server says nothing. With a 1-second timeout that fails
// Connect, as does a 554 greeting. Each failure shows one "send null fail" box, and LastReply
// keeps the 554 line without its CR LF.
TEST(Smtp, SilentOrWrongGreetingFailsTheConnection) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    boxes.Expect("send null fail");
    boxes.Expect("send null fail");
    {
        ScriptedSmtpServer silent(ScriptedSmtpServer::Accepting, {});
        CSmtp client;
        Prepare(client, silent);
        client.Timeout = 1;
        EXPECT_EQ(0, client.Connect());
    }
    {
        ScriptedSmtpServer busy(ScriptedSmtpServer::Accepting, {"554 no service\r\n"});
        CSmtp client;
        Prepare(client, busy);
        EXPECT_EQ(0, client.Connect());
        EXPECT_EQ("554 no service", client.LastReply);
    }
    EXPECT_EQ(0, boxes.Pending());
    // No connection at all: no message of the client's own, and the fault says the network's cause.
    // A server whose queue of connections is full never answers the connection (its SYN is dropped):
    // the connection times out.
    int silentPort = 0;
    std::vector<int> fillers;
    // Returns a listening socket whose queue is filled by the connections in `fillers`, with its
    // port in silentPort. All of them are closed at the end of the test.
    const int silent = vqtest::ListenWithAFullQueue(silentPort, fillers);
    ASSERT_GE(silent, 0);
    const struct {
        const char* host;
        int port;
        std::vector<const char*> causes; // one of them (a name the name servers may not answer for)
    } unreachable[] = {
        {"127.0.0.1", 1, {"127.0.0.1 的端口 1：服务器拒绝了连接"}},
        {"nosuch.invalid", 1, {"nosuch.invalid 的端口 1：找不到这个服务器名称。", "：域名服务器没有及时应答"}},
        {"127.0.0.1", silentPort, {"：1 秒内服务器没有应答连接。"}},
    };
    // Port 1 on loopback refuses the connection, a name under .invalid cannot be resolved, and the
    // full queue lets the connection time out after 1 second. Each row must end Connect with a
    // network fault whose text holds one of its causes.
    for (const auto& row : unreachable) {
        CSmtp client;
        client.SetServer(row.host);
        client.Port = row.port;
        client.Timeout = 1;
        EXPECT_EQ(0, client.Connect());
        EXPECT_EQ(client.Fault, SmtpFault::Network);
        const CString text = client.FaultText();
        EXPECT_TRUE(std::any_of(row.causes.begin(), row.causes.end(), [&text](const char* cause) {
            return text.Find(cause) >= 0;
        })) << text.str();
    }
    // The wait for the silent server asks the client's windows in turn, and their cancel ends it
    // as stopped, long before its time.
    struct StoppingClient : CSmtp {
        int asked = 0;
        // The connect wait calls OnWaiting repeatedly. It returns 1 twice and 0 on the third call.
        int OnWaiting() override { return ++asked < 3 ? 1 : 0; }
    } stopping;
    stopping.SetServer("127.0.0.1");
    stopping.Port = silentPort;
    stopping.Timeout = 300;
    // Even with a 300-second timeout, the third answer stops the wait. Stopped is set, and asked
    // is exactly 3, so the client asks no more after the first 0.
    EXPECT_EQ(0, stopping.Connect());
    EXPECT_EQ(stopping.Stopped, 1);
    EXPECT_EQ(stopping.asked, 3);
    for (const int filler : fillers)
        ::close(filler);
    ::close(silent);
}

// Any CR or LF in the subject, a recipient or the sender, and an empty sender, make SendMessage
// return -1 before anything of the message is sent.
TEST(Smtp, LineBreaksInAddressesOrSubjectAreNeverSent) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ScriptedSmtpServer server(ScriptedSmtpServer::Accepting);
    CSmtp client;
    Prepare(client, server);
    ASSERT_EQ(1, client.Connect());
    CMimeMessage subject = Message("a@x", "Hello\r\nBcc: victim@x");
    EXPECT_EQ(-1, client.SendMessage(subject));
    CMimeMessage address = Message("a@x>\r\nRCPT TO: <victim@x");
    EXPECT_EQ(-1, client.SendMessage(address));
    CMimeMessage sender = Message("a@x");
    sender.From.SetAddress("s@x\nDATA");
    EXPECT_EQ(-1, client.SendMessage(sender));
    CMimeMessage empty = Message("a@x");
    empty.From.SetAddress("");
    EXPECT_EQ(-1, client.SendMessage(empty));
    // Brackets, blanks and control characters in an address would close the command's brackets
    // and add parameters of the sender's choosing.
    for (const char* hostile : {"victim@x> NOTIFY=SUCCESS", "a@x>", "victim@x <a@x>", "<victim@x>", "a @x",
                                "a@x\tvictim", "a@x\x01", "a@x\x7f"}) {
        CMimeMessage to = Message("a@x");
        to.ToList.emplace_back(hostile);
        EXPECT_EQ(-1, client.SendMessage(to)) << hostile;
        CMimeMessage from = Message("a@x");
        from.From.SetAddress(hostile);
        EXPECT_EQ(-1, client.SendMessage(from)) << hostile;
        CMimeMessage cc = Message("a@x");
        cc.CcList.emplace_back(hostile);
        EXPECT_EQ(-1, client.SendMessage(cc)) << hostile;
    }
    client.Disconnect();
    // No command the server received holds "victim", and no message text reached the server at
    // all.
    for (const std::string& command : server.Commands())
        EXPECT_EQ(std::string::npos, command.find("victim")) << command;
    EXPECT_TRUE(server.Messages().empty());
}

} // namespace smtp_test
} // namespace
