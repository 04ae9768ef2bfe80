#include "platform/db/Connection.h"

#include "platform/base/InputFile.h"
#include "platform/base/NumberText.h"
#include "platform/base/TextCodec.h"
#include "platform/db/OdbcStatement.h"
#include "platform/db/PreparedStatement.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqliteWriteWatch.h"

#include "platform/db/OdbcApi.h"

#include <dlfcn.h>
#include <link.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>

// From the driver manager's installer library (odbcinst.h, which needs the ODBC types in the
// global namespace).
extern "C" int SQLGetPrivateProfileString(const char* section, const char* entry, const char* fallback,
                                          char* value, int size, const char* file);

using vq::db::Engine;
using vq::db::ResultData;

namespace {

SQLHENV Environment() {
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            return static_cast<SQLHENV>(SQL_NULL_HENV);
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    if (env == SQL_NULL_HENV)
        throw _com_error(E_FAIL, "The ODBC driver manager could not be initialised.");
    return env;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string TrimText(std::string s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

struct Attribute {
    std::string key;
    std::string value;
};

// "KEY=value;KEY={value; with braces};..." into its attributes, in order.
std::vector<Attribute> ParseConnectionText(const std::string& text) {
    std::vector<Attribute> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t eq = text.find('=', i);
        if (eq == std::string::npos)
            break;
        Attribute a;
        a.key = TrimText(text.substr(i, eq - i));
        std::size_t j = eq + 1;
        while (j < text.size() && text[j] == ' ')
            ++j;
        if (j < text.size() && text[j] == '{') {
            // A braced value ends at a single "}"; "}}" inside it stands for one brace.
            std::size_t close = j + 1;
            while (close < text.size()) {
                if (text[close] == '}' && close + 1 < text.size() && text[close + 1] == '}') {
                    a.value += '}';
                    close += 2;
                } else if (text[close] == '}') {
                    break;
                } else {
                    a.value += text[close++];
                }
            }
            j = close + 1;
            std::size_t semi = text.find(';', j);
            i = semi == std::string::npos ? text.size() : semi + 1;
        } else {
            std::size_t semi = text.find(';', j);
            a.value = TrimText(text.substr(j, semi == std::string::npos ? std::string::npos : semi - j));
            i = semi == std::string::npos ? text.size() : semi + 1;
        }
        if (!a.key.empty())
            out.push_back(std::move(a));
    }
    return out;
}

const Attribute* FindAttribute(const std::vector<Attribute>& attrs, const char* key) {
    for (const Attribute& a : attrs)
        if (Lower(a.key) == Lower(key))
            return &a;
    return nullptr;
}

bool FileExists(const std::string& path) {
    return std::ifstream(path).good();
}

// The path of a file as the path part of an SQLite URI.
std::string UriPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// The first bytes of a database file (fewer when it is shorter), read through SQLite's own file
// layer, never beside it: POSIX record locks belong to the process, so closing a descriptor of
// the file opened outside SQLite would drop every lock the process's SQLite connections hold on
// it, and another process could then checkpoint a commit out of the write-ahead log. SQLite keeps
// its descriptor of a file the process holds locks on open until the last of them ends. What
// stands at the name is looked at first without opening it: a FIFO would hold the open for ever.
vq::InputFile ReadDatabaseHead(const std::string& path, std::size_t bytes) {
    vq::InputFile head = vq::LookAtInputFile(CString(path));
    if (!head.Read())
        return head;
    sqlite3* db = nullptr;
    const std::string uri = "file:" + UriPath(path) + "?immutable=1";
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_file* file = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    sqlite3_int64 length = 0;
    if (rc == SQLITE_OK && (!file || !file->pMethods))
        rc = SQLITE_CANTOPEN;
    if (rc == SQLITE_OK)
        rc = file->pMethods->xFileSize(file, &length);
    if (rc == SQLITE_OK) {
        head.text.resize(
            std::min<std::size_t>(bytes, static_cast<std::size_t>(std::max<sqlite3_int64>(length, 0))));
        if (!head.text.empty())
            rc = file->pMethods->xRead(file, head.text.data(), static_cast<int>(head.text.size()), 0);
    }
    const int error = db ? sqlite3_system_errno(db) : 0;
    sqlite3_close(db);
    if (rc == SQLITE_OK)
        return head;
    if (error != 0)
        return vq::OpenFault(CString(path), error);
    head = vq::InputFile{};
    head.fault = vq::InputFault::Unreadable;
    head.why = "文件 " + CString(path) + " 不能读取: " + CString(sqlite3_errstr(rc)) + "。";
    return head;
}

// The driver library for a local file, by its name; the registered driver name when the
// library is not at one of the usual places.
std::string DriverLibrary(const char* library, const char* registeredName) {
    static const char* kFolders[] = {"/usr/lib/x86_64-linux-gnu/odbc/",
                                     "/usr/lib/aarch64-linux-gnu/odbc/",
                                     "/usr/lib64/",
                                     "/usr/lib/odbc/",
                                     "/usr/local/lib/odbc/",
                                     "/usr/local/lib/"};
    for (const char* folder : kFolders) {
        std::string path = std::string(folder) + library;
        if (FileExists(path))
            return path;
    }
    return registeredName;
}

// The Access driver text of the local configuration database, for the driver that can read
// the file: SQLite when it is a SQLite database, MDBTools otherwise.
std::string MapAccessText(const std::vector<Attribute>& attrs, const std::string& original) {
    const Attribute* driver = FindAttribute(attrs, "DRIVER");
    if (!driver || Lower(driver->value).find("microsoft access driver") == std::string::npos)
        return original;
    const Attribute* dbq = FindAttribute(attrs, "DBQ");
    std::string path = dbq ? dbq->value : std::string();
    // What stands at the name is looked at before a driver opens it: a FIFO would hold the
    // driver's open for ever. A missing file (a link whose file is gone included) is said as
    // such, never as an empty one.
    const vq::InputFile head = ReadDatabaseHead(path, 16);
    if (!head.Read())
        throw vq::db::RefusedBeforeOpening(head.why);
    const std::string& header = head.text;
    bool sqlite = header.size() == 16 && header.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0;
    // The configuration is only read: the file is opened read-only and never created, so that it
    // can lie in a folder the user cannot write to and keeps its journal mode.
    if (sqlite)
        return "DRIVER=" + DriverLibrary("libsqlite3odbc.so", "SQLite3") +
               ";Database=" + OdbcConnectionValue(CString("file:" + path + "?mode=ro")).str() + ";NoCreat=1;";
    // An Access file starts with its format name at byte 4; anything else would only get a
    // driver error without a description.
    bool access = header.size() == 16 && header.compare(4, 9, "Standard ") == 0;
    if (!access)
        throw vq::db::RefusedBeforeOpening(
            CString("文件 " + path +
                    (header.empty() ? " 是空的，不是数据库。"
                                    : " 不是数据库(既不是SQLite数据库，也不是Access数据库)。")));
    return "DRIVER=" + DriverLibrary("libmdbodbc.so", "MDBTools") + ";DBQ=" + path + ";";
}

// The driver of the data source of a "DSN=name;..." text as odbc.ini names it, in lower case;
// empty when the text names no data source, or names a driver itself.
std::string DataSourceDriver(const std::vector<Attribute>& attrs) {
    const Attribute* dsn = FindAttribute(attrs, "DSN");
    if (!dsn || FindAttribute(attrs, "DRIVER"))
        return {};
    SQLCHAR name[256];
    SQLCHAR driver[512];
    SQLSMALLINT nameLength = 0, driverLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(Environment(), direction, name, sizeof name, &nameLength, driver,
                                        sizeof driver, &driverLength))) {
        direction = SQL_FETCH_NEXT;
        if (Lower(reinterpret_cast<char*>(name)) == Lower(dsn->value))
            return Lower(reinterpret_cast<char*>(driver));
    }
    return {};
}

