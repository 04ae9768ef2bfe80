// One reviewer's decision over the documents of a work, as the opinion dialog runs it for several
// documents at once (one engine, one decision per document): on the documents of a change task of
// a change order of as many parts, and the same decision on as many documents of a plain work as
// the baseline. The change task is shaped as a real one (bench/DecisionShape.h): the drawing of
// each part, the order's sheet beside them and a second document of each part (a report or a second
// drawing sheet), decided after all the drawings: those are decided while their level is already
// complete; the documents' opinions and notices and the order's modification notice with its
// documents and review steps. Both works have two review
// levels; the first decision passes every document's first step and opens the second, the second
// passes the last step. Each size runs in a database of its own, filled just before (a server has
// no statistics of it yet).
//
//   build/bench/bench/decision_bench [parts ...]
//   build/bench/bench/decision_bench --writes [rows ...]
//
// Runs on SQLite (default sizes 200, 2,000 and 20,000 parts), or on PostgreSQL when VQ_PG_PORT
// names a server (200 and 2,000: at 20,000 parts a server decides for well over an hour, so that
// size runs there only when the arguments name it, as "decision_bench 200 2000 20000"). Each size then runs
// the change task once more on a database made from an earlier version's schema (tests/host/data), as it is
// before scripts/upgrade-database (on PostgreSQL without the stamps, where the snapshot only guides; SQLite's
// stamps need nothing of the schema), and decides a sample at a complete level there as the tables answer it
// (the database computes the part check). When VQ_PREVIOUS_DECISION_BENCH names the previous build's
// decision_bench (bench/run builds it from bench/PreviousDecisionBench.cpp and bench/DecisionShape.h on the
// previous build's source), that decides the same change task on a database of its own schema, on the same
// sizes. Last, per size: a decision at a complete level against the same decision answered by the tables,
// with whether it holds the goal of at most 1.5 times it, and against a decision of the plain work (how far
// from flat in the parts); then a drawing's decision against the previous build's, on a database of the
// earlier schema (goal: no more) and of this one (goal: at most 1.2 times). Then, per size, one
// engine's decisions while another client writes before every other one (the documents of another
// order's change task deleted, the documents of 1,000 change tasks of other orders stored at once,
// a write to a table that decides no change task, a write of a plain work's document, of the decided
// task's own document and of a row of its order; bench::DecideBetweenWrites), at an open and at a
// complete level, each kind from the same rows after ANALYZE. Each decision is timed alone: the one
// right after the write is judged, against the previous build's right after the same write (goal:
// at most 1.2 times), the median of five rounds of each build in turn (three above 2,000 parts, one
// at a server's sizes above 2,000 parts); the one after it and the quiet decision are printed beside.
//
//   build/bench/bench/decision_bench --between [parts ...]
//
// runs only those decisions with another client writing between (as bench/run does on PostgreSQL at
// 20,000 parts).
// Processor time on SQLite, the clock on PostgreSQL (where the process's processor time leaves out
// the server's share).
//
// With --writes it measures what the stamps cost the writes of many rows to the tables they watch
// instead (default 2,000, 10,000 and 20,000 rows): a change order's parts stored again as the change
// order dialog stores them (one transaction: its DELETE, then an INSERT per part) and one work's
// documents deleted as the work deletion deletes them (one statement), each with the stamps and in a
// database of the same schema without them (on SQLite: through a connection that does not watch its
// writes); then 200 change tasks' rows, each committed on its own, the documents of as many works,
// one each, stored by one array insert, 200 more change tasks' rows after them on the same
// connection, each committed on its own (the same rows as those alone before), the documents of
// as many works loaded by one COPY (PostgreSQL), all of them deleted by one statement, and the level
// rows of 200 new change tasks, each committed on its own (a new key's stamp, the dearest of
// all), and one document of each of 200 change tasks under review, each committed on its own (the
// works there before have no level rows). The goal is at most 1.2 times that, best against best,
// and a cost per row that does not grow with the rows (at most 1.5 times the smallest size's); the
// ratio of the two sides' medians is printed beside it.
//
// It ends with a failure when a decision or a write failed, or a goal was missed.
#include "changeorders/ECOModifyParts.h"
#include "core/InstallPath.h"
#include "core/Settings.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "platform/db/Command.h"
#include "review/AuditFlowEngine.h"
#include "tests/support/DbWorkspace.h"

#include "bench/DecisionShape.h"
#include "bench/Goals.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using bench::FileId;
using bench::Insert;
using bench::kChangeTask;
using bench::kPlainWork;

// The change task and the plain work of bench/DecisionShape.h in the database; a benchmark that
// cannot make them stops with a failure.
void MakeChangeTask(const _ConnectionPtr& conn, int parts) {
    try {
        bench::Generate(conn, parts);
    } catch (const _com_error& e) {
        std::fprintf(stderr, "the change task of %d parts could not be made: %s\n", parts,
                     e.Description().c_str());
        std::exit(2);
    }
}

// Seconds on the clock and of the process's processor time (the SQLite engine runs in the
// process: on a busy machine its processor time is the steadier figure).
struct Times {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
public:
    Stopwatch() { Restart(); }
    void Restart() {
        m_wall = Clock::now();
        m_cpu = std::clock();
    }
    Times Elapsed() const {
        return {std::chrono::duration<double>(Clock::now() - m_wall).count(),
                static_cast<double>(std::clock() - m_cpu) / CLOCKS_PER_SEC};
    }

private:
    Clock::time_point m_wall;
    std::clock_t m_cpu = 0;
};

// One decision over every document of the work at the step: the times the first `first`
// documents took and the times the others took; ok is false when a document was not decided.
struct Decision {
    Times first;
    Times rest;
    bool ok = true;
};

// What reading the settings cost the decisions: look-ups of the installation folder (reading
// vqpdm.txt and resolving the settings file's path), opens and parses of the settings file.
struct SettingsCost {
    unsigned long lookups = 0;
    unsigned long opens = 0;
    unsigned long parses = 0;
    unsigned long documents = 0;
};
SettingsCost g_settings;

// One document decided by `engine` (passed at `step`) in an entry call of its own, as a reviewer's
// review is; false when it was not decided.
bool DecideOne(CAuditFlowEngine& engine, const char* work, const char* step, int i) {
    CSettingsCallScope call;
    const unsigned long lookups = InstallFolderLookupsSoFar();
    const vq::ProfileReadCounts reads = vq::ProfileReadCountsSoFar();
    engine.m_strFileID = FileId(work, i);
    engine.m_strAuditTask = step;
    if (engine.LoadDocument() == 0)
        return false;
    engine.m_strOpinion = "同意";
    engine.m_nResult = CAuditFlowEngine::kPass;
    if (engine.ApplyAuditResult() == 0)
        return false;
    g_settings.lookups += InstallFolderLookupsSoFar() - lookups;
    g_settings.opens += vq::ProfileReadCountsSoFar().opens - reads.opens;
    g_settings.parses += vq::ProfileReadCountsSoFar().parses - reads.parses;
    ++g_settings.documents;
    return true;
}

