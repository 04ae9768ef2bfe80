#include "core/Settings.h"

#include "core/InstallPath.h"
#include "platform/base/Folders.h"
#include "platform/base/MessageBox.h"
#include "platform/base/NumberText.h"
#include "platform/base/Profile.h"
#include "platform/base/TextCodec.h"

#include <climits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct KeptPath {
    std::mutex mutex;
    int scopes = 0;
    CString path; // found during the scopes; empty until then
};
KeptPath& Kept() {
    static auto* kept = new KeptPath; // settings may be read while the process ends
    return *kept;
}

struct SettingRefusals {
    std::mutex mutex;
    std::set<std::string> said;   // each refusal is said once in a run
    std::vector<CString> pending; // kept while nobody could answer a box
    int laterScopes = 0;
};
SettingRefusals& Refusals() {
    static auto* refusals = new SettingRefusals; // settings may be read while the process ends
    return *refusals;
}

// The text of the value, blanks around it dropped, when it is a whole number within the bounds.
bool WholeWithin(const CString& value, int min, int max, int& number) {
    const CString text = CString(value).Trim(" \t");
    return vq::WholeInt(text.IsEmpty() ? std::string_view("0") : text.str(), number) && number >= min &&
           number <= max;
}

} // namespace

CSettingsCallScope::CSettingsCallScope() {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    ++Kept().scopes;
}

CSettingsCallScope::~CSettingsCallScope() {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    if (--Kept().scopes == 0)
        Kept().path.Empty();
}

CString GetSettingsFilePath() {
    KeptPath& kept = Kept();
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.scopes > 0 && !kept.path.IsEmpty())
            return kept.path;
    }
    char path[MAX_PATH];
    if (!GetInstallFilePath("qent\\spt\\vqpdmcad.ini", path))
        return CString();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.scopes > 0)
        kept.path = path;
    return CString(path);
}

CString SettingsFault() {
    CString folder;
    CString fault = InstallationFault(&folder);
    if (!fault.IsEmpty() || folder.IsEmpty())
        return fault;
    const CString path = vq::NativePath(folder + "/qent/spt/vqpdmcad.ini");
    // A file that cannot be read at all (a folder or a FIFO at its name, one that may not be read)
    // would give every default, the default data source among them.
    const CString unread = vq::ProfileReadFault(path);
    if (!unread.IsEmpty())
        return "配置文件不能读取: " + unread + "\n它的设置读不出来，也不会写入它。";
    const CString encoding = vq::ProfileEncodingFault(path);
    if (encoding.IsEmpty())
        return CString();
    CString text;
    text.Format("配置文件 %s 不是代码页936(GBK)文本: %s。\n"
                "它的设置读不出来，也不会写入它；请把它另存为GBK编码的文本。",
                path, encoding);
    return text;
}

bool SaidSettingsFault() {
    const CString fault = SettingsFault();
    if (fault.IsEmpty()) {
        // Refused values read while nobody could answer (the library's load) are said now, once.
        std::vector<CString> pending;
        {
            std::lock_guard<std::mutex> lock(Refusals().mutex);
            pending.swap(Refusals().pending);
        }
        for (const CString& text : pending)
            vq::ShowMessageBox("错误信息", text, MB_OK);
        return false;
    }
    vq::ShowMessageBox("错误信息", fault, MB_OK);
    return true;
}

extern "C" const char* VqHostInstallationFault() {
    static std::string text; // the host reads it before its next call
    text = SettingsFault().str();
    return text.c_str();
}

CString ReadSetting(LPCTSTR section, LPCTSTR key, LPCTSTR def) {
    CString path = GetSettingsFilePath();
    CString value = path.IsEmpty() ? CString(def) : vq::ReadProfileString(section, key, def, path);
    return CString(vq::TruncateToGbkBytes(value.str(), 99));
}

CSettingRefusalsSaidLater::CSettingRefusalsSaidLater() {
    std::lock_guard<std::mutex> lock(Refusals().mutex);
    ++Refusals().laterScopes;
}

CSettingRefusalsSaidLater::~CSettingRefusalsSaidLater() {
    std::lock_guard<std::mutex> lock(Refusals().mutex);
    --Refusals().laterScopes;
}

CString SettingRefusedText(LPCTSTR section, LPCTSTR key, const CString& value, const CString& expected,
                           const CString& instead) {
    CString text;
    text.Format("配置文件 %s 中 [%s] %s 的值 \"%s\" %s，%s", GetSettingsFilePath(), section, key,
                vq::VisibleText(value.str()).c_str(), expected, instead);
    return text;
}

void SaySettingRefused(LPCTSTR section, LPCTSTR key, const CString& value, const CString& expected,
                       LPCTSTR def) {
    const CString text =
        SettingRefusedText(section, key, value, expected,
                           def && *def ? "使用它的默认值 " + CString(def) + "。" : CString("不使用它。"));
    SettingRefusals& refusals = Refusals();
    {
        std::lock_guard<std::mutex> lock(refusals.mutex);
        if (!refusals.said.insert(text.str()).second)
            return;
        if (refusals.laterScopes > 0) {
            refusals.pending.push_back(text);
            return;
        }
    }
    vq::ShowMessageBox("错误信息", text, MB_OK);
}

int ReadSettingInt(LPCTSTR section, LPCTSTR key, LPCTSTR def, int min, int max) {
    const CString value = ReadSetting(section, key, def);
    int number = 0;
    if (WholeWithin(value, min, max, number))
        return number;
    number = 0;
    vq::LeadingInt(def ? def : "", number);
    // The default itself (the key missing) is the caller's own text.
    if (value == CString(def ? def : ""))
        return number;
    CString expected;
    if (min == INT_MIN && max == INT_MAX)
        expected = "不是整数，或超出了整数的范围";
    else
        expected.Format("不是 %d 到 %d 之间的整数", min, max);
    SaySettingRefused(section, key, value, expected, def);
    return number;
}

BOOL WriteSetting(LPCTSTR section, LPCTSTR key, LPCTSTR value) {
    CString path = GetSettingsFilePath();
    if (path.IsEmpty())
        return FALSE;
    return WritePrivateProfileString(section, key, value, path);
}
