/*
 * Runs a real FTP server for one test as a child Python process: the pyftpdlib script in
 * kServerScript is started with the served folder, the credentials, five switches and a fault name
 * as its arguments, and the port it prints first is read back. Start makes a fresh temporary
 * folder and names a command log beside it. The destructor stops the process and removes the
 * folder, the log and the log's signal files. The disk helpers work on the served folder directly,
 * not through FTP. A hold is steered through files beside the log: HoldCommand or HoldAnswer
 * writes ".hold", the client sends its command, WaitUntilHeld waits for ".held", Release makes
 * ".release", and WaitUntilCarriedOut waits for ".done", in that order.
 */
#include "tests/support/FtpServer.h"

#include "tests/support/PythonServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace vqtest {
namespace {

// Serves argv[1] to an anonymous user and to argv[2] with password argv[3], on a free port of
// 127.0.0.1 which it prints as its first line. Names on the wire (commands, replies, listings)
// are in code page 936, as the system's clients send them; on disk they are the server's own
// text. argv[4] "0" leaves MLSD out. argv[5] "1" makes every download stall after its first
// block (the server then sends nothing more). argv[6] "1" ends every upload after its first
// 64 KiB with "426" (the part received stays on disk). argv[7] "1" answers every upload as a
// server with a full disk does. argv[8] names one more fault (FtpFault, empty for none); every
// command line received is appended to the file argv[9]. argv[10] "1" drops trailing dots and
// blanks from every name of a path and compares names without regard to case, as a Windows server
// does.
const char* kServerScript = R"PY(
import logging, os, posixpath, sys, warnings
warnings.simplefilter("ignore")
# No server of the tests speaks TLS: pyftpdlib goes without it when it cannot import OpenSSL, whose
# import (with the cryptography package) took half of the processor time of the server's start.
sys.modules["OpenSSL"] = None
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib import handlers
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer
logging.basicConfig(level=logging.CRITICAL)
logging.getLogger("pyftpdlib").setLevel(logging.CRITICAL)
root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
authorizer.add_anonymous(root, perm="elradfmwMT")
windows_names = sys.argv[10] == "1"
def fold(name):
    # A Windows server's upper case: one character for one.
    return "".join(c.upper() if len(c.upper()) == 1 else c for c in name)
class GbkFS(AbstractedFS):
    # Listings are built in UTF-8 and sent in code page 936.
    def ftpnorm(self, ftppath):
        path = super().ftpnorm(ftppath)
        if not windows_names:
            return path
        names = [n if n in ("", ".", "..") else (n.rstrip(". ") or ".") for n in path.split("/")]
        path = posixpath.normpath("/".join(names) or "/")
        # Names compare without regard to case: each name is the one on disk that it matches.
        resolved = []
        for name in path.split("/"):
            if name in ("", "."):
                continue
            try:
                entries = os.listdir(os.path.join(self.root, *resolved))
            except OSError:
                entries = []
            if name not in entries:
                name = next((e for e in entries if fold(e) == fold(name)), name)
            resolved.append(name)
        return "/" + "/".join(resolved)
    def format_list(self, *args, **kwargs):
        for line in super().format_list(*args, **kwargs):
            yield line.decode("utf8", "replace").encode("gbk", "replace")
    def format_mlsx(self, *args, **kwargs):
        for line in super().format_mlsx(*args, **kwargs):
            yield line.decode("utf8", "replace").encode("gbk", "replace")
class Handler(FTPHandler):
    abstracted_fs = GbkFS
    def decode(self, data):
        return data.decode("gbk", self.unicode_errors)
    def push(self, s):
        handlers.asynchat.async_chat.push(self, s.encode("gbk", "replace"))
handler = Handler
handler.authorizer = authorizer
if sys.argv[4] == "0":
    handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
if sys.argv[5] == "1":
    from pyftpdlib.handlers import DTPHandler
    class Stalling(DTPHandler):
        # After the first block the channel is no longer served: the connection stays open and
        # silent, as a hung server's does.
        sent = 0
        def use_sendfile(self):
            return False
        def send(self, data):
            if self.sent >= 65536:
                self.del_channel()
                return 0
            count = super().send(data)
            self.sent += count
            return count
    handler.dtp_handler = Stalling
if sys.argv[6] == "1":
    from pyftpdlib.handlers import DTPHandler
    class Aborting(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if self.receive and self.tot_bytes_received >= 65536 and not self._closed:
                self._resp = ("426 Connection closed; transfer aborted.", logging.info)
                self.close()
        handle_read_event = handle_read
    handler.dtp_handler = Aborting
if sys.argv[7] == "1":
    def refuse_upload(self, file, mode="w"):
        self.respond("451 Failure writing to local file.")
    Handler.ftp_STOR = refuse_upload
fault = sys.argv[8]
if fault.startswith("port-"):
    # The server takes the data port of active mode and then cannot connect to it (a client
    # behind NAT or a firewall): it answers the transfer with an error, or never answers, or
    # announces the data connection and never opens it. Passive transfers work.
    answers = {"port-425": "425 Failed to establish connection.",
               "port-426": "426 Connection closed; transfer aborted.",
               "port-announced": "150 File status okay. About to open data connection."}
    def take_port(self, line):
        self.port_taken = True
        self.respond("200 Active data connection established.")
    def going_passive(command):
        def run(self, line):
            self.port_taken = False
            return command(self, line)
        return run
    def unless_port_taken(command):
        def run(self, *args, **kwargs):
            if not getattr(self, "port_taken", False):
                return command(self, *args, **kwargs)
            if fault in answers:
                self.respond(answers[fault])
        return run
    Handler.ftp_PORT = Handler.ftp_EPRT = take_port
    Handler.ftp_PASV = going_passive(FTPHandler.ftp_PASV)
    Handler.ftp_EPSV = going_passive(FTPHandler.ftp_EPSV)
    for name in ("RETR", "STOR", "APPE", "STOU", "LIST", "NLST", "MLSD"):
        setattr(Handler, "ftp_" + name, unless_port_taken(getattr(FTPHandler, "ftp_" + name)))
elif fault.startswith("full-after-data-"):
    # The disk has room for 64 KiB: an upload is taken up to there, and then, or at its end when
    # it is shorter, the server finds its disk full and closes the data connection.
    from pyftpdlib.handlers import DTPHandler
    reply = {"452": "452 Insufficient storage space in system.",
             "552": "552 Requested file action aborted. Exceeded storage allocation."}[fault[-3:]]
    class FullAfterData(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if self.receive and self.tot_bytes_received >= 65536 and not self._closed:
                self._resp = (reply, logging.info)
                self.close()
        handle_read_event = handle_read
        def handle_close(self):
            if self.receive and not self._closed:
                self._resp = (reply, logging.info)
                self.close()
            else:
                super().handle_close()
    handler.dtp_handler = FullAfterData
elif fault.startswith("retr-denied"):
    reply = ("550-Permission denied.\r\n550 Ask the administrator of this server."
             if fault == "retr-denied-lines" else "550 Permission denied.")
    Handler.ftp_RETR = lambda self, file: self.respond(reply)
elif fault == "listings-refused":
    refuse = lambda self, path: self.respond("550 Permission denied.")
    Handler.ftp_LIST = Handler.ftp_NLST = Handler.ftp_MLSD = refuse
elif fault == "disk-fills":
    # The disk has no room left: the first write of an upload fails, and the server closes the
    # data connection (while a large file still streams in) and says why.
    from pyftpdlib.handlers import DTPHandler
    class DiskFills(DTPHandler):
        def handle_read(self):
            if self.receive and not self._closed:
                self._resp = ("426 No space left on device; transfer aborted.", logging.info)
                self.close()
        handle_read_event = handle_read
    handler.dtp_handler = DiskFills
elif fault == "too-many":
    Handler.handle = FTPHandler.handle_max_cons
elif fault == "retr-not-logged-in":
    Handler.ftp_RETR = lambda self, file: self.respond("530 Not logged in.")
elif fault.startswith("slow-"):
    # As over a slow link: what the server has not read yet waits on the client's side, not in a
    # large receive buffer of the server's (each data socket keeps at most a few KiB), and every
    # upload's bytes read so far are on disk at once.
    import socket
    from pyftpdlib.handlers import ActiveDTP, PassiveDTP, ThrottledDTPHandler
    def small_receive_buffer(base):
        class SmallReceiveBuffer(base):
            def create_socket(self, family, type):
                super().create_socket(family, type)
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        return SmallReceiveBuffer
    class Slow(ThrottledDTPHandler):
        read_limit = write_limit = int(fault[5:])
        def use_sendfile(self):
            return False
        def handle_read(self):
            super().handle_read()
            if self.receive and self.file_obj is not None and not self.file_obj.closed:
                self.file_obj.flush()
        handle_read_event = handle_read
    handler.dtp_handler = Slow
    handler.passive_dtp = small_receive_buffer(PassiveDTP)
    handler.active_dtp = small_receive_buffer(ActiveDTP)
elif fault == "late-226":
    # The data connection closes at once; the reply that confirms the transfer comes 15 s later.
    from pyftpdlib.handlers import DTPHandler
    class LateReply(DTPHandler):
        def close(self):
            late = None
            if not self._closed and self._resp and self._resp[0].startswith("226"):
                late, self._resp = self._resp[0], None
            channel = self.cmd_channel
            super().close()
            if late:
                channel.ioloop.call_later(15, channel.respond, late)
    handler.dtp_handler = LateReply
elif fault == "unavailable":
    def unavailable(self):
        self.respond("421 Service not available, closing control connection.")
        self.close_when_done()
    Handler.handle = unavailable
elif fault.startswith("trickle-"):
    # Each reply goes out a byte at a time (the greeting too, as the connection is taken).
    import time
    rate = int(fault[8:])
    def trickle(self, s):
        data = s.encode("gbk", "replace")
        for i in range(len(data)):
            time.sleep(1.0 / rate)
            try:
                self.socket.sendall(data[i:i + 1])
            except OSError:
                return  # the client went away
    Handler.push = trickle
elif fault == "tls-required":
    Handler.ftp_USER = lambda self, line: self.respond("550 SSL/TLS required on the control channel")
elif fault == "file-in-use":
    in_use = lambda self, file, *args: self.respond(
        "450 The process cannot access the file because it is being used by another process.")
    Handler.ftp_RETR = Handler.ftp_STOR = Handler.ftp_APPE = in_use
elif fault == "rename-keeps-target":
    renamed = Handler.ftp_RNTO
    def rename_unless_taken(self, path):
        if os.path.exists(path):
            self.respond("550 Can't rename: the target exists.")
            return
        return renamed(self, path)
    Handler.ftp_RNTO = rename_unless_taken
elif fault == "retr-425":
    Handler.ftp_RETR = lambda self, file: self.respond("425 Can't open data connection.")
elif fault == "retr-451":
    Handler.ftp_RETR = lambda self, file: self.respond("451 Requested action aborted: local error in processing.")
elif fault == "stor-451":
    Handler.ftp_STOR = lambda self, file, *args: self.respond(
        "451 Requested action aborted: local error in processing.")
elif fault == "retr-426":
    # Every fetch is broken off a moment after its first block: the server closes the data
    # connection and answers 426.
    from pyftpdlib.handlers import DTPHandler
    class AbortingFetch(DTPHandler):
        def use_sendfile(self):
            return False
        def abort(self):
            if not self._closed:
                self._resp = ("426 Connection closed; transfer aborted.", logging.info)
                self.close()
        def send(self, data):
            # A file's transfer (a listing has none).
            if self.receive or self.file_obj is None:
                return super().send(data)
            count = super().send(data[:max(1, len(data) // 2)])
            self.del_channel()
            self.ioloop.call_later(0.5, self.abort)
            return count
    handler.dtp_handler = AbortingFetch
elif fault == "idle-close":
    # A session idle for a second after the server's last reply (no transfer running) is closed,
    # as vsftpd closes one after its idle_session_timeout.
    def close_idle(self):
        if self.data_channel is not None:
            self.idle_timer = self.ioloop.call_later(1, close_idle, self)
            return
        with open(sys.argv[9], "a", encoding="utf8") as log:
            log.write("421 Timeout.\n")
        self.respond("421 Timeout.")
        self.close_when_done()
    def respond_and_wait(self, resp, *args, **kwargs):
        FTPHandler.respond(self, resp, *args, **kwargs)
        timer = getattr(self, "idle_timer", None)
        if timer is not None and not timer.cancelled:
            timer.cancel()
        if not resp.startswith("421"):
            self.idle_timer = self.ioloop.call_later(1, close_idle, self)
    Handler.respond = respond_and_wait
elif fault == "disk-full-reset":
    # The file's write fails for the full disk after 64 KiB: the data connection is reset, then
    # the reply follows on the control connection.
    import socket, struct
    from pyftpdlib.handlers import DTPHandler
    class DiskFullReset(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if self.receive and self.tot_bytes_received >= 65536 and not self._closed:
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self._resp = ("426 Transfer aborted; [Errno 28] No space left on device.", logging.info)
                self.close()
        handle_read_event = handle_read
        def handle_close(self):
            # A shorter upload finds the disk full as it ends.
            if self.receive and not self._closed:
                self._resp = ("426 Transfer aborted; [Errno 28] No space left on device.", logging.info)
                self.close()
            else:
                super().handle_close()
    handler.dtp_handler = DiskFullReset
import os, threading, time
log_lock = threading.Lock()
# A command whose line is the text of the file "<log>.hold" (or begins with it, when that text
# ends in "*") is held once: "<log>.held" is made and the command waits, unanswered, until
# "<log>.release" exists (its client's other sessions and other clients go on). With "answer:"
# before the text the command is carried out first and only its answer waits. Once released, the
# command carried out and its answer given (or lost with a client that has gone), "<log>.done" is made.
hold_file, held_file, release_file, done_file = (sys.argv[9] + suffix
                                                 for suffix in (".hold", ".held", ".release", ".done"))
def log_command(self, line, cmd, arg):
    with log_lock:
        with open(sys.argv[9], "a", encoding="utf8", errors="replace") as log:
            log.write(line + "\n")
        try:
            with open(hold_file, encoding="utf8") as hold:
                wanted = hold.read()
        except OSError:
            wanted = None
        answer = wanted is not None and wanted.startswith("answer:")
        if answer:
            wanted = wanted[len("answer:"):]
        held = wanted is not None and (line == wanted or (wanted.endswith("*") and line.startswith(wanted[:-1])))
        if held:
            os.remove(hold_file)
            if not answer:
                open(held_file, "w").close()
    if held and answer:
        self.answer_held = True
        return FTPHandler.pre_process_command(self, line, cmd, arg)
    while held and not os.path.exists(release_file):
        time.sleep(0.01)
    try:
        return FTPHandler.pre_process_command(self, line, cmd, arg)
    finally:
        if held:
            open(done_file, "w").close()
Handler.pre_process_command = log_command
answered = Handler.respond
def respond_when_released(self, resp, *args, **kwargs):
    if getattr(self, "answer_held", False):
        self.answer_held = False
        open(held_file, "w").close()
        while not os.path.exists(release_file):
            time.sleep(0.01)
        try:
            return answered(self, resp, *args, **kwargs)
        finally:
            open(done_file, "w").close()
    return answered(self, resp, *args, **kwargs)
Handler.respond = respond_when_released
# One thread per client: the single-threaded server lost some of many clients that transfer at
# once in active mode (the server connecting back to the client).
server = ThreadedFTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

// Gives the name that the script's argv[8] is matched against; each branch there tests this text
// with an exact compare or with a prefix, so the two spellings must stay in step.
std::string FaultName(FtpFault fault) {
    switch (fault) {
    // None falls through to the empty string at the end, which no branch of the script takes, so
    // the server runs without a fault.
    case FtpFault::None:
        break;
    case FtpFault::PortThen425:
        return "port-425";
    case FtpFault::PortThen426:
        return "port-426";
    // Starts with "port-" but is not a key of the script's answers table, so after a taken PORT or
    // EPRT the transfer command gets no reply at all.
    case FtpFault::PortThenSilence:
        return "port-silent";
    case FtpFault::PortThenNoConnection:
        return "port-announced";
    // The script takes its reply from the last three characters, "452" here and "552" below.
    case FtpFault::FullAfterData452:
        return "full-after-data-452";
    case FtpFault::FullAfterData552:
        return "full-after-data-552";
    // Both names start with "retr-denied", so they reach the same branch; only the exact
    // "retr-denied-lines" picks the reply of two lines.
    case FtpFault::FetchDenied:
        return "retr-denied";
    case FtpFault::FetchDeniedInTwoLines:
        return "retr-denied-lines";
    case FtpFault::ListingsRefused:
        return "listings-refused";
    case FtpFault::DiskFillsDuringUpload:
        return "disk-fills";
    case FtpFault::TooManyConnections:
        return "too-many";
    case FtpFault::FetchNotLoggedIn:
        return "retr-not-logged-in";
    // With kSlowBytesPerSecond at 16 * 1024 this gives "slow-16384", and the script's
    // int(fault[5:]) makes 16384 the read and write limit of every data connection.
    case FtpFault::SlowDataConnection:
        return "slow-" + std::to_string(kSlowBytesPerSecond);
    case FtpFault::LateTransferReply:
        return "late-226";
    case FtpFault::ServiceUnavailable:
        return "unavailable";
    // With kSlowRepliesBytesPerSecond at 20 this gives "trickle-20": the script sleeps 1/20 s,
    // that is 0.05 s, before each byte, so a 30-byte reply takes 1.5 s.
    case FtpFault::SlowReplies:
        return "trickle-" + std::to_string(kSlowRepliesBytesPerSecond);
    // The same branch at a rate of 1: one second before each byte, so even the greeting takes many
    // seconds.
    case FtpFault::TricklingReplies:
        return "trickle-1";
    case FtpFault::TlsRequiredOnLogon:
        return "tls-required";
    case FtpFault::FileInUse:
        return "file-in-use";
    case FtpFault::FetchWithoutDataConnection:
        return "retr-425";
    case FtpFault::ClosesIdleSessions:
        return "idle-close";
    case FtpFault::DiskFullResetsDataConnection:
        return "disk-full-reset";
    case FtpFault::RenameKeepsTarget:
        return "rename-keeps-target";
    case FtpFault::FetchAborted:
        return "retr-426";
    case FtpFault::FetchLocalError:
        return "retr-451";
    case FtpFault::StoreLocalError:
        return "stor-451";
    }
    // Reached for None, and for any value that no case above names.
    return "";
}

// relative_path drops the root name and the root directory, so "/a/b" and "a/b" both give
// root/a/b, and an empty path gives the root itself.
std::filesystem::path Under(const CString& root, const CString& path) {
    return std::filesystem::path(root.str()) / std::filesystem::path(path.str()).relative_path();
}

} // namespace

// The switches map one to one onto the script's argv[4] to argv[7] and argv[10]; no fault is set.
FtpServer::FtpServer(const CString& user, const CString& password, bool withMachineListing,
                     bool stallTransfers, bool abortUploads, bool fullDisk, bool windowsNames)
    : m_user(user), m_password(password) {
    Start(withMachineListing, stallTransfers, abortUploads, fullDisk, FtpFault::None, windowsNames);
}

// A faulty server always gets MLSD, no stall, abort or full-disk switch, and names compared as
// they are stored.
FtpServer::FtpServer(FtpFault fault) : m_user("vquser"), m_password("vqpass") {
    Start(true, false, false, false, fault, false);
}

// On failure it records a test failure and returns, so the test goes on without a server.
void FtpServer::Start(bool withMachineListing, bool stallTransfers, bool abortUploads, bool fullDisk,
                      FtpFault fault, bool windowsNames) {
    // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
    std::string templ = (std::filesystem::temp_directory_path() / "vqftp.XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
        ADD_FAILURE() << "cannot create the FTP server's folder";
        // m_root stays empty and m_port 0 here, so IsRunning is false and the destructor skips the
        // removal.
        return;
    }
    m_root = CString(templ);
    // The log lies beside the folder, not inside it, so it never shows in the server's listings;
    // the hold, held, release and done files are this path plus a suffix, as the script builds
    // them.
    m_commandLog = m_root + ".commands";

    // The order of this list is the script's argv[1] to argv[10]: root, user, password, MLSD,
    // stall, abort, full disk, fault name, log, Windows names. StartPythonServer also fills m_pid.
    m_port = vqtest::StartPythonServer(kServerScript,
                                       {m_root.str(), m_user.str(), m_password.str(),
                                        withMachineListing ? "1" : "0", stallTransfers ? "1" : "0",
                                        abortUploads ? "1" : "0", fullDisk ? "1" : "0", FaultName(fault),
                                        m_commandLog.str(), windowsNames ? "1" : "0"},
                                       m_pid);
    // A port of 0 means no port was read from the script.
    if (m_port == 0)
        ADD_FAILURE() << "the FTP server did not start (python3-pyftpdlib installed?)";
}

// Removal goes through error_code overloads, so a file or folder that is already gone, or cannot
// be removed, raises no exception here.
FtpServer::~FtpServer() {
    vqtest::StopPythonServer(m_pid);
    if (!m_root.IsEmpty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_root.str(), ec);
        // The empty suffix is the command log itself; the others are the files a hold leaves
        // behind.
        for (const char* suffix : {"", ".hold", ".held", ".release", ".done"})
            std::filesystem::remove(m_commandLog.str() + suffix, ec);
    }
}

CString FtpServer::Url() const {
    return "ftp://127.0.0.1:" + CString(std::to_string(m_port));
}

// Exists and IsFolder look at the disk with the names as stored (UTF-8), so the Windows-name rules
// of the server do not apply to them.
bool FtpServer::Exists(const CString& path) const {
    return std::filesystem::exists(Under(m_root, path));
}

bool FtpServer::IsFolder(const CString& path) const {
    return std::filesystem::is_directory(Under(m_root, path));
}

// Missing parent folders are made first; an existing file is replaced with the bytes, which are
// written unchanged.
void FtpServer::WriteFile(const CString& path, const std::string& bytes) const {
    std::filesystem::path full = Under(m_root, path);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, since the copy then moves no bytes.
std::string FtpServer::ReadFile(const CString& path) const {
    std::ifstream in(Under(m_root, path), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

void FtpServer::MakeFolder(const CString& path) const {
    std::filesystem::create_directories(Under(m_root, path));
}

// The whole log is read again on each call, so the result holds every line written so far; before
// the first command there is no log and the list is empty. The script writes under one lock, so
// lines from different sessions never interleave.
std::vector<std::string> FtpServer::Commands() const {
    std::vector<std::string> commands;
    std::ifstream in(m_commandLog.str());
    for (std::string line; std::getline(in, line);)
        commands.push_back(line);
    return commands;
}

// Signal files left over from an earlier hold are removed first, so WaitUntilHeld and
// WaitUntilCarriedOut cannot return on stale files.
void FtpServer::HoldCommand(const std::string& line) const {
    std::filesystem::remove(m_commandLog.str() + ".held");
    std::filesystem::remove(m_commandLog.str() + ".release");
    std::filesystem::remove(m_commandLog.str() + ".done");
    // The text goes to ".hold.new" and is then renamed, so the script, which reads ".hold" on
    // every command, sees either no file or the whole text, never a part of it.
    std::ofstream(m_commandLog.str() + ".hold.new") << line;
    std::filesystem::rename(m_commandLog.str() + ".hold.new", m_commandLog.str() + ".hold");
}

void FtpServer::HoldAnswer(const std::string& line) const {
    // The script strips "answer:", carries the command out at once and makes ".held" only when its
    // reply is about to go out, then waits for ".release" before sending it.
    HoldCommand("answer:" + line);
}

// There is no deadline: with pid 0 this waits until the command is held, however long that takes.
bool FtpServer::WaitUntilHeld(int pid) const {
    for (;;) {
        if (std::filesystem::exists(m_commandLog.str() + ".held"))
            return true;
        // The client is left to be waited for by whoever started it.
        siginfo_t ended{};
        // WNOWAIT leaves the ended client waitable for its starter, and WNOHANG returns at once;
        // ended was zeroed, so a nonzero si_pid means the client has ended. A failing waitid, for
        // a pid that is not a child of this process, also returns false.
        if (pid > 0 && (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                        ended.si_pid != 0))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Lines must match exactly: for kIdleCloseLine and count 2, the log must hold "421 Timeout."
// twice. The log is polled every 10 ms for up to a minute.
bool FtpServer::WaitForLogLine(const char* line, int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> lines = Commands();
        if (std::count(lines.begin(), lines.end(), std::string(line)) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// An empty file is enough, since the script only tests whether it exists, about every 10 ms. It
// stays in place until the next hold or the destructor.
void FtpServer::Release() const {
    std::ofstream(m_commandLog.str() + ".release") << "";
}

// ".done" is made once the released command has run and its answer has been given, or has failed
// because the client is gone.
bool FtpServer::WaitUntilCarriedOut() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(m_commandLog.str() + ".done")) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int FtpServer::Received(const char* verb) const {
    const std::string prefix = verb;
    int count = 0;
    for (const std::string& line : Commands()) {
        if (line.compare(0, prefix.size(), prefix) == 0 &&
            (line.size() == prefix.size() || line[prefix.size()] == ' '))
            ++count;
    }
    return count;
}

// Built once on first use. Each reply is the exact line that the script sends for that fault, and
// the None entry stands for the fullDisk switch, whose STOR answers 451 before any data.
const std::vector<FullDiskServerKind>& FullDiskServerKinds() {
    static const std::vector<FullDiskServerKind> kinds = {
        {FtpFault::None, "451 Failure writing to local file."},
        {FtpFault::FullAfterData452, "452 Insufficient storage space in system."},
        {FtpFault::FullAfterData552, "552 Requested file action aborted. Exceeded storage allocation."},
        {FtpFault::DiskFillsDuringUpload, "426 No space left on device; transfer aborted."},
        {FtpFault::DiskFullResetsDataConnection, "426 Transfer aborted; [Errno 28] No space left on device."},
    };
    return kinds;
}

// None cannot be passed to the fault constructor for this case, so it is started with the
// full-disk switch instead; both kinds use "vquser" / "vqpass".
std::unique_ptr<FtpServer> StartFullDiskServer(const FullDiskServerKind& kind) {
    return kind.fault == FtpFault::None
               ? std::make_unique<FtpServer>("vquser", "vqpass", true, false, false, true)
               : std::make_unique<FtpServer>(kind.fault);
}

} // namespace vqtest
