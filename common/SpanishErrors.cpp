#include "common/SpanishErrors.h"

#include "platform/core/FileSystem.h"
#include "platform/core/RootFolder.h"
#include "platform/zip/CZipException.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace common {

namespace {

// The actions the platform layer names, longest first where one starts another.
struct ActionWords {
    std::string_view english;
    const char* spanish;
};
constexpr ActionWords kActions[] = {
    {"changing the permissions of", "cambiar los permisos de"},
    {"changing the length of", "cambiar el tamaño de"},
    {"reading the length of", "leer el tamaño de"},
    {"reading the details of", "leer los datos de"},
    {"moving to the trash", "mover a la papelera"},
    {"making a folder in", "crear una carpeta en"},
    {"making the private folder", "crear la carpeta privada"},
    {"changing the owner of", "cambiar el propietario de"},
    {"creating a temporary file in", "crear un archivo temporal en"},
    {"reading the free space of", "leer el espacio libre de"},
    {"writing in", "escribir en"},
    {"extracting", "extraer"},
    {"closing", "cerrar"},
    {"opening", "abrir"},
    {"reading", "leer"},
    {"writing", "escribir"},
    {"deleting", "borrar"},
    {"creating", "crear"},
    {"listing", "listar"},
    {"syncing", "volcar al disco"},
    {"loading", "cargar"},
    {"renaming", "renombrar"},
};

// "renaming A to" becomes "renombrar A a"; an action without words here stays as it is.
std::string SpanishAction(const std::string& action) {
    for (const ActionWords& words : kActions) {
        if (action == words.english)
            return words.spanish;
        if (action.starts_with(words.english) && action.size() > words.english.size() &&
            action[words.english.size()] == ' ') {
            std::string rest = action.substr(words.english.size());
            if (rest.ends_with(" to"))
                rest.replace(rest.size() - 3, 3, " a");
            return words.spanish + rest;
        }
    }
    return action;
}

// The reasons the layers below give in words of their own, whole or (a number after them) as the
// text's beginning.
struct ReasonWords {
    std::string_view english;
    const char* spanish;
};
constexpr ReasonWords kReasons[] = {
    {"exists and is not a folder", "existe y no es una carpeta"},
    {"not a plain name", "no es un nombre simple"},
    {"not a regular file", "no es un archivo normal"},
    {"held open by another program", "otro programa lo tiene abierto"},
    {"another file system is mounted there", "hay otro sistema de archivos montado ahí"},
    {"not enough free space for ", "no hay espacio libre para "},
    {platform::kLinkInPlaceOfFolder, "hay un enlace donde debe haber una carpeta; no se sigue"},
    {platform::kSwappedForFolder, "otra cosa ocupó el lugar de una carpeta al abrirla; no se sigue"},
    {platform::kLinkNotFollowed, "un enlace de otro usuario a un archivo que no es suyo: no se sigue"},
};

std::string SpanishReason(const platform::Error& error) {
    const std::string& reason = error.Reason();
    // the system's own words for its code
    if (error.SystemCode() != 0 && reason == std::strerror(error.SystemCode())) {
        std::string spanish = SpanishSystemReason(error.SystemCode());
        if (!spanish.empty())
            return spanish;
        // a code without words here: its number and its name, not the system's English words
        const char* name = strerrorname_np(error.SystemCode());
        return "error del sistema " + std::to_string(error.SystemCode()) + (name ? std::string(" (") + name + ")" : "");
    }
    for (const ReasonWords& words : kReasons) {
        if (reason == words.english)
            return words.spanish;
        if (words.english.ends_with(' ') && reason.starts_with(words.english))
            return words.spanish + reason.substr(words.english.size());
    }
    return reason;
}

}  // namespace

