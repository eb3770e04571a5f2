#pragma once
// The list of an archive window as a Qt model over the worker record's rows: no item per row, each
// cell's text made when the list asks for it, a sort reordering only the display order. The
// viewer shows eight columns, the browser a ninth, "Archive", with the state of the row's archive.

#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>

#include "gui/icons/CBkFileIcons.h"
#include "gui/icons/CBkImageList.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "engine/archives/ZipSort.h"

namespace engine {
struct ZipWorkerRecord;
}

namespace restore {

class ZipRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ZipRecordModel(const engine::ZipWorkerRecord& record, bool browser, QObject* parent);

    // After the record's rows changed (an open or a close): archive order, all rows.
    void Reload();
    // Sorts the display order by the state. Whatever the list holds on to (its current row) stays
    // with its row wherever it moves; the rows chosen are the records' own (ZipRowSelection.h).
    void Sort(engine::ZipSortState& state);
    // The row number (into the record's rows) shown at a list row.
    uint32_t RowAt(int listRow) const { return m_order[static_cast<size_t>(listRow)]; }
    const std::vector<uint32_t>& Order() const { return m_order; }
    // The list row that shows a row (into the record's rows).
    int ListRowOf(uint32_t recordRow) const;
    uint64_t RecordSize(uint32_t recordRow) const;
    // Type-to-find: the list row of the first row at or after `fromListRow` (round to the top) whose
    // shown name begins with `prefix`, ASCII case ignored; -1 when none does. Reads the rows' names
    // and the sort keys, never a cell's text.
    int FindRow(const QString& prefix, int fromListRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The column titles and their first widths.
    static constexpr int kViewerColumns = 8;
    static constexpr int kBrowserColumns = 9;
    static int DefaultWidth(int column);

private:
    QString CellText(const CZkBkZipFileRecord& row, int column) const;
    void SetOrder(std::vector<uint32_t> order);
    // Each row's list row (the inverse of m_order), made when first asked after a change of order.
    const std::vector<uint32_t>& Positions() const;

    const engine::ZipWorkerRecord& m_record;
    const bool m_browser;
    std::vector<uint32_t> m_order;
    mutable std::vector<uint32_t> m_positions;  // each row's list row, made again after a change of order
    std::shared_ptr<const RegisteredFileTypes::Snapshot> m_types;
    mutable CBkImageList m_images{16};
    mutable CBkFileIcons m_icons;
    QIcon m_folderIcon;
};

}  // namespace restore
