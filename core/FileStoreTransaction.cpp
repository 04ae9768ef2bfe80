#include "core/FileStoreTransaction.h"

#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/EndRequest.h"
#include "platform/base/Folders.h"
#include "platform/base/MessageBox.h"
#include "platform/base/ProcessMark.h"
#include "platform/db/SqlText.h"
#include "platform/ftp/FtpConnection.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

enum class JournalWrite { Done, NoTable, Failed };

// A statement of the journal outside the caller's transaction. A database without the journal's
// table (made by an earlier version) is no failure: the store goes on without it.
JournalWrite RunJournalStatement(const CString& sql) {
    if (!theApp.m_pConnPDM)
        return JournalWrite::Failed;
    try {
        _CommandPtr command;
        command.CreateInstance();
        command->PutActiveConnection(theApp.m_pConnPDM);
        command->PutCommandText(sql);
        command->PutCommandType(adCmdText);
        command->Execute(nullptr, nullptr, adCmdUnknown);
        return JournalWrite::Done;
    } catch (_com_error& e) {
        if (ClassifyDbError(e) == DbFailure::SchemaMismatch)
            return JournalWrite::NoTable;
        theApp.ReportSqlError(e, sql);
        return JournalWrite::Failed;
    }
}

// On PostgreSQL the run that journals an entry holds a session-level advisory lock of the entry's
// own until it has finished the entry or given it up (of the two-key form, which no transaction
// lock of ours takes). The server ends the session with the run, however the run ends and on
// whatever machine it ran: an entry whose lock no session holds is one that no run works on any
// more, and any client puts it right. The entry's holder says so after the process mark
// ("<mark> session"); earlier builds cannot read such a holder, and take its run for one that may
// still run. A lock whose key another entry's lock holds already is not taken: the entry is then
// judged by its mark alone.
constexpr unsigned long kEntryLockClass = 0x56514A4C;
const char* const kSessionHeld = "session";

bool OnPostgreSQL() {
    return theApp.m_pConnPDM && theApp.m_pConnPDM->GetEngine() == vq::db::Engine::PostgreSQL;
}

// The first column of the statement's first row, quietly; false when the statement failed.
bool QueryQuietly(const CString& sql, CString& text) {
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        text = rs->IsEOF() ? CString() : VariantToStoredText(rs->GetCollect(0L));
        if (theApp.m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error&) {
        return false;
    }
    return true;
}

// The second key of an entry's lock: FNV-1a of its key, kept positive (pg_locks shows it unsigned).
unsigned long EntryLockId(const CString& key) {
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : key.str())
        hash = (hash ^ c) * 16777619u;
    return hash & 0x7fffffffu;
}

// The arguments of the lock functions for an entry's lock.
CString EntryLockArguments(const CString& key) {
    CString text;
    text.Format("%lu, %lu", kEntryLockClass, EntryLockId(key));
    return text;
}

// True when this run holds the entry's lock now.
bool TakeEntryLock(const CString& key) {
    CString taken;
    return OnPostgreSQL() &&
           QueryQuietly("SELECT CASE WHEN pg_try_advisory_lock(" + EntryLockArguments(key) +
                            ") THEN 1 ELSE 0 END",
                        taken) &&
           taken == "1";
}

void ReleaseEntryLock(const CString& key) {
    CString released;
    if (OnPostgreSQL())
        QueryQuietly("SELECT CASE WHEN pg_advisory_unlock(" + EntryLockArguments(key) + ") THEN 1 ELSE 0 END",
                     released);
}

// Whether a session (or, with ownSession, this run's) holds the entry's lock; false when the server
// could not be asked.
bool EntryLockHeld(const CString& key, bool ownSession, bool& held) {
    CString sql;
    sql.Format("SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype='advisory' AND granted AND "
               "objsubid=2 AND classid=%lu AND objid=%lu AND database=(SELECT oid FROM "
               "pg_catalog.pg_database WHERE datname=current_database())%s",
               kEntryLockClass, EntryLockId(key), ownSession ? " AND pid=pg_backend_pid()" : "");
    CString count;
    if (!OnPostgreSQL() || !QueryQuietly(sql, count))
        return false;
    held = count != "0";
    return true;
}