// Whether the text opens a database through psqlODBC: a data source of that driver, or the
// driver named in the text.
bool IsPostgresqlDriver(const std::vector<Attribute>& attrs) {
    std::string driver = DataSourceDriver(attrs);
    if (const Attribute* named = FindAttribute(attrs, "DRIVER"))
        driver = Lower(named->value);
    return driver.find("psqlodbc") != std::string::npos || driver.find("postgres") != std::string::npos;
}

// A value of odbc.ini as psqlODBC reads it: without its braces, else with "%XX" and "+" decoded.
std::string DecodedIniValue(const std::string& value) {
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
        return value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out += ' ';
        } else if (value[i] == '%' && i + 2 < value.size() &&
                   std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The statements psqlODBC runs after it connects (ConnSettings), as the connection text or else
// the data source gives them (odbc.ini, read as the driver manager reads it).
std::string ConnectionSettings(const std::vector<Attribute>& attrs) {
    if (const Attribute* given = FindAttribute(attrs, "CONNSETTINGS"))
        return given->value;
    const Attribute* dsn = FindAttribute(attrs, "DSN");
    if (!dsn || FindAttribute(attrs, "DRIVER"))
        return {};
    char value[4096] = {};
    const int length =
        SQLGetPrivateProfileString(dsn->value.c_str(), "ConnSettings", "", value, sizeof value, "odbc.ini");
    return length > 0 ? DecodedIniValue(std::string(value, std::min<std::size_t>(length, sizeof value - 1)))
                      : std::string();
}

// The schema of the product's tables: Schema of the connection text or else of the data source,
// else public, where schema/postgresql/product-sql makes them unless it is told another.
std::string ProductSchema(const std::vector<Attribute>& attrs) {
    if (const Attribute* given = FindAttribute(attrs, "SCHEMA"))
        return given->value.empty() ? "public" : given->value;
    const Attribute* dsn = FindAttribute(attrs, "DSN");
    char value[256] = {};
    const int length = dsn && !FindAttribute(attrs, "DRIVER")
                           ? SQLGetPrivateProfileString(dsn->value.c_str(), "Schema", "", value, sizeof value,
                                                        "odbc.ini")
                           : 0;
    const std::string named =
        length > 0 ? TrimText(std::string(value, std::min<std::size_t>(length, sizeof value - 1))) : "";
    return named.empty() ? "public" : named;
}

// The search path of every session: the catalog first (the server searches it before a path that
// does not name it, and then makes what a statement makes without a schema in the product's schema,
// not in the catalog), then the product's schema, temporary objects last, so that the system's
// statements find their tables, functions and operators in the product's schema and nowhere else
// (not in a schema named after the role, as the server's default "$user" would).
std::string SearchPathOf(const std::string& schema) {
    std::string quoted = "\"";
    for (char c : schema)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return "SET search_path = " + quoted + "\", pg_temp";
}

// Every text goes to the server and comes back as UTF-8, whatever the locale of the process:
// psqlODBC would otherwise take the locale's character set (GB18030 under zh_CN.GB18030) both for
// the session and for reading the statements it is given. Its ConnSettings statements run first
// on every connection, and psqlODBC takes a client encoding they set as its own; what the data
// source has there runs after it. The search path is set in the same round trip.
constexpr char kUtf8Session[] = "SET client_encoding TO 'UTF8'";

std::string WithSessionSettings(const std::vector<Attribute>& attrs) {
    const std::string settings = ConnectionSettings(attrs);
    std::string value = std::string(kUtf8Session) + ";" + SearchPathOf(ProductSchema(attrs));
    if (!TrimText(settings).empty())
        value += ";" + settings;
    std::string braced = "{";
    for (char c : value) {
        braced += c;
        if (c == '}')
            braced += '}';
    }
    std::string out;
    for (const Attribute& a : attrs)
        if (Lower(a.key) != "connsettings" && Lower(a.key) != "schema")
            out += a.key + "=" + OdbcConnectionValue(CString(a.value)).str() + ";";
    return out + "ConnSettings=" + braced + "}";
}

// The ODBC files the driver manager reads as a connection opens: the user's odbc.ini ($ODBCINI,
// else ~/.odbc.ini) and the system's odbc.ini and odbcinst.ini ($ODBCSYSINI, else /etc; the
// latter's name may be given by $ODBCINSTINI).
std::vector<std::string> OdbcFiles() {
    std::vector<std::string> files;
    const char* user = std::getenv("ODBCINI");
    const char* home = std::getenv("HOME");
    if (user && *user)
        files.emplace_back(user);
    else if (home && *home)
        files.push_back(std::string(home) + "/.odbc.ini");
    const char* system = std::getenv("ODBCSYSINI");
    const std::string folder = system && *system ? system : "/etc";
    files.push_back(folder + "/odbc.ini");
    const char* inst = std::getenv("ODBCINSTINI");
    if (inst && *inst)
        files.push_back(inst[0] == '/' ? std::string(inst) : folder + "/" + inst);
    else
        files.push_back(folder + "/odbcinst.ini");
    return files;
}

// Each ODBC file that is there must be one the driver manager reads as it is meant: a plain file
// (it would wait for ever on a FIFO, and take a folder or an unreadable file for no file at all),
// of a sensible size, of one byte a character, whose lines end with LF or CR LF (it reads a file
// with CR-only line ends, or one that begins with a byte order mark, as other sections than the
// file shows).
void CheckOdbcFiles() {
    constexpr std::size_t kMaxOdbcFileBytes = std::size_t{1} << 20;
    for (const std::string& file : OdbcFiles()) {
        const vq::InputFile read =
            vq::ReadInputFile(CString(file), {kMaxOdbcFileBytes, vq::InputText::Bytes});
        if (read.Missing())
            continue;
        if (!read.Read())
            throw vq::db::RefusedBeforeOpening("ODBC的配置文件不能读取: " + read.why);
        const std::string& text = read.text;
        const vq::TextSign sign = vq::TextSignOf(text);
        CString why;
        if (sign == vq::TextSign::Utf16Bom || sign == vq::TextSign::NulBytes)
            why = "不是文本文件: " + CString(vq::Cp936TextFault(text));
        else if (sign == vq::TextSign::Utf8Bom)
            why = "以UTF-8的字节顺序标记开头，ODBC的驱动程序管理器读不出它的第一个数据源";
        for (std::size_t cr = text.find('\r'); why.IsEmpty() && cr != std::string::npos;
             cr = text.find('\r', cr + 1))
            if (cr + 1 == text.size() || text[cr + 1] != '\n')
                why = "有以CR(回车)结束的行，ODBC的驱动程序管理器只读以LF或CR LF结束的行";
        if (!why.IsEmpty())
            throw vq::db::RefusedBeforeOpening(CString("ODBC的配置文件 " + file + " ") + why + "。");
    }
}

// Whether the ODBC files hold a data source of this name (or a default one, which the driver
// manager takes for a name it does not know): a section of that name in the user's or the
// system's odbc.ini, found as the driver manager finds it, without regard to case. Read here, not
// through the driver manager, which makes a user's odbc.ini it does not find.
bool DataSourceListed(const std::string& wanted) {
    const std::vector<std::string> files = OdbcFiles();
    for (std::size_t i = 0; i < 2 && i < files.size(); ++i) {
        const vq::InputFile read =
            vq::ReadInputFile(CString(files[i]), {std::size_t{1} << 20, vq::InputText::Bytes});
        for (const std::string& line : vq::SplitLines(read.text)) {
            const std::string trimmed = TrimText(line);
            if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']')
                continue;
            const std::string name = Lower(TrimText(trimmed.substr(1, trimmed.size() - 2)));
            if (name == Lower(wanted) || name == "default")
                return true;
        }
    }
    return false;
}

