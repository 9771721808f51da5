// Writes small ZIP archives (stored or deflated entries) for CUIx tests.
#pragma once

#include <string>
#include <vector>

namespace vek::test {

struct ZipPart {
    std::string name;     // as the archive names it (UTF-8)
    std::string data;
    bool deflate = true;
};

// The archive's bytes.
std::string MakeZip(const std::vector<ZipPart>& parts);

}  // namespace vek::test