// The holder of an entry of this run.
CString HolderText(bool sessionHeld) {
    const CString mark(vq::MarkText(vq::ThisProcessMark()));
    return sessionHeld ? mark + " " + kSessionHeld : mark;
}

// A token no other transaction picks: this process's id and 48 random bits.
CString NewToken() {
    static std::mt19937_64 random{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                  std::random_device{}()};
    CString token;
    token.Format("vq%lx%012llx", vq::ThisProcessMark().pid,
                 static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    return token;
}

CString Joined(const CString& folder, const CString& name) {
    return folder + "/" + name;
}

// The statement that journals an entry of this run (holding the entry's lock: sessionHeld).
CString JournalInsert(const CString& key, bool sessionHeld, const CString& folder, const CString& finalName,
                      const CString& staged, const CString& kept, const char* step) {
    return "INSERT INTO FileStoreJournal (EntryKey, Holder, Folder, FinalName, StagedName, KeptName, "
           "FileBytes, Step) VALUES ('" +
           SqlQuote(key) + "', '" + SqlQuote(HolderText(sessionHeld)) + "', '" + SqlQuote(folder) + "', '" +
           SqlQuote(finalName) + "', '" + SqlQuote(staged) + "', '" + SqlQuote(kept) + "', '', '" + step +
           "')";
}

// Whether the database has the journal's table. Asked before the caller's transaction: on
// PostgreSQL a statement that fails in it ends it.
bool JournalTableExists() {
    return RunJournalStatement("SELECT EntryKey FROM FileStoreJournal WHERE 1=0") == JournalWrite::Done;
}

// A removal that found nothing to remove has nothing left to do.
bool Removed(CFtpConnection* ftp, const CString& path) {
    return ftp->Remove(path) || ftp->GetLastFailure() == vq::FetchFailure::NotOnServer;
}

// The files of a folder by name; false when it cannot be listed. A folder that is not there (the
// task's folders deleted since) holds nothing: `gone` says so.
struct FolderListing {
    std::vector<FtpDirEntry> entries;
    const FtpDirEntry* Find(const CString& name) const {
        for (const FtpDirEntry& entry : entries)
            if (!name.IsEmpty() && entry.name == name)
                return &entry;
        return nullptr;
    }
};

bool ListFolder(CFtpConnection* ftp, const CString& folder, FolderListing& listing, bool& gone) {
    gone = false;
    if (ftp->ListDirectory(folder, listing.entries, true))
        return true;
    const int slash = folder.ReverseFind('/');
    FolderListing parent;
    if (slash < 0 ||
        !ftp->ListDirectory(slash == 0 ? CString("/") : folder.Left(slash), parent.entries, true))
        return false;
    gone = parent.Find(folder.Mid(slash + 1)) == nullptr;
    return gone;
}

// Opinion files that a run of a version before the journal staged under a name of its call's own,
// "<step>.rtf.call-<mark>-XXXXXX.tmp", and left when it ended before placing them: no run names a
// file so any more, and their maker, by its mark, has ended for certain. The earlier round's opinion
// that such a run moved aside (".old") stays: nothing tells whether the decision that moved it was
// stored, and it may be the only copy of that round's opinion. Temporary upload names
// (".vq<hex>.part") stay too: they carry no maker, and an upload of any client uses them.
void RemoveStagedOpinionsOfEndedRuns(CFtpConnection* ftp, const CString& folder,
                                     const FolderListing& listing) {
    constexpr char kOpinionCall[] = ".rtf.call-";
    constexpr char kStaged[] = ".tmp";
    for (const FtpDirEntry& entry : listing.entries) {
        const std::string name = entry.name.str();
        const std::size_t at = name.rfind(kOpinionCall);
        const std::size_t call = at + std::strlen(".rtf.");
        const std::size_t staged = std::strlen(kStaged);
        vq::ProcessMark maker;
        if (entry.isDirectory || at == std::string::npos || name.size() < call + staged ||
            name.compare(name.size() - staged, staged, kStaged) != 0 ||
            !vq::CallFolderMakerOf(name.substr(call, name.size() - call - staged), maker) ||
            !vq::ProcessHasEnded(maker))
            continue;
        ftp->Remove(Joined(folder, entry.name)); // one that stays goes at a later store
    }
}

// Removes a folder with everything in it, as deep as a task's folders go; true when it is gone.
bool RemoveFolderTree(CFtpConnection* ftp, const CString& folder, int depth) {
    FolderListing listing;
    bool gone = false;
    if (depth > 16 || !ListFolder(ftp, folder, listing, gone))
        return false;
    if (gone)
        return true;
    for (const FtpDirEntry& entry : listing.entries) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const CString path = Joined(folder, entry.name);
        if (entry.isDirectory ? !RemoveFolderTree(ftp, path, depth + 1) : !Removed(ftp, path))
            return false;
    }
    return ftp->RemoveDirectory(folder) || ftp->GetLastFailure() == vq::FetchFailure::NotOnServer;
}

