// How the store reaches path variables ("%VekTessary_2020%"), whose table is built by the product
// layer above it: that layer hands its resolver over when the module loads (product/PathVariables),
// so the store calls it without including anything above itself.
#pragma once

#include <string>

namespace vek {

// Sets portable and expanded from text; the contract of ResolvePathVariables.
using PathResolver = int (*)(std::wstring& portable, std::wstring& expanded, const wchar_t* text, int tableChoice);

// Stores the resolver the store uses from now on; null takes it away again.
void SetPathResolver(PathResolver resolver) noexcept;
// The resolver set, or null while none is: paths then keep their variables.
PathResolver GetPathResolver() noexcept;

}  // namespace vek
