// Registry export files ("REGEDIT4") read as configuration files.
#include "config/CfgReader.h"

#include "base/NoThrow.h"
#include "config/CfgText.h"

namespace vek {

int CCfgReader::ConvertRegedit4(std::wstring& text)
{
    return NoThrow(0, [&] {
        const AnsiDecoder ansi = [](const std::string& bytes) {
            std::wstring out;
            const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
            if (n > 0) {
                out.resize(static_cast<std::size_t>(n));
                ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
            }
            return out;
        };
        return ConvertRegedit4Text(text, ansi) ? 1 : 0;
    });
}

}  // namespace vek
