#pragma once
// The log viewer's list as a Qt model: the lines a search found, in the log's order, shown in the
// columns Time, Source and Description with the icon of each line's type. A log of a million lines
// is a million rows here, drawn only where they are seen. Window thread only: the search's batches
// reach it by queued calls (QueuedLogSink).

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
    // Lines come in batches of about a thousand; the list takes them in at most every kFlushMs (the
    // first batch of a search at once), so a million lines do not lay the list out a thousand times.
    void Append(std::vector<CZkLogMsg> lines);
    // Takes in what waits now (the search ended).
    void Flush();
    static constexpr int kFlushMs = 100;
    const CZkLogMsg& Line(int row) const { return m_lines[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The icon of a type: general, error, warning (also the selection dialog's).
    static QIcon TypeIcon(LogMsgType type);

private:
    std::vector<CZkLogMsg> m_lines;
    std::vector<CZkLogMsg> m_pending;
    QTimer* m_flushTimer;
};

// Hands a search's results to a model and a status label on the window thread. The owner ends the
// search thread before the model and the label go.
class QueuedLogSink : public CZkLogViewSink {
public:
    QueuedLogSink(LogMsgModel* model, QLabel* status) : m_model(model), m_status(status) {}
    void Clear() override;
    void Append(std::vector<CZkLogMsg> lines) override;
    void SetStatus(const std::string& text, bool ended) override;

private:
    LogMsgModel* m_model;
    QLabel* m_status;
};
