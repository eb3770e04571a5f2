/*
 * Turns a cause code and an optional detail into the text a person reads, and an exception into
 * the Error used further up. The constructors build their what() text with the same wording as
 * ArchiveErrorText, and ArchiveError prefers a stored file failure to the caller's own
 * description.
 */
#include "platform/zip/CZipException.h"

namespace platform {

std::string ArchiveErrorText(int cause) {
    switch (cause) {
    // the three stops keep the texts the Backup Log has always quoted
    case CZipException::aborted: return "Volume change aborted in a segmented archive.";
    case CZipException::abortedAction: return "Action aborted.";
    case CZipException::abortedSafely: return "Action aborted safely.";
    case CZipException::badZipFile: return "El archivo está dañado o no es un archivo ZIP.";
    case CZipException::badCrc: return "Los datos no coinciden con su CRC: están dañados.";
    case CZipException::badPassword: return "La contraseña del archivo no es correcta.";
    case CZipException::unsupported: return "El método de compresión o de cifrado no está soportado.";
    case CZipException::unsafeName: return "El nombre de la entrada lleva fuera de la carpeta de destino.";
    case CZipException::fileError: return "Error de archivo.";
    case CZipException::tooLarge: return "La entrada es demasiado grande para su cabecera.";
    case CZipException::fileChanged: return "El archivo cambió mientras se leía.";
    // Codes without a case end here, generic among them, so for those the detail carries the real
    // information.
    default: return "Error desconocido.";
    }
}

std::string ArchiveErrorText(const CZipException& e) {
    std::string text = ArchiveErrorText(e.m_iCause);
    if (!e.m_detail.empty())
        text += " (" + e.m_detail + ")";
    return text;
}

CZipException::CZipException(int cause, const std::string& detail)
    : std::runtime_error(detail.empty() ? ArchiveErrorText(cause) : ArchiveErrorText(cause) + " (" + detail + ")"),
      m_iCause(cause), m_detail(detail) {}

// The text is taken from fileFailure by the delegated constructor first; the move comes after it,
// in the body.
CZipException::CZipException(int cause, Error fileFailure) : CZipException(cause, fileFailure.Text()) {
    m_fileFailure = std::move(fileFailure);
}

Error ArchiveError(const CZipException& e, std::string action, std::string path) {
    // The stored failure already names its own file and action, so the caller's are dropped.
    if (e.m_fileFailure.IsSet())
        return e.m_fileFailure;
    return Error(std::move(action), std::move(path), ArchiveErrorText(e));
}

}  // namespace platform
