#pragma once
// The rows chosen in an archive window's list, kept as a flag for each record row rather than as
// ranges of list rows. A sort moves the records under the list, and the flags, being the records',
// go with them untouched; whether a list row is chosen is one look-up, however scattered the
// choice. The list and the window ask here (IsChosen, ChosenRecords, Count, Bytes), never the
// base class's own queries (isSelected, selection, selectedRows, hasSelection), which see nothing:
// every choice made through select() lands in the flags.
//
// The choice is made as the list's own selection model makes it: a part the last command made,
// which the next command with QItemSelectionModel::Current replaces (a Shift+click, a drag), over
// a part kept from the commands before. selectionChanged() tells that the choice changed, not
// which rows did.

#include <cstdint>
#include <vector>

#include <QItemSelectionModel>

namespace restore {

class ZipRecordModel;

class ZipRowSelection : public QItemSelectionModel {
    Q_OBJECT
public:
    ZipRowSelection(ZipRecordModel* model, QObject* parent);

    bool IsChosen(int listRow) const;
    bool IsRecordChosen(uint32_t recordRow) const;
    // The records chosen, in the order the list shows them.
    std::vector<uint32_t> ChosenRecords() const;
    // How many records are chosen, and their size together.
    uint64_t Count() const { return m_count; }
    uint64_t Bytes() const { return m_bytes; }

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    void clear() override;
    // In place of the base class's, which returns at once when it holds nothing itself.
    void clearSelection();

private:
    static constexpr uint8_t kKept = 1;     // chosen by the commands before the last
    static constexpr uint8_t kLatest = 2;   // in the last command's rows
    bool Chosen(uint8_t flags) const;
    // A record's flags changed from meaning `before` to meaning `after`.
    void Account(uint32_t recordRow, bool before, bool after);
    // The last command's part becomes kept, as a command without Current does first.
    void Keep();
    void MatchRows();

    ZipRecordModel* m_records;
    std::vector<uint8_t> m_flags;      // by record row
    std::vector<uint32_t> m_latest;    // the records flagged kLatest
    QItemSelectionModel::SelectionFlags m_latestCommand = NoUpdate;
    uint64_t m_count = 0;
    uint64_t m_bytes = 0;
    bool m_changed = false;
};

}  // namespace restore
