// CSmtp: the system's own SMTP client. One blocking TCP connection to the mail server: the
// greeting, EHLO (or HELO), AUTH LOGIN, then per message MAIL FROM, RCPT TO and DATA, ended by
// QUIT. When the server offers ESMTP and no password is known, it asks the user for one in
// CMailLoginDlg.
//
// Every wait for the server (connecting, sending, each reply) lasts at most Timeout seconds and
// never beyond Deadline; a reply is read whole, all lines of a multi-line reply included. -1
// stands for no reply at all (a connection, send or time-out failure, or a stop).
#pragma once

#include "mail/MimeMessage.h"
#include "platform/base/String.h"
#include "platform/os/TcpSocket.h"

#include <chrono>
#include <vector>

// A server's reply as a box shows it: CR LF between its lines as line breaks, other control
// characters as blanks, bytes that are no UTF-8 read as code page 936.
CString SmtpReplyText(const CString& reply);
// Whether a refusal of the server (a code of 400 or more) asks for an encrypted connection first:
// 538, or a reply that names STARTTLS, TLS, SSL or encryption ("530 5.7.0 Must issue a STARTTLS
// command first"). This client makes none, so no log-on or other address changes such an answer.
bool SmtpWantsEncryption(const CString& reply);
// The cause of such a refusal as a box says it, before the server's reply.
CString SmtpEncryptionText();
// Whether a refusal says the server's storage is short: 452 or 552 whose words name storage, a
// disk, space, a quota or a full mailbox. Any other refusal is no full disk, whatever its code.
bool SmtpSaysStorageFull(const CString& reply);

// Whose fault ended a conversation or a message: nobody's; the client's own refusal before sending
// (an address or text it cannot send); the recipients' (each refused at RCPT TO); the server's (a
// refusal of anything else, or 421 at any point); the network's (no connection, a drop, a stall).
enum class SmtpFault { None, Client, Recipients, Server, Network };

// A recipient the server refused at RCPT TO, with its reply.
struct SmtpRefusal {
    CString address;
    CString reply;
};

class CSmtp {
public:
    CSmtp();
    virtual ~CSmtp();
    CSmtp(const CSmtp&) = delete;
    CSmtp& operator=(const CSmtp&) = delete;

    // "host", or "host:port" for a server that listens elsewhere than on the mail port.
    void SetServer(const char* host);
    // False when the text names a port ("host:port", one colon) that is no whole number from 1 to
    // 65535: such a server is not used (SetServer would take the whole text for the host).
    static bool ServerPortFits(const CString& server);
    void SetUser(const char* user);
    void SetPassword(const char* password);

    // 1 when the server greeted with 220 and the greeting (and log-on) succeeded, else 0.
    int Connect();
    // QUIT when in session, then closes the connection.
    void Disconnect();
    // 0 when the server accepted the message, -1 or the failing reply code otherwise. A message
    // not sent while the session goes on leaves no mail transaction open (RSET).
    int SendMessage(CMimeMessage& message);
    // Sends command (none: only reads a reply) and returns the reply code, or -1.
    int SendCommand(const char* command);

    int Hello();
    int AuthLogin();
    int MailFrom(const char* address);
    int RcptTo(const char* address);
    int Data(CMimeMessage& message);
    int Quit();

    void ReportError(int code);
    int ReportRecoverable(int code);