// The data source a "DSN=name;..." text names is one the driver manager can open: its name fits
// ODBC's limit of 32 characters and the ODBC files hold it. Otherwise the driver manager's own
// words (in English) would be all the person learns.
void CheckDataSource(const std::vector<Attribute>& attrs) {
    const Attribute* dsn = FindAttribute(attrs, "DSN");
    if (!dsn || dsn->value.empty() || FindAttribute(attrs, "DRIVER"))
        return;
    constexpr std::size_t kMaxDataSourceName = 32; // SQL_MAX_DSN_LENGTH
    if (dsn->value.size() > kMaxDataSourceName)
        throw vq::db::RefusedBeforeOpening(
            CString("数据源名称 " + dsn->value + " 太长: ODBC的数据源名称最多32个字符。"));
    if (!DataSourceListed(dsn->value)) {
        const std::vector<std::string> files = OdbcFiles();
        throw vq::db::RefusedBeforeOpening(CString("ODBC的配置文件 " + files[0] + " 和 " + files[1] +
                                                   " 中都没有数据源 " + dsn->value + "。"));
    }
}

// Whether the SQLite database file holds the table: 1 yes, 0 no, -1 when it cannot be told. The
// file is read as it stands (immutable: no lock, no journal, nothing written beside it).
int SqliteFileHoldsTable(const std::string& path, const std::string& table) {
    sqlite3* db = nullptr;
    const std::string uri = "file:" + UriPath(path) + "?immutable=1";
    int found = -1;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(
                db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", -1,
                &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            const int step = sqlite3_step(statement);
            found = step == SQLITE_ROW ? 1 : step == SQLITE_DONE ? 0 : -1;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    // Tables made since the last checkpoint stand in the write-ahead log only.
    if (found == 0) {
        struct stat log {};
        if (::stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0)
            found = -1;
    }
    return found;
}

// The file an SQLite URI ("file:/path?mode=ro", "file:///path", "file://localhost/path") names, as
// SQLite reads it: the path part with its %XX escapes decoded. Empty for an in-memory database
// ("mode=memory") and for a URI of another host, which SQLite refuses itself.
std::string SqliteUriFile(const std::string& uri) {
    std::string rest = uri.substr(5);
    const std::size_t end = rest.find_first_of("?#");
    const std::string query = end == std::string::npos ? std::string() : rest.substr(end);
    rest = rest.substr(0, end);
    if (rest.rfind("//", 0) == 0) {
        const std::size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && Lower(host) != "localhost")
            return std::string();
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    if (query.find("mode=memory") != std::string::npos)
        return std::string();
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

// A SQLite data source's file is an SQLite database before the driver opens it (a missing or
// empty file, or another kind of file, is refused), and the database asked for when a table is
// required (it holds the table): the driver, and the journal mode set after it, would otherwise
// write to any file. A URI is checked as the file it names.
void CheckSqliteDatabase(const std::vector<Attribute>& attrs, const std::string& table) {
    const Attribute* dsn = FindAttribute(attrs, "DSN");
    std::string path;
    if (const Attribute* database = FindAttribute(attrs, "DATABASE")) {
        path = database->value;
    } else if (dsn) {
        char value[4096] = {};
        const int length =
            SQLGetPrivateProfileString(dsn->value.c_str(), "Database", "", value, sizeof value, "odbc.ini");
        if (length > 0)
            path.assign(value, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof value - 1));
    }
    if (path.rfind("file:", 0) == 0)
        path = SqliteUriFile(path);
    if (path.empty() || path == ":memory:")
        return;
    const std::string file =
        (dsn ? "数据源 " + dsn->value + " 的数据库文件 " : std::string("数据库文件 ")) + path;
    const vq::InputFile head = ReadDatabaseHead(path, 16);
    if (head.Missing())
        throw vq::db::RefusedBeforeOpening(CString(file + " 不存在。"));
    if (!head.Read())
        throw vq::db::RefusedBeforeOpening(CString((dsn ? "数据源 " + dsn->value + " 的数据库文件不能读取: "
                                                        : std::string("数据库文件不能读取: "))) +
                                           head.why);
    if (head.text.empty())
        throw vq::db::RefusedBeforeOpening(CString(file + " 是空的，不是数据库。"));
    if (head.text.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0)
        throw vq::db::RefusedBeforeOpening(CString(file + " 不是SQLite数据库。"));
    if (!table.empty() && SqliteFileHoldsTable(path, table) == 0)
        throw vq::db::RefusedBeforeOpening(CString(file + " 不是产品数据库: 其中没有表 " + table + "。"));
}

// Keeps the ODBC drivers that are loaded now loaded for the life of the process. The driver
// manager unloads a driver with its last connection, and every entry call opens and closes its
// connections, so each call would load the driver and its libraries anew.
void KeepDriversLoaded() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    static std::vector<std::string> kept;
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            std::string base = name.substr(name.find_last_of('/') + 1);
            if (name.find("/odbc/") != std::string::npos || base.find("odbc") != std::string::npos)
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &loaded);
    for (const std::string& name : loaded) {
        if (std::find(kept.begin(), kept.end(), name) != kept.end())
            continue;
        if (dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD))
            kept.push_back(name);
    }
}

