// Reads the names a PE module exports, straight from its file.
#pragma once

#include <string>
#include <vector>

namespace vek::test {

// The export names of the module file; empty when it has none or is no PE file.
std::vector<std::string> ReadExportNames(const std::wstring& path);
// A C++ name in readable form, or the name itself when it is no C++ name.
std::string Demangle(const std::string& name);

}  // namespace vek::test
