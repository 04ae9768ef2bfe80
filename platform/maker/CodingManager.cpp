#include "platform/maker/CodingManager.h"

#include "platform/base/InputFile.h"
#include "platform/maker/MakerEnvironment.h"
#include "platform/os/SharedLibrary.h"

#include <memory>

namespace vq {
namespace {

using NewCodeFunction = void (*)(CString*);

// Far larger than any coding manager library: a file beyond it is no library of the maker's.
constexpr std::size_t kMaxLibraryBytes = std::size_t{256} << 20;

// The library named in the settings file, loaded at the first use of each call (the settings
// are read at the point of use, so a changed key takes effect at once).
class ConfiguredCodingManager : public CodingManager {
public:
    bool IsLoaded() override { return Load(); }
    CString LoadFault() override { return m_fault; }
    bool HasVersionExport() override {
        return Load() && m_library->Symbol("RizOzaREVaruvoVoziru") != nullptr;
    }
    void NewCode(CString& code) override {
        code.Empty();
        if (!Load())
            return;
        auto function = reinterpret_cast<NewCodeFunction>(m_library->Symbol("VqpdmcodNewCode"));
        if (function)
            function(&code);
    }

private:
    bool Load() {
        m_fault.Empty();
        CString path = ActiveMakerEnvironment().ReadSetting("编码管理", "编码库文件", "");
        path.Trim();
        if (path.IsEmpty()) {
            m_library.reset();
            m_path.Empty();
            return false;
        }
        if (path[0] != '/') {
            CString full;
            if (!ActiveMakerEnvironment().InstallFilePath(path, full))
                return false;
            path = full;
        }
        if (m_library && m_path == path)
            return true;
        m_library.reset();
        m_path.Empty();
        // The loader opens the file without looking at it first: a FIFO would hold the open for
        // ever, and a folder, a device or a huge file would only give its own words.
        const InputFile look = LookAtInputFile(path, kMaxLibraryBytes);
        if (!look.Read()) {
            m_fault = look.why;
            return false;
        }
        auto library = std::make_unique<SharedLibrary>();
        if (!library->Load(path.str())) {
            m_fault = "文件 " + path + " 不能作为库加载: " + CString(library->Error()) + "。";
            return false;
        }
        m_library = std::move(library);
        m_path = path;
        return true;
    }

    std::unique_ptr<SharedLibrary> m_library;
    CString m_path;
    CString m_fault;
};

CodingManager*& Override() {
    static CodingManager* manager = nullptr;
    return manager;
}

} // namespace

CodingManager& ActiveCodingManager() {
    static ConfiguredCodingManager configured;
    return Override() ? *Override() : configured;
}

CodingManager* SetCodingManager(CodingManager* manager) {
    CodingManager* old = Override();
    Override() = manager;
    return old;
}

} // namespace vq