// A function of one text for SQL: the text mapped by Map; NULL stays NULL, other values are taken
// as their text.
template <std::string (*Map)(std::string_view)>
void TextFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const int length = sqlite3_value_bytes(arguments[0]);
    const std::string mapped = Map(std::string_view(text ? text : "", text ? length : 0));
    sqlite3_result_text(context, mapped.data(), static_cast<int>(mapped.size()), SQLITE_TRANSIENT);
}

// vq_fold_case(text): the text folded by vq::FoldCase; vq_folder_key(text): its key by
// vq::FolderNameKey; and the watch of the connection's own writes (vq_watched_writes).
int RegisterFunctions(sqlite3* db, char**, const sqlite3_api_routines*) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "vq_fold_case", 1, flags, nullptr, TextFunction<vq::FoldCase>,
                                        nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "vq_folder_key", 1, flags, nullptr,
                                        TextFunction<vq::FolderNameKey>, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? vq::db::InstallSqliteWriteWatch(db) : rc;
}

// Every SQLite database that the process opens from now on, the driver's among them (it uses the
// same shared SQLite library), gets the functions above as it opens.
void RegisterSqliteFunctions() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(RegisterFunctions)); });
}

} // namespace

CString OdbcConnectionValue(const CString& value) {
    const std::string& v = value.str();
    bool plain =
        v.find_first_of(";{}") == std::string::npos && (v.empty() || (v.front() != ' ' && v.back() != ' '));
    if (plain)
        return value;
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return CString(out + "}");
}

_Connection::_Connection() = default;

_Connection::~_Connection() {
    try {
        Close();
    } catch (...) {
    }
}

void _Connection::CheckOpen() const {
    if (m_lost)
        throw vq::db::LostConnectionError();
    if (!m_dbc)
        throw _com_error(adErrObjectClosed, "Operation is not allowed when the object is closed.");
}

