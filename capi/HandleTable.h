// Opaque handles of the C interface: a slot index, a kind and a generation in one value, so a
// closed, foreign or wrong-kind handle is recognised instead of being followed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vek::capi {

enum class HandleKind : std::uint32_t { Store = 1, List = 2 };

class CHandleTable {
public:
    // The handle value for a new object; 0 when the table is full.
    std::uint32_t Add(HandleKind kind, std::shared_ptr<void> object);
    // The object of a live handle of that kind, or null.
    std::shared_ptr<void> Find(std::uint32_t handle, HandleKind kind) const;
    // Takes the object out; null (and nothing changed) for a handle that is not live.
    std::shared_ptr<void> Remove(std::uint32_t handle, HandleKind kind);

    static constexpr std::uint32_t kIndexBits = 16;
    static constexpr std::uint32_t kKindBits = 2;
    static constexpr std::uint32_t kMaxSlots = (1u << kIndexBits) - 1;

private:
    struct Slot {
        std::uint32_t generation = 0;
        HandleKind kind = HandleKind::Store;
        std::shared_ptr<void> object;
    };
    // Index (1-based, 0 stays invalid), kind, generation; null for anything that does not match.
    const Slot* Decode(std::uint32_t handle, HandleKind kind, std::size_t& index) const;

    mutable std::mutex m_Lock;
    std::vector<Slot> m_Slots;
    std::vector<std::uint32_t> m_Free;  // oldest freed first, so a slot is reused as late as possible
    std::size_t m_FreeHead = 0;
};

// The table of this module, emptied when the module unloads.
CHandleTable& Handles();

}  // namespace vek::capi
