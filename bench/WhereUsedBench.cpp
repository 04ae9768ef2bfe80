// The where-used tree and the whole-structure browse of a generated product structure, built by
// the two dialogs as the host shows them (driven by the scripted user), in both dialects, on the
// workspace's product database: SQLite, or PostgreSQL when VQ_PG_PORT names a server (bench/run
// starts one). Beside each figure the bare baseline: the recursive statement that yields one row
// per node of the same tree (the upward CONNECT BY of the part for the where-used tree; the
// downward CONNECT BY joined to the titles for the browse, as the stored procedure reads it),
// translated for the engine as the dialogs' statements are, fetched by the plain client a user
// would pick (Python's sqlite3, every row fetched; psql, every row fetched and printed nowhere),
// run 21 (the browse's 7) times, each run timed by the client itself (neither its start nor its
// connection is in it), and the same statement prepared once on the dialog's own connection, every
// row fetched through the driver and nothing done with it. Figures in microseconds: the median and
// the best run. Medians of seven for the dialog's where-used trees (a few milliseconds each, where
// one slow run moves a median of three), of three for the browse. The goal of the ratio of the
// medians to the faster of the two bare statements is 1.0 for the where-used tree (no slower than
// the statement alone) and 2 for the browse.
//
//   build/rel/bench/where_used_bench [lines...]      (default: 5000 50000)
//
// The structure is 8 levels deep (the product and 7 levels below it). Levels 1 to 5 form a tree
// with six children per assembly; every assembly of level 5 uses four shared sub-assemblies of
// level 6, each of which is used by four different parents; level 7 holds the leaf parts. The
// part "W-COMMON" is used by a number of the shared sub-assemblies, so its where-used tree
// climbs through many branches. Smaller sizes scale the levels down in proportion.
//
// First, the deep case: 16 levels where every part is used by two assemblies, whose where-used
// tree has 131,071 nodes; its time and the growth of the peak memory are printed.
//
// Then the wide case: one part used by 5,000, 10,000 and 20,000 assemblies, each of which is
// used by one of ten top assemblies; the query runs (the tree is shown), then "展开" expands the
// whole tree; medians of five. The time per node of both at each size is set against that at
// the first size: 1.0 is a time linear in the rows, and a figure above 1.3 means a walk over the
// wide level grows faster than it. The expansion alone (a few milliseconds) is shown beside it.
#include "bench/Goals.h"
#include "bench/PerNodeGrowth.h"
#include "bench/RunText.h"
#include "core/VqDesignTaskApp.h"
#include "parts/PartBorrowQueryDlg.h"
#include "parts/PartBrowseDlg.h"
#include "parts/ProductStructTables.h"
#include "platform/db/PreparedStatement.h"
#include "platform/db/SqlDialect.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::RunText;

using Clock = std::chrono::steady_clock;

constexpr int kWhereUsedRuns = 7;
constexpr int kBrowseRuns = 3;
constexpr int kWideRuns = 5;
// The bare statements take a few milliseconds: enough runs that their median is steady.
constexpr int kBareRuns = 21;
constexpr int kBareBrowseRuns = 7;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Row = std::vector<_variant_t>;

// Collects the rows of the two tables and stores them in batches.
struct Writer {
    std::vector<Row> titles, lines;
    void Title(const std::string& code) { titles.push_back({CString(code), CString(code), "BP"}); }
    void Line(const std::string& up, int item, const std::string& code) {
        lines.push_back({CString(up), CString(up), item, CString(code), CString(code), "BP"});
    }
    void Store(const _ConnectionPtr& conn) {
        conn->BeginTrans();
        for (auto [text, rows] :
             {std::pair{"INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES "
                        "(?, ?, ?)",
                        &titles},
              std::pair{"INSERT INTO VqkorvelAll_detail (UpCode, UpName, Ditem, Dcode, Dname, "
                        "ProductDwgCode) VALUES (?, ?, ?, ?, ?, ?)",
                        &lines}}) {
            _CommandPtr cmd;
            cmd.CreateInstance();
            cmd->PutActiveConnection(conn);
            cmd->PutCommandText(text);
            cmd->ExecuteArray(*rows);
        }
        conn->CommitTrans();
        // A database in use has statistics (the server gathers them after large changes); a
        // table filled a moment ago has none, and its plans would measure that moment.
        if (conn->GetEngine() == vq::db::Engine::PostgreSQL)
            conn->Execute("ANALYZE VqkorvelAll_title; ANALYZE VqkorvelAll_detail");
    }
};

