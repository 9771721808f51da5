// A scope guard: runs a function when the scope it was made in ends, however it ends (an
// exception unwinding it too). For a flag other threads wait on, or a file to remove on every path.
#pragma once

#include <utility>

namespace vek {

// The function must not throw: it runs in a destructor.
template <typename F>
class CScopeExit {
public:
    explicit CScopeExit(F f) : m_F(std::move(f)) {}
    ~CScopeExit() { m_F(); }
    CScopeExit(const CScopeExit&) = delete;
    CScopeExit& operator=(const CScopeExit&) = delete;

private:
    F m_F;
};

}  // namespace vek
