#include "common/SpanishErrors.h"

#include <cerrno>
#include <cstring>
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
    {"writing in", "escribir en"},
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
    default:
        return {};
    }
}

std::string SpanishErrorText(const platform::Error& error) {
    if (!error.IsSet())
        return {};
    std::string reason = error.Reason();
    // Only the system's own words are replaced; a reason the program gave stays.
    if (error.SystemCode() != 0 && reason == std::strerror(error.SystemCode()))
        if (std::string spanish = SpanishSystemReason(error.SystemCode()); !spanish.empty())
            reason = std::move(spanish);
    std::string text = SpanishAction(error.Action());
    if (!error.Path().empty())
        text += (text.empty() ? "" : " ") + error.Path();
    if (!reason.empty())
        text += (text.empty() ? "" : ": ") + reason;
    return text;
}

}  // namespace common
