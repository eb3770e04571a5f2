#include "gui/widgets/ShellWrappers.h"

#include <algorithm>
#include <climits>

#include <QAbstractItemView>
#include <QApplication>
#include <QBitmap>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include "common/PathText.h"
#include "gui/widgets/FilePropertiesDialog.h"
#include "platform/core/FileUtil.h"

namespace gui {

namespace {

// A value of a desktop-entry key: backslash, line breaks and tabs escaped, so it stays one line.
std::string EntryValue(const std::string& text) {
    std::string value;
    for (char c : text) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\r': value += "\\r"; break;
        case '\t': value += "\\t"; break;
        default: value += c;
        }
    }
    return value;
}

// One argument of a launcher's Exec line, quoted so the launcher passes it on unchanged: inside the
// quotes '"', '`', '$' and '\' take a backslash, and '%' (which would start a field code) is doubled.
std::string ExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// The shortest compaction of `path` that fits `width`: the path itself, else its start cut short
// with "..." before the last '/' and the file name. False when not even ".../name" fits.
bool CompactToWidth(const QFontMetrics& metrics, const QString& path, int width, QString& result) {
    if (metrics.horizontalAdvance(path) <= width) {
        result = path;
        return true;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return false;
    const QString tail = "..." + path.mid(slash);
    for (qsizetype keep = slash; keep >= 0; --keep) {
        if (keep > 0 && path[keep - 1].isHighSurrogate())
            continue;
        const QString candidate = path.left(keep) + tail;
        if (metrics.horizontalAdvance(candidate) <= width) {
            result = candidate;
            return true;
        }
    }
    return false;
}

// A file's address made from its path's own bytes: every byte but the unreserved ones and '/' is
// percent-encoded, so that a name that is not UTF-8 reaches the desktop as the file it is (a text
// made from the path would have turned such bytes into the replacement character).
QUrl FileAddress(const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace

bool CreateShortcut(const std::string& target, const std::string& shortcutPath, const std::string& workingFolder,
                    const std::string& arguments, const std::string& description, const std::string& iconPath,
                    int /*iconIndex*/) {
    if (target.empty() || shortcutPath.empty())
        return false;
    std::string name = common::GetFileNameExt(shortcutPath);
    if (const size_t dot = name.rfind(".desktop"); dot != std::string::npos && dot + 8 == name.size())
        name.erase(dot);

    std::string exec = ExecArgument(target);
    for (const QString& argument : QProcess::splitCommand(QString::fromStdString(arguments)))
        exec.append(" ").append(ExecArgument(argument.toStdString()));

    std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    entry += "Name=" + EntryValue(name) + "\n";
    if (!description.empty())
        entry += "Comment=" + EntryValue(description) + "\n";
    // A desktop skips an entry whose program is gone (a package purged) instead of failing to start it.
    entry += "TryExec=" + EntryValue(target) + "\n";
    entry += "Exec=" + EntryValue(exec) + "\n";
    if (!workingFolder.empty())
        entry += "Path=" + EntryValue(workingFolder) + "\n";
    if (!iconPath.empty())
        entry += "Icon=" + EntryValue(iconPath) + "\n";
    entry += "Terminal=false\n";
    // Desktops start a launcher from the desktop folder only when it may be executed.
    return platform::WriteFileAtomic(shortcutPath, entry, 0755).Ok();
}

bool ShowFileProperties(const std::string& path, QWidget* owner) {
    const QFileInfo file(QString::fromStdString(path));
    if (path.empty() || (!file.exists() && !file.isSymLink()))
        return false;
    auto* dialog = new FilePropertiesDialog(file, owner);
    dialog->show();
    return true;
}

bool OpenWithDesktop(const std::string& fileOrAddress) {
    QUrl url;
    if (!fileOrAddress.empty() && fileOrAddress.front() == '/') {
        url = FileAddress(fileOrAddress);
    } else {
        url = QUrl(QString::fromStdString(fileOrAddress), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return false;
    }
    return QDesktopServices::openUrl(url);
}

bool CompactPathText(const QWidget* window, std::string& text, int startWidth, int maxWidth, int step) {
    const QFontMetrics metrics(window ? window->font() : QApplication::font());
    const QString path = QString::fromStdString(text);
    // The widths compare unsigned, as callers have always passed them: a negative maximum allows
    // every width from the start on. A step of 0 or less, or one that wraps around, ends the attempts
    // instead of trying the same width for ever.
    const auto maximum = static_cast<unsigned>(maxWidth);
    unsigned width = static_cast<unsigned>(startWidth);
    while (true) {
        QString compacted;
        if (CompactToWidth(metrics, path, static_cast<int>(std::min<unsigned>(width, INT_MAX)), compacted)) {
            text = compacted.toStdString();
            return true;
        }
        const unsigned next = width + static_cast<unsigned>(step);
        if (step <= 0 || next < width || next > maximum)
            return false;
        width = next;
    }
}

void AddBitmapToImageList(QList<QPixmap>& images, const QString& bitmapPath, QColor maskColour, QSize imageSize) {
    const QImage strip(bitmapPath);
    if (strip.isNull() || imageSize.isEmpty())
        return;
    QPixmap pixmap = QPixmap::fromImage(strip);
    pixmap.setMask(pixmap.createMaskFromColor(maskColour, Qt::MaskInColor));
    for (int x = 0; x + imageSize.width() <= pixmap.width(); x += imageSize.width())
        images.append(pixmap.copy(x, 0, imageSize.width(), imageSize.height()));
}

bool SetListItemFocus(QAbstractItemView* list, int row) {
    if (!list || !list->model() || row < 0 || row >= list->model()->rowCount(list->rootIndex()))
        return false;
    const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
    list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list->scrollTo(index, QAbstractItemView::EnsureVisible);
    return true;
}

}  // namespace gui