Decision Decide(const char* work, const char* step, const char* login, int documents, int first,
                int from = 0) {
    theApp.m_strLoginUser = login;
    CAuditFlowEngine engine(CAuditFlowEngine::OpinionDialogOptions(true));
    engine.m_strLogin = login;
    Decision decision;
    Stopwatch watch;
    for (int i = from; i < documents; ++i) {
        if (i == first) {
            decision.first = watch.Elapsed();
            watch.Restart();
        }
        decision.ok = DecideOne(engine, work, step, i);
        if (!decision.ok)
            return decision;
    }
    (first < documents ? decision.rest : decision.first) = watch.Elapsed();
    return decision;
}

// The schema without the stamps' triggers (PostgreSQL) and the waiting steps' indexes (taken out of
// the database, and put back as they were): what the writes cost without the stamps.
class WithoutShortcuts {
public:
    explicit WithoutShortcuts(const vqtest::DbWorkspace& ws)
        : m_ws(ws), m_triggers(ws.StampTriggerCount()), m_indexes(ws.WaitingIndexCount()) {
        Drop();
        // The figures "without" mean something only when nothing of the stamps is left.
        Expect("dropped", 0, 0);
    }
    ~WithoutShortcuts() {
        try {
            if (vqtest::DbWorkspace::OnPostgreSQL())
                Run(m_restore);
            else
                m_ws.Execute(m_restore);
        } catch (const _com_error& e) {
            std::fprintf(stderr, "the stamps and indexes could not be put back: %s\n",
                         e.Description().c_str());
            std::exit(2);
        }
        Expect("put back", m_triggers, m_indexes);
    }
    WithoutShortcuts(const WithoutShortcuts&) = delete;
    WithoutShortcuts& operator=(const WithoutShortcuts&) = delete;

private:
    void Expect(const char* when, int triggers, int indexes) const {
        const int nowTriggers = m_ws.StampTriggerCount();
        const int nowIndexes = m_ws.WaitingIndexCount();
        if (nowTriggers == triggers && nowIndexes == indexes)
            return;
        std::fprintf(stderr,
                     "the baseline is not what it claims: with the stamps %s, %d stamp triggers and %d "
                     "waiting-step indexes stand (expected %d and %d)\n",
                     when, nowTriggers, nowIndexes, triggers, indexes);
        std::exit(2);
    }
    void Drop() {
        if (vqtest::DbWorkspace::OnPostgreSQL()) {
            m_connection = m_ws.Connect();
            // Dropped, not disabled: a disabled row trigger still makes the server fetch every
            // deleted row for it. Each is put back enabled ALWAYS, as the schema makes them all.
            const char* stamps = "FROM pg_trigger WHERE tgname LIKE 'tr!_ecostamp!_%' ESCAPE '!' AND NOT "
                                 "tgisinternal";
            m_restore =
                m_ws.QueryText(CString("SELECT string_agg(pg_get_triggerdef(oid) || '; ALTER TABLE ' || "
                                       "tgrelid::regclass || ' ENABLE ALWAYS TRIGGER ' || tgname, '; ') ") +
                               stamps) +
                "; CREATE INDEX ix_teamworkaudit_waiting ON TeamWorkAudit (FileID) WHERE State = '等待'; "
                "CREATE INDEX ix_teamworkgroupaudit_waiting ON TeamWorkGroupAudit (FileID) WHERE "
                "State = '等待'";
            Run(m_ws.QueryText(CString("SELECT string_agg('DROP TRIGGER ' || tgname || ' ON ' || "
                                       "tgrelid::regclass, '; ') ") +
                               stamps) +
                "; DROP INDEX ix_teamworkaudit_waiting; DROP INDEX ix_teamworkgroupaudit_waiting");
            return;
        }
        // SQLite's stamps are the connection's watch of its own writes, and the triggers that count
        // every connection's writes of change tasks: a connection opened without the watch
        // (DbWorkspace::ConnectWithoutWriteWatch) on the schema without the triggers writes without them.
        const char* which =
            "FROM sqlite_master WHERE (type = 'index' AND name LIKE 'IX!_%!_Waiting' ESCAPE '!') OR (type = "
            "'trigger' AND name LIKE 'TR!_ECOWatch!_%' ESCAPE '!')";
        m_restore = m_ws.QueryText(CString("SELECT group_concat(sql, ';' || char(10)) ") + which);
        m_ws.Execute(m_ws.QueryText(
            CString("SELECT group_concat('DROP ' || upper(type) || ' ' || name, '; ') ") + which));
    }
    // Runs statements separated by "; " one by one, as they stand (no schema conversion).
    void Run(const CString& statements) {
        const std::string text = statements.str();
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find("; ", start), text.size());
            if (end > start)
                m_connection->Execute(CString(text.substr(start, end - start)));
            start = end + 2;
        }
    }

    const vqtest::DbWorkspace& m_ws;
    _ConnectionPtr m_connection; // PostgreSQL
    CString m_restore;
    int m_triggers = 0;
    int m_indexes = 0;
};

// One line: milliseconds per document of the change task and of the plain work, on the clock and
// of processor time (the process's own: on PostgreSQL the server's work is not in it), and the
// ratios of both.
void PrintLine(const char* step, const char* documents, const Times& change, const Times& plain, int count) {
    std::printf("%-6s %-16s %9.2f %9.2f %9.2f %9.2f %7.2f %7.2f\n", step, documents,
                1000 * change.wall / count, 1000 * change.cpu / count, 1000 * plain.wall / count,
                1000 * plain.cpu / count, change.wall / plain.wall, change.cpu / plain.cpu);
}

// A decision at a complete level may cost this many times the same decision answered by the tables.
constexpr double kGoal = 1.5;
// Against the previous build on the same kind of database: a drawing's decision on a database made by
// an earlier version (before it is upgraded) costs no more than the previous build's, and on a
// database of this version no more than this many times it.
constexpr double kEarlierGoal = 1.0;
constexpr double kCurrentGoal = 1.2;
// Rounds of the drawings' decisions judged against the previous build (the best of each is kept).
constexpr int kDrawingRounds = 5;
// Rounds of the decisions with another client writing between them (the median of each is judged):
// up to 2,000 parts, and above.
constexpr int kBetweenRounds = 5;
constexpr int kBetweenRoundsLarge = 3;

// Milliseconds per decision, on the clock and of the process's processor time.
struct Figure {
    double clock = 0;
    double process = 0;
    bool measured = false;
    // The figure a goal is judged on: processor time on SQLite (the engine works in the process),
    // the clock on PostgreSQL (where the server's share is not the process's).
    double Judged() const { return vqtest::DbWorkspace::OnPostgreSQL() ? clock : process; }
    void Add(const Times& t, int count, int of) {
        clock += 1000 * t.wall / count / of;
        process += 1000 * t.cpu / count / of;
        measured = true;
    }
};