// A row of the journal. A folder's removal names the deleted task by its number, name and path
// (finalName, staged, kept), a copy's removal the copy and its FileID (finalName, staged), a held
// step its table and keys (folder, finalName, staged).
struct PendingStore {
    CString key, holder, folder, finalName, staged, kept, bytes, step;
};

// Whether the task has documents or review steps, which name files in its folders.
bool TaskHasFiles(const CString& taskNo, bool& has) {
    CString count;
    if (!QueryQuietly("SELECT (SELECT COUNT(*) FROM TaskDocuments WHERE ProjectNo='" + SqlQuote(taskNo) +
                          "') + (SELECT COUNT(*) FROM TaskAuditManage WHERE ProjectNo='" + SqlQuote(taskNo) +
                          "')",
                      count))
        return false;
    has = !count.IsEmpty() && count != "0";
    return true;
}

// Whether a stored task's number names the folder (the last part of the path): one stored again
// since its removal was journaled keeps it. The deleted task itself (its number, name and path as
// journaled) keeps its own row until its deletion has finished: it keeps the folder only when it
// has documents or review steps again.
bool FolderOfAStoredTask(const PendingStore& removal, bool& named) {
    const std::string key = vq::FolderNameKey(removal.folder.Mid(removal.folder.ReverseFind('/') + 1).str());
    named = false;
    std::vector<DeletedTask> tasks;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open("SELECT ProjectNo, ProjectName, ProjectPath FROM ProjectManage", theApp.m_pConnPDM,
                 adOpenForwardOnly, adLockReadOnly, adCmdText);
        for (; !rs->IsEOF(); rs->MoveNext()) {
            DeletedTask stored{VariantToStoredText(rs->GetCollect(0L)),
                               VariantToStoredText(rs->GetCollect(1L)),
                               VariantToStoredText(rs->GetCollect(2L))};
            if (vq::FolderNameKey(StoredFolderName(stored.number).str()) == key)
                tasks.push_back(stored);
        }
        if (theApp.m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error&) {
        return false;
    }
    for (const DeletedTask& task : tasks) {
        const bool deleted = !removal.finalName.IsEmpty() && task.number == removal.finalName &&
                             task.name == removal.staged && task.path == removal.kept;
        if (!deleted)
            named = true;
        else if (!TaskHasFiles(task.number, named))
            return false;
        if (named)
            break;
    }
    return true;
}

