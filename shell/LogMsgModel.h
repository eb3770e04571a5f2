#pragma once
// The log viewer's list as a Qt model: the lines a search found, in the log's order, shown in the
// columns Time, Source and Description with the icon of each line's type. A log of a million lines
// is a million rows here, drawn only where they are seen. The rows are the search's blocks as they
// came, one after another: taking a block in costs the same whatever the rows before it, nothing
// is ever moved or sorted, and letting a million rows go is letting a thousand blocks go. Window
// thread only: the search's blocks reach it by queued calls (QueuedLogSink).

#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QTimer>

#include "shell/logview/CZkLogMsg.h"

class QLabel;

class LogMsgModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kTime = 0, kSource = 1, kDescription = 2, kColumnCount = 3 };

    explicit LogMsgModel(QObject* parent = nullptr);

    void Clear();
    // Lines come in blocks of about a thousand; the list takes them in at most every kFlushMs, or
    // every millisecond per kRowsPerFlushMs rows it holds if that is longer (the first block of a
    // search at once), so a million lines do not lay the list out a thousand times.
    void Append(CZkLogMsgBlock lines);
    // Takes in what waits now (the search ended).
    void Flush();
    static constexpr int kFlushMs = 100;
    static constexpr int kRowsPerFlushMs = 2000;
    CZkLogMsg Line(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The icon of a type: general, error, warning (also the selection dialog's).
    static QIcon TypeIcon(LogMsgType type);

private:
    // The block that holds `row`, and the row's place in it.
    std::pair<const CZkLogMsgBlock*, size_t> Find(int row) const;

    std::vector<CZkLogMsgBlock> m_blocks;
    std::vector<int> m_blockEnds;  // the row after each block's last
    std::vector<CZkLogMsgBlock> m_pending;
    int m_pendingRows = 0;
    QTimer* m_flushTimer;
    QIcon m_typeIcons[3];
};

// Hands a search's results to a model and a status label on the window thread. The owner ends the
// search thread before the model and the label go.
class QueuedLogSink : public CZkLogViewSink {
public:
    QueuedLogSink(LogMsgModel* model, QLabel* status) : m_model(model), m_status(status) {}
    void Clear() override;
    void Append(CZkLogMsgBlock lines) override;
    void SetStatus(const std::string& text, bool ended) override;

private:
    LogMsgModel* m_model;
    QLabel* m_status;
};
