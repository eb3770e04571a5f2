/*
 * Turns each selection command into flag changes on record rows and adjusts the count and byte
 * total as single rows flip, so neither needs a walk over the list. select() first settles what
 * the previous command left, then marks the new rows. Chosen() reads a row's two flags in the
 * light of m_latestCommand, so flags and command must change together. MatchRows() sizes the flags
 * to the model and drops the choice.
 */
#include "restore/zipview/ZipRowSelection.h"

#include <algorithm>

#include "restore/zipview/ZipRecordModel.h"

namespace restore {

ZipRowSelection::ZipRowSelection(ZipRecordModel* model, QObject* parent)
    : QItemSelectionModel(model, parent), m_records(model) {
    MatchRows();
    // the model's rows were replaced: none of the new ones is chosen
    connect(model, &QAbstractItemModel::modelReset, this, &ZipRowSelection::MatchRows);
}

// No signal goes out from here, so whoever replaces the rows has to refresh its own display of the
// choice.
void ZipRowSelection::MatchRows() {
    m_flags.assign(static_cast<size_t>(m_records->rowCount()), 0);
    m_latest.clear();
    m_count = 0;
    m_bytes = 0;
}

// With Toggle, a row that is kept and in the latest rows (flags 3) reads as not chosen, one only
// in the latest rows (flags 2) as chosen. A row without kLatest reads as its kKept bit whatever
// the command.
bool ZipRowSelection::Chosen(uint8_t flags) const {
    // the two parts read together as the base class reads its committed and current selections
    bool chosen = flags & kKept;
    const bool latest = flags & kLatest;
    if ((m_latestCommand & Deselect) && chosen)
        chosen = !latest;
    else if (m_latestCommand & Toggle)
        chosen = chosen != latest;
    else if ((m_latestCommand & Select) && !chosen)
        chosen = latest;
    return chosen;
}

bool ZipRowSelection::IsRecordChosen(uint32_t recordRow) const {
    return recordRow < m_flags.size() && Chosen(m_flags[recordRow]);
}

bool ZipRowSelection::IsChosen(int listRow) const {
    return listRow >= 0 && listRow < m_records->rowCount() && IsRecordChosen(m_records->RowAt(listRow));
}

std::vector<uint32_t> ZipRowSelection::ChosenRecords() const {
    std::vector<uint32_t> chosen;
    if (m_count == 0) return chosen;
    chosen.reserve(static_cast<size_t>(m_count));
    for (const uint32_t row : m_records->Order())
        if (Chosen(m_flags[row])) chosen.push_back(row);
    return chosen;
}

void ZipRowSelection::Account(uint32_t recordRow, bool before, bool after) {
    if (before == after) return;
    m_changed = true;
    const uint64_t size = m_records->RecordSize(recordRow);
    if (after) {
        ++m_count;
        m_bytes += size;
    } else {
        --m_count;
        m_bytes -= size;
    }
}

// Only the rows in m_latest need folding, as the others read the same under any command. Count and
// bytes stay, since no row's meaning changes.
void ZipRowSelection::Keep() {
    for (const uint32_t row : m_latest) m_flags[row] = Chosen(m_flags[row]) ? kKept : 0;
    m_latest.clear();
}

void ZipRowSelection::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
    if (command == NoUpdate) return;
    if (m_flags.size() != static_cast<size_t>(m_records->rowCount())) MatchRows();
    m_changed = false;
    if (command & Clear) {
        m_changed = m_count > 0;
        std::fill(m_flags.begin(), m_flags.end(), uint8_t{0});
        m_latest.clear();
        m_count = 0;
        m_bytes = 0;
    }
    if (!(command & Current)) Keep();
    if (command & (Toggle | Select | Deselect)) {
        // the last command's rows give way to this command's
        for (const uint32_t row : m_latest) {
            // Read under the previous m_latestCommand, which is therefore replaced only after this
            // loop.
            const bool before = Chosen(m_flags[row]);
            m_flags[row] &= ~kLatest;
            Account(row, before, m_flags[row] & kKept);
        }
        m_latest.clear();
        m_latestCommand = command;
        const int rows = m_records->rowCount();
        for (const QItemSelectionRange& range : selection) {
            // a range of cells chooses the rows it lies on
            if (!range.isValid() || range.model() != m_records) continue;
            const int last = std::min(range.bottom(), rows - 1);
            for (int listRow = std::max(range.top(), 0); listRow <= last; ++listRow) {
                const uint32_t row = m_records->RowAt(listRow);
                uint8_t& flags = m_flags[row];
                if (flags & kLatest) continue;  // in an earlier range of the same command
                const bool before = flags & kKept;
                flags |= kLatest;
                m_latest.push_back(row);
                Account(row, before, Chosen(flags));
            }
        }
    }
    if (m_changed) emit selectionChanged(QItemSelection(), QItemSelection());
}

void ZipRowSelection::clearSelection() { select(QItemSelection(), Clear); }

void ZipRowSelection::clear() {
    clearSelection();
    // The base class's part is needed too, as it drops the current index.
    QItemSelectionModel::clear();
}

}  // namespace restore