std::string SpanishSystemReason(int systemCode) {
    switch (systemCode) {
    case EACCES:
    case EPERM:
        return "no tiene permiso";
    case EROFS:
        return "el sistema de archivos es de solo lectura";
    case ENOSPC:
        return "no queda espacio en el disco";
    case EDQUOT:
        return "se ha superado la cuota de disco";
    case ENOENT:
        return "no existe el archivo o la carpeta";
    case ENOTDIR:
        return "una parte de la ruta no es una carpeta";
    case EISDIR:
        return "es una carpeta";
    case EEXIST:
        return "ya existe";
    case ENOTEMPTY:
        return "la carpeta no está vacía";
    case ENAMETOOLONG:
        return "el nombre es demasiado largo";
    case EIO:
        return "error de entrada/salida del disco";
    case EBUSY:
        return "está en uso";
    case ETXTBSY:
        return "el archivo está en uso";
    case EXDEV:
        return "no se puede mover entre sistemas de archivos distintos";
    case ELOOP:
        return "demasiados enlaces simbólicos en la ruta";
    case EMFILE:
    case ENFILE:
        return "hay demasiados archivos abiertos";
    case ENOMEM:
        return "no queda memoria";
    case EFBIG:
        return "el archivo es demasiado grande para este sistema de archivos";
    case EINVAL:
        return "el sistema no admite la petición (un nombre o un valor no válido aquí)";
    case EOPNOTSUPP:
        return "el sistema de archivos no admite esta operación";
    case ENOTCONN:
    case ESTALE:
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
        return "el disco o la unidad compartida ya no está disponible";
    case ETIMEDOUT:
    case ECONNRESET:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
        return "se perdió la conexión con la unidad compartida";
    case EAGAIN:
    case EINTR:
        return "la operación se interrumpió; puede volver a intentarlo";
    case EOVERFLOW:
        return "el valor no cabe en su campo";
    case ENOLCK:
        return "no se pudo bloquear el archivo";
    case EBADF:
        return "el archivo ya no estaba abierto";
    case ENOSYS:
        return "el sistema no admite esta función";
    default:
        return {};
    }
}

std::string SpanishErrorText(const platform::Error& error) {
    if (!error.IsSet())
        return {};
    const std::string reason = SpanishReason(error);
    std::string text = SpanishAction(error.Action());
    if (!error.Path().empty())
        text += (text.empty() ? "" : " ") + error.Path();
    if (!reason.empty())
        text += (text.empty() ? "" : ": ") + reason;
    return text;
}

std::string SpanishArchiveErrorText(int cause) {
    using platform::CZipException;
    switch (cause) {
    case CZipException::badZipFile: return "El archivo está dañado o no es un archivo ZIP.";
    case CZipException::badCrc: return "Los datos no coinciden con su CRC: están dañados.";
    case CZipException::aborted: return "Falta un volumen del archivo: no se dio.";
    case CZipException::abortedAction: return "Se detuvo la acción.";
    case CZipException::abortedSafely: return "Se detuvo la acción sin dañar nada.";
    case CZipException::badPassword: return "La contraseña del archivo no es correcta.";
    case CZipException::unsupported: return "El método de compresión o de cifrado no está soportado.";
    case CZipException::unsafeName: return "El nombre de la entrada lleva fuera de la carpeta de destino.";
    case CZipException::fileError: return "Error de archivo.";
    case CZipException::tooLarge: return "La entrada es demasiado grande para su cabecera.";
    case CZipException::fileChanged: return "El archivo cambió mientras se leía.";
    default: return "Error desconocido.";
    }
}

std::string SpanishArchiveErrorText(const platform::CZipException& e) {
    std::string text = SpanishArchiveErrorText(e.m_iCause);
    const std::string detail = e.m_fileFailure.IsSet() ? SpanishErrorText(e.m_fileFailure) : e.m_detail;
    if (!detail.empty()) {
        text += " (";
        text += detail;
        text += ')';
    }
    return text;
}

std::string UnexpectedEndReason(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "no queda memoria";
    } catch (const platform::CZipException& e) {
        return SpanishArchiveErrorText(e);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "una excepción de tipo desconocido";
}

std::string UnsafePrivateFolderText(const platform::Error& error) {
    if (error.Reason() == platform::kLinkAtPrivateFolder)
        return "en " + error.Path() + " hay un enlace donde debe estar una carpeta propia del programa";
    if (error.Reason() == platform::kPrivateFolderOfOtherUser)
        return "la carpeta del programa " + error.Path() + " pertenece a otro usuario";
    return {};
}

}  // namespace common
