#pragma once
// The lookup index of a catalogue root folder: its entries by folder and file name, compared exactly.
// Open addressing in one array, so that a lookup in a catalogue of hundreds of thousands of files
// costs one probe in that array and the final comparison with the entry itself.

#include <cstdint>
#include <list>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "platform/core/LargeBlocks.h"
#include "projects/catalogue/CBkFileEntry.h"

class EntryNameIndex {
public:
    using Position = std::pmr::list<CBkFileEntry>::iterator;

    // Empties the index and lets its memory go.
    void Clear();
    size_t Count() const { return m_count; }
    void Reserve(size_t entries);
    // Adds the entry unless one of the same names is indexed already (the first one stays).
    void Insert(Position pos);
    // False when no entry has these names.
    bool Find(std::string_view folder, std::string_view name, Position& pos) const;

private:
    struct Slot {
        uint64_t hash = 0;  // 0: empty
        Position pos;
    };

    static uint64_t Hash(std::string_view folder, std::string_view name);
    // Slots for that many entries: half as many again, so that at most two thirds are taken and a
    // lookup ends after a few probes. Any count, not a power of two: a catalogue of 200,000 files
    // needs 300,000 slots (4.8 MB), not 524,288.
    static size_t SlotsFor(size_t entries);
    // Where a hash's probes begin: its high bits scaled to the slot count.
    size_t Home(uint64_t hash) const;
    size_t Next(size_t i) const;
    void Grow(size_t capacity);

    // Megabytes for a large folder: filled at once, so from large blocks (see LargeBlocks.h).
    std::pmr::vector<Slot> m_slots{platform::LargeBlocks()};
    size_t m_count = 0;
};
