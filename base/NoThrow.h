// The library's one no-throw boundary: a function that lets no exception out (an export, a check,
// a cache fill) runs its body through NoThrow, and the call says what the function gives instead.
#pragma once

#include <type_traits>
#include <utility>

namespace vek {

// body's result, or fallback when body throws (out of memory, a length past a container's
// limit). The fallback becomes the result without throwing: a number, a null pointer, an empty
// value.
template <typename Fallback, typename Body>
auto NoThrow(Fallback fallback, Body&& body) noexcept -> std::invoke_result_t<Body&>
{
    using Result = std::invoke_result_t<Body&>;
    static_assert(!std::is_void_v<Result>, "a body that gives nothing takes no fallback");
    static_assert(std::is_nothrow_constructible_v<Result, Fallback&&>, "the fallback must not throw");
    try {
        return body();
    } catch (...) {
        return Result(std::move(fallback));
    }
}

// Runs body; when it throws, the rest of it is skipped and nothing else happens.
template <typename Body>
void NoThrow(Body&& body) noexcept
{
    static_assert(std::is_void_v<std::invoke_result_t<Body&>>, "a body with a result takes a fallback");
    try {
        body();
    } catch (...) {
    }
}

// body's result, or when body throws what onThrow gives: for a boundary that clears its outputs
// or undoes a half-made change before it fails. onThrow must not throw.
template <typename OnThrow, typename Body>
auto NoThrowOr(OnThrow&& onThrow, Body&& body) noexcept -> std::invoke_result_t<Body&>
{
    using Result = std::invoke_result_t<Body&>;
    static_assert(std::is_convertible_v<std::invoke_result_t<OnThrow&>, Result>, "onThrow gives the body's result");
    try {
        return body();
    } catch (...) {
        if constexpr (std::is_void_v<Result>)
            onThrow();
        else
            return onThrow();
    }
}

}  // namespace vek