void _Connection::CheckUsable(const _ConnectionPtr& connection) {
    if (connection && connection->m_lost)
        throw vq::db::LostConnectionError();
    if (!connection || connection->GetState() != adStateOpen)
        throw _com_error(adErrNoConnection,
                         "The connection cannot be used to perform this operation. It is either "
                         "closed or invalid in this context.");
}

void _Connection::Reopen() {
    const CString text = m_connectionText;
    Close();
    try {
        Open(text);
    } catch (...) {
        m_lost = true;
        throw;
    }
}

void _Connection::Open(const CString& connectionText, const CString& user, const CString& password, long) {
    if (m_dbc)
        throw _com_error(adErrObjectOpen, "Operation is not allowed when the object is open.");
    std::string text = connectionText.str();
    auto attrs = ParseConnectionText(text);
    CheckOdbcFiles();
    const std::string original = text;
    text = MapAccessText(attrs, text);
    const bool configFile = text != original;
    if (!configFile)
        CheckDataSource(attrs);
    // A SQLite data source whose file is missing is an error, not a new empty database. A busy
    // file is waited for by the driver, which tries a refused write again until its Timeout has
    // passed: SQLite's own wait (busy_timeout) is switched off below, since the driver would wait
    // it again on every try, and the driver waits the lock wait, unless the connection text names
    // a Timeout of its own.
    const bool sqliteSource = !configFile && DataSourceDriver(attrs).find("sqlite") != std::string::npos;
    if (sqliteSource)
        CheckSqliteDatabase(attrs, m_requiredTable.str());
    if (!configFile && IsPostgresqlDriver(attrs))
        text = WithSessionSettings(attrs);
    if (sqliteSource) {
        text += ";NoCreat=1";
        if (const Attribute* timeout = FindAttribute(attrs, "TIMEOUT")) {
            // The driver reads the same text: a value it would read otherwise is refused.
            int milliseconds = 0;
            if (!vq::WholeInt(TrimText(timeout->value), milliseconds) || milliseconds < 0)
                throw vq::db::RefusedBeforeOpening(CString("连接文本中的 Timeout=" + timeout->value +
                                                           " 不是 0 到 2147483647 之间的整数(毫秒)。"));
            m_lockWait = milliseconds;
        } else
            text += ";Timeout=" + std::to_string(m_lockWait);
    }
    if (!user.IsEmpty())
        text += ";UID=" + OdbcConnectionValue(user).str();
    if (!password.IsEmpty())
        text += ";PWD=" + OdbcConnectionValue(password).str();
    RegisterSqliteFunctions();

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Environment(), &dbc)))
        throw _com_error(E_FAIL, "The ODBC connection could not be allocated.");
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, out, sizeof out,
                                    &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        _com_error error = vq::db::DiagnosticError(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw error;
    }
    m_dbc = dbc;
    m_lost = false;
    m_readOnlyFile = configFile;
    ++m_uses;
    m_connectionText = connectionText;
    KeepDriversLoaded();

    char dbms[128] = {};
    SQLSMALLINT len = 0;
    SQLGetInfo(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &len);
    std::string name = Lower(dbms);
    if (name.find("sqlite") != std::string::npos)
        m_engine = Engine::SQLite;
    else if (name.find("postgres") != std::string::npos)
        m_engine = Engine::PostgreSQL;
    else
        m_engine = Engine::Other;

    if (m_engine == Engine::PostgreSQL)
        KeepSessionSettings();

    if (m_engine == Engine::SQLite && !configFile) {
        // Several clients share one file: readers do not block the writer, and a busy file is
        // waited for instead of failing at once (by the driver where it is the data source's).
        const std::string wait = "PRAGMA busy_timeout=" + std::to_string(sqliteSource ? 0 : m_lockWait);
        for (const std::string& pragma : {std::string("PRAGMA journal_mode=WAL"), wait}) {
            try {
                RunOne(pragma, {});
            } catch (const _com_error&) {
            }
        }
    }
}

void _Connection::KeepSessionSettings() {
    // The data source may set another encoding or search path after ours, or the driver may be one
    // that takes no ConnSettings: the session is asked, and set where it differs. A connection that
    // cannot say it is UTF-8 and searches the product's schema is not used.
    const std::string schema = ProductSchema(ParseConnectionText(m_connectionText.str()));
    struct Settings {
        bool utf8 = false;
        bool searchPath = false;
        std::string encoding;
    };
    const auto asked = [this, &schema] {
        const ResultData data = RunOne(
            "SELECT pg_catalog.lower(pg_catalog.current_setting('client_encoding')), CASE WHEN "
            "pg_catalog.current_setting('search_path') OPERATOR(pg_catalog.=) pg_catalog.format('%I, pg_temp', "
            "?::pg_catalog.text) THEN 'kept' END",
            {_variant_t(CString(schema))});
        Settings now;
        CString value;
        if (!data.rows.empty() && data.rows.front().size() == 2) {
            if (data.rows.front()[0].TryGetString(value))
                now.encoding = value.str();
            now.searchPath = data.rows.front()[1].TryGetString(value) && value == "kept";
        }
        now.utf8 = now.encoding == "utf8" || now.encoding == "unicode";
        return now;
    };
    try {
        Settings now = asked();
        if (!now.utf8)
            RunOne(kUtf8Session, {});
        if (!now.searchPath)
            RunOne(SearchPathOf(schema), {});
        if (!now.utf8 || !now.searchPath)
            now = asked();
        if (!now.utf8)
            throw _com_error(E_FAIL,
                             CString("The session's client encoding stays " + now.encoding + ", not UTF8."));
        if (!now.searchPath)
            throw _com_error(E_FAIL,
                             CString("The session's search path stays other than " + schema + ", pg_temp."));
    } catch (...) {
        Close();
        throw;
    }
}

void _Connection::SetLockWait(long milliseconds) {
    m_lockWait = milliseconds;
}

