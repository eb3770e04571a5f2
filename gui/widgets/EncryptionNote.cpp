/*
 * Keeps the wording in one function and puts it into a label whose object name lets findChild
 * reach it. Word wrap makes the long text follow the width of its window instead of asking for one
 * very long line.
 */
#include "gui/widgets/EncryptionNote.h"

#include <QLabel>

namespace gui {

QString EncryptionNoteText() {
    return QStringLiteral(
        "Sin \"Encriptación Fuerte\" los archivos se cifran con ZipCrypto, que deja ver a cualquiera, "
        "sin el password, el nombre, el tamaño y el CRC-32 de cada archivo (con el CRC-32 se puede "
        "adivinar el contenido de un archivo muy pequeño). Con AES 256 el contenido queda protegido, "
        "pero los nombres, los tamaños y las fechas de los archivos siguen a la vista.");
}

QLabel* NewEncryptionNote(QWidget* parent) {
    auto* note = new QLabel(EncryptionNoteText(), parent);
    note->setObjectName(QStringLiteral("encryptionNote"));
    note->setWordWrap(true);
    return note;
}

}  // namespace gui