// The lower of two measurements of one figure (the machine may have been busy during either).
void KeepBest(Figure& kept, const Figure& another) {
    if (another.measured && (!kept.measured || another.Judged() < kept.Judged()))
        kept = another;
}

// The round's figure whose judged value is the median of the rounds' (the upper of the two middle
// ones of an even count); not measured when no round was.
Figure Median(std::vector<Figure> rounds) {
    std::erase_if(rounds, [](const Figure& f) { return !f.measured; });
    if (rounds.empty())
        return Figure();
    std::sort(rounds.begin(), rounds.end(),
              [](const Figure& a, const Figure& b) { return a.Judged() < b.Judged(); });
    return rounds[rounds.size() / 2];
}

// One round's decisions with another client writing between: the decision right after the write,
// and the one after it.
struct BetweenRound {
    Figure after;
    Figure next;
};

// The decisions of bench::DecideBetweenWrites in figures of one round, [level][kind].
using BetweenRounds = std::vector<BetweenRound>[2][bench::kBetweenKinds];

void AddRound(BetweenRounds& rounds, const bench::BetweenFigures& figures) {
    for (int level = 0; level < 2; ++level)
        for (int kind = 0; kind < bench::kBetweenKinds; ++kind) {
            BetweenRound round;
            round.after.Add({figures.clock[level][kind] / 1000, figures.process[level][kind] / 1000}, 1, 1);
            round.next.Add({figures.nextClock[level][kind] / 1000, figures.nextProcess[level][kind] / 1000}, 1,
                           1);
            rounds[level][kind].push_back(round);
        }
}

// The median over the rounds of the decisions right after the write (after) or of the next ones.
Figure MedianOf(const std::vector<BetweenRound>& rounds, bool after) {
    std::vector<Figure> figures;
    for (const BetweenRound& round : rounds)
        figures.push_back(after ? round.after : round.next);
    return Median(figures);
}

struct SizeResult {
    int parts = 0;
    Figure drawings;         // a drawing's decision while its level is open (both steps)
    Figure change;           // a decision at a complete level (both steps)
    Figure plain;            // a decision of the plain work
    Figure earlierDrawings;  // the same on a database made by an earlier version, not yet upgraded
    Figure tables;           // ... at a complete level: every question asked of the tables
    Figure previousDrawings; // the previous build's, on a database of its own schema
    Figure previousComplete;
    // One engine's decisions with another client writing before every other one (RunBetweenWrites),
    // [level open or complete][what the other client writes] per round, and the previous build's.
    BetweenRounds between;
    BetweenRounds previousBetween;
    bool ok = true;
};

// Decisions of one engine while another client writes before every other one
// (bench::DecideBetweenWrites), on a database of this version's schema.
void RunBetweenWrites(SizeResult& result) {
    vqtest::DbWorkspace ws(0);
    _ConnectionPtr conn = ws.Connect();
    MakeChangeTask(conn, result.parts);
    theApp.m_pConnPDM = conn;
    theApp.m_nDatabaseType = 0;
    theApp.m_nAdoCloseMode = 1;
    theApp.m_nUseChangeTask = 1;
    theApp.m_strLoginUser = "lisi";
    const bench::BetweenFigures figures = bench::DecideBetweenWrites<CAuditFlowEngine>(
        ws.Connect(), result.parts, vqtest::DbWorkspace::OnPostgreSQL(),
        [](CAuditFlowEngine& engine, int i) { return DecideOne(engine, kChangeTask, "审核", i); });
    result.ok = result.ok && figures.ok;
    // The round's figures, as the previous build's program prints its own.
    std::printf("this build, another client writing between its decisions (%d parts):\n", result.parts);
    for (int level = 0; level < 2 && figures.ok; ++level)
        for (int kind = 0; kind < bench::kBetweenKinds; ++kind)
            std::printf("between %d %d %.4f %.4f %.4f %.4f\n", level, kind, figures.clock[level][kind],
                        figures.process[level][kind], figures.nextClock[level][kind],
                        figures.nextProcess[level][kind]);
    std::printf("\n");
    if (figures.ok)
        AddRound(result.between, figures);
    theApp.m_pConnPDM = nullptr;
}

// The same change task on a database made by an earlier version (the schema of
// tests/host/data/earlier-product.sql, as scripts/upgrade-database finds it: no stamps of the
// writes, no indexes of the waiting steps): every drawing's decision while its level is open (on
// PostgreSQL the snapshot only guides there, the tables confirm; SQLite stamps without the schema),
// then a sample of the second documents at a complete level answered by the tables (on SQLite
// through a connection without the stamps), where the database computes the part check at every
// question.
void RunEarlierSchema(SizeResult& result) {
    const int parts = result.parts;
    const int documents = parts * 2;
    // At a complete level each decision there asks the whole order: a sample is enough.
    const int decided = std::min(documents, parts + (parts <= 2000 ? 200 : 50));
    vqtest::DbWorkspace ws(0);
    ws.RemakeProductDatabase(VQ_SOURCE_DIR "/tests/host/data/earlier-product.sql",
                             VQ_SOURCE_DIR "/tests/host/data/earlier-product-sql");
    _ConnectionPtr conn = ws.Connect();
    MakeChangeTask(conn, parts);
    // SQLite's stamps need nothing of the schema: there the questions at a complete level go to the
    // tables through a connection that does not watch its writes.
    _ConnectionPtr tablesConnection =
        vqtest::DbWorkspace::OnPostgreSQL() ? conn : ws.ConnectWithoutWriteWatch();
    for (const auto& [step, login] : {std::pair{"审核", "lisi"}, std::pair{"批准", "wangwu"}}) {
        theApp.m_pConnPDM = conn;
        const Decision drawings = Decide(kChangeTask, step, login, parts, parts);
        theApp.m_pConnPDM = tablesConnection;
        const Decision rest = Decide(kChangeTask, step, login, decided, decided, parts);
        result.ok = result.ok && drawings.ok && rest.ok;
        result.earlierDrawings.Add(drawings.first, parts, 2);
        result.tables.Add(rest.first, decided - parts, 2);
    }
    std::printf("the same change task on a database of the earlier schema, before its upgrade: %.2f ms "
                "on the clock, %.2f ms of processor time per drawing's decision at an open level; %.2f "
                "ms, %.2f ms per decision at a complete level (%d second documents decided per step, "
                "the part check computed by the database)\n\n",
                result.earlierDrawings.clock, result.earlierDrawings.process, result.tables.clock,
                result.tables.process, decided - parts);
    theApp.m_pConnPDM = nullptr;
}

