/*
 * Presents the record's rows to a table view through a list of row numbers, so that sorting moves
 * numbers and leaves the rows where they are. m_order gives the record row at each list row;
 * m_positions is its inverse, which may be empty until it is needed. Reload must follow a change
 * in the number of rows, before the view or a sort reads them. The engine does the sorting and the
 * finding over that same order.
 */
#include "restore/zipview/ZipRecordModel.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include "common/TimeSizeSystem.h"
#include "common/FormatText.h"
#include "restore/zipview/ZipArchiveStateIcons.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipFind.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace restore {
namespace {

// Indexed by column, in the order of CellText's cases: 3 is Modified, 8 is Archive.
const char* const kTitles[] = {"Name", "Size", "Compress", "Modified", "Type", "CRC", "Path", "Attributes", "Archive"};
// Wide enough for the titles and the usual values in the desktop's font.
const int kWidths[] = {155, 72, 78, 140, 150, 76, 160, 78, 200};

}  // namespace

ZipRecordModel::ZipRecordModel(const engine::ZipWorkerRecord& record, bool browser, QObject* parent)
    : QAbstractTableModel(parent), m_record(record), m_browser(browser), m_types(RegisteredFileTypes::Get()) {
    m_icons.SetImageList(&m_images);
    m_icons.Create(false);
    m_folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
}

// The column is not checked: it must be from 0 to 8.
int ZipRecordModel::DefaultWidth(int column) { return kWidths[column]; }

namespace {

// Each row's list row under `order` (its inverse).
std::vector<uint32_t> ListRowsOf(const std::vector<uint32_t>& order) {
    // The order must hold each row number once: {2, 0, 1} gives {1, 2, 0}, as record row 2 is at
    // list row 0.
    std::vector<uint32_t> listRows(order.size());
    for (uint32_t i = 0; i < order.size(); ++i) listRows[order[i]] = i;
    return listRows;
}

}  // namespace

void ZipRecordModel::Reload() {
    beginResetModel();
    m_order.resize(m_record.rows.size());
    for (uint32_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
    // Without this, a reload with the same number of rows would pass the size test in Positions()
    // and leave the old inverse in use.
    m_positions.clear();
    endResetModel();
}

void ZipRecordModel::Sort(engine::ZipSortState& state) {
    // Sorts a copy, because SetOrder still needs the old m_order to find which record each held
    // index stood for.
    std::vector<uint32_t> order = m_order;
    state.Sort(m_record.rows, m_record.sortKeys, order);
    SetOrder(std::move(order));
}

void ZipRecordModel::SetOrder(std::vector<uint32_t> order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, since views may make persistent indexes while answering it.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    std::vector<uint32_t> positions;
    if (!before.isEmpty()) {
        positions = ListRowsOf(order);
        // Old list row to record row to new list row: going from {0, 1, 2} to {2, 0, 1}, an index
        // at list row 0 means record row 0 and moves to list row 1. This must run before m_order
        // is replaced.
        for (const QModelIndex& index : before)
            after.push_back(createIndex(static_cast<int>(positions[m_order[static_cast<size_t>(index.row())]]),
                                        index.column()));
    }
    m_order = std::move(order);
    // Empty when no index was held; Positions() then builds it at the next use.
    m_positions = std::move(positions);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

uint64_t ZipRecordModel::RecordSize(uint32_t recordRow) const { return m_record.rows[recordRow].size; }

const std::vector<uint32_t>& ZipRecordModel::Positions() const {
    // Equal sizes mean the inverse is current, as long as whatever changes m_order also replaces
    // or clears m_positions.
    if (m_positions.size() != m_order.size()) m_positions = ListRowsOf(m_order);
    return m_positions;
}

int ZipRecordModel::ListRowOf(uint32_t recordRow) const { return static_cast<int>(Positions()[recordRow]); }

int ZipRecordModel::FindRow(const QString& prefix, int fromListRow) const {
    // An empty list leaves here, before the remainder below would divide by zero. A start past the
    // end wraps: 12 in a list of 10 begins at 2.
    if (m_order.empty() || fromListRow < 0) return -1;
    const QByteArray text = prefix.toUtf8();
    const int64_t found =
        engine::FindRowBeginningWith(m_record.rows, m_record.sortKeys, m_order, Positions(),
                             std::string_view(text.constData(), static_cast<size_t>(text.size())),
                             static_cast<uint32_t>(fromListRow) % static_cast<uint32_t>(m_order.size()));
    return static_cast<int>(found);
}

int ZipRecordModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int ZipRecordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (m_browser ? kBrowserColumns : kViewerColumns);
}

QString ZipRecordModel::CellText(const CZkBkZipFileRecord& row, int column) const {
    switch (column) {
    case 0: {
        const std::string_view shown = row.ShownName();
        QString name = QString::fromUtf8(shown.data(), static_cast<int>(shown.size()));
        // The star is in the cell's text only; the type and the icon are looked up by FileName().
        if (!m_browser && row.IsEncrypted()) name += QLatin1Char('*');
        return name;
    }
    case 1: return QString::fromStdString(engine::GroupedCount(row.size));
    case 2: return QString::fromStdString(engine::GroupedCount(row.compressed));
    case 3: {
        const platform::Time time(row.modified);
        return QString::fromStdString(common::FormatDateLocale(time) + " " + common::FormatTimeLocale(time));
    }
    case 4: return QString::fromStdString(engine::TypeText(row.FileName(), m_types ? &m_types->Types : nullptr));
    case 5: return QString::fromStdString(common::FormatText("%X", row.crc));
    case 6: {
        const std::string_view path = row.ShownPath();
        return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
    }
    case 7: return QString::fromStdString(engine::AttributeLetters(row.attributes));
    case 8: return QString::fromStdString(engine::GetArchiveName(m_record, row.archive));
    default: return {};
    }
}

QVariant ZipRecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(m_order.size())) return {};
    const CZkBkZipFileRecord& row = m_record.rows[m_order[static_cast<size_t>(index.row())]];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return CellText(row, column);
    case Qt::TextAlignmentRole:
        return column == 1 || column == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::DecorationRole:
        if (column == 0) {
            // Tested before IsHidden, so a hidden folder keeps the folder picture.
            if (row.IsFolder()) return m_folderIcon;
            const int image = row.IsHidden() ? 3 : m_icons.GetIconIndex(std::string(row.FileName()));
            return m_images.GetIcon(image);
        }
        if (column == 8) return ArchiveStateIcon(row.where);
        return {};
    case Qt::ToolTipRole:
        if (column == 8) return ArchiveStateText(row.where);
        return {};
    default: return {};
    }
}

QVariant ZipRecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The bound is this window's own column count, which the view's sections follow.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kTitles[section]);
    if (role == Qt::TextAlignmentRole && (section == 1 || section == 2))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

}  // namespace restore
