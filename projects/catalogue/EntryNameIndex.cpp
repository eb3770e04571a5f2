#include "projects/catalogue/EntryNameIndex.h"

#include <functional>

uint64_t EntryNameIndex::Hash(std::string_view folder, std::string_view name) {
    const uint64_t a = std::hash<std::string_view>()(folder);
    const uint64_t b = std::hash<std::string_view>()(name);
    const uint64_t h = a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    return h == 0 ? 1 : h;
}

void EntryNameIndex::Clear() {
    std::pmr::vector<Slot>(m_slots.get_allocator()).swap(m_slots);
    m_count = 0;
}

void EntryNameIndex::Reserve(size_t entries) {
    size_t capacity = 16;
    while (capacity < entries * 2)
        capacity *= 2;
    if (capacity > m_slots.size())
        Grow(capacity);
}

void EntryNameIndex::Grow(size_t capacity) {
    std::pmr::vector<Slot> old(m_slots.get_allocator());
    old.swap(m_slots);
    m_slots.assign(capacity, Slot());
    const size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.hash == 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].hash != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void EntryNameIndex::Insert(Position pos) {
    if ((m_count + 1) * 2 > m_slots.size())
        Grow(m_slots.empty() ? 16 : m_slots.size() * 2);
    const uint64_t hash = Hash(pos->Folder, pos->FileName);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    for (; m_slots[i].hash != 0; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && slot.pos->FileName == pos->FileName && slot.pos->Folder == pos->Folder)
            return;
    }
    m_slots[i] = Slot{hash, pos};
    ++m_count;
}

bool EntryNameIndex::Find(std::string_view folder, std::string_view name, Position& pos) const {
    if (m_slots.empty())
        return false;
    const uint64_t hash = Hash(folder, name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].hash != 0; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && slot.pos->FileName == name && slot.pos->Folder == folder) {
            pos = slot.pos;
            return true;
        }
    }
    return false;
}