namespace {
// PostgreSQL transactions run serializable; a benchmark's baseline tree leaves them at the server's
// default isolation to show what that costs.
#ifdef VQ_WRITES_AT_DEFAULT_ISOLATION
constexpr bool kSerializable = false;
#else
constexpr bool kSerializable = true;
#endif

// "function(key), ..." for each key, in order.
std::string AdvisoryLockCalls(const char* function, const std::vector<long long>& keys) {
    std::string calls;
    for (long long key : keys)
        calls += (calls.empty() ? "" : ", ") + std::string("pg_catalog.") + function + "(" +
                 std::to_string(key) + ")";
    return calls;
}

// The advisory lock key of a name: 64-bit FNV-1a of its bytes, the same in every client. Two
// names with one key only wait for each other.
long long AdvisoryLockKey(const std::string& name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return static_cast<long long>(hash);
}
} // namespace

void _Connection::LockUntilTransactionEnds(const CString& name, bool withNextStatement) {
    CheckOpen();
    if (!m_inTransaction)
        throw _com_error(E_FAIL, "A lock until the transaction ends needs an open transaction.");
    if (m_engine == Engine::PostgreSQL) {
        const long long key = AdvisoryLockKey(name.str());
        // A serializable transaction's snapshot is taken as its first statement begins, before
        // that statement takes a lock: a holder committing in between would stay unseen, and the
        // server would refuse this transaction's write as a conflict instead of it following the
        // holder. So before any read the locks are waited for outside the transaction, held for
        // the session, and the transaction's first statement takes them over
        // (HoldLocksBeforeTransaction). After a read the wait can only be taken in place: what the
        // holder committed meanwhile is then refused by the server as a conflict, never written
        // over.
        if (m_readInTransaction) {
            if (!m_pendingLock.empty())
                TakePendingLock(); // the lock asked before this one
            m_lockKeys.push_back(key);
            m_pendingLock =
                "SELECT " + AdvisoryLockCalls("pg_advisory_xact_lock", {key}) + LockWaitCondition();
        } else {
            if (m_lockKeys.size() > m_keysToHold.size()) {
                // Only locks ran in the server's transaction (its snapshot taken by them): it is
                // ended, and all its locks are taken again with this one before it begins anew.
                SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc), SQL_ROLLBACK);
                m_pendingIsolation = kSerializable;
                m_keysToHold = m_lockKeys;
            }
            m_lockKeys.push_back(key);
            m_keysToHold.push_back(key);
        }
        if (!withNextStatement)
            TakePendingLock();
    } else if (m_engine == Engine::SQLite) {
        TakeSqliteWriteLock();
    }
}

std::string _Connection::LockWaitCondition() const {
    // Set for the transaction before the lock is asked.
    return " WHERE pg_catalog.set_config('lock_timeout', '" + std::to_string(m_lockWait) +
           "', true) IS NOT NULL";
}

void _Connection::TakeSqliteWriteLock() {
    if (m_sqliteWriteLock)
        return;
    // A write that changes nothing takes the write lock, waiting once for a busy file (see
    // Open); vq_sequences is this layer's own table.
    RunOne("UPDATE vq_sequences SET Value = Value WHERE 1 = 0", {});
    m_sqliteWriteLock = true;
}

void _Connection::Close() {
    if (!m_dbc)
        return;
    ++m_uses;
    ClearPending();
    m_heldKeys.clear(); // the session's locks end with it
    m_sqliteWriteLock = false;
    SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    // The driver frees the statements of a connection with it: free them first.
    for (const auto& weak : m_prepared)
        if (auto statement = weak.lock())
            statement->Release();
    m_prepared.clear();
    if (m_inTransaction) {
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        m_inTransaction = false;
        m_rolledBack = true;
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    m_dbc = nullptr;
    RunReportsAfterTransaction();
}

void _Connection::AfterTransaction(std::function<void()> report) {
    if (m_inTransaction)
        m_afterTransaction.push_back(std::move(report));
    else
        report();
}

void _Connection::RunReportsAfterTransaction() {
    if (!m_inTransaction)
        RunKeptReports();
}

void _Connection::RunKeptReports() {
    // The list is taken first: a report runs once even when it uses this connection again.
    std::vector<std::function<void()>> reports;
    reports.swap(m_afterTransaction);
    for (auto& report : reports)
        report();
}

namespace {
// Whether each statement commits by itself (the driver's autocommit).
SQLRETURN SetAutocommit(void* dbc, bool on) {
    return SQLSetConnectAttr(static_cast<SQLHDBC>(dbc), SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                             SQL_IS_UINTEGER);
}
} // namespace

long _Connection::BeginTrans() {
    CheckOpen();
    if (m_inTransaction)
        throw _com_error(E_FAIL, "Only one transaction can be active on this connection.");
    ++m_uses;
    if (!SQL_SUCCEEDED(SetAutocommit(m_dbc, false)))
        throw vq::db::DiagnosticError(SQL_HANDLE_DBC, m_dbc);
    m_inTransaction = true;
    m_rolledBack = false;
    m_sqliteWriteLock = false;
    m_lockKeys.clear();
    m_readInTransaction = false;
    // Set with the transaction's first statement, in its round trip.
    m_pendingIsolation = kSerializable && m_engine == Engine::PostgreSQL;
    if (m_engine == Engine::SQLite && !m_readOnlyFile) {
        // Every transaction takes the write lock before its first read, as BEGIN IMMEDIATE does:
        // one that read first would be refused the lock after another connection's commit (its
        // snapshot no longer the newest) only once it writes, after the driver's whole wait.
        try {
            TakeSqliteWriteLock();
        } catch (const _com_error& e) {
            // A database without this layer's table (not a product database) begins as SQLite
            // begins by itself; one that takes no write now (read-only, full, held by another
            // writer longer than the lock wait) ends the transaction with the cause.
            if (e.Description().Find("vq_sequences") < 0) {
                FinishTransaction(false);
                throw;
            }
        }
    }
    return 1;
}

namespace {
void EndTransaction(void* dbc, bool commit, bool& inTransaction) {
    if (!dbc)
        throw _com_error(adErrObjectClosed, "Operation is not allowed when the object is closed.");
    if (!inTransaction)
        throw _com_error(E_FAIL, "No transaction is active.");
    SQLHDBC h = static_cast<SQLHDBC>(dbc);
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h, commit ? SQL_COMMIT : SQL_ROLLBACK);
    _com_error error(S_OK);
    bool failed = !SQL_SUCCEEDED(rc);
    if (failed) {
        error = vq::db::DiagnosticError(SQL_HANDLE_DBC, dbc);
        // A commit refused (a deferred constraint, a lost session) leaves nothing to keep: some
        // databases (SQLite) would hold the transaction and its locks open until a rollback
        // nobody is left to send, and every report kept for its end would wait with it.
        if (commit)
            SQLEndTran(SQL_HANDLE_DBC, h, SQL_ROLLBACK);
    }
    inTransaction = false;
    SetAutocommit(dbc, true);
    if (failed)
        throw error;
}
} // namespace

