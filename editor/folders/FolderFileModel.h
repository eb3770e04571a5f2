#pragma once
// The rows of the folder page's file list: every file of one folder as the folder scan found it,
// the verdict of the folder's masks on it and whether the backup run takes it (FileRules.h, the
// run's own decision). Rows are kept in scan order or sorted by one key; the icons and type texts
// are made when a row is shown, so a folder of any size fills at once. Window thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "gui/icons/CBkFileIcons.h"
#include "gui/icons/CBkImageList.h"
#include "projects/catalogue/CBkFileEntry.h"

class CBkFolderItem;

// One file of the list with what sorting needs, made off the window thread (FolderFileModel::MakeRows).
struct FolderFileRow {
    CBkFileEntry entry;
    size_t scanIndex = 0;
    QString foldedBase;  // the name without its extension, case folded
    QString foldedExt;   // the extension, case folded
    QString foldedName;
    projects::EntryState verdict = projects::EntryState::NotSelected;
    bool taken = false;
};

class FolderFileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kName = 0, kSize = 1, kModified = 2, kType = 3, kColumnCount = 4 };
    // Sort keys; kUnsorted keeps the scan order.
    enum SortKey { kUnsorted = 0, kByType = 1, kByName = 2, kByDate = 3, kBySize = 4 };
    // The built-in picture shown for a hidden file.
    static constexpr int kHiddenFileImage = 3;

    explicit FolderFileModel(QObject* parent = nullptr);

    // The rows of one scan's files, in scan order, not taken; any thread.
    static std::vector<FolderFileRow> MakeRows(std::vector<CBkFileEntry> files);
    // What Rematch, Mark and Sort do, on rows not yet in a model; any thread.
    static void MatchRows(std::vector<FolderFileRow>& rows, const CBkFolderItem& effective);
    static void MarkRows(std::vector<FolderFileRow>& rows, const CBkFolderItem* effective);
    static void SortRows(std::vector<FolderFileRow>& rows, int key, bool ascending);
    // Replaces every row; `folderPath` is the files' folder on disk, ending with "/".
    void SetFiles(std::vector<FolderFileRow> rows, const std::string& folderPath);
    void Clear();

    // Matches every file against the masks of `effective` again.
    void Rematch(const CBkFolderItem& effective);
    // Marks each row by its verdict and the rules of `effective`; null when the run does not enter
    // the folder (nothing is taken).
    void Mark(const CBkFolderItem* effective);
    // Orders the rows by a key (kUnsorted: scan order).
    void Sort(int key, bool ascending);

    const CBkFileEntry& Entry(int row) const { return m_rows.at(static_cast<size_t>(row)).entry; }
    bool IsTaken(int row) const { return m_rows.at(static_cast<size_t>(row)).taken; }
    projects::EntryState Verdict(int row) const { return m_rows.at(static_cast<size_t>(row)).verdict; }
    // The row of a file name; -1 when none.
    int FindRow(const std::string& name) const;
    const std::string& FolderPath() const { return m_folderPath; }

    // The texts of the "Size" and "Type" columns.
    static QString SizeText(int64_t bytes);
    QString TypeText(const std::string& fileName) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<FolderFileRow> m_rows;
    std::string m_folderPath;
    mutable CBkImageList m_images{16};
    mutable CBkFileIcons m_icons;
    mutable std::unordered_map<std::string, QString> m_typeTexts;  // by extension
};
