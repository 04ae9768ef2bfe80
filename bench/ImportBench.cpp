// The product structure import as the host does it: vqhost runs headless with a script on a
// generated comma-separated file (ten children under each assembly, several levels deep) into
// the collaborative-design tables, on the workspace's product database: SQLite, or PostgreSQL
// when VQ_PG_PORT names a server (bench/run starts one).
//
//   build/rel/bench/import_bench [lines]          (default: 100000)
//
// The store's time is taken inside the store itself: the import runs in this process through the
// same entry function the host calls (driven by the scripted user), and the clock runs from the
// click of the store button to the message that says the structure is stored. The figure is the
// best of five runs (the median is printed beside it). Beside it, the bare baseline a user would
// write the same rows with, on the same database, the best of five runs alternating with ours,
// timed by the writer itself (to the microsecond: neither the start of a process nor its
// connection is in it):
//   SQLite:      Python's sqlite3 running the import's statements (per title its DELETE and INSERT,
//                per line its DELETE and INSERT) with bound values in one transaction
//                (executemany); goal 1.0 (no slower);
//   PostgreSQL:  psql's \copy of the same rows into the two tables, timed by psql (\timing);
//                goal 0.6.
// A C++ writer over the same ODBC driver (the same statements prepared once, bound values in
// parameter arrays, one transaction, on a connection that watches nothing) is printed beside them:
// what the driver costs; it is slower than the plain writers, so no goal is judged against it.
// The host runs the import as a whole process too (once, with the store, and once up to the
// matching): its peak memory is set against the floor measured in the same run: the host with the
// import dialog open and nothing read.
//
// Two builds are compared by instructions too: the host run's count with the store less that of
// the run up to the matching, each under valgrind --tool=callgrind (or perf stat -e
// instructions:u), at the same line count.
#include "bench/Goals.h"
#include "bench/RunText.h"
#include "parts/ProductStructImportDlg.h"
#include "platform/db/Ado.h"
#include "platform/db/PreparedStatement.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/base/TextCodec.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/HostProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::RunText;

using Clock = std::chrono::steady_clock;

extern "C" int ImportProductDataFromFile(CString unused, CString login);

constexpr int kRuns = 5;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One generated line: its parent, position and the values the import stores.
struct Line {
    std::string up;
    int item = 0;
    std::string code;
    std::string name;
    int quantity = 0;
    std::string weight;
};

std::vector<Line> Generate(int lines) {
    std::vector<Line> out;
    out.reserve(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        const int parent = i / 10;
        Line l;
        l.up = parent == 0 ? std::string("BENCH") : "N-" + std::to_string(parent - 1);
        l.item = i % 10 + 1;
        l.code = "N-" + std::to_string(i);
        l.name = "零件" + std::to_string(i);
        l.quantity = i % 7 + 1;
        l.weight = std::to_string(i % 100) + ".25";
        out.push_back(l);
    }
    return out;
}

std::string Csv(const std::vector<Line>& lines) {
    std::string csv = "\"父图号\",\"序号\",\"图号\",\"图名\",\"材料\",\"数量\",\"重量\",\"图幅\"\r\n";
    for (const Line& l : lines)
        csv += "\"" + l.up + "\",\"" + std::to_string(l.item) + "\",\"" + l.code + "\",\"" + l.name +
               "\",\"Q235\",\"" + std::to_string(l.quantity) + "\",\"" + l.weight + "\",\"A4\"\r\n";
    return vq::Utf8ToGbk(csv);
}

// The rows the store writes, as tab-separated text in the tables' column order of the statements
// below (the baselines load the same values).
void WriteRows(const std::vector<Line>& lines, const std::string& titleFile, const std::string& detailFile) {
    std::ofstream title(titleFile, std::ios::binary), detail(detailFile, std::ios::binary);
    for (const Line& l : lines) {
        title << "_X_SAVE_\t" << l.code << '\t' << l.name << "\tA4\tQ235\t" << l.weight
              << "\t2026-12-07 09:00:00\t_X_SAVE_\t\t#\t\t\t\tA\tA\tadmin\t数据导入\n";
        detail << "_X_SAVE_\t" << l.up << "\t\t" << l.item << '\t' << l.code << '\t' << l.name << "\tQ235\t"
               << l.quantity << '\t' << l.weight << "\t\t\t\t\t\t_X_SAVE_\n";
    }
}

