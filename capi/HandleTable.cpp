// The C interface's handle table: handles made, checked and removed under one lock.
#include "capi/HandleTable.h"

namespace vek::capi {

CHandleTable::Value CHandleTable::Add(HandleKind kind, std::shared_ptr<void> object)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::uint32_t index = 0;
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
    // Generation 0 never appears in a handle (a zeroed or small number is never live); a slot at
    // the last generation was retired when it was freed, so this one is below it.
    ++slot.generation;
    slot.kind = kind;
    slot.object = std::move(object);
    return (slot.generation << kGenerationShift) | (static_cast<Value>(kind) << kIndexBits) | index;
}

const CHandleTable::Slot* CHandleTable::Decode(Value handle, HandleKind kind, std::size_t& index) const
{
    index = handle & kMaxSlots;
    const Value k = (handle >> kIndexBits) & ((Value{1} << kKindBits) - 1);
    const Value generation = handle >> kGenerationShift;
    if (index == 0 || index > m_Slots.size() || k != static_cast<Value>(kind))
        return nullptr;
    const Slot& slot = m_Slots[index - 1];
    if (!slot.object || slot.kind != kind || slot.generation != generation)
        return nullptr;
    return &slot;
}

std::shared_ptr<void> CHandleTable::Find(Value handle, HandleKind kind) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::size_t index = 0;
    const Slot* slot = Decode(handle, kind, index);
    return slot != nullptr ? slot->object : nullptr;
}

std::shared_ptr<void> CHandleTable::Remove(Value handle, HandleKind kind)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::size_t index = 0;
    if (Decode(handle, kind, index) == nullptr)
        return nullptr;
    Slot& slot = m_Slots[index - 1];
    std::shared_ptr<void> object = std::move(slot.object);
    slot.object.reset();
    // A slot whose next generation would wrap is retired: its values are never issued again.
    if (slot.generation < kMaxGeneration)
        m_Free.push_back(static_cast<std::uint32_t>(index));
    return object;
}

CHandleTable::Value CHandleTable::SetGeneration(Value handle, Value generation)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::size_t index = 0;
    for (HandleKind kind : {HandleKind::Store, HandleKind::List}) {
        if (Decode(handle, kind, index) != nullptr && generation >= 1 && generation <= kMaxGeneration) {
            m_Slots[index - 1].generation = generation;
            return (generation << kGenerationShift) | (handle & ((Value{1} << kGenerationShift) - 1));
        }
    }
    return 0;
}

CHandleTable& Handles()
{
    static CHandleTable table;  // destroyed at unload, which closes what the host left open
    return table;
}

}  // namespace vek::capi
