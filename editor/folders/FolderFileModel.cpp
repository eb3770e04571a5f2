/*
 * Turns the files of one folder scan into table rows that can be matched, marked and sorted.
 * MakeRows prepares the sort keys, MatchRows sets the verdicts and MarkRows reads them to set the
 * ticks, so matching has to come before marking. These static steps work on plain vectors;
 * SetFiles then hands the finished rows to the model, whose Rematch, Mark and Sort run the same
 * steps on its own rows. data() makes icons and texts only when a view asks for them.
 */
#include "editor/folders/FolderFileModel.h"

#include <algorithm>

#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "common/TimeSizeSystem.h"
#include "projects/catalogue/FileRules.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "projects/project/CBkFolderItem.h"

namespace {

// Returns a negative number, zero or a positive one. Equal types or base names are decided by the
// full folded name; equal dates or sizes give 0 and leave the order to the stable sort. An unknown
// key makes all rows equal.
int Compare(const FolderFileRow& a, const FolderFileRow& b, int key) {
    switch (key) {
    case FolderFileModel::kByType:
    case FolderFileModel::kByName: {
        const int first = key == FolderFileModel::kByType ? a.foldedExt.compare(b.foldedExt)
                                                          : a.foldedBase.compare(b.foldedBase);
        return first != 0 ? first : a.foldedName.compare(b.foldedName);
    }
    case FolderFileModel::kByDate:
        return a.entry.Time < b.entry.Time ? -1 : (b.entry.Time < a.entry.Time ? 1 : 0);
    case FolderFileModel::kBySize:
        return a.entry.Size < b.entry.Size ? -1 : (a.entry.Size > b.entry.Size ? 1 : 0);
    default:
        return 0;
    }
}

}  // namespace

FolderFileModel::FolderFileModel(QObject* parent) : QAbstractTableModel(parent) {
    m_icons.SetImageList(&m_images);
    m_icons.Create(false);
}

// Takes over the entries by moving them and numbers them in scan order, which SortRows needs to
// get back to that order.
std::vector<FolderFileRow> FolderFileModel::MakeRows(std::vector<CBkFileEntry> files) {
    std::vector<FolderFileRow> rows(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        FolderFileRow& row = rows[i];
        row.entry = std::move(files[i]);
        row.scanIndex = i;
        const std::string extension = common::GetFileExt(row.entry.FileName);
        row.foldedName = QString::fromStdString(row.entry.FileName).toCaseFolded();
        row.foldedExt = QString::fromStdString(extension).toCaseFolded();
        // The extension counts with its dot: "Report.TXT" folds to "report.txt", 10 characters
        // less 4 for ".txt", leaving "report".
        row.foldedBase = row.foldedName.left(row.foldedName.size() - row.foldedExt.size());
    }
    return rows;
}

// The views drop all they know of the old rows between the two reset calls, so rows and folder
// path must change inside them.
void FolderFileModel::SetFiles(std::vector<FolderFileRow> rows, const std::string& folderPath) {
    beginResetModel();
    m_rows = std::move(rows);
    m_folderPath = folderPath;
    m_icons.Create(false);
    endResetModel();
}

void FolderFileModel::Clear() { SetFiles({}, {}); }

void FolderFileModel::MatchRows(std::vector<FolderFileRow>& rows, const CBkFolderItem& effective) {
    for (FolderFileRow& row : rows)
        row.verdict = projects::ClassifyByRules(row.entry, effective);
}

// Without `effective` no row is taken, and the stored verdicts stay as they are for a later call.
void FolderFileModel::MarkRows(std::vector<FolderFileRow>& rows, const CBkFolderItem* effective) {
    for (FolderFileRow& row : rows)
        row.taken = effective && projects::TakenByRules(row.entry, row.verdict, *effective);
}

