/*
 * Stands in for the Win32 registry calls with one text file per root key (HKEY_CLASSES_ROOT,
 * HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS) in RegistryStoreFolder; each line is a key or
 * a value, with names and bytes in hex. Every call takes g_mutex, loads the whole root file into a
 * KeyMap through Load and works on that map. When it changed something, it writes the whole map
 * back with Save. Nothing is kept between calls except the table of opened handles, each a root
 * and a lower-cased path. Keys and values are found without regard to case and keep their first
 * spelling.
 */
#include "platform/os/RegistryStore.h"

#include "platform/base/File.h"
#include "platform/base/Folders.h"
#include "platform/base/InputFile.h"
#include "platform/base/TerminalText.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Value {
    std::string name;
    DWORD kind = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::string path; // as first written, components joined by '\'
    std::vector<Value> values;
};

// The keys of one root, by lower-cased path ("" is the root itself).
using KeyMap = std::map<std::string, Key>;

// What an opened key handle stands for. The value calls check access: KEY_QUERY_VALUE to read,
// KEY_SET_VALUE to change or delete.
struct Handle {
    int root = 0;        // index of the root key
    std::string path;    // lower-cased path below the root
    std::string spelled; // path as the caller spelled it
    REGSAM access = 0;
};

// Every registry call holds this for its whole run, covering the load, change and save of the root
// file and g_handles.
std::mutex g_mutex;
std::map<std::uintptr_t, Handle> g_handles;
// Opened handles are numbers counting up from here in steps of 8, well below the root values, so
// RootIndex tells the two apart.
std::uintptr_t g_nextHandle = 0x1000;

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS"};

// Maps the four predefined root handles to kRootNames: HKEY_LOCAL_MACHINE, 0x80000002, gives 2.
// Anything else, an opened handle included, gives -1.
int RootIndex(HKEY key) {
    const auto v = reinterpret_cast<std::uintptr_t>(key);
    if (v >= 0x80000000u && v <= 0x80000003u)
        return static_cast<int>(v - 0x80000000u);
    return -1;
}

std::string Lower(std::string s) {
    CString text(std::move(s));
    text.MakeLower();
    return text.str();
}

// The components of a sub-key name; empty components (doubled or outer separators) are dropped.
std::vector<std::string> Split(const char* subKey) {
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = subKey ? subKey : ""; *p; ++p) {
        if (*p == '\\') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

// Puts '\' between the parts and none in front when base is empty: "" with {Software, Vq} gives
// Software\Vq.
std::string Join(const std::string& base, const std::vector<std::string>& parts) {
    std::string path = base;
    for (const std::string& part : parts) {
        if (!path.empty())
            path += '\\';
        path += part;
    }
    return path;
}

// Two lower-case digits per byte, high half first: the bytes 0x3A 0x01 give 3a01.
std::string Hex(const BYTE* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

std::string Hex(const std::string& s) {
    return Hex(reinterpret_cast<const BYTE*>(s.data()), s.size());
}

// Accepts either case; an odd length or a non-hex character fails. "-" stands for no bytes because
// the line reader splits at blanks and would not see an empty field.
bool Unhex(const std::string& text, std::vector<BYTE>& out) {
    if (text == "-") { // no bytes
        out.clear();
        return true;
    }
    if (text.size() % 2)
        return false;
    out.clear();
    out.reserve(text.size() / 2);
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]);
        const int lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

// Writes "-" for an empty text so every field of a line has at least one character; the root's
// path "" is written as K -.
std::string HexOrDash(const std::string& s) {
    return s.empty() ? std::string("-") : Hex(s);
}

// Empty when there is no folder for the store.
std::filesystem::path RootFile(int root) {
    const CString folder = vq::RegistryStoreFolder();
    if (folder.IsEmpty())
        return std::filesystem::path();
    return std::filesystem::path(folder.str()) / (std::string(kRootNames[root]) + ".reg");
}

// A store file is small (a few keys of a few programs): a larger one is none.
constexpr std::size_t kMaxStoreBytes = std::size_t{16} << 20;
constexpr const char* kStoreHeader = "VQREG 1";

// A value's kind as written: decimal digits within a DWORD.
bool ParseKind(const std::string& text, DWORD& kind) {
    // Allowing at most ten digits keeps std::stoull within range, and the check after it refuses
    // 4294967296, one above the largest DWORD.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long v = std::stoull(text);
    if (v > 0xFFFFFFFFull)
        return false;
    kind = static_cast<DWORD>(v);
    return true;
}

// Says once per file and fault, on standard error, why a store file is neither read nor written:
// the registry's callers show nothing (they only learn a result code).
void SayOnce(const CString& why) {
    static std::set<std::string> said;
    if (said.insert(why.str()).second)
        std::fprintf(stderr, "vqdesigntask: %s 其中的注册表项既不读取，也不会改写。\n",
                     vq::TerminalText(why.str()).c_str());
}

// The keys of one root, as its file holds them (none when there is no file). Anything but a file
// of this layout read whole (a FIFO or a folder at its name, a file that may not be read or is too
// large, a line that is not the store's) gives ERROR_CANTREAD or ERROR_REGISTRY_CORRUPT: the file
// is then never written either, so that no value of it is lost by a change of another.
LONG Load(int root, KeyMap& keys) {
    keys.clear();
    // The root key "" exists in every result, even when there is no folder or no file.
    keys[""] = Key{};
    const std::filesystem::path file = RootFile(root);
    if (file.empty())
        return ERROR_SUCCESS;
    const vq::InputFile read =
        vq::ReadInputFile(CString(file.string()), {kMaxStoreBytes, vq::InputText::Bytes});
    if (read.Missing())
        return ERROR_SUCCESS;
    if (!read.Read()) {
        SayOnce(read.why);
        return ERROR_CANTREAD;
    }
    const std::vector<std::string> lines = vq::SplitLines(read.text);
    Key* current = &keys[""];
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string tag, first, second, third, rest;
        // Splits each line at blanks into at most five fields. A K line must hold exactly one
        // field after the tag and a V line exactly three, so a surplus field makes the line
        // corrupt.
        fields >> tag >> first >> second >> third >> rest;
        std::vector<BYTE> bytes;
        bool ok = false;
        if (i == 0) {
            ok = lines[i] == kStoreHeader;
        } else if (tag == "K" && second.empty()) {
            ok = Unhex(first, bytes);
            if (ok) {
                const std::string path(bytes.begin(), bytes.end());
                // Lines naming the same key in another case merge into one entry, whose spelling
                // becomes that of the last such line.
                Key& key = keys[Lower(path)];
                key.path = path;
                current = &key;
            }
        } else if (tag == "V" && rest.empty()) {
            Value value;
            ok = Unhex(first, bytes) && ParseKind(second, value.kind) && Unhex(third, value.data);
            if (ok) {
                value.name.assign(bytes.begin(), bytes.end());
                // Values belong to the key of the nearest K line above them, or to the root before
                // any K line.
                current->values.push_back(std::move(value));
            }
        }
        if (!ok) {
            CString why;
            why.Format("注册表文件 %s 的第 %zu 行不是注册表项。", file.string().c_str(), i + 1);
            SayOnce(why);
            // Dropping what was read keeps a corrupt file from being half used. Every caller
            // returns this code before any Save, so the file stays as it is.
            keys.clear();
            keys[""] = Key{};
            return ERROR_REGISTRY_CORRUPT;
        }
    }
    return ERROR_SUCCESS;
}