// The previous build's figures, from its decision_bench (VQ_PREVIOUS_DECISION_BENCH names it):
// bench/run builds bench/PreviousDecisionBench.cpp with bench/DecisionShape.h from the previous
// build's source as that program, so that it decides the same change task (the second documents,
// opinions and notices included) on a database of its own schema. It decides the second documents
// too up to 2,000 parts (above, each decision at a complete level reads the whole order: it would
// take hours), else the drawings alone. A program that does not say it made this change task (the
// previous build's own benchmark, whose shape differs) gives no figures.
void RunPrevious(const char* program, SizeResult& result, bool drawingsOnly = false) {
    const bool second = result.parts <= 2000 && !drawingsOnly;
    const std::string command =
        std::string("'") + program + "' " + std::to_string(result.parts) + (second ? " 1" : " 0");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        std::printf("the previous build's benchmark could not be started: %s\n", command.c_str());
        return;
    }
    std::printf("the previous build (%s):\n", command.c_str());
    const std::string shape =
        "one decision over the change task of " + std::to_string(result.parts) + " parts";
    bool shaped = false;
    Figure drawings, complete;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::fputs(line, stdout);
        if (std::string(line).rfind(shape, 0) == 0)
            shaped = true;
        char step[64] = {}, kind[64] = {};
        double clock = 0, process = 0;
        // "step drawings clock process" and "step second documents clock process".
        if (std::sscanf(line, "%63s %63s", step, kind) != 2)
            continue;
        const std::string k = kind;
        if (k == "drawings" && std::sscanf(line, "%*s %*s %lf %lf", &clock, &process) == 2)
            drawings.Add({clock / 1000, process / 1000}, 1, 2);
        else if (k == "second" && std::sscanf(line, "%*s %*s %*s %lf %lf", &clock, &process) == 2)
            complete.Add({clock / 1000, process / 1000}, 1, 2);
    }
    if (pclose(pipe) != 0) {
        std::printf("the previous build's benchmark failed\n\n");
        return;
    }
    if (!shaped) {
        std::printf("the previous build's program does not decide this benchmark's change task: its "
                    "figures are left out (bench/run builds the one that does)\n\n");
        return;
    }
    result.previousDrawings = drawings;
    if (second)
        result.previousComplete = complete;
    std::printf("\n");
}

// The previous build's decisions while another client writes before every other one: its
// decision_bench (bench/PreviousDecisionBench.cpp) run in its "between" mode, which prints
// "between <level> <kind> <clock ms> <process ms> <next clock ms> <next process ms>" per level (0
// open, 1 complete) and kind of write: the decisions right after the write, and the next ones.
void RunPreviousBetween(const char* program, SizeResult& result) {
    const std::string command = std::string("'") + program + "' " + std::to_string(result.parts) + " between";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        std::printf("the previous build's benchmark could not be started: %s\n", command.c_str());
        return;
    }
    std::printf("the previous build, another client writing between its decisions (%s):\n", command.c_str());
    bench::BetweenFigures figures;
    int lines = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::fputs(line, stdout);
        int level = -1, kind = -1;
        double clock = 0, process = 0, nextClock = 0, nextProcess = 0;
        if (std::sscanf(line, "between %d %d %lf %lf %lf %lf", &level, &kind, &clock, &process, &nextClock,
                        &nextProcess) == 6 &&
            level >= 0 && level < 2 && kind >= 0 && kind < bench::kBetweenKinds) {
            figures.clock[level][kind] = clock;
            figures.process[level][kind] = process;
            figures.nextClock[level][kind] = nextClock;
            figures.nextProcess[level][kind] = nextProcess;
            ++lines;
        }
    }
    if (pclose(pipe) != 0 || lines != 2 * bench::kBetweenKinds) {
        std::printf("the previous build's benchmark failed or printed %d of its %d figures\n\n", lines,
                    2 * bench::kBetweenKinds);
        return;
    }
    AddRound(result.previousBetween, figures);
    std::printf("\n");
}

// Every drawing's decision of the change task while its level is open (both steps), on a database
// of this version's schema or of the earlier one: a drawing's figure measured again.
Figure RunDrawings(int parts, bool earlierSchema) {
    vqtest::DbWorkspace ws(0);
    if (earlierSchema)
        ws.RemakeProductDatabase(VQ_SOURCE_DIR "/tests/host/data/earlier-product.sql",
                                 VQ_SOURCE_DIR "/tests/host/data/earlier-product-sql");
    _ConnectionPtr conn = ws.Connect();
    MakeChangeTask(conn, parts);
    theApp.m_pConnPDM = conn;
    Figure drawings;
    bool ok = true;
    for (const auto& [step, login] : {std::pair{"审核", "lisi"}, std::pair{"批准", "wangwu"}}) {
        const Decision decision = Decide(kChangeTask, step, login, parts, parts);
        ok = ok && decision.ok;
        drawings.Add(decision.first, parts, 2);
    }
    theApp.m_pConnPDM = nullptr;
    return ok ? drawings : Figure();
}

SizeResult RunSize(int parts) {
    const int documents = parts * 2;
    // Above 2,000 parts a sample of the second documents is decided (each decision at a complete
    // level is timed alike); the task is then not finished.
    const int decided = parts <= 2000 ? documents : parts + 1000;
    SizeResult result;
    result.parts = parts;
    vqtest::DbWorkspace ws(0);
    _ConnectionPtr conn = ws.Connect();
    MakeChangeTask(conn, parts);
    theApp.m_pConnPDM = conn;
    theApp.m_nDatabaseType = 0;
    theApp.m_nAdoCloseMode = 1;
    theApp.m_nUseChangeTask = 1;

    std::printf("one decision over %d of %d documents (%d parts) on %s\n", decided, documents, parts,
                vqtest::DbWorkspace::OnPostgreSQL() ? "PostgreSQL" : "SQLite");
    // Per decision: over the drawings (while their level is still open) and over the second
    // documents (decided once the drawings have completed the level).
    std::printf("%-6s %-16s %19s %19s %15s\n", "step", "documents", "change task ms", "plain work ms",
                "ratio");
    std::printf("%-6s %-16s %9s %9s %9s %9s %7s %7s\n", "", "", "clock", "process", "clock", "process",
                "clock", "process");
    for (const auto& [step, login] : {std::pair{"审核", "lisi"}, std::pair{"批准", "wangwu"}}) {
        const Decision change = Decide(kChangeTask, step, login, decided, parts);
        const Decision plain = Decide(kPlainWork, step, login, decided, parts);
        result.ok = result.ok && change.ok && plain.ok;
        PrintLine(step, "drawings", change.first, plain.first, parts);
        PrintLine(step, "second documents", change.rest, plain.rest, decided - parts);
        result.drawings.Add(change.first, parts, 2);
        result.change.Add(change.rest, decided - parts, 2);
        result.plain.Add(plain.rest, decided - parts, 2);
        std::fflush(stdout);
    }
    // The change task's documents wait for each other: all of them are formal only now.
    const CString released =
        ws.QueryText("SELECT COUNT(*) FROM TeamWorkResult WHERE WorkID='EC-1[M]#001' AND "
                     "State='正式'");
    std::printf("change-task documents released: %s of %d\n\n", released.c_str(), documents);
    result.ok = result.ok && released == CString(std::to_string(decided < documents ? 0 : documents));
    theApp.m_pConnPDM = nullptr;
    return result;
}

