#include "gui/widgets/FilePropertiesDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QVBoxLayout>

#include "common/SizeDateText.h"
#include "common/TimeSizeSystem.h"

namespace gui {

namespace {

QString PermissionText(QFile::Permissions p) {
    const std::pair<QFile::Permission, char> bits[] = {
        {QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
        {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'},
    };
    QString text;
    for (const auto& [bit, letter] : bits)
        text += (p & bit) ? QChar(letter) : QChar('-');
    return text;
}

QString TimeText(const QDateTime& time) {
    if (!time.isValid())
        return QString();
    const platform::Time t(time.toSecsSinceEpoch());
    return QString::fromStdString(common::FormatDateLocale(t) + " " + common::FormatTimeLocale(t));
}

}  // namespace

FilePropertiesDialog::FilePropertiesDialog(const QFileInfo& file, QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(file.fileName() + " Properties");

    auto* form = new QFormLayout;
    // Names come from the disk: shown as they are, never read as markup.
    const auto addRow = [&](const QString& label, const QString& value) {
        auto* field = new QLabel(value);
        field->setTextFormat(Qt::PlainText);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, field);
    };
    addRow("Name:", file.fileName());
    const QMimeDatabase mimeTypes;
    addRow("Type:", file.isDir() ? QString("Folder") : mimeTypes.mimeTypeForFile(file).comment());
    addRow("Location:", file.absolutePath());
    if (!file.isDir()) {
        const uint64_t size = static_cast<uint64_t>(std::max<qint64>(file.size(), 0));
        addRow("Size:", QString::fromStdString(common::FormatSize(size, "%M (%B %b)")));
    }
    addRow("Modified:", TimeText(file.lastModified()));
    addRow("Accessed:", TimeText(file.lastRead()));
    addRow("Owner:", file.owner() + ":" + file.group());
    addRow("Permissions:", PermissionText(file.permissions()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

}  // namespace gui