void _Connection::FinishTransaction(bool commit) {
    ++m_uses;
    ClearPending(); // nothing ran under it
    m_sqliteWriteLock = false;
    // The transaction has ended however it ended: its kept reports run now, before the error.
    try {
        // Ended either way when this throws: a failed commit rolls back.
        if (m_inTransaction)
            m_rolledBack = true;
        EndTransaction(m_dbc, commit, m_inTransaction);
        m_rolledBack = !commit;
    } catch (const _com_error&) {
        ReleaseSessionLocks();
        RunReportsAfterTransaction();
        throw;
    }
    ReleaseSessionLocks();
    RunReportsAfterTransaction();
}

void _Connection::CommitTrans() {
    FinishTransaction(true);
}

void _Connection::RollbackTrans() {
    FinishTransaction(false);
}

namespace {
// The names quoted in an error message as the statement spells them.
_com_error RespelledError(const _com_error& e, const std::string& sql) {
    std::string text = e.Description().str(), out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find('"', pos);
        std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open + 1 - pos) +
               vq::db::SpellingInStatement(sql, text.substr(open + 1, close - open - 1)) + '"';
        pos = close + 1;
    }
    return _com_error(e.Error(), CString(out), e.Source());
}

void Respell(ResultData& data, const std::string& sql) {
    for (vq::db::ResultColumn& column : data.columns)
        column.name = CString(vq::db::SpellingInStatement(sql, column.name.str()));
}
template <class Other> void Respell(const Other&, const std::string&) {}

// Runs run(); on PostgreSQL gives result columns and the names in error messages back as the
// statement spells them.
template <class Run>
auto InStatementSpelling(Engine engine, const std::string& sql, Run run) -> decltype(run()) {
    if (engine != Engine::PostgreSQL)
        return run();
    // PostgreSQL folds the names of tables and columns to lower case; results and messages give
    // them back as the statement spells them.
    try {
        auto result = run();
        Respell(result, sql);
        return result;
    } catch (const _com_error& e) {
        throw RespelledError(e, sql);
    }
}
} // namespace

ResultData _Connection::RunOne(const std::string& sql, const std::vector<_variant_t>& parameters) {
    CheckOpen();
    ++m_uses;
    if (HasPendingStatements() && parameters.empty())
        return InStatementSpelling(m_engine, sql, [&] { return RunPending(sql); });
    BeforeStatement();
    return InStatementSpelling(m_engine, sql, [&] { return vq::db::ExecuteOdbc(m_dbc, sql, parameters); });
}

void _Connection::BeforeStatement() {
    TakePendingLock();
    m_readInTransaction = m_inTransaction;
}

void _Connection::ClearPending() {
    m_pendingLock.clear();
    m_pendingIsolation = false;
    m_keysToHold.clear();
}

bool _Connection::HasPendingStatements() const {
    return m_pendingIsolation || !m_pendingLock.empty() || !m_keysToHold.empty();
}

std::string _Connection::PendingStatements(int& count) const {
    std::string text;
    count = 0;
    if (m_pendingIsolation) {
        text += "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE;\n";
        ++count;
    }
    if (!m_heldKeys.empty()) {
        // Held by the session already: taken over by the transaction at once; the lock wait is
        // the transaction's from here on.
        text += "SELECT " + AdvisoryLockCalls("pg_advisory_xact_lock", m_heldKeys) + ", " +
                AdvisoryLockCalls("pg_advisory_unlock", m_heldKeys) + LockWaitCondition() + ";\n";
        ++count;
    }
    if (!m_pendingLock.empty()) {
        text += m_pendingLock + ";\n";
        ++count;
    }
    return text;
}

void _Connection::TakePendingLock() {
    if (HasPendingStatements())
        RunPending(std::string());
}

ResultData _Connection::RunPending(const std::string& sql) {
    // The isolation, the locks and the statement (if any) in one round trip, the statement runs
    // once the locks are held; the locks to wait for before the transaction, in one of its own.
    if (!m_keysToHold.empty())
        HoldLocksBeforeTransaction();
    int leading = 0;
    std::string text = PendingStatements(leading) + sql;
    if (sql.empty()) {
        text.pop_back(); // the last statement's line end
        --leading;
    }
    ResultData data;
    try {
        m_readInTransaction = m_readInTransaction || !sql.empty();
        data = vq::db::ExecuteOdbc(m_dbc, text, {}, leading);
    } catch (const _com_error&) {
        // The session's locks may not have been taken over: they go when the transaction ends.
        ClearPending();
        throw;
    }
    m_heldKeys.clear();
    ClearPending();
    return data;
}

