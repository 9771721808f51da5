// Drawing storage: the product module keeps configurations inside the current drawing.
#include "config/CfgReader.h"

#include "base/NoThrow.h"
#include "platform/Modules.h"
#include "platform/Once.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <mutex>
#include <utility>

namespace vek {

namespace {

using WriteToDrawingFn = int (*)(const wchar_t*, const wchar_t*);

// Looked for at the first use in the process and never again, found or not. The module found is
// pinned: the remembered address must stay callable when whoever loaded the module frees it.
WriteToDrawingFn DrawingExport()
{
    static COnceFlag once;
    static WriteToDrawingFn function = nullptr;
    CallOnce(once, [] {
        HMODULE module = PinLoadedModule(L"VekTessary.dll");
        if (module == nullptr)
            module = PinLoadedModule(L"VekApi.dll");
        FARPROC f = module != nullptr ? ResolveExport(module, "WriteConfigurationToDrawing") : nullptr;
        function = reinterpret_cast<WriteToDrawingFn>(reinterpret_cast<void*>(f));
    });
    return function;
}

}  // namespace

int CCfgReader::SetSaveToDrawing(int value) noexcept { return std::exchange(m_IsSavedInDrawing, value); }

std::wstring CCfgReader::MakeDrawingConfigName(const wchar_t* path)
{
    return NoThrow(std::wstring(), [&]() -> std::wstring {
        if (path == nullptr || *path == L'\0')
            return {};
        std::wstring name(path);
        name = PathFileName(name);
        const std::size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos) {
            const std::wstring_view ext = std::wstring_view(name).substr(dot);
            for (const wchar_t* cut : {L".dat", L".def", L".cfg", L".ini", L".txt"}) {
                if (EqualsOrdinalNoCase(ext, cut)) {
                    name.resize(dot);
                    break;
                }
            }
        }
        return UpperLinguistic(name);
    });
}

int CCfgReader::WriteToDrawing()
{
    return NoThrow(0, [&] {
        Settle();
        WriteToDrawingFn write = DrawingExport();
        if (write == nullptr || m_File.empty())
            return 0;
        CStringArray lines;
        for (const std::wstring& line : m_Data) {
            if (line.empty())
                continue;
            if (line[0] == L';' || line[0] == L'/')
                break;
            lines.Add(line);
        }
        std::wstring text;
        JoinLines(lines, text);
        const std::wstring name = MakeDrawingConfigName(m_File.c_str());
        return write(name.c_str(), text.c_str());
    });
}

}  // namespace vek
