/*
 * Finds list entries by folder and file name by linear probing in one slot array. Insert grows the
 * array before it probes, so an empty slot always remains and ends each probe loop. Slots hold
 * only a hash and an iterator, and names are compared through the iterator, so an indexed entry
 * must stay in its list, its names unchanged, until Clear.
 */
#include "projects/catalogue/EntryNameIndex.h"

#include <algorithm>
#include <functional>

uint64_t EntryNameIndex::Hash(std::string_view folder, std::string_view name) {
    const uint64_t a = std::hash<std::string_view>()(folder);
    const uint64_t b = std::hash<std::string_view>()(name);
    const uint64_t h = a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    // Zero marks an empty slot, so a real hash of 0 is stored as 1; the name comparison settles
    // any clash.
    return h == 0 ? 1 : h;
}

void EntryNameIndex::Clear() {
    // The swap frees the array, which clear() would keep; both vectors must share one allocator
    // for it.
    std::pmr::vector<Slot>(m_slots.get_allocator()).swap(m_slots);
    m_count = 0;
}

size_t EntryNameIndex::SlotsFor(size_t entries) {
    return std::max<size_t>(16, entries + entries / 2);
}

size_t EntryNameIndex::Home(uint64_t hash) const {
    // The high half of the product lies below the slot count: a hash of 2^63 with 300 slots gives
    // 150.
    return static_cast<size_t>((static_cast<unsigned __int128>(hash) * m_slots.size()) >> 64);
}

size_t EntryNameIndex::Next(size_t i) const {
    return i + 1 == m_slots.size() ? 0 : i + 1;
}

void EntryNameIndex::Reserve(size_t entries) {
    const size_t capacity = SlotsFor(entries);
    if (capacity > m_slots.size())
        Grow(capacity);
}

void EntryNameIndex::Grow(size_t capacity) {
    std::pmr::vector<Slot> old(m_slots.get_allocator());
    old.swap(m_slots);
    m_slots.assign(capacity, Slot());
    for (const Slot& slot : old) {
        if (slot.hash == 0)
            continue;
        size_t i = Home(slot.hash);
        while (m_slots[i].hash != 0)
            i = Next(i);
        m_slots[i] = slot;
    }
}

void EntryNameIndex::Insert(Position pos) {
    // With 16 slots, the twelfth entry needs 18, so the array doubles to 32.
    if (SlotsFor(m_count + 1) > m_slots.size())
        Grow(std::max(SlotsFor(m_count + 1), m_slots.size() * 2));
    const uint64_t hash = Hash(pos->Folder, pos->FileName);
    size_t i = Home(hash);
    for (; m_slots[i].hash != 0; i = Next(i)) {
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
    for (size_t i = Home(hash); m_slots[i].hash != 0; i = Next(i)) {
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && slot.pos->FileName == name && slot.pos->Folder == folder) {
            pos = slot.pos;
            return true;
        }
    }
    return false;
}