// The writes of many rows to the tables the stamps watch, with and without the stamps.
constexpr double kWriteGoal = 1.2;
constexpr double kWriteGrowth = 1.5;

// A change order's `rows` parts stored again by the change order dialog's own store, in one
// transaction.
bool StoreOrderParts(int rows) {
    std::vector<std::vector<_variant_t>> parts;
    parts.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        parts.push_back({CString("P-" + std::to_string(i)), "零件", "", "", "", "0"});
    CSqlTransaction transaction;
    return transaction.IsActive() && ReplaceModifyParts("BG-1", parts) && transaction.Commit();
}

// One work's `rows` documents stored, for the work deletion to delete.
void StoreWorkDocuments(const _ConnectionPtr& conn, int rows) {
    std::vector<std::vector<_variant_t>> documents;
    for (int i = 0; i < rows; ++i)
        documents.push_back({CString("BG-F-" + std::to_string(i)), CString("P-" + std::to_string(i))});
    conn->BeginTrans();
    Insert(
        conn,
        "INSERT INTO TeamWorkResult (FileID, WorkID, PartCode, FileName, State) VALUES (?, 'BG-1[M]#001', ?, "
        "'p.dwg', '评审')",
        documents);
    conn->CommitTrans();
}

// PostgreSQL: each statement trigger of the stamps fired once, in a transaction undone. A trigger
// put back by WithoutShortcuts is new to the connection, and the first firing of a trigger in a
// session compiles its function for it; in use, a connection's earlier writes have done that.
bool FireStampTriggersOnce(const _ConnectionPtr& conn) {
    try {
        conn->BeginTrans();
        for (const char* table : {"ECOAuditLevel", "TeamWorkResult", "ECOModifyPart"}) {
            conn->Execute(CString("DELETE FROM ") + table + " WHERE false");
            conn->Execute(CString("INSERT INTO ") + table + " SELECT * FROM " + table + " WHERE false");
        }
        conn->RollbackTrans();
    } catch (const _com_error& e) {
        std::fprintf(stderr, "the stamps' triggers could not be fired: %s\n", e.Description().c_str());
        return false;
    }
    return true;
}

// The work's documents deleted by the work deletion's one statement.
bool DeleteWorkDocuments(Times& spent) {
    Stopwatch watch;
    const bool ok = theApp.ExecuteSql("DELETE FROM TeamWorkResult WHERE WorkID='BG-1[M]#001'");
    spent = watch.Elapsed();
    return ok;
}

// A number new at every call: the keys of the rows written one by one are new keys each time (a
// key written before has its stamp already, whose write costs less than a new one's).
int NextBatch() {
    static int batch = 0;
    return ++batch;
}

// `count` rows, each a statement committed on its own (no transaction), a row of a new key each.
bool CommitOneByOne(const _ConnectionPtr& conn, int count, const std::function<std::string(int)>& statement) {
    for (int i = 0; i < count; ++i)
        conn->Execute(CString(statement(i)));
    return true;
}

// The statement of the i-th row of a new batch of change tasks' documents, one each, their names
// marked by `mark` (so that they are taken away by it); the batch's number into `batchOf` when given.
std::function<std::string(int)> NewTaskDocuments(const std::string& mark, std::string* batchOf = nullptr) {
    const std::string batch = std::to_string(NextBatch());
    if (batchOf)
        *batchOf = batch;
    return [batch, mark](int i) {
        const std::string n = batch + "-" + std::to_string(i);
        return "INSERT INTO TeamWorkResult (FileID, WorkID, PartCode, FileName, State) VALUES ('" + mark + "-F-" +
               n + "', '" + mark + "-" + n + "[M]#001', 'P', 'p.dwg', '评审')";
    };
}

// The documents of `rows` works, one each, stored by one array insert in one transaction (a bulk
// load: each row a key of its own); then one more change task's document on the same connection,
// 200 times, each a statement committed on its own (what the connection's later work costs after
// the bulk).
bool StoreManyWorks(const _ConnectionPtr& conn, int rows, Times& bulk, Times& after) {
    std::vector<std::vector<_variant_t>> documents;
    for (int i = 0; i < rows; ++i)
        documents.push_back(
            {CString("BM-F-" + std::to_string(i)), CString("BM-" + std::to_string(i) + "[M]#001")});
    try {
        Stopwatch watch;
        conn->BeginTrans();
        Insert(conn,
               "INSERT INTO TeamWorkResult (FileID, WorkID, PartCode, FileName, State) VALUES (?, ?, 'P', "
               "'p.dwg', '评审')",
               documents);
        conn->CommitTrans();
        bulk = watch.Elapsed();
        const auto statement = NewTaskDocuments("BN");
        Stopwatch more;
        CommitOneByOne(conn, 200, statement);
        after = more.Elapsed();
    } catch (const _com_error& e) {
        std::fprintf(stderr, "storing the documents of many works failed: %s\n", e.Description().c_str());
        return false;
    }
    return true;
}

// The level row (one level, none passed) of the change task `mark`-n[M]#001's document `mark`-F-n.
std::string LevelRowStatement(const std::string& mark, const std::string& n) {
    return "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) "
           "VALUES ('" +
           mark + "-" + n + "[M]#001', '" + mark + "-F-" + n + "', 'N', 0, 1)";
}

// The level rows of 200 new change tasks, one each, each a statement committed on its own (a
// reviewer's client adding a task's first document to the review), then taken away again.
bool StoreNewTasks(const _ConnectionPtr& conn, Times& spent) {
    const std::string batch = std::to_string(NextBatch());
    try {
        Stopwatch watch;
        CommitOneByOne(conn, 200,
                       [&batch](int i) { return LevelRowStatement("BL", batch + "-" + std::to_string(i)); });
        spent = watch.Elapsed();
    } catch (const _com_error& e) {
        std::fprintf(stderr, "storing the levels of new tasks failed: %s\n", e.Description().c_str());
        return false;
    }
    return theApp.ExecuteSql("DELETE FROM ECOAuditLevel WHERE FileID LIKE 'BL-F-%'") != 0;
}

// One change task's document, 200 times, each a statement committed on its own, on a connection that
// has written no bulk before in this run (the same rows as those after the bulk, alone), then taken
// away again.
bool StoreWorksAlone(const _ConnectionPtr& conn, Times& spent) {
    const auto statement = NewTaskDocuments("BA");
    try {
        Stopwatch watch;
        CommitOneByOne(conn, 200, statement);
        spent = watch.Elapsed();
    } catch (const _com_error& e) {
        std::fprintf(stderr, "storing the documents of works one by one failed: %s\n", e.Description().c_str());
        return false;
    }
    return theApp.ExecuteSql("DELETE FROM TeamWorkResult WHERE FileID LIKE 'BA-F-%'") != 0;
}

