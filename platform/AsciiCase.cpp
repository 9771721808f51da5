// Comparisons and folds of the letters A to Z alone.
#include "platform/AsciiCase.h"

namespace vek {

namespace {
// Leaves every character outside A to Z as it is, so "Ä" and "ä" stay different and no locale has
// a say.
constexpr wchar_t Fold(wchar_t c) noexcept { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
}  // namespace

std::wstring LowerAscii(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        c = Fold(c);
    return out;
}

std::wstring UpperAscii(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return out;
}

bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b) noexcept
{
    // Fold maps one character to one, so texts of unequal length cannot match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

std::size_t FindAsciiNoCase(std::wstring_view text, std::wstring_view what) noexcept
{
    // Adding on the left avoids text.size() - what.size(), which would wrap around when what is
    // the longer. An empty what is found at 0, even in an empty text.
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && Fold(text[i + k]) == Fold(what[k]))
            ++k;
        if (k == what.size())
            return i;
    }
    return std::wstring_view::npos;
}

}  // namespace vek