// Whether a document's row has the FileID: one stored since the removal of its copy was journaled
// keeps the copy.
bool DocumentOfFileId(const CString& fileId, bool& named) {
    named = false;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open("SELECT FileID FROM TeamWorkResult WHERE FileID='" + SqlQuote(fileId) + "'",
                 theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        named = !rs->IsEOF();
        if (theApp.m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error&) {
        return false;
    }
    return true;
}

// Removes a deleted document's copy from every folder below "Vq" that holds copies, unless a
// document stored since has its FileID; true when nothing is left to do.
bool RemoveCopyOfDeletedDocument(CFtpConnection* ftp, const CString& vqFolder, const CString& fileId,
                                 const CString& stored) {
    bool named = false;
    if (!vq::StaysBelowFolder(stored) || !DocumentOfFileId(fileId, named))
        return false;
    if (named)
        return true;
    for (const char* area : {"Working", "Auditing", "Proven"})
        if (!Removed(ftp, Joined(Joined(vqFolder, area), stored)))
            return false;
    return true;
}

// A table whose rows a window marks as held, and its two key columns; the statements name the
// table as written here, never as a row holds it.
struct HoldTable {
    const char* table;
    const char* key1;
    const char* key2;
};
const HoldTable* HoldTableOf(const CString& table) {
    static const HoldTable tables[] = {{"TaskAuditManage", "ProjectNo", "AuditName"},
                                       {"TeamWorkAudit", "FileID", "AuditTask"},
                                       {"TeamWorkNextAudit", "FileID", "AuditTask"}};
    for (const HoldTable& known : tables)
        if (table == known.table)
            return &known;
    return nullptr;
}

// Whether a journaled hold of the step other than `entry` belongs to a run that may still run.
bool HeldByARunningRun(const CString& entry, const CString& table, const CString& key1, const CString& key2,
                       bool& held);

// Puts a pending store of an ended run right by what the server holds: a placed one (its rows
// committed) loses its kept file; any other its staged file, or, when the staged file had taken
// the final name, the file it put there, and the kept file gets its name back. True when nothing
// is left to do.
// The mark of a step an ended run held goes back to 'F', unless a running run holds it too.
bool GiveBackHeldStep(const PendingStore& store) {
    const HoldTable* table = HoldTableOf(store.folder);
    bool held = false;
    if (!table)
        return true; // no table of ours: nothing to give back
    if (!HeldByARunningRun(store.key, store.folder, store.finalName, store.staged, held))
        return false;
    return held || theApp.ExecuteSql(CString("UPDATE ") + table->table + " SET Working='F' WHERE " +
                                     table->key1 + "='" + SqlQuote(store.finalName) + "' AND " + table->key2 +
                                     "='" + SqlQuote(store.staged) + "' AND Working='T'");
}

bool FinishPendingStore(CFtpConnection* ftp, const PendingStore& store) {
    if (store.step == "hold")
        return GiveBackHeldStep(store);
    if (store.step == "remove") {
        bool named = false;
        return FolderOfAStoredTask(store, named) && (named || RemoveFolderTree(ftp, store.folder, 0));
    }
    if (store.step == "removecopy")
        return RemoveCopyOfDeletedDocument(ftp, store.folder, store.staged, store.finalName);
    FolderListing listing;
    bool gone = false;
    if (!ListFolder(ftp, store.folder, listing, gone))
        return false;
    if (gone)
        return true;
    const CString finalPath = Joined(store.folder, store.finalName);
    const bool keptThere = listing.Find(store.kept) != nullptr;
    if (store.step == "placed")
        return !keptThere || Removed(ftp, Joined(store.folder, store.kept));
    if (listing.Find(store.staged)) {
        if (!Removed(ftp, Joined(store.folder, store.staged)))
            return false;
    } else if (store.step == "staged") {
        // The staged file is gone only by the rename that put it under the final name. A file of
        // another size there was stored by another client since: it stays, and so does this row.
        if (const FtpDirEntry* placed = listing.Find(store.finalName)) {
            CString size;
            size.Format("%llu", static_cast<unsigned long long>(placed->size));
            if (size != store.bytes || !Removed(ftp, finalPath))
                return false;
        }
    }
    if (!keptThere)
        return true;
    // A file stored under the final name since is another client's: the earlier one waits.
    FolderListing now;
    return ftp->ListDirectory(store.folder, now.entries, true) && !now.Find(store.finalName) &&
           ftp->Rename(Joined(store.folder, store.kept), finalPath);
}

bool ReadPendingStores(std::vector<PendingStore>& stores, const CString& condition) {
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open("SELECT EntryKey, Holder, Folder, FinalName, StagedName, KeptName, FileBytes, Step FROM "
                 "FileStoreJournal" +
                     condition,
                 theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        for (; !rs->IsEOF(); rs->MoveNext()) {
            PendingStore store;
            CString* fields[] = {&store.key,    &store.holder, &store.folder, &store.finalName,
                                 &store.staged, &store.kept,   &store.bytes,  &store.step};
            for (long i = 0; i < 8; ++i)
                *fields[i] = VariantToStoredText(rs->GetCollect(i));
            stores.push_back(store);
        }
        if (theApp.m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error&) {
        return false;
    }
    return true;
}

// Whether the run of an entry has ended for certain: by its process mark, or on PostgreSQL by the
// entry's lock, which no session holds any more.
bool HolderHasEnded(const PendingStore& entry) {
    const int space = entry.holder.Find(' ');
    vq::ProcessMark mark;
    if (vq::ParseMark((space < 0 ? entry.holder : entry.holder.Left(space)).str(), mark) &&
        vq::ProcessHasEnded(mark))
        return true;
    bool held = true;
    return space >= 0 && entry.holder.Mid(space + 1) == kSessionHeld &&
           EntryLockHeld(entry.key, false, held) && !held;
}

bool HeldByARunningRun(const CString& entry, const CString& table, const CString& key1, const CString& key2,
                       bool& held) {
    std::vector<PendingStore> holds;
    if (!ReadPendingStores(holds, " WHERE Step='hold' AND Folder='" + SqlQuote(table) + "' AND FinalName='" +
                                      SqlQuote(key1) + "' AND StagedName='" + SqlQuote(key2) +
                                      "' AND EntryKey<>'" + SqlQuote(entry) + "'"))
        return false;
    held = false;
    for (const PendingStore& hold : holds)
        held = held || !HolderHasEnded(hold);
    return true;
}

// One pending store under its own lock, read again there: two clients finishing it at once take
// turns, and the second finds the row gone.
void FinishUnderLock(CFtpConnection* ftp, const CString& key) {
    CSqlTransaction transaction;
    if (!transaction.IsActive() || !transaction.Lock("FileStoreJournal:" + key))
        return;
    std::vector<PendingStore> stores;
    if (!ReadPendingStores(stores, " WHERE EntryKey='" + SqlQuote(key) + "'") || stores.empty())
        return;
    if (!FinishPendingStore(ftp, stores[0])) {
        std::fprintf(stderr,
                     "vqdesigntask: the store of %s in %s on the file server is not finished yet; "
                     "the next run tries again.\n",
                     stores[0].finalName.c_str(), stores[0].folder.c_str());
        return;
    }
    if (theApp.ExecuteSql("DELETE FROM FileStoreJournal WHERE EntryKey='" + SqlQuote(key) + "'"))
        transaction.Commit();
}

} // namespace

CFileStoreTransaction::CFileStoreTransaction(CFtpConnection* ftp, const CString& folder,
                                             const CString& finalName)
    : m_ftp(ftp), m_final(finalName) {
    if (m_ftp) {
        m_folder = m_ftp->FullPath(folder);
        m_folder.TrimRight('/');
    }
    const CString token = NewToken();
    // Short names, whatever the final name's length: a server keeps no name longer than 255 bytes.
    m_staged = "vqnew-" + token;
    m_kept = "vqold-" + token;
    m_key = token;
}

CFileStoreTransaction::~CFileStoreTransaction() {
    try {
        TakeBack();
        // What could not be taken back stays journaled: it is the next run's now.
        if (m_locked)
            ReleaseEntryLock(m_key);
    } catch (...) {
        // What could not be taken back stays journaled for the next run.
    }
}

CString CFileStoreTransaction::PathOf(const CString& name) const {
    return Joined(m_folder, name);
}

bool CFileStoreTransaction::Journal(const char* step) {
    if (!m_journaled) {
        // The lock is taken before the row can be seen.
        m_locked = TakeEntryLock(m_key);
        const JournalWrite written =
            RunJournalStatement(JournalInsert(m_key, m_locked, m_folder, m_final, m_staged, m_kept, step));
        m_journaled = written == JournalWrite::Done;
        if (!m_journaled && m_locked) {
            ReleaseEntryLock(m_key);
            m_locked = false;
        }
        return written != JournalWrite::Failed;
    }
    return RunJournalStatement("UPDATE FileStoreJournal SET Step='" + CString(step) + "', FileBytes='" +
                               SqlQuote(m_bytes) + "' WHERE EntryKey='" + SqlQuote(m_key) + "'") !=
           JournalWrite::Failed;
}

void CFileStoreTransaction::ForgetJournal() {
    if (m_journaled && RunJournalStatement("DELETE FROM FileStoreJournal WHERE EntryKey='" + SqlQuote(m_key) +
                                           "'") == JournalWrite::Done) {
        m_journaled = false;
        if (m_locked)
            ReleaseEntryLock(m_key);
        m_locked = false;
    }
}

// Whether this run still works on its entry: not when its session lost the entry's lock (it
// ended with the server's restart or a lost connection), when another client may be putting the
// entry right.
bool CFileStoreTransaction::OwnsEntry() const {
    bool held = false;
    return !m_locked || (EntryLockHeld(m_key, true, held) && held);
}

bool CFileStoreTransaction::Stage(const CString& localFile) {
    if (!m_ftp || m_folder.IsEmpty() || m_uploaded || vq::EndRequested() || !Journal("staging"))
        return false;
    m_started = true;
    if (!m_ftp->PutNewFile(localFile, PathOf(m_staged))) {
        // Stopped before the server answered, the upload may still be carried out after this run
        // (a command the server holds).
        m_unsureUpload = MayHaveBeenCarriedOut();
        return false;
    }
    m_uploaded = true;
    // The size the server reports, by which the next run knows the file this store placed.
    FolderListing listing;
    if (m_ftp->ListDirectory(m_folder, listing.entries, true)) {
        if (const FtpDirEntry* staged = listing.Find(m_staged))
            m_bytes.Format("%llu", static_cast<unsigned long long>(staged->size));
        if (!vq::EndRequested())
            RemoveStagedOpinionsOfEndedRuns(m_ftp, m_folder, listing);
    }
    return !m_bytes.IsEmpty() && !vq::EndRequested() && Journal("staged");
}

// Whether a command that failed (an upload, a rename) may still have been carried out: only a
// refusal of the server says that it was not (one stopped before its answer, or one whose answer
// never came, may have been).
bool CFileStoreTransaction::MayHaveBeenCarriedOut() const {
    return vq::EndRequested() || FtpServerReplyOf(m_ftp->GetLastErrorText()).IsEmpty();
}

bool CFileStoreTransaction::Place() {
    if (!m_uploaded || m_unsureAside || m_unsurePlace || vq::EndRequested() || !OwnsEntry())
        return false;
    if (!m_placed) {
        FolderListing listing;
        if (!m_ftp->ListDirectory(m_folder, listing.entries, true))
            return false;
        const FtpDirEntry* earlier = listing.Find(m_final);
        // A folder under the final name is no file to move aside: the server cannot take the file there.
        if (earlier && earlier->isDirectory)
            return false;
        // The earlier file goes aside first; a move-aside that failed places nothing.
        if (earlier && !m_ftp->Rename(PathOf(m_final), PathOf(m_kept))) {
            m_unsureAside = MayHaveBeenCarriedOut();
            return false;
        }
        m_keptAside = earlier != nullptr;
        if (vq::EndRequested() || !m_ftp->Rename(PathOf(m_staged), PathOf(m_final))) {
            m_unsurePlace = MayHaveBeenCarriedOut();
            return false;
        }
        m_placed = true;
    }
    // In the caller's transaction: the row says placed only once the rows committed.
    return !vq::EndRequested() &&
           (!m_journaled || theApp.ExecuteSql("UPDATE FileStoreJournal SET Step='placed' WHERE EntryKey='" +
                                              SqlQuote(m_key) + "'"));
}

void CFileStoreTransaction::Complete() {
    if (m_done || !m_placed)
        return;
    m_done = true;
    if (m_keptAside && !Removed(m_ftp, PathOf(m_kept))) {
        // The row stays: the next run removes the earlier file.
        AfxMessageBox("文件服务器上原来的文件 " + m_final + " 暂存为 " + m_kept + "，未能删除：\n" +
                      FtpServerReplyOf(m_ftp->GetLastErrorText()) + "\n下次运行时将再删除它。");
        return;
    }
    ForgetJournal();
}

void CFileStoreTransaction::TakeBack() {
    if (m_done || !m_started)
        return;
    m_done = true;
    if (!OwnsEntry())
        return;
    if (m_unsureAside) {
        TakeBackAfterUnsureMoveAside();
        return;
    }
    bool clean = true;
    if (m_unsurePlace) {
        // The staged file is still there when the rename did not happen: then it goes, else the
        // file the rename put under the final name. Asked without a listing, which a program that
        // is ending no longer runs.
        if (!m_ftp->Remove(PathOf(m_staged))) {
            if (m_ftp->GetLastFailure() != vq::FetchFailure::NotOnServer)
                return;
            clean = Removed(m_ftp, PathOf(m_final));
        }
    } else {
        // Whatever the upload left under the staged name is this transaction's; one the server
        // may still make is the next run's.
        clean = Removed(m_ftp, PathOf(m_placed ? m_final : m_staged)) && !m_unsureUpload;
    }
    if (clean && m_keptAside)
        clean = m_ftp->Rename(PathOf(m_kept), PathOf(m_final)) != FALSE;
    if (clean)
        ForgetJournal();
}

// The server may still carry out the move-aside it did not answer (a command it holds), after this
// run: the row stays for the next run, marked so that nothing under the final name is taken for
// this store's, and what is certain now is put right already.
void CFileStoreTransaction::TakeBackAfterUnsureMoveAside() {
    if (Removed(m_ftp, PathOf(m_staged)))
        Journal("staging");
    // Moved aside already: the earlier file gets its name back (a kept name that is not there is
    // refused by the server, and changes nothing).
    m_ftp->Rename(PathOf(m_kept), PathOf(m_final));
}

CJournaledRemoval::CJournaledRemoval(CFtpConnection* ftp, const CString& folder, bool journaled)
    : m_key(NewToken()) {
    if (ftp) {
        m_folder = ftp->FullPath(folder);
        m_folder.TrimRight('/');
    }
    m_journal = !m_folder.IsEmpty() && journaled && JournalTableExists();
    // The lock is taken before the row can be seen.
    m_locked = m_journal && TakeEntryLock(m_key);
}

CJournaledRemoval::CJournaledRemoval(CJournaledRemoval&& other) noexcept
    : m_folder(std::move(other.m_folder)), m_key(std::move(other.m_key)), m_journal(other.m_journal),
      m_locked(std::exchange(other.m_locked, false)) {}

CJournaledRemoval::~CJournaledRemoval() {
    try {
        if (m_locked)
            ReleaseEntryLock(m_key);
    } catch (...) {
        // The lock goes with the session.
    }
}

CString CJournaledRemoval::JournalStatementOf(const CString& name, const CString& id, const CString& other,
                                              const char* step) const {
    return m_journal ? JournalInsert(m_key, m_locked, m_folder, name, id, other, step) : CString();
}

void CJournaledRemoval::Removed() const {
    if (m_journal)
        RunJournalStatement("DELETE FROM FileStoreJournal WHERE EntryKey='" + SqlQuote(m_key) + "'");
}

CFolderRemoval::CFolderRemoval(CFtpConnection* ftp, const CString& folder, const DeletedTask& task)
    : CJournaledRemoval(ftp, folder, true), m_task(task) {}

CString CFolderRemoval::JournalStatement() const {
    return JournalStatementOf(m_task.number, m_task.name, m_task.path, "remove");
}

CCopyRemoval::CCopyRemoval(CFtpConnection* ftp, const CString& vqFolder, const CString& fileId,
                           const CString& storedName)
    : CJournaledRemoval(ftp, vqFolder, vq::StaysBelowFolder(storedName)), m_fileId(fileId),
      m_stored(storedName) {}

CString CCopyRemoval::JournalStatement() const {
    return JournalStatementOf(m_stored, m_fileId, "", "removecopy");
}

void CStepHoldJournal::Hold(const char* table, const CString& key1, const CString& key2) {
    if (!m_key.IsEmpty() || !HoldTableOf(table))
        return;
    const CString key = NewToken();
    const bool locked = TakeEntryLock(key);
    if (RunJournalStatement(JournalInsert(key, locked, table, key1, key2, "", "hold")) ==
        JournalWrite::Done) {
        m_key = key;
        m_locked = locked;
    } else if (locked) {
        ReleaseEntryLock(key);
    }
}

void CStepHoldJournal::Release() {
    if (!m_key.IsEmpty() && RunJournalStatement("DELETE FROM FileStoreJournal WHERE EntryKey='" +
                                                SqlQuote(m_key) + "'") == JournalWrite::Done) {
        if (m_locked)
            ReleaseEntryLock(m_key);
        m_locked = false;
        m_key.Empty();
    }
}

CStepHoldJournal::~CStepHoldJournal() {
    try {
        if (m_locked)
            ReleaseEntryLock(m_key);
    } catch (...) {
        // The lock goes with the session.
    }
}

void CompletePendingFileStores(CFtpConnection* ftp) {
    if (!ftp || !theApp.m_pConnPDM || vq::EndRequested())
        return;
    std::vector<PendingStore> stores;
    if (!ReadPendingStores(stores, CString()))
        return;
    for (const PendingStore& store : stores)
        if (HolderHasEnded(store))
            FinishUnderLock(ftp, store.key);
}