int Generate(const _ConnectionPtr& conn, int targetLines) {
    Writer w;
    conn->Execute("INSERT INTO Product (ProductDwgCode, ProductName) VALUES ('BP', '基准产品')");
    w.Title("BP");
    const int fanout = targetLines >= 50000 ? 6 : 4;
    std::vector<std::string> level{"BP"};
    for (int depth = 1; depth <= 5; ++depth) {
        std::vector<std::string> next;
        for (const std::string& up : level) {
            for (int i = 0; i < fanout; ++i) {
                std::string code = "L" + std::to_string(depth) + "-" + std::to_string(next.size());
                w.Title(code);
                w.Line(up, i + 1, code);
                next.push_back(code);
            }
        }
        level = std::move(next);
    }
    const int shared = static_cast<int>(level.size());
    for (int i = 0; i < shared; ++i)
        w.Title("S6-" + std::to_string(i));
    for (int i = 0; i < shared; ++i)
        for (int k = 0; k < 4; ++k)
            w.Line(level[static_cast<std::size_t>(i)], k + 1,
                   "S6-" + std::to_string((i * 4 + k * 7) % shared));
    w.Title("W-COMMON");
    for (int i = 0; i < std::max(1, shared / 40); ++i)
        w.Line("S6-" + std::to_string(i), 9, "W-COMMON");
    int leaf = 0;
    for (int i = 0; static_cast<int>(w.lines.size()) < targetLines; i = (i + 1) % shared) {
        std::string code = "P7-" + std::to_string(leaf++);
        w.Title(code);
        w.Line("S6-" + std::to_string(i), 10 + leaf / shared, code);
    }
    w.Store(conn);
    return static_cast<int>(w.lines.size());
}

// 16 levels: the part D0-0 is used by two assemblies of level 1, each of those by two of level
// 2, and so on; two distinct assemblies per level, so the tree doubles at every level.
void GenerateDeep(const _ConnectionPtr& conn) {
    Writer w;
    for (int depth = 0; depth < 16; ++depth)
        for (int k = 0; k < 2; ++k) {
            const std::string code = "D" + std::to_string(depth) + "-" + std::to_string(k);
            w.Title(code);
            for (int u = 0; u < 2; ++u)
                w.Line("D" + std::to_string(depth + 1) + "-" + std::to_string(u), u + 1, code);
        }
    w.Store(conn);
}

// The bare statement on the connection the dialog used: prepared once (translated for the engine
// as the dialog's statements are), then run `runs` times, every row fetched and nothing done with
// it. Its times in seconds, one per run.
std::vector<double> Bare(const _ConnectionPtr& conn, const std::string& statement, int runs) {
    std::vector<double> times;
    const std::shared_ptr<vq::db::PreparedStatement> prepared = conn->Prepare(CString(statement));
    if (!prepared) {
        std::fprintf(stderr, "the bare statement needs steps of its own before each run: %s\n", statement.c_str());
        std::exit(1);
    }
    std::size_t rows = 0;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        rows = conn->RunPrepared(*prepared, {}).rows.size();
        times.push_back(Seconds(start, Clock::now()));
    }
    if (rows == 0) {
        std::fprintf(stderr, "the bare statement found no rows: %s\n", statement.c_str());
        std::exit(1);
    }
    return times;
}