    int TryEsmtp = 1;
    int Timeout = 30; // seconds allowed for one reply (and for connecting and sending)
    int Port = 25;    // the services entry "SMTP"/"tcp", else 25
    CString User;
    CString Password;
    CString Host;
    CString LastReply;
    int InSession = 0;
    int Esmtp = 0;
    // 1 when the server offered SMTPUTF8 in its EHLO reply: addresses whose local part is not ASCII
    // may go, with MAIL FROM ... SMTPUTF8; without it such a message is refused before sending.
    int OffersSmtpUtf8 = 0;
    // The end of the whole conversation (the limit of a mail job); the zero time point: none.
    std::chrono::steady_clock::time_point Deadline{};
    // 1 once a wait was given up because the deadline passed or OnWaiting asked for it: the
    // conversation is over, and the connection is closed without QUIT.
    int Stopped = 0;
    // The recipients the server refused in the last SendMessage, with its replies.
    std::vector<SmtpRefusal> Refused;
    // 1 when the last SendMessage failed at its sender: an address that cannot go into MAIL FROM,
    // a MAIL FROM the server refused (530 when it wants a log-on first, or an encrypted connection),
    // or a RCPT TO refused so, which no recipient would pass; SenderReply is then the server's
    // reply, empty for an address not sent.
    int SenderRefused = 0;
    CString SenderReply;
    // 1 when the last Connect failed at the greeting or the log-on and said so itself, with the
    // server's reply or the network's fault.
    int FailureSaid = 0;
    // Whose fault ended the last Connect or SendMessage (None when it succeeded).
    SmtpFault Fault = SmtpFault::None;
    // That fault as a box says it: whose it is, the step and the server's reply, or what the
    // network did ("原因（网络）：..."). Empty when there was none.
    CString FaultText() const;
    // The step at which it came: "EHLO", "MAIL FROM", "邮件正文" (the text after DATA); empty for
    // the greeting.
    CString FaultStep() const { return m_faultStep; }

protected:
    // 1 once the AuthLogin running now (or the last one) was accepted by the server (235).
    int LoggedOn = 0;

    virtual int OnRecoverableError(int code, const char* reply) { return 0; }
    virtual int OnError(int code, const char* reply) { return 0; }
    virtual void OnResponse(const char* command, int code, const char* reply) {}
    // Called after every piece of a command longer than one piece; 0 aborts the command.
    virtual int OnSendProgress(const char* buffer, unsigned sent, unsigned total) { return 1; }
    // Called about ten times a second while the client waits for the server (its name's resolution
    // and the connection included); 0 stops the conversation.
    virtual int OnWaiting() { return 1; }

private:
    // How the last command's reply came: read whole, or not at all for a reason of the network.
    enum class Wire { Answered, NotConnected, Dropped, Stalled, SendFailed, Garbled };

    // Keeps whose the fault of the last command is, with its step, reply and wire, for FaultText
    // (a later RSET or QUIT leaves it as it was).
    void NoteFault(SmtpFault fault);
    // The client refuses the message before sending it, for the reason given.
    void NoteClientFault(const CString& why);
    // Whose the fault of the last command is by how its reply came: the server's when it answered.
    SmtpFault WireFault() const;
    // Sends the command of a step ("EHLO", "MAIL FROM", "邮件正文"; the greeting: empty).
    int SendStep(const char* step, const char* command);
    void ReadExtensions();

    // Waits until the socket can be read (or written) within timeoutMs, in short slices that end
    // at the deadline and ask OnWaiting whether to go on: 1 ready, 0 the time ran out, -1 an
    // error or a stop.
    int Wait(bool reading, long timeoutMs);
    // Timeout in milliseconds, cut to the time left before the deadline.
    int WaitLimitMs() const;
    int ReadReply();
    bool SendPieces(const char* command);
    // Why the connection could not be made, in words (the network's cause).
    CString ConnectFaultText() const;
    // Reads and throws away what the server sent unasked (the rest of an earlier reply, or a 421
    // before it closed); gives the bytes thrown away.
    CString DiscardPendingInput();

    vq::TcpSocket Socket;
    bool m_mailUtf8 = false; // the message being sent needs SMTPUTF8 (MAIL FROM says so)
    CString m_closing;       // a 421 the server sent after a reply: the answer to the next command
    CString m_step;          // the step of the last command
    Wire m_wire = Wire::Answered;
    CString m_faultStep; // the step, reply and wire of the noted fault
    CString m_faultReply;
    Wire m_faultWire = Wire::Answered;
};