const char* kTitleColumns =
    "FileID, Tcode, Tname, Tframe, TMaterial, TWeight, Ttime, ProductDwgCode, Tother1, "
    "Tother2, Tother3, Tother4, Tother5, CurrentRev, LateRev, Manager, State";
const char* kDetailColumns = "FileID, UpCode, UpName, Ditem, Dcode, Dname, DMaterial, Dquantity, Dweight, "
                             "Dremark, Dstand, Dstyle, Dother1, Dother2, ProductDwgCode";

// Python's sqlite3: the import's statements with bound values in one transaction, each statement's
// rows written by one executemany (the plain bound-value writer).
double PythonBaseline(const CString& database, const std::string& folder) {
    const std::string script = folder + "/baseline.py";
    std::ofstream(script)
        << "import sqlite3, sys, time\n"
           "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
           "db.execute('PRAGMA journal_mode=WAL')\n"
           "db.execute('DELETE FROM VqkorvelTeam_title')\n"
           "db.execute('DELETE FROM VqkorvelTeam_detail')\n"
           "titles = [l.rstrip('\\n').split('\\t') for l in open(sys.argv[2], encoding='utf-8')]\n"
           "details = [l.rstrip('\\n').split('\\t') for l in open(sys.argv[3], encoding='utf-8')]\n"
           "start = time.perf_counter()\n"
           "c = db.cursor()\n"
           "c.execute('BEGIN')\n"
           "c.executemany('DELETE FROM VqkorvelTeam_title WHERE Tcode=?', [(t[1],) for t in titles])\n"
           "c.executemany('INSERT INTO VqkorvelTeam_title (" +
               std::string(kTitleColumns) +
               ") VALUES (' + ','.join('?' * 17) + ')', titles)\n"
               "c.executemany('DELETE FROM VqkorvelTeam_detail WHERE UpCode=? AND Dcode=?', "
               "[(d[1], d[4]) for d in details])\n"
               "c.executemany('INSERT INTO VqkorvelTeam_detail (" +
               std::string(kDetailColumns) +
               ") VALUES (' + ','.join('?' * 15) + ')', details)\n"
               "c.execute('COMMIT')\n"
               "print(time.perf_counter() - start)\n";
    const std::string out = RunText("/usr/bin/python3 " + script + " '" + database.str() + "' " + folder +
                                    "/title.tsv " + folder + "/detail.tsv");
    return std::atof(out.c_str());
}

std::string PsqlCommand() {
    return "psql -X -q -h 127.0.0.1 -p " + std::string(std::getenv("VQ_PG_PORT")) + " -U sa -d vqtest_" +
           std::to_string(getpid());
}

// The seconds of the "Time: <ms> ms" lines psql's \timing printed, added up; negative when there
// are not `expected` of them (a statement failed).
double PsqlTimes(const std::string& out, int expected) {
    double seconds = 0;
    int found = 0;
    for (std::size_t at = out.find("Time: "); at != std::string::npos; at = out.find("Time: ", at + 1)) {
        seconds += std::atof(out.c_str() + at + 6) / 1000;
        ++found;
    }
    return found == expected ? seconds : -1;
}

// psql's \copy of the same rows into the emptied tables, the two copies' time as psql's \timing
// gives it (the start of psql and its connection are not in it); negative when a copy failed.
double CopyBaseline(const std::string& folder) {
    RunText(PsqlCommand() + " -c 'DELETE FROM VqkorvelTeam_title' -c 'DELETE FROM VqkorvelTeam_detail'");
    const std::string command = PsqlCommand() + " -c '\\timing on' -c \"\\copy VqkorvelTeam_title (" +
                                kTitleColumns + ") FROM '" + folder + "/title.tsv'\" -c \"\\copy " +
                                "VqkorvelTeam_detail (" + kDetailColumns + ") FROM '" + folder +
                                "/detail.tsv'\" 2>&1";
    const double seconds = PsqlTimes(RunText(command), 2);
    if (seconds < 0)
        std::fprintf(stderr, "the \\copy baseline failed\n");
    return seconds;
}

