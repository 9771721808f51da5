// Opaque handles of the C interface: a slot index, a kind and a generation in one value, so a
// closed, foreign or wrong-kind handle is recognised instead of being followed. Every bit of the
// value is part of the check: the generation takes all the bits a pointer has above index and
// kind (46 on x64, 14 on x86), and a slot whose generation would wrap is retired, never reused, so
// no value is ever issued twice.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vek::capi {

enum class HandleKind : std::uintptr_t { Store = 1, List = 2 };

class CHandleTable {
public:
    using Value = std::uintptr_t;

    // The handle value for a new object; 0 when the table is full.
    Value Add(HandleKind kind, std::shared_ptr<void> object);
    // The object of a live handle of that kind, or null.
    std::shared_ptr<void> Find(Value handle, HandleKind kind) const;
    // Takes the object out; null (and nothing changed) for a handle that is not live.
    std::shared_ptr<void> Remove(Value handle, HandleKind kind);

    static constexpr unsigned kIndexBits = 16;
    static constexpr unsigned kKindBits = 2;
    static constexpr unsigned kGenerationShift = kIndexBits + kKindBits;
    static constexpr unsigned kGenerationBits = sizeof(Value) * 8 - kGenerationShift;
    static constexpr Value kMaxGeneration = (Value{1} << kGenerationBits) - 1;
    static constexpr std::uint32_t kMaxSlots = (1u << kIndexBits) - 1;

    // For tests: gives a live handle's slot the generation `generation` (1 to kMaxGeneration; a
    // slot's generations are otherwise reached one open and close at a time) and returns the
    // handle's new value; 0 (nothing changed) for a handle that is not live or a generation outside.
    Value SetGeneration(Value handle, Value generation);

private:
    struct Slot {
        Value generation = 0;
        HandleKind kind = HandleKind::Store;
        std::shared_ptr<void> object;
    };
    // Index (1-based, 0 stays invalid), kind, generation; null for anything that does not match.
    const Slot* Decode(Value handle, HandleKind kind, std::size_t& index) const;

    mutable std::mutex m_Lock;
    std::vector<Slot> m_Slots;
    std::vector<std::uint32_t> m_Free;  // oldest freed first, so a slot is reused as late as possible
    std::size_t m_FreeHead = 0;
};

// The table of this module, emptied when the module unloads.
CHandleTable& Handles();

}  // namespace vek::capi
