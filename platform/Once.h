// One-time initialisation on the system's own primitive. std::call_once of this toolchain keeps
// thread-local state of the static runtime that is never given back when the module unloads.
#pragma once

#include "base/Win.h"

#include <exception>
#include <type_traits>

namespace vek {

class COnceFlag {
public:
    constexpr COnceFlag() noexcept = default;
    COnceFlag(const COnceFlag&) = delete;
    COnceFlag& operator=(const COnceFlag&) = delete;

    INIT_ONCE m_Once = INIT_ONCE_STATIC_INIT;
};

namespace detail {

template <typename F>
struct OnceContext {
    F* f;
    std::exception_ptr error;

    static BOOL WINAPI Run(PINIT_ONCE, PVOID parameter, PVOID*)
    {
        auto* c = static_cast<OnceContext*>(parameter);
        try {
            (*c->f)();
            return TRUE;
        } catch (...) {
            c->error = std::current_exception();
            return FALSE;
        }
    }
};

}  // namespace detail

// Runs f exactly once per flag; other callers wait for it. When f throws, the flag stays unset
// (a later call tries again) and the exception reaches the caller, as with std::call_once.
template <typename F>
void CallOnce(COnceFlag& flag, F&& f)
{
    using Fn = std::remove_reference_t<F>;
    detail::OnceContext<Fn> context{&f, nullptr};
    ::InitOnceExecuteOnce(&flag.m_Once, &detail::OnceContext<Fn>::Run, &context, nullptr);
    if (context.error)
        std::rethrow_exception(context.error);
}

}  // namespace vek