bool Save(int root, const KeyMap& keys) {
    std::error_code ec;
    const std::filesystem::path file = RootFile(root);
    if (file.empty())
        return false;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ostringstream out;
    out << "VQREG 1\n";
    for (const auto& [lower, key] : keys) {
        out << "K " << HexOrDash(key.path) << "\n";
        for (const Value& v : key.values)
            out << "V " << HexOrDash(v.name) << " " << v.kind << " " << Hex(v.data.data(), v.data.size())
                << (v.data.empty() ? "-" : "") << "\n";
    }
    // A full disk leaves the stored keys as they were.
    return vq::ReplaceFileContent(CString(file.string()), out.str());
}

// Where a key handle points: its root and lower-cased path; false for an unknown handle.
bool Resolve(HKEY key, Handle& out) {
    const int root = RootIndex(key);
    if (root >= 0) {
        // A root handle has every access right and stands for the path "" of its file.
        out = Handle{root, "", "", KEY_ALL_ACCESS};
        return true;
    }
    const auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == g_handles.end())
        return false;
    out = it->second;
    return true;
}

HKEY NewHandle(const Handle& handle) {
    const std::uintptr_t id = g_nextHandle;
    g_nextHandle += 8;
    g_handles[id] = handle;
    return reinterpret_cast<HKEY>(id);
}

Value* FindValue(Key& key, const char* name) {
    const std::string wanted = Lower(name ? name : "");
    for (Value& v : key.values)
        if (Lower(v.name) == wanted)
            return &v;
    return nullptr;
}

