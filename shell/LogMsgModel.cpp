#include "shell/LogMsgModel.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "common/CLogFile.h"
#include "common/TimeSizeSystem.h"

namespace {

// Text as the log holds it: control characters and bytes that are not UTF-8 stay visible as
// escapes instead of breaking the row or turning into replacement marks.
QString Shown(const std::string& text) { return QString::fromStdString(common::EscapeLogText(text)); }

}  // namespace

LogMsgModel::LogMsgModel(QObject* parent) : QAbstractTableModel(parent), m_flushTimer(new QTimer(this)) {
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushMs);
    connect(m_flushTimer, &QTimer::timeout, this, &LogMsgModel::Flush);
}

void LogMsgModel::Clear() {
    m_flushTimer->stop();
    m_pending.clear();
    m_pending.shrink_to_fit();
    beginResetModel();
    m_lines.clear();
    m_lines.shrink_to_fit();
    endResetModel();
}

void LogMsgModel::Append(std::vector<CZkLogMsg> lines) {
    if (lines.empty())
        return;
    if (m_pending.empty())
        m_pending = std::move(lines);
    else
        m_pending.insert(m_pending.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    if (m_lines.empty())
        Flush();
    else if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void LogMsgModel::Flush() {
    m_flushTimer->stop();
    if (m_pending.empty())
        return;
    const int first = static_cast<int>(m_lines.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(m_pending.size()) - 1);
    m_lines.insert(m_lines.end(), std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()));
    endInsertRows();
    m_pending.clear();
}

int LogMsgModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int LogMsgModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant LogMsgModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CZkLogMsg& line = Line(index.row());
    if (role == Qt::DecorationRole && index.column() == kTime)
        return TypeIcon(line.m_nType);
    if (role != Qt::DisplayRole && !(role == Qt::ToolTipRole && index.column() == kDescription))
        return {};
    switch (index.column()) {
    case kTime:
        if (line.m_bDamaged)
            return QString();
        return QString::fromStdString(common::FormatDateLocale(line.m_time) + " " + common::FormatTimeLocale(line.m_time));
    case kSource: return Shown(line.m_strSource);
    case kDescription: return Shown(line.m_strText);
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

void QueuedLogSink::Append(std::vector<CZkLogMsg> lines) {
    QMetaObject::invokeMethod(m_model, [model = m_model, lines = std::move(lines)]() mutable { model->Append(std::move(lines)); },
                              Qt::QueuedConnection);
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