// Scan indexes are unique within one scan, so the unsorted case needs no stable sort, and it
// disregards `ascending`.
void FolderFileModel::SortRows(std::vector<FolderFileRow>& rows, int key, bool ascending) {
    if (key == kUnsorted) {
        std::sort(rows.begin(), rows.end(),
                  [](const FolderFileRow& a, const FolderFileRow& b) { return a.scanIndex < b.scanIndex; });
    } else {
        // Descending order tests for > 0 instead of negating the ascending test: equal rows must
        // compare false both ways, as the sort requires, and so keep their previous order.
        std::stable_sort(rows.begin(), rows.end(), [key, ascending](const FolderFileRow& a, const FolderFileRow& b) {
            const int order = Compare(a, b, key);
            return ascending ? order < 0 : order > 0;
        });
    }
}

// Changes the verdicts only and sends no signal; the ticks stay old until Mark is called.
void FolderFileModel::Rematch(const CBkFolderItem& effective) { MatchRows(m_rows, effective); }

void FolderFileModel::Mark(const CBkFolderItem* effective) {
    MarkRows(m_rows, effective);
    // Only the ticks of the name column change, so views need to redraw nothing else. With no rows
    // there would be no valid last index to report.
    if (!m_rows.empty())
        emit dataChanged(index(0, kName), index(rowCount() - 1, kName), {Qt::CheckStateRole});
}

void FolderFileModel::Sort(int key, bool ascending) {
    emit layoutAboutToBeChanged();
    SortRows(m_rows, key, ascending);
    emit layoutChanged();
}

// Compares the exact name, case included, from the top; the row found holds only until the next
// sort or SetFiles.
int FolderFileModel::FindRow(const std::string& name) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].entry.FileName == name)
            return static_cast<int>(i);
    return -1;
}

// Whole kilobytes, rounded down, but a file with content never shows as 0: 1 byte counts as 1,
// 1536 bytes as 1, 2048 as 2. Negative sizes count as 0.
QString FolderFileModel::SizeText(int64_t bytes) {
    uint64_t kilobytes = static_cast<uint64_t>(std::max<int64_t>(bytes, 0)) / 1024;
    if (kilobytes == 0 && bytes > 0)
        kilobytes = 1;
    return QStringLiteral("%1 KB").arg(QString::fromStdString(common::FormatSize(kilobytes, "%B")));
}

// The registered types are asked once per extension and the text is kept, also when it is the
// "File '...'" stand-by. For that one substr(1) drops the dot: ".abc" gives "File 'abc'".
QString FolderFileModel::TypeText(const std::string& fileName) const {
    const std::string extension = common::GetFileExt(fileName);
    if (extension.empty())
        return {};
    const auto known = m_typeTexts.find(extension);
    if (known != m_typeTexts.end())
        return known->second;
    std::string description;
    RegisteredFileTypes::Get()->Types.FindByExtension(fileName, description);
    QString text = QString::fromStdString(description);
    if (text.isEmpty())
        text = QStringLiteral("File '%1'").arg(QString::fromStdString(extension.substr(1)));
    return m_typeTexts.emplace(extension, text).first->second;
}

// A table's cells have no children, so a valid parent has no rows.
int FolderFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FolderFileModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant FolderFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderFileRow& row = m_rows[static_cast<size_t>(index.row())];
    const CBkFileEntry& entry = row.entry;
    if (role == Qt::CheckStateRole && index.column() == kName)
        return row.taken ? Qt::Checked : Qt::Unchecked;
    // A hidden file gets the fixed picture; for others the icon is looked up by file name at the
    // time of drawing.
    if (role == Qt::DecorationRole && index.column() == kName) {
        const int image = projects::IsHiddenEntry(entry) ? kHiddenFileImage : m_icons.GetIconIndex(entry.FileName);
        return m_images.GetIcon(image);
    }
    if (role == Qt::TextAlignmentRole && index.column() == kSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case kName:
        return QString::fromStdString(entry.FileName);
    case kSize:
        return SizeText(entry.Size);
    case kModified:
        return QString::fromStdString(common::FormatDateLocale(entry.Time) + " " + common::FormatTimeLocale(entry.Time));
    case kType:
        return TypeText(entry.FileName);
    default:
        return {};
    }
}

QVariant FolderFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kTitles[kColumnCount] = {"Name", "Size", "Modified", "Type"};
    return section >= 0 && section < kColumnCount ? QString::fromLatin1(kTitles[section]) : QVariant();
}
