/*
 * Gives out 32-bit numbers for shared objects and refuses a number once its object is removed.
 * From the low bits up, a handle holds a slot index counted from 1, the kind and a generation. Add
 * raises the generation whenever it fills a slot, so Decode can tell an old handle from the slot's
 * present one. Find returns a shared pointer, so an object in use on one thread survives its
 * removal by another.
 */
#include "capi/HandleTable.h"

namespace vek::capi {

namespace {
constexpr std::uint32_t kGenerationShift = CHandleTable::kIndexBits + CHandleTable::kKindBits;
constexpr std::uint32_t kGenerationMask = (1u << (32 - kGenerationShift)) - 1;
}  // namespace

std::uint32_t CHandleTable::Add(HandleKind kind, std::shared_ptr<void> object)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::uint32_t index = 0;
    // Freed slots are reused oldest first, which spreads the generations over many slots: after
    // slots 3 and 5 are removed in that order, the next two calls get 3 and then 5.
    if (m_FreeHead < m_Free.size()) {
        index = m_Free[m_FreeHead++];
        if (m_FreeHead == m_Free.size()) {
            m_Free.clear();
            m_FreeHead = 0;
        }
    } else {
        if (m_Slots.size() >= kMaxSlots)
            return 0;
        m_Slots.emplace_back();
        index = static_cast<std::uint32_t>(m_Slots.size());
    }
    Slot& slot = m_Slots[index - 1];
    // Generation 0 never appears in a handle: a zeroed or small number is never live.
    slot.generation = (slot.generation + 1) & kGenerationMask;
    // After the highest generation the count goes on at 1, so a very old handle can match again
    // once its slot has been through all of them.
    if (slot.generation == 0)
        slot.generation = 1;
    slot.kind = kind;
    slot.object = std::move(object);
    return (slot.generation << kGenerationShift) | (static_cast<std::uint32_t>(kind) << kIndexBits) | index;
}

// The caller must hold m_Lock, also for as long as it uses the slot returned.
const CHandleTable::Slot* CHandleTable::Decode(std::uint32_t handle, HandleKind kind, std::size_t& index) const
{
    // kMaxSlots serves as the bit mask here and as the limit in Add, so it must stay a number
    // whose index bits are all ones.
    index = handle & kMaxSlots;
    const std::uint32_t k = (handle >> kIndexBits) & ((1u << kKindBits) - 1);
    const std::uint32_t generation = handle >> kGenerationShift;
    if (index == 0 || index > m_Slots.size() || k != static_cast<std::uint32_t>(kind))
        return nullptr;
    const Slot& slot = m_Slots[index - 1];
    if (!slot.object || slot.kind != kind || slot.generation != generation)
        return nullptr;
    return &slot;
}

std::shared_ptr<void> CHandleTable::Find(std::uint32_t handle, HandleKind kind) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::size_t index = 0;
    const Slot* slot = Decode(handle, kind, index);
    return slot != nullptr ? slot->object : nullptr;
}

std::shared_ptr<void> CHandleTable::Remove(std::uint32_t handle, HandleKind kind)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::size_t index = 0;
    if (Decode(handle, kind, index) == nullptr)
        return nullptr;
    // Moved out to the caller, so if this was the last reference the object is destroyed after the
    // lock is released. The generation stays in the slot for the next Add to raise.
    std::shared_ptr<void> object = std::move(m_Slots[index - 1].object);
    m_Slots[index - 1].object.reset();
    m_Free.push_back(static_cast<std::uint32_t>(index));
    return object;
}

CHandleTable& Handles()
{
    static CHandleTable table;  // destroyed at unload, which closes what the host left open
    return table;
}

}  // namespace vek::capi