// One document of each of 200 change tasks under review (each task's level row, of that document,
// stored before in one transaction), each a statement committed on its own, then all taken away
// again: what the counts cost a change task's document row.
bool StoreChangeTaskDocuments(const _ConnectionPtr& conn, Times& spent) {
    std::string batch;
    const auto statement = NewTaskDocuments("BK", &batch);
    try {
        conn->BeginTrans();
        for (int i = 0; i < 200; ++i)
            conn->Execute(CString(LevelRowStatement("BK", batch + "-" + std::to_string(i))));
        conn->CommitTrans();
        Stopwatch watch;
        CommitOneByOne(conn, 200, statement);
        spent = watch.Elapsed();
    } catch (const _com_error& e) {
        std::fprintf(stderr, "storing the documents of change tasks failed: %s\n", e.Description().c_str());
        return false;
    }
    return theApp.ExecuteSql("DELETE FROM TeamWorkResult WHERE FileID LIKE 'BK-F-%'") != 0 &&
           theApp.ExecuteSql("DELETE FROM ECOAuditLevel WHERE FileID LIKE 'BK-F-%'") != 0;
}

// PostgreSQL: the documents of `rows` works, one each, loaded by one COPY of a file (a restore or a
// bulk load; each row a key of its own). The server reads the file: it runs on this machine.
bool CopyManyWorks(int rows, Times& spent) {
    char path[] = "/tmp/vqbench-copy-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("the file for the COPY could not be made");
        return false;
    }
    std::string text;
    for (int i = 0; i < rows; ++i)
        text += "BC-F-" + std::to_string(i) + "\tBC-" + std::to_string(i) + "[M]#001\tP\tp.dwg\t评审\n";
    bool written = fchmod(fd, 0644) == 0;
    for (std::size_t at = 0; written && at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        written = n > 0;
        at += written ? static_cast<std::size_t>(n) : 0;
    }
    written = close(fd) == 0 && written;
    bool ok = written;
    if (ok) {
        Stopwatch watch;
        ok = theApp.ExecuteSql(
                 CString("COPY TeamWorkResult (FileID, WorkID, PartCode, FileName, State) FROM '") + path +
                 "'") != 0;
        spent = watch.Elapsed();
    } else {
        std::perror("the file for the COPY could not be written");
    }
    if (std::remove(path) != 0 && ok) {
        std::perror("the file for the COPY could not be removed");
        ok = false;
    }
    return ok;
}

// The documents of every one of those works deleted by one statement.
bool DeleteManyWorks(Times& spent) {
    Stopwatch watch;
    const bool ok =
        theApp.ExecuteSql("DELETE FROM TeamWorkResult WHERE FileID LIKE 'BM-F-%' OR FileID LIKE 'BN-F-%'");
    spent = watch.Elapsed();
    return ok;
}

int RunWrites(std::vector<int> sizes) {
    if (sizes.empty())
        sizes = {2000, 10000, 20000};
    const bool server = vqtest::DbWorkspace::OnPostgreSQL();
    const auto seconds = [server](const Times& t) { return server ? t.wall : t.cpu; };
    theApp.m_nDatabaseType = 0;
    theApp.m_nAdoCloseMode = 1;
    // [size][write][with the stamps]: the best of seven runs (the machine may be busy), and of more
    // for the smaller sizes: a deletion of 2,000 rows takes about a millisecond, and a moment's noise
    // of a tenth of that would decide its verdict. Each size runs about as long as the largest.
    constexpr int kRuns = 7;
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    const auto runsOf = [largest](int size) {
        return kRuns * std::clamp(largest / std::max(1, size), 1, 10);
    };
    const int allRuns = runsOf(*std::min_element(sizes.begin(), sizes.end()));
    constexpr int kWrites = 9;
    constexpr int kCopy = 5; // a COPY, on PostgreSQL only
    constexpr int kNewTasks = 6;
    constexpr int kAlone = 7;
    constexpr int kTaskDocuments = 8;
    // Every run's seconds, [size][write][with the stamps]: judged best against best, the medians
    // printed beside (a one-row write's best may be a lucky moment of either side).
    std::vector<std::array<std::array<std::vector<double>, 2>, kWrites>> spent(sizes.size());
    bool ok = true;
    vqtest::DbWorkspace ws(0);
    // On SQLite the writes without the stamps go through a connection that does not watch them.
    _ConnectionPtr stampedConnection = ws.Connect();
    _ConnectionPtr plainConnection = server ? stampedConnection : ws.ConnectWithoutWriteWatch();
    // Each size is written with and without the stamps one after the other (the first of the two
    // alternating from run to run), from tables vacuumed alike, so that neither side gets the
    // machine's quieter moments or the other's dead rows.
    // On SQLite the write-ahead log is written back into the file first: a write that crosses its
    // limit writes it back as it commits, and whichever side's write that happened to be would pay
    // for the other's pages.
    const auto settle = [server] {
        return theApp.ExecuteSql(server ? "VACUUM ECOModifyPart, TeamWorkResult"
                                        : "PRAGMA wal_checkpoint(TRUNCATE)");
    };
    // The server writes out what the benchmarks before this one left (the databases they made and
    // dropped) first, not during the smallest writes.
    if (server) {
        theApp.m_pConnPDM = stampedConnection;
        ok = theApp.ExecuteSql("CHECKPOINT") != 0;
    }
    for (int run = 0; run < allRuns && ok; ++run) {
        for (std::size_t size = 0; size < sizes.size() && ok; ++size) {
            if (run >= runsOf(sizes[size]))
                continue;
            for (const bool stamped : {run % 2 == 0, run % 2 != 0}) {
                _ConnectionPtr conn = stamped ? stampedConnection : plainConnection;
                theApp.m_pConnPDM = conn;
                std::unique_ptr<WithoutShortcuts> without;
                if (!stamped)
                    without = std::make_unique<WithoutShortcuts>(ws);
                else if (server)
                    ok = ok && FireStampTriggersOnce(conn);
                // The order holds its parts already: the dialog stores them again.
                ok = ok && StoreOrderParts(sizes[size]) && settle();
                Stopwatch watch;
                ok = ok && StoreOrderParts(sizes[size]);
                spent[size][0][stamped].push_back(seconds(watch.Elapsed()));
                Times deleted;
                if (ok)
                    StoreWorkDocuments(conn, sizes[size]);
                ok = ok && settle() && DeleteWorkDocuments(deleted);
                spent[size][1][stamped].push_back(seconds(deleted));
                ok = ok && theApp.ExecuteSql("DELETE FROM ECOModifyPart WHERE ECONo='BG-1'");
                // The rows written one by one after the bulk below, first alone.
                Times alone;
                ok = ok && settle() && StoreWorksAlone(conn, alone);
                if (ok)
                    spent[size][kAlone][stamped].push_back(seconds(alone));
                Times taskDocuments;
                ok = ok && settle() && StoreChangeTaskDocuments(conn, taskDocuments);
                if (ok)
                    spent[size][kTaskDocuments][stamped].push_back(seconds(taskDocuments));
                // Many works at once, and the connection's next rows after them.
                Times bulk, after, many;
                ok = ok && settle() && StoreManyWorks(conn, sizes[size], bulk, after);
                Times copied;
                if (server) {
                    ok = ok && settle() && CopyManyWorks(sizes[size], copied) &&
                         theApp.ExecuteSql("DELETE FROM TeamWorkResult WHERE FileID LIKE 'BC-F-%'");
                    spent[size][kCopy][stamped].push_back(seconds(copied));
                }
                ok = ok && settle() && DeleteManyWorks(many);
                Times newTasks;
                ok = ok && settle() && StoreNewTasks(conn, newTasks);
                if (ok) {
                    spent[size][kNewTasks][stamped].push_back(seconds(newTasks));
                    spent[size][2][stamped].push_back(seconds(bulk));
                    spent[size][3][stamped].push_back(seconds(after));
                    spent[size][4][stamped].push_back(seconds(many));
                }
            }
        }
    }
    theApp.m_pConnPDM = nullptr;
    std::printf(
        "writes of many rows to the tables the stamps watch, on %s (%s, best of %d runs for the largest "
        "size to %d for the smallest): with the stamps against the same schema without them, best against "
        "best (goal: at most %.1f times, and per row at most %.1f times the smallest size's), and the "
        "ratio of their medians\n",
        server ? "PostgreSQL" : "SQLite", server ? "seconds on the clock" : "seconds of processor time",
        kRuns, allRuns, kWriteGoal, kWriteGrowth);
    std::printf("%-32s %8s %10s %10s %8s %12s %-6s %8s\n", "write", "rows", "stamps", "without", "ratio",
                "ms/1000 rows", "goal", "medians");
    // The best and the median of a figure's runs (a large number when none was measured).
    const auto best = [](const std::vector<double>& runs) {
        return runs.empty() ? 1e9 : *std::min_element(runs.begin(), runs.end());
    };
    const auto median = [](std::vector<double> runs) {
        if (runs.empty())
            return 1e9;
        const auto middle = runs.begin() + static_cast<long>(runs.size() / 2);
        std::nth_element(runs.begin(), middle, runs.end());
        return *middle;
    };
    if (!ok)
        bench::Failed(std::string("writes on ") + (server ? "PostgreSQL" : "SQLite"));
    const char* names[] = {"order's parts stored again",    "work's documents deleted",
                           "many works' documents stored",  "200 more works' rows after them",
                           "many works' documents deleted", "many works' documents copied",
                           "200 new tasks' levels",         "200 works' rows alone",
                           "200 change tasks' rows"};
    for (int write = 0; write < kWrites; ++write) {
        if (write == kCopy && !server)
            continue;
        // The rows written one by one are as many at every size: their time, not per row, grows.
        const bool oneByOne = write == 3 || write == kNewTasks || write == kAlone || write == kTaskDocuments;
        for (std::size_t size = 0; size < sizes.size(); ++size) {
            const double with = best(spent[size][write][1]);
            const double without = best(spent[size][write][0]);
            const int rows = oneByOne ? 200 : sizes[size];
            const double perRow = 1e6 * with / rows;
            const double firstPerRow = 1e6 * best(spent[0][write][1]) / (oneByOne ? 200 : sizes[0]);
            const std::string name = std::string(names[write]) + ", " + std::to_string(sizes[size]) +
                                     (server ? " (PostgreSQL)" : " (SQLite)");
            const bool ratioMet =
                bench::Goal(name + ", against without the stamps", with / without, "<=", kWriteGoal);
            const bool growthMet = bench::Goal(name + ", per row against the smallest size",
                                               perRow / firstPerRow, "<=", kWriteGrowth);
            std::printf("%-32s %8d %10.3f %10.3f %8.2f %12.2f %-6s %8.2f\n", names[write], sizes[size], with,
                        without, with / without, perRow,
                        !ok                     ? "failed"
                        : ratioMet && growthMet ? "holds"
                                                : "missed",
                        median(spent[size][write][1]) / median(spent[size][write][0]));
        }
    }
    return bench::Status();
}

