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

LogMsgModel::LogMsgModel(QObject* parent) : QAbstractTableModel(parent) {}

void LogMsgModel::Clear() {
    beginResetModel();
    m_lines.clear();
    m_lines.shrink_to_fit();
    endResetModel();
}

void LogMsgModel::Append(std::vector<CZkLogMsg> lines) {
    if (lines.empty())
        return;
    const int first = static_cast<int>(m_lines.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    endInsertRows();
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

void QueuedLogSink::SetStatus(const std::string& text) {
    QMetaObject::invokeMethod(m_status, [status = m_status, text = QString::fromStdString(text)] { status->setText(text); },
                              Qt::QueuedConnection);
}
