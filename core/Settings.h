// The settings file "qent\spt\vqpdmcad.ini" below the installation folder, shared with the host
// client. Every read and write goes to the file at the moment it is made (a read reuses the last
// parse of the file while the file is unchanged).
#pragma once

#include "platform/base/String.h"

#include <climits>

// The native path of the settings file; empty after the installation-folder message. While an
// entry call runs (a CSettingsCallScope lives) the file is found once and its path kept: every
// decision reads several settings, and finding the file reads vqpdm.txt and looks up each folder
// of the path without regard to case.
CString GetSettingsFilePath();

// What keeps the settings from being read, without showing anything: the installation's fault
// (InstallationFault), a settings file that cannot be read at all (a folder, a FIFO, a file that
// may not be read or is too large), or one that is not code page 936 text (one saved in UTF-8,
// say), named with what is wrong with it. Empty when the settings can be read, and when no
// installation is named at all (the entry call says so itself).
CString SettingsFault();
// Says SettingsFault in one box, as an entry call does before it reads or writes any setting;
// true when there was something to say (the call then ends without opening anything). Without a
// fault, the values refused while the library was loaded are said (see SaySettingRefused).
bool SaidSettingsFault();

extern "C" {
// The host's question before a run that nobody answers (--list, --headless, --script): the text of
// SettingsFault in UTF-8, empty when there is none. Valid until the next call.
const char* VqHostInstallationFault();
}

// Keeps the settings file's path for as long as it lives (scopes may nest; the path is found again
// once the outermost ends, so an installation moved between two calls is followed).
class CSettingsCallScope {
public:
    CSettingsCallScope();
    ~CSettingsCallScope();
    CSettingsCallScope(const CSettingsCallScope&) = delete;
    CSettingsCallScope& operator=(const CSettingsCallScope&) = delete;
};

// The value (def when the file, section or key is missing), read through a 100-byte buffer: at most
// 99 bytes of the file's code page 936 text, cut before a character that would not fit.
CString ReadSetting(LPCTSTR section, LPCTSTR key, LPCTSTR def);
// The whole number of ReadSetting's text (blanks around it dropped; an empty value is 0) when it
// lies within [min, max]. A value that is no whole number ("7天", "abc") or lies outside (a number
// beyond the range of int among them) is never clamped: it is said once (SaySettingRefused) and
// the default is used, as it is when the file, section or key is missing.
int ReadSettingInt(LPCTSTR section, LPCTSTR key, LPCTSTR def, int min = INT_MIN, int max = INT_MAX);
// Says in one box, once in a run, that the settings file's value of the key is not used: the box
// names the file, the section and key, the value, what is wrong with it (`expected`, as in "不是
// 1 到 65535 之间的整数") and the default used instead. While a CSettingRefusalsSaidLater lives the
// box waits for the next entry call's SaidSettingsFault.
void SaySettingRefused(LPCTSTR section, LPCTSTR key, const CString& value, const CString& expected,
                       LPCTSTR def);
// "配置文件 <file> 中 [<section>] <key> 的值 "<value>" <expected>，<instead>": the value with what cannot
// be seen in it written out.
CString SettingRefusedText(LPCTSTR section, LPCTSTR key, const CString& value, const CString& expected,
                           const CString& instead);
// The library reads some settings as it is loaded, when nobody could answer a box: what it refuses
// meanwhile is said at the next entry call.
class CSettingRefusalsSaidLater {
public:
    CSettingRefusalsSaidLater();
    ~CSettingRefusalsSaidLater();
    CSettingRefusalsSaidLater(const CSettingRefusalsSaidLater&) = delete;
    CSettingRefusalsSaidLater& operator=(const CSettingRefusalsSaidLater&) = delete;
};
// Writes the value; FALSE when the settings file cannot be found or written.
BOOL WriteSetting(LPCTSTR section, LPCTSTR key, LPCTSTR value);