void _Connection::HoldLocksBeforeTransaction() {
    // Nothing has run in the server's transaction: the locks are waited for in a statement that
    // commits by itself, and held for the session until the transaction's first statement takes
    // them over, so that its snapshot is taken after the commit of whoever held them.
    std::vector<long long> keys;
    keys.swap(m_keysToHold);
    m_heldKeys.insert(m_heldKeys.end(), keys.begin(), keys.end());
    SetAutocommit(m_dbc, true);
    try {
        vq::db::ExecuteOdbc(m_dbc, "SELECT " + AdvisoryLockCalls("pg_advisory_lock", keys) + LockWaitCondition(),
                            {});
    } catch (const _com_error&) {
        // The locks had before the failure are the session's: let them go, and say the failure.
        ClearPending();
        ReleaseSessionLocks();
        SetAutocommit(m_dbc, false);
        throw;
    }
    SetAutocommit(m_dbc, false);
}

void _Connection::ReleaseSessionLocks() noexcept {
    if (m_heldKeys.empty())
        return;
    // One unlock for each lock taken: a lock that is not held any more gives a warning alone, and
    // the session's other locks (a run's own) are kept.
    const std::string release = "SELECT " + AdvisoryLockCalls("pg_advisory_unlock", m_heldKeys);
    m_heldKeys.clear();
    try {
        vq::db::ExecuteOdbc(m_dbc, release, {}); // no transaction is open: it commits by itself
    } catch (const _com_error&) {
        // A session that cannot run this any more holds nothing once it ends.
    }
}

std::shared_ptr<vq::db::PreparedStatement> _Connection::Prepare(const CString& text) {
    CheckOpen();
    vq::db::TranslatedStatement translated = vq::db::TranslateStatement(text.str(), m_engine);
    if (!translated.before.empty())
        return nullptr;
    auto statement = InStatementSpelling(m_engine, translated.sql, [&] {
        return std::make_shared<vq::db::PreparedStatement>(m_dbc, translated.sql);
    });
    std::erase_if(m_prepared, [](const auto& weak) { return weak.expired(); });
    m_prepared.push_back(statement);
    return statement;
}

ResultData _Connection::RunPrepared(vq::db::PreparedStatement& statement,
                                    const std::vector<_variant_t>& parameters) {
    CheckOpen();
    ++m_uses;
    BeforeStatement();
    return InStatementSpelling(m_engine, statement.Sql(), [&] { return statement.Execute(parameters); });
}

long _Connection::RunPreparedArray(vq::db::PreparedStatement& statement,
                                   const std::vector<std::vector<_variant_t>>& sets) {
    CheckOpen();
    ++m_uses;
    BeforeStatement();
    return InStatementSpelling(m_engine, statement.Sql(), [&] { return statement.ExecuteArray(sets); });
}

ResultData _Connection::Run(const CString& text, long commandType,
                            const std::vector<_variant_t>& parameters) {
    CheckOpen();
    std::string sql = text.str();
    bool identifier = vq::db::IsSingleIdentifier(sql);
    if (commandType == adCmdTable) {
        sql = "SELECT * FROM " + sql;
    } else if (identifier && (commandType == adCmdStoredProc || !parameters.empty() ||
                              vq::db::ProcedureStatement(sql, m_engine))) {
        if (auto statement = vq::db::ProcedureStatement(sql, m_engine)) {
            sql = *statement;
        } else if (m_engine == Engine::SQLite) {
            throw _com_error(E_FAIL, CString("no such procedure: " + TrimText(sql)));
        } else {
            std::string call = "{call " + TrimText(sql) + "(";
            for (std::size_t i = 0; i < parameters.size(); ++i)
                call += i ? ",?" : "?";
            sql = call + ")}";
            return RunOne(sql, parameters);
        }
    } else if (identifier && commandType == adCmdUnknown) {
        sql = "SELECT * FROM " + sql;
    }

    vq::db::TranslatedStatement translated = vq::db::TranslateStatement(sql, m_engine);
    if (translated.before.empty())
        return RunOne(translated.sql, parameters);

    // The steps run as one unit with the statement they prepare.
    bool ownTransaction = !m_inTransaction;
    if (ownTransaction)
        BeginTrans();
    try {
        for (const std::string& step : translated.before)
            RunOne(step, {});
        ResultData data = RunOne(translated.sql, parameters);
        if (ownTransaction)
            CommitTrans();
        return data;
    } catch (...) {
        if (ownTransaction && m_inTransaction)
            RollbackTrans();
        throw;
    }
}

_RecordsetPtr _Connection::Execute(const CString& statement, long* recordsAffected, long options) {
    long type = options & ~static_cast<long>(adExecuteNoRecords);
    if (type == 0 || options == adOptionUnspecified)
        type = adCmdText;
    ResultData data = Run(statement, type, {});
    if (recordsAffected)
        *recordsAffected = data.rowsAffected;
    _RecordsetPtr rs;
    rs.CreateInstance();
    if (data.hasResultSet)
        rs->Attach(_ConnectionPtr(weak_from_this().lock()), std::move(data), adOpenStatic);
    return rs;
}

std::vector<CString> _Connection::PrimaryKeyColumns(const CString& table) {
    CheckOpen();
    BeforeStatement(); // the isolation goes before the catalogue's query
    std::string name = table.str();
    if (m_engine == Engine::PostgreSQL && name.find('"') == std::string::npos)
        name = Lower(name); // as PostgreSQL stores an unquoted name
    return vq::db::PrimaryKeysOdbc(m_dbc, name);
}