bool HasSubKeys(const KeyMap& keys, const std::string& path) {
    // The trailing '\' keeps a sibling from counting: for software\vq, the key software\vq\x is
    // below it but software\vqx is not. For the root, every other key counts.
    const std::string prefix = path.empty() ? std::string() : path + "\\";
    for (const auto& [lower, key] : keys)
        if (!lower.empty() && lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

} // namespace

CString vq::RegistryStoreFolder() {
    // With no folder, RootFile is empty: reads find only empty roots, and every change fails with
    // ERROR_CANTWRITE.
    const CString system = vq::SystemFolder();
    if (!system.IsEmpty())
        return system + "/registry";
    // Without a home the store is the user's own, in the working folder: never a name in the
    // shared temporary folder, which another user could have made first.
    const CString folder = vq::WorkingFolder() + "registry";
    return vq::InPrivateWorkingFolder(folder + "/") ? folder : CString();
}

LONG RegCreateKeyEx(HKEY parent, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void*, PHKEY result,
                    LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    Handle base;
    if (!Resolve(parent, base))
        return ERROR_INVALID_HANDLE;
    KeyMap keys;
    if (const LONG loaded = Load(base.root, keys))
        return loaded;
    // The handle's key may have been deleted through another handle since it was opened, so its
    // path is looked up again.
    if (!keys.count(base.path))
        return ERROR_KEY_DELETED;
    const std::vector<std::string> parts = Split(subKey);
    std::string spelled = keys[base.path].path;
    bool created = false;
    for (const std::string& part : parts) {
        // Each part is matched without case against existing keys, and an existing key's first
        // spelling is kept, with new parts added below it. With Software\Vq stored, creating
        // SOFTWARE\vq\New stores Software\Vq\New, and any missing key in between is created too.
        spelled = Join(spelled, {part});
        const std::string lower = Lower(spelled);
        auto it = keys.find(lower);
        if (it == keys.end()) {
            keys[lower].path = spelled;
            created = true;
        } else {
            spelled = it->second.path;
        }
    }
    // The file is written only when a key was added. Opening an existing key, or passing an empty
    // sub-key name that gives the parent itself, leaves it untouched.
    if (created && !Save(base.root, keys))
        return ERROR_CANTWRITE;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(Handle{base.root, Lower(spelled), spelled, access});
    return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY parent, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    Handle base;
    if (!Resolve(parent, base))
        return ERROR_INVALID_HANDLE;
    KeyMap keys;
    if (const LONG loaded = Load(base.root, keys))
        return loaded;
    if (!keys.count(base.path))
        return ERROR_KEY_DELETED;
    // Unlike RegCreateKeyEx, this creates nothing; the access asked for is only recorded in the
    // handle for the value calls to check.
    const std::string path = Lower(Join(base.path, Split(subKey)));
    const auto it = keys.find(path);
    if (it == keys.end())
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(Handle{base.root, path, it->second.path, access});
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Root handles are never entered in g_handles and always close. A second close of an opened
    // handle gives ERROR_INVALID_HANDLE.
    if (RootIndex(key) >= 0)
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_handles.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD, LPDWORD kind, LPBYTE data, LPDWORD size) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Handle handle;
    if (!Resolve(key, handle))
        return ERROR_INVALID_HANDLE;
    if (!(handle.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    // A buffer without a size is refused. With no buffer the call only reports the kind and size,
    // the usual way to learn how much to allocate.
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    KeyMap keys;
    if (const LONG loaded = Load(handle.root, keys))
        return loaded;
    auto it = keys.find(handle.path);
    if (it == keys.end())
        return ERROR_KEY_DELETED;
    const Value* value = FindValue(it->second, name);
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (kind)
        *kind = value->kind;
    const auto needed = static_cast<DWORD>(value->data.size());
    if (data) {
        // Too small a buffer gets nothing copied: for a 10-byte value and *size 4, *size becomes
        // 10 and ERROR_MORE_DATA is returned.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(data, value->data.data(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD kind, const BYTE* data, DWORD size) {
    if (size && !data)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    Handle handle;
    if (!Resolve(key, handle))
        return ERROR_INVALID_HANDLE;
    if (!(handle.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    KeyMap keys;
    if (const LONG loaded = Load(handle.root, keys))
        return loaded;
    auto it = keys.find(handle.path);
    if (it == keys.end())
        return ERROR_KEY_DELETED;
    Value* value = FindValue(it->second, name);
    // A new value keeps the caller's spelling of its name; an existing one keeps its first
    // spelling, and only its kind and bytes change.
    if (!value) {
        it->second.values.push_back(Value{name ? name : "", kind, {}});
        value = &it->second.values.back();
    }
    value->kind = kind;
    value->data.assign(data, data + size);
    return Save(handle.root, keys) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteValue(HKEY key, LPCSTR name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Handle handle;
    if (!Resolve(key, handle))
        return ERROR_INVALID_HANDLE;
    if (!(handle.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    KeyMap keys;
    if (const LONG loaded = Load(handle.root, keys))
        return loaded;
    auto it = keys.find(handle.path);
    if (it == keys.end())
        return ERROR_KEY_DELETED;
    Value* value = FindValue(it->second, name);
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    auto& values = it->second.values;
    values.erase(values.begin() + (value - values.data()));
    return Save(handle.root, keys) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteKey(HKEY parent, LPCSTR subKey) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Handle base;
    if (!Resolve(parent, base))
        return ERROR_INVALID_HANDLE;
    const std::vector<std::string> parts = Split(subKey);
    if (parts.empty())
        return ERROR_ACCESS_DENIED; // a key is not deleted through a handle of itself
    KeyMap keys;
    if (const LONG loaded = Load(base.root, keys))
        return loaded;
    const std::string path = Lower(Join(base.path, parts));
    if (!keys.count(path))
        return ERROR_FILE_NOT_FOUND;
    // Only a key with no keys below it is deleted. Handles still open on it stay in g_handles, and
    // the calls through them then return ERROR_KEY_DELETED.
    if (HasSubKeys(keys, path))
        return ERROR_ACCESS_DENIED;
    keys.erase(path);
    return Save(base.root, keys) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}