// The rows of a tab-separated file of WriteRows, each as texts (bound as Python binds them).
std::vector<std::vector<_variant_t>> ReadRows(const std::string& file) {
    std::vector<std::vector<_variant_t>> rows;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::vector<_variant_t> row;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            row.push_back(CString(field));
        if (!line.empty() && line.back() == '\t')
            row.push_back(CString(""));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Marks(int count) {
    std::string marks;
    for (int i = 0; i < count; ++i)
        marks += i ? ", ?" : "?";
    return marks;
}

// A plain C++ writer over the same ODBC driver: the import's statements prepared once, the rows
// bound in parameter arrays, one transaction, on a connection that watches nothing; seconds.
double OdbcBaseline(const vqtest::DbWorkspace& ws, const std::vector<std::vector<_variant_t>>& titles,
                    const std::vector<std::vector<_variant_t>>& details) {
    _ConnectionPtr conn = ws.ConnectWithoutWriteWatch();
    conn->Execute("DELETE FROM VqkorvelTeam_title");
    conn->Execute("DELETE FROM VqkorvelTeam_detail");
    std::vector<std::vector<_variant_t>> titleKeys, detailKeys;
    for (const auto& t : titles)
        titleKeys.push_back({t[1]});
    for (const auto& d : details)
        detailKeys.push_back({d[1], d[4]});
    const auto start = Clock::now();
    conn->BeginTrans();
    using Rows = const std::vector<std::vector<_variant_t>>*;
    const std::pair<std::string, Rows> statements[] = {
        {"DELETE FROM VqkorvelTeam_title WHERE Tcode=?", &titleKeys},
        {"INSERT INTO VqkorvelTeam_title (" + std::string(kTitleColumns) + ") VALUES (" + Marks(17) + ")", &titles},
        {"DELETE FROM VqkorvelTeam_detail WHERE UpCode=? AND Dcode=?", &detailKeys},
        {"INSERT INTO VqkorvelTeam_detail (" + std::string(kDetailColumns) + ") VALUES (" + Marks(15) + ")",
         &details}};
    for (const auto& [sql, rows] : statements) {
        const std::shared_ptr<vq::db::PreparedStatement> statement = conn->Prepare(CString(sql));
        conn->RunPreparedArray(*statement, *rows);
    }
    conn->CommitTrans();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    conn->Close();
    return seconds;
}

// The import in this process, as the host runs it: the seconds from the store's click to the
// message that it is stored; negative when the import did not store.
double StoreInProcess(const CString& csv) {
    Clock::time_point start, end;
    vq::ScriptedUser user;
    user.Dialog("产品结构数据导入")
        .Click(1388)
        .File(csv, 4)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .Select(1062, 1)
        .Do([&](CDialog&) { start = Clock::now(); })
        .Click(1329)
        .Message("产品结构信息存储完毕...", IDOK)
        .Dialog("产品结构数据导入")
        .Do([&](CDialog&) { end = Clock::now(); })
        .Click(IDCANCEL);
    const int result = ImportProductDataFromFile("", "admin");
    if (result != 1 || !user.Succeeded()) {
        std::fprintf(stderr, "the import in the benchmark's process failed (%d): %s\n", result,
                     user.Error().c_str());
        return -1;
    }
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const bool pg = vqtest::DbWorkspace::OnPostgreSQL();
    vqtest::DbWorkspace ws(0);
    // The host reads the installation folder from vqsetup.ini too: without it, boxes.
    ws.WriteFile("windows/vqsetup.ini", ws.InstallDir().str() + "\n");
    ws.WriteFile(
        "install/qent/spt/vqbomspt.ini",
        vq::Utf8ToGbk(
            "[配置属性]\r\n父图号\r\n序号\r\n图号\r\n图名\r\n材料\r\n数量\r\n重量\r\n图幅\r\n[结束]\r\n"));
    const std::vector<Line> generated = Generate(lines);
    const CString csv = ws.WriteFile("bench.csv", Csv(generated));
    const std::string folder = ws.Root().str();
    WriteRows(generated, folder + "/title.tsv", folder + "/detail.tsv");
    const std::string head = "dialog \"产品结构数据导入\"\nclick 1388\nfile \"" + csv.str() +
                             "\" 4\ndialog \"产品数据匹配\"\nclick 1\nselect 1062 1\n";
    const CString storeScript = ws.WriteFile(
        "store.script", head + "click 1329\nmessage \"产品结构信息存储完毕...\" IDOK\nclick 2\n");
    const CString readScript = ws.WriteFile("read.script", head + "click 2\n");
    const CString floorScript = ws.WriteFile("floor.script", "dialog \"产品结构数据导入\"\nclick 2\n");

    // The host as a whole process: that it stores, and its peak memory.
    ws.Execute("DELETE FROM VqkorvelTeam_title; DELETE FROM VqkorvelTeam_detail");
    const vqtest::HostRun floor = vqtest::RunHostMeasured(
        {"--headless", "--script", floorScript.str(), "ImportProductDataFromFile", "x", "admin"});
    const vqtest::HostRun read = vqtest::RunHostMeasured(
        {"--headless", "--script", readScript.str(), "ImportProductDataFromFile", "x", "admin"});
    const vqtest::HostRun full = vqtest::RunHostMeasured(
        {"--headless", "--script", storeScript.str(), "ImportProductDataFromFile", "x", "admin"});
    if (full.status != 0 || full.out.find("result: 1") == std::string::npos ||
        full.out.find("message") == std::string::npos || full.out.find("未能") != std::string::npos ||
        read.status != 0 || floor.status != 0) {
        std::fprintf(stderr, "the host's import failed:\n%s\n%s\n", read.out.c_str(), full.out.c_str());
        return 1;
    }
    const auto storedAll = [&ws, lines] {
        const std::string rows = ws.QueryText("SELECT COUNT(*) FROM VqkorvelTeam_detail").str();
        if (std::atoi(rows.c_str()) == lines)
            return true;
        std::fprintf(stderr, "the import stored %s detail rows of %d\n", rows.c_str(), lines);
        return false;
    };
    if (!storedAll())
        return 1;

    // The store in this process against the plain writers, in turn; the write-ahead log written
    // back before each, so that none pays for the pages of the one before.
    const auto settle = [&ws, pg] {
        if (!pg)
            ws.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    };
    const std::vector<std::vector<_variant_t>> titles = ReadRows(folder + "/title.tsv");
    const std::vector<std::vector<_variant_t>> details = ReadRows(folder + "/detail.tsv");
    std::vector<double> store, odbc, baseline;
    for (int run = 0; run < kRuns; ++run) {
        ws.Execute("DELETE FROM VqkorvelTeam_title; DELETE FROM VqkorvelTeam_detail");
        settle();
        const double seconds = StoreInProcess(csv);
        if (seconds < 0 || !storedAll())
            return 1;
        store.push_back(seconds);
        settle();
        odbc.push_back(OdbcBaseline(ws, titles, details));
        if (!storedAll())
            return 1;
        settle();
        baseline.push_back(pg ? CopyBaseline(folder) : PythonBaseline(ws.ProductDatabasePath(), folder));
        if (baseline.back() <= 0 || !storedAll())
            return 1;
    }
    const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const double ours = lines / best(store);
    const std::string engine = pg ? " (PostgreSQL)" : " (SQLite)";
    std::printf("import store, %d lines, %s: %.0f lines/s (store best %.3f s, median %.3f s, of %d runs in the "
                "benchmark's process)\n",
                lines, pg ? "PostgreSQL" : "SQLite", ours, best(store), Median(store), kRuns);
    const auto against = [&](const char* name, const std::vector<double>& times, double goal) {
        const double bare = lines / best(times);
        const bool met = bench::Goal(std::string("import store against ") + name + engine, ours / bare, ">=", goal);
        std::printf("  baseline %s: %.0f lines/s (best %.3f s, median %.3f s); ratio %.2f (goal >= %.1f: %s)\n",
                    name, bare, best(times), Median(times), ours / bare, goal, bench::Verdict(met));
    };
    std::printf("  C++ over the same ODBC driver, prepared, parameter arrays, one transaction (no goal): %.0f "
                "lines/s (best %.3f s, median %.3f s); ratio %.2f\n",
                lines / best(odbc), best(odbc), Median(odbc), ours / (lines / best(odbc)));
    if (pg)
        against("psql \\copy", baseline, 0.6);
    else
        against("Python sqlite3, executemany with bound values, one transaction", baseline, 1.0);
    const double peakGoal = 1.25 * static_cast<double>(floor.peakKiB);
    const bool memoryMet =
        bench::Goal("headless import peak memory against 1.25 times the open dialog" + engine,
                    full.peakKiB / peakGoal, "<=", 1.0);
    std::printf(
        "headless import of %d lines, peak memory: %.1f MiB (goal <= %.1f: %s, 1.25 times the host with "
        "the dialog open and nothing read: %.1f MiB; reading and matching alone: %.1f MiB; host run with the "
        "store %.2f s)\n",
        lines, full.peakKiB / 1024.0, peakGoal / 1024.0, bench::Verdict(memoryMet), floor.peakKiB / 1024.0,
        read.peakKiB / 1024.0, full.seconds);
    return bench::Status();
}