// The bare statement fetched by the plain client of the engine, `runs` times, each run timed by the
// client: Python's sqlite3 (its statement cache prepares it once; every row fetched) or psql (every
// row fetched, printed nowhere; its \timing). The statement is translated for the engine as the
// dialogs' are. Its times in seconds, one per run; the benchmark stops when the client failed or
// found no rows.
std::vector<double> PlainClient(const vqtest::DbWorkspace& ws, const std::string& statement, int runs) {
    const bool server = vqtest::DbWorkspace::OnPostgreSQL();
    const vq::db::TranslatedStatement translated = vq::db::TranslateStatement(
        statement, server ? vq::db::Engine::PostgreSQL : vq::db::Engine::SQLite);
    const std::string folder = ws.Root().str();
    std::string out;
    if (server) {
        std::ofstream script(folder + "/bare.psql");
        script << "\\timing on\n\\o /dev/null\n";
        for (int i = 0; i < runs; ++i)
            script << translated.sql << ";\n";
        script.close();
        out = RunText("psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + std::string(std::getenv("VQ_PG_PORT")) +
                      " -U sa -d vqtest_" + std::to_string(getpid()) + " -f " + folder + "/bare.psql 2>&1");
    } else {
        std::ofstream(folder + "/bare.sql") << translated.sql;
        std::ofstream(folder + "/bare.py") << "import sqlite3, sys, time\n"
                                              "db = sqlite3.connect(sys.argv[1])\n"
                                              "sql = open(sys.argv[2], encoding='utf-8').read()\n"
                                              "for _ in range(int(sys.argv[3])):\n"
                                              "    start = time.perf_counter()\n"
                                              "    rows = db.execute(sql).fetchall()\n"
                                              "    print('Time: %.3f ms' % (1000 * (time.perf_counter() - "
                                              "start)), len(rows))\n";
        out = RunText("/usr/bin/python3 " + folder + "/bare.py '" + ws.ProductDatabasePath().str() + "' " +
                      folder + "/bare.sql " + std::to_string(runs) + " 2>&1");
    }
    std::vector<double> times;
    for (std::size_t at = out.find("Time: "); at != std::string::npos; at = out.find("Time: ", at + 1))
        times.push_back(std::atof(out.c_str() + at + 6) / 1000);
    // Python says how many rows it fetched; psql prints them nowhere, the statement is the same.
    const bool noRows = !server && out.find(" 0\n") != std::string::npos;
    if (static_cast<int>(times.size()) != runs || noRows || !translated.before.empty()) {
        std::fprintf(stderr, "the plain client's bare statement failed: %s\n%s\n", translated.sql.c_str(),
                     out.c_str());
        std::exit(1);
    }
    return times;
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The where-used tree of a part: its time and node count.
double WhereUsed(const CString& part, unsigned& nodes) {
    Clock::time_point start, end;
    vq::ScriptedUser user;
    user.DialogContaining("零部件借用性查询")
        .Do([&](CDialog& d) {
            end = Clock::now();
            nodes = static_cast<CPartBorrowQueryDlg&>(d).m_tree.GetCount();
        })
        .Click(IDCANCEL);
    CPartBorrowQueryDlg dlg;
    dlg.m_strPartCode = part;
    start = Clock::now();
    dlg.DoModal();
    if (!user.Succeeded())
        std::fprintf(stderr, "where-used: %s\n", user.Error().c_str());
    return Seconds(start, end);
}

double Browse(unsigned& nodes) {
    Clock::time_point start, end;
    vq::ScriptedUser user;
    user.Dialog("浏览零部件")
        .Click(1056)
        .DialogContaining("选择产品")
        .Select(1003, "BP")
        .Do([&](CDialog&) { start = Clock::now(); })
        .Click(1236)
        .Message("是否全部展开产品结构树?", IDYES)
        .Dialog("浏览零部件")
        .Do([&](CDialog& d) {
            end = Clock::now();
            nodes = static_cast<CPartBrowseDlg&>(d).m_tree.GetCount();
        })
        .Click(IDCANCEL);
    CPartBrowseDlg dlg;
    dlg.DoModal();
    if (!user.Succeeded())
        std::fprintf(stderr, "browse: %s\n", user.Error().c_str());
    return Seconds(start, end);
}

void UseConnection(const _ConnectionPtr& conn, int databaseType) {
    theApp.m_pConnPDM = conn;
    theApp.m_nDatabaseType = databaseType;
    theApp.m_nAdoCloseMode = 1;
    theApp.m_strLoginUser = "admin";
}

double Best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// The dialog's times against the bare statement's by the plain client and through the dialog's own
// driver (microseconds: the median, and the best run), with the goal of the ratio of the medians to
// the faster of the two.
void Print(const char* what, unsigned nodes, const std::vector<double>& ours, const std::vector<double>& bare,
           const std::vector<double>& driver, double goal) {
    const double ratio = Median(ours) / std::min(Median(bare), Median(driver));
    const bool met = bench::Goal(std::string(what) + ", " + std::to_string(nodes) + " nodes" +
                                     (vqtest::DbWorkspace::OnPostgreSQL() ? " (PostgreSQL)" : " (SQLite)"),
                                 ratio, "<=", goal);
    std::printf("  %-12s %7u nodes: %10.0f us (best %10.0f); bare statement: plain client %10.0f us (best "
                "%10.0f, %zu runs), through the driver %10.0f us (best %10.0f); ratio to the faster %5.2f (goal "
                "<= %.1f: %s)\n",
                what, nodes, 1e6 * Median(ours), 1e6 * Best(ours), 1e6 * Median(bare), 1e6 * Best(bare),
                bare.size(), 1e6 * Median(driver), 1e6 * Best(driver), ratio, goal, bench::Verdict(met));
}

void Run(int databaseType, int targetLines) {
    vqtest::DbWorkspace ws(databaseType);
    ws.WriteFile("windows/vqsetup.ini", ws.InstallDir().str() + "\n");
    _ConnectionPtr conn = ws.Connect();
    const int lines = Generate(conn, targetLines);
    UseConnection(conn, databaseType);

    std::vector<double> whereUsed, browse;
    unsigned whereUsedNodes = 0, browseNodes = 0;
    for (int run = 0; run < kWhereUsedRuns; ++run) {
        whereUsed.push_back(WhereUsed("W-COMMON", whereUsedNodes));
        if (run < kBrowseRuns)
            browse.push_back(Browse(browseNodes));
    }
    // The statements as the dialogs write them, in the dialect of the connection.
    const std::string upStatement = "SELECT UpCode, UpName FROM VqkorvelAll_detail START WITH "
                                    "DCode='W-COMMON' CONNECT BY DCode = PRIOR UpCode";
    const std::string downStatement = StructureDownStatement(ProductFamily::Archive, "BP").str();
    const std::vector<double> upDriver = Bare(conn, upStatement, kBareRuns);
    const std::vector<double> downDriver = Bare(conn, downStatement, kBareBrowseRuns);
    theApp.m_pConnPDM = nullptr;
    conn->Close();
    const std::vector<double> up = PlainClient(ws, upStatement, kBareRuns);
    const std::vector<double> down = PlainClient(ws, downStatement, kBareBrowseRuns);

    std::printf("%s, %s dialect, %d lines\n", vqtest::DbWorkspace::OnPostgreSQL() ? "PostgreSQL" : "SQLite",
                databaseType == 2 ? "Oracle" : "SQL Server", lines);
    Print("where-used", whereUsedNodes, whereUsed, up, upDriver, 1.0);
    Print("browse", browseNodes, browse, down, downDriver, 2.0);
    std::fflush(stdout);
}

void RunDeep() {
    vqtest::DbWorkspace ws(0);
    _ConnectionPtr conn = ws.Connect();
    GenerateDeep(conn);
    UseConnection(conn, 0);
    const long before = PeakKiB();
    unsigned nodes = 0;
    const double seconds = WhereUsed("D0-0", nodes);
    const long after = PeakKiB();
    theApp.m_pConnPDM = nullptr;
    std::printf("%s, deep shared structure (16 levels, every part in two assemblies)\n",
                vqtest::DbWorkspace::OnPostgreSQL() ? "PostgreSQL" : "SQLite");
    std::printf("  where-used   %7u nodes: %8.3f s; peak memory grew by %.1f MiB (%.0f bytes per node)\n",
                nodes, seconds, (after - before) / 1024.0, nodes ? (after - before) * 1024.0 / nodes : 0.0);
}

// One part used by `parents` assemblies, each of those used by one of ten top assemblies.
void GenerateWide(const _ConnectionPtr& conn, int parents) {
    Writer w;
    w.Title("W-WIDE");
    for (int k = 0; k < 10; ++k)
        w.Title("TOP-" + std::to_string(k));
    for (int i = 0; i < parents; ++i) {
        const std::string code = "U-" + std::to_string(i);
        w.Title(code);
        w.Line(code, 1, "W-WIDE");
        w.Line("TOP-" + std::to_string(i % 10), i / 10 + 1, code);
    }
    w.Store(conn);
}

// The where-used tree of the wide part, shown and then expanded whole: the seconds until it is
// shown and those of the expansion, and the node count.
struct WideTimes {
    double query = 0;
    double expand = 0;
};

WideTimes WhereUsedExpandAll(unsigned& nodes) {
    Clock::time_point start, shown, end;
    vq::ScriptedUser user;
    user.DialogContaining("零部件借用性查询")
        .Do([&](CDialog&) { shown = Clock::now(); })
        .Click(1206)
        .Do([&](CDialog& d) {
            end = Clock::now();
            nodes = static_cast<CPartBorrowQueryDlg&>(d).m_tree.GetCount();
        })
        .Click(IDCANCEL);
    CPartBorrowQueryDlg dlg;
    dlg.m_strPartCode = "W-WIDE";
    start = Clock::now();
    dlg.DoModal();
    if (!user.Succeeded())
        std::fprintf(stderr, "where-used, expand all: %s\n", user.Error().c_str());
    return {Seconds(start, shown), Seconds(shown, end)};
}

void RunWide(const std::vector<int>& sizes) {
    std::printf("%s, wide where-used (one part in many assemblies): query, then expand all\n",
                vqtest::DbWorkspace::OnPostgreSQL() ? "PostgreSQL" : "SQLite");
    PerNodeGrowth growth(std::string("wide where-used") +
                         (vqtest::DbWorkspace::OnPostgreSQL() ? " (PostgreSQL)" : " (SQLite)"));
    for (int parents : sizes) {
        vqtest::DbWorkspace ws(0);
        _ConnectionPtr conn = ws.Connect();
        GenerateWide(conn, parents);
        UseConnection(conn, 0);
        std::vector<double> whole, expand;
        unsigned nodes = 0;
        for (int run = 0; run < kWideRuns; ++run) {
            const WideTimes t = WhereUsedExpandAll(nodes);
            whole.push_back(t.query + t.expand);
            expand.push_back(t.expand);
        }
        theApp.m_pConnPDM = nullptr;
        conn->Close();
        const double perNode = Median(whole) / (nodes ? nodes : 1);
        std::printf("  %6d parents %7u nodes: %8.3f s (%6.2f us per node; expand all alone %7.4f s)", parents,
                    nodes, Median(whole), perNode * 1e6, Median(expand));
        growth.EndLine(parents, "parents", perNode);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {5000, 50000};
    RunDeep(); // first, so that the growth of the peak memory is its own
    RunWide({5000, 10000, 20000});
    for (int lines : sizes)
        for (int type : {0, 2})
            Run(type, lines);
    return bench::Status();
}
