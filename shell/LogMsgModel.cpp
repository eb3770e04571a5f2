#include "shell/LogMsgModel.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "common/CLogFile.h"
#include "common/TimeSizeSystem.h"
#include "gui/widgets/QueuedCall.h"

namespace {

// Text as the log holds it: control characters and bytes that are not UTF-8 stay visible as
// escapes instead of breaking the row or turning into replacement marks.
QString Shown(std::string_view text) { return QString::fromStdString(common::EscapeLogText(text)); }

}  // namespace

LogMsgModel::LogMsgModel(QObject* parent) : QAbstractTableModel(parent), m_flushTimer(new QTimer(this)) {
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushMs);
    connect(m_flushTimer, &QTimer::timeout, this, &LogMsgModel::Flush);
    for (LogMsgType type : {LogMsgType::General, LogMsgType::Error, LogMsgType::Warning})
        m_typeIcons[static_cast<int>(type)] = TypeIcon(type);
}

void LogMsgModel::Clear() {
    m_flushTimer->stop();
    m_pending.clear();
    m_pendingRows = 0;
    beginResetModel();
    m_blocks.clear();
    m_blockEnds.clear();
    endResetModel();
}

void LogMsgModel::Append(CZkLogMsgBlock lines) {
    if (lines.Empty())
        return;
    m_pendingRows += static_cast<int>(lines.Size());
    m_pending.push_back(std::move(lines));
    // A view lays out every row it has whenever rows are added: the more rows, the longer the wait
    // for the next ones (half a second at a million), so that taking them in stays a small share of
    // the window's time however long the search takes.
    if (m_blocks.empty())
        Flush();
    else if (!m_flushTimer->isActive())
        m_flushTimer->start(std::max(kFlushMs, rowCount() / kRowsPerFlushMs));
}

void LogMsgModel::Flush() {
    m_flushTimer->stop();
    if (m_pending.empty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + m_pendingRows - 1);
    for (CZkLogMsgBlock& block : m_pending) {
        m_blockEnds.push_back((m_blockEnds.empty() ? 0 : m_blockEnds.back()) + static_cast<int>(block.Size()));
        m_blocks.push_back(std::move(block));
    }
    m_pending.clear();
    m_pendingRows = 0;
    endInsertRows();
}

std::pair<const CZkLogMsgBlock*, size_t> LogMsgModel::Find(int row) const {
    const auto end = std::upper_bound(m_blockEnds.begin(), m_blockEnds.end(), row);
    const auto block = static_cast<size_t>(end - m_blockEnds.begin());
    const int start = block == 0 ? 0 : m_blockEnds[block - 1];
    return {&m_blocks[block], static_cast<size_t>(row - start)};
}

CZkLogMsg LogMsgModel::Line(int row) const {
    const auto [block, i] = Find(row);
    return block->At(i);
}

int LogMsgModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || m_blockEnds.empty() ? 0 : m_blockEnds.back();
}

int LogMsgModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant LogMsgModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto [block, i] = Find(index.row());
    if (role == Qt::DecorationRole && index.column() == kTime)
        return m_typeIcons[static_cast<int>(block->Type(i))];
    if (role != Qt::DisplayRole && !(role == Qt::ToolTipRole && index.column() == kDescription))
        return {};
    switch (index.column()) {
    case kTime:
        if (block->Damaged(i))
            return QString();
        return QString::fromStdString(common::FormatDateLocale(block->Time(i)) + " " + common::FormatTimeLocale(block->Time(i)));
    case kSource: return Shown(block->Source(i));
    case kDescription: return Shown(block->Text(i));
    default: return {};
    }
}

QVariant LogMsgModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kTitles[] = {"Time", "Source", "Description"};
    return section >= 0 && section < kColumnCount ? QString::fromLatin1(kTitles[section]) : QVariant();
}

QIcon LogMsgModel::TypeIcon(LogMsgType type) {
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxCritical,
                                              QStyle::SP_MessageBoxWarning};
    return QApplication::style()->standardIcon(pixmaps[static_cast<int>(type)]);
}

void QueuedLogSink::Clear() {
    QMetaObject::invokeMethod(m_model, [model = m_model] { model->Clear(); }, Qt::QueuedConnection);
}

void QueuedLogSink::Append(CZkLogMsgBlock lines) {
    gui::PostQueuedCall(m_model, [model = m_model, lines = std::move(lines)]() mutable { model->Append(std::move(lines)); });
}

void QueuedLogSink::SetStatus(const std::string& text, bool ended) {
    QMetaObject::invokeMethod(m_status,
                              [model = m_model, status = m_status, text = QString::fromStdString(text), ended] {
                                  if (ended)
                                      model->Flush();
                                  status->setText(text);
                              },
                              Qt::QueuedConnection);
}
