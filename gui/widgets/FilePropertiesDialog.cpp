/*
 * The constructor does all the work: it turns the QFileInfo into rows of selectable text, with
 * PermissionText and TimeText formatting the mode bits and the times, and adds the close button.
 * Folders get a fixed type name and no size row. Since the window deletes itself on close, it has
 * to be created with new, and a pointer kept to it dangles after that unless it is a QPointer.
 */
#include "gui/widgets/FilePropertiesDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/SizeDateText.h"
#include "common/TimeSizeSystem.h"

namespace gui {

namespace {

// Gives nine characters in the order owner, group, others, with a dash for each right not granted:
// mode 640 gives "rw-r-----".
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
    // A time that the file system does not supply leaves its row empty instead of showing a
    // made-up date.
    if (!time.isValid())
        return QString();
    const platform::Time t(time.toSecsSinceEpoch());
    return QString::fromStdString(common::FormatDateLocale(t) + " " + common::FormatTimeLocale(t));
}

}  // namespace

FilePropertiesDialog::FilePropertiesDialog(const QFileInfo& file, QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("Propiedades de %1").arg(file.fileName()));

    auto* form = new QFormLayout;
    // Names come from the disk: shown as they are, never read as markup.
    const auto addRow = [&](const QString& label, const QString& value) {
        auto* field = new QLabel(value);
        field->setTextFormat(Qt::PlainText);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("Nombre:"), file.fileName());
    const QMimeDatabase mimeTypes;
    // The default matching may read the beginning of the file when the name does not settle the
    // type, so this row can cost a disk access.
    addRow(QStringLiteral("Tipo:"), file.isDir() ? QStringLiteral("Carpeta") : mimeTypes.mimeTypeForFile(file).comment());
    addRow(QString::fromUtf8("Ubicación:"), file.absolutePath());
    if (!file.isDir()) {
        // The clamp keeps a negative size from turning into a huge number in the unsigned type.
        const uint64_t size = static_cast<uint64_t>(std::max<qint64>(file.size(), 0));
        addRow(QString::fromUtf8("Tamaño:"), QString::fromStdString(common::FormatSize(size, "%M (%B %b)")));
    }
    addRow(QStringLiteral("Modificado:"), TimeText(file.lastModified()));
    addRow(QString::fromUtf8("Último acceso:"), TimeText(file.lastRead()));
    addRow(QStringLiteral("Propietario:"), file.owner() + ":" + file.group());
    addRow(QStringLiteral("Permisos:"), PermissionText(file.permissions()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Cerrar"));
    // Close has the reject role in a button box, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

}  // namespace gui