// The verdict of a figure against its goal, kept as a miss when it is not met.
const char* Verdict(const std::string& name, bool ok, double ratio, double goal) {
    if (!ok) {
        bench::Failed(name);
        return "failed";
    }
    return bench::Verdict(bench::Goal(name, ratio, "<=", goal));
}

// The decisions at a complete level against the tables' answer and the plain work, and a drawing's
// decision against the previous build's.
void PrintAgainstTablesAndPrevious(const std::vector<SizeResult>& results, const char* previous) {
    const bool server = vqtest::DbWorkspace::OnPostgreSQL();
    const char* engine = server ? "PostgreSQL" : "SQLite";
    const char* judged = server ? "the clock" : "processor time";
    std::printf(
        "a decision at a complete level (both steps), ms, on %s: against the same decision answered by "
        "the tables (on a database without the stamps, where the database computes the part check; goal "
        "at most %.1f times, judged on %s), and against a decision of a plain work (how far from flat)\n",
        engine, kGoal, judged);
    std::printf("%-8s %10s %10s %10s %9s %-6s %7s\n", "parts", "change", "tables", "plain", "/tables", "goal",
                "/plain");
    for (const SizeResult& r : results) {
        const double ratio = r.change.Judged() / r.tables.Judged();
        std::printf("%-8d %10.3f %10.3f %10.3f %9.2f %-6s %7.2f\n", r.parts, r.change.Judged(),
                    r.tables.Judged(), r.plain.Judged(), ratio,
                    Verdict("complete level against the tables, " + std::to_string(r.parts) + " parts (" +
                                engine + ")",
                            r.ok, ratio, kGoal),
                    r.change.Judged() / r.plain.Judged());
    }
    if (previous) {
        std::printf(
            "\nagainst the previous build (%s), ms per decision on %s, judged on %s: a drawing's decision "
            "at an open level (the best of %d rounds) on a database of the earlier schema before its upgrade "
            "(goal at most "
            "%.1f times the previous build's) and on a database of this schema (goal at most %.1f "
            "times); a decision at a complete level answered by the tables (%s), against the previous "
            "build's (where it decided the second documents)\n",
            previous, engine, judged, kDrawingRounds, kEarlierGoal, kCurrentGoal,
            server ? "before the upgrade"
                   : "through a connection without stamps: before the upgrade SQLite decides as after it");
        std::printf("%-8s %10s %10s %10s %7s %-6s %7s %-6s %10s %10s %7s\n", "parts", "previous", "earlier",
                    "current", "/prev", "goal", "/prev", "goal", "prev.cmpl", "earl.cmpl", "/prev");
        for (const SizeResult& r : results) {
            if (!r.previousDrawings.measured) {
                std::printf("%-8d the previous build's figures are missing\n", r.parts);
                bench::Failed("previous build's figures, " + std::to_string(r.parts) + " parts");
                continue;
            }
            const double earlier = r.earlierDrawings.Judged() / r.previousDrawings.Judged();
            const double current = r.drawings.Judged() / r.previousDrawings.Judged();
            std::printf("%-8d %10.3f %10.3f %10.3f %7.2f %-6s %7.2f %-6s", r.parts,
                        r.previousDrawings.Judged(), r.earlierDrawings.Judged(), r.drawings.Judged(), earlier,
                        Verdict("open level on the earlier schema against the previous build, " +
                                    std::to_string(r.parts) + " parts (" + engine + ")",
                                r.ok, earlier, kEarlierGoal),
                        current,
                        Verdict("open level on this schema against the previous build, " +
                                    std::to_string(r.parts) + " parts (" + engine + ")",
                                r.ok, current, kCurrentGoal));
            if (r.previousComplete.measured)
                std::printf(" %10.3f %10.3f %7.2f\n", r.previousComplete.Judged(), r.tables.Judged(),
                            r.tables.Judged() / r.previousComplete.Judged());
            else
                std::printf(" %10s %10.3f %7s\n", "-", r.tables.Judged(), "-");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    const bool writes = argc > 1 && std::string(argv[1]) == "--writes";
    const bool betweenOnly = argc > 1 && std::string(argv[1]) == "--between";
    for (int i = writes || betweenOnly ? 2 : 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (writes) {
        vq::SetMessageBoxPresenter([](const vq::MessageBoxRequest&) { return IDOK; });
        return RunWrites(sizes);
    }
    if (sizes.empty())
        sizes = vqtest::DbWorkspace::OnPostgreSQL() ? std::vector<int>{200, 2000}
                                                    : std::vector<int>{200, 2000, 20000};
    const char* previous = std::getenv("VQ_PREVIOUS_DECISION_BENCH");
    if (previous && !*previous)
        previous = nullptr;
    // Nobody answers the decisions' messages (the congratulation once every change-task document
    // has passed): each is answered with OK, as a reviewer would.
    vq::SetMessageBoxPresenter([](const vq::MessageBoxRequest&) { return IDOK; });
    std::vector<SizeResult> results;
    for (const int parts : sizes) {
        if (betweenOnly) {
            results.emplace_back().parts = parts;
        } else {
            results.push_back(RunSize(parts));
            RunEarlierSchema(results.back());
        }
        SizeResult& result = results.back();
        // The decisions with another client writing between, this build's and the previous build's
        // in turn (each first in every other round), the median of each figure judged: a busy moment
        // of the machine moves one round, not the verdict. A server's largest size runs one round
        // (it decides for most of an hour per round and build).
        const int rounds = parts <= 2000                        ? kBetweenRounds
                           : vqtest::DbWorkspace::OnPostgreSQL() ? 1
                                                                 : kBetweenRoundsLarge;
        for (int round = 0; round < rounds; ++round) {
            if (previous && round % 2 != 0)
                RunPreviousBetween(previous, result);
            RunBetweenWrites(result);
            if (previous && round % 2 == 0)
                RunPreviousBetween(previous, result);
        }
        if (!previous || betweenOnly)
            continue;
        RunPrevious(previous, result);
        // The drawings' figures that are judged against the previous build's are measured again,
        // this build's and the previous build's in turn, and the best of each is kept: a clock that
        // a busy moment slowed by a fifth would otherwise decide the verdict.
        for (int round = 1; round < kDrawingRounds; ++round) {
            KeepBest(result.earlierDrawings, RunDrawings(parts, true));
            KeepBest(result.drawings, RunDrawings(parts, false));
            SizeResult again;
            again.parts = parts;
            RunPrevious(previous, again, true);
            KeepBest(result.previousDrawings, again.previousDrawings);
        }
        std::printf("best of %d rounds, ms per drawing's decision: previous %.3f, earlier schema %.3f, this "
                    "schema %.3f\n\n",
                    kDrawingRounds, result.previousDrawings.Judged(), result.earlierDrawings.Judged(),
                    result.drawings.Judged());
    }
    const bool server = vqtest::DbWorkspace::OnPostgreSQL();
    const char* engine = server ? "PostgreSQL" : "SQLite";
    const char* judged = server ? "the clock" : "processor time";
    if (!betweenOnly)
        PrintAgainstTablesAndPrevious(results, previous);
    std::printf("\nanother client's write before every other decision of one engine (the first step), ms per "
                "decision on %s, judged on %s, the median of the rounds (%d up to 2,000 parts): the decision "
                "right after the write (after), against the quiet decision and against the previous build's "
                "right after the same write (goal at most %.1f times); beside it the next decision, and the "
                "previous build's\n",
                engine, judged, kBetweenRounds, kCurrentGoal);
    std::printf("%-8s %-9s %-20s %10s %9s %10s %7s %-7s %10s %10s\n", "parts", "level", "between", "after",
                "/quiet", "previous", "/prev", "goal", "next", "prev.next");
    for (const SizeResult& r : results) {
        for (int level = 0; level < 2; ++level) {
            const char* levelName = level ? "complete" : "open";
            const Figure quiet = MedianOf(r.between[level][bench::kNothing], true);
            for (int kind = 0; kind < bench::kBetweenKinds; ++kind) {
                const Figure f = MedianOf(r.between[level][kind], true);
                const Figure before = MedianOf(r.previousBetween[level][kind], true);
                const std::string name = std::string(bench::kBetweenNames[kind]) +
                                         " right before the decision, " + levelName + " level, " +
                                         std::to_string(r.parts) + " parts (" + engine + ")";
                if (!f.measured)
                    bench::Failed(name);
                if (!before.measured && previous)
                    bench::Failed(name + ": the previous build's figure is missing");
                const double ratio = before.measured && f.measured ? f.Judged() / before.Judged() : 0;
                std::printf("%-8d %-9s %-20s %10.3f %9.2f %10.3f %7.2f %-7s %10.3f %10.3f\n", r.parts,
                            levelName, bench::kBetweenNames[kind], f.Judged(),
                            quiet.measured ? f.Judged() / quiet.Judged() : 0.0,
                            before.measured ? before.Judged() : 0.0, ratio,
                            before.measured ? Verdict(name, r.ok && f.measured, ratio, kCurrentGoal) : "-",
                            MedianOf(r.between[level][kind], false).Judged(),
                            MedianOf(r.previousBetween[level][kind], false).Judged());
            }
        }
    }
    const double documents = static_cast<double>(std::max(1ul, g_settings.documents));
    const double lookups = static_cast<double>(g_settings.lookups) / documents;
    const double parses = static_cast<double>(g_settings.parses) / documents;
    std::printf(
        "settings per decided document (an entry call each): %.2f look-ups of the installation "
        "folder (goal <= 1, once per call: %s), %.2f opens of the settings file, %.2f parses "
        "(goal 0: %s)\n",
        lookups,
        bench::Goal("look-ups of the installation folder per document", lookups, "<=", 1.0) ? "holds"
                                                                                            : "missed",
        static_cast<double>(g_settings.opens) / documents, parses,
        bench::Goal("parses of the settings file per document", parses, "<=", 0.0) ? "holds" : "missed");
    return bench::Status();
}
