/*
 * Turns failures of the platform layer into Spanish sentences piece by piece: the action through a
 * table of English beginnings, the path as it stands, the reason by its code. SpanishErrorText
 * joins the pieces, and the archive, mail and worker functions call it for a file or system
 * failure held inside their own, so a change to its wording shows in all of them. Matching goes by
 * exact English text or by code; an action or reason that matches nothing is passed on as it
 * stands, and a system code without words is told by number.
 */
#include "common/SpanishErrors.h"

#include "common/SpanishReasons.h"

#include "platform/core/FileSystem.h"
#include "platform/core/RootFolder.h"
#include "platform/mail/MailError.h"
#include "platform/zip/CZipException.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

namespace common {

namespace {

// The actions the layers below the windows name, longest first where one starts another.
struct ActionWords {
    // Compared letter by letter, case included, with the action the layer set; if the wording
    // changes there, the action comes through in English.
    std::string_view english;
    const char* spanish;
};
// SpanishAction takes the first row that fits, so a new row goes above any shorter one it begins
// with. With "reading" ahead of "reading the length of", the action "reading the length of" would
// come out as "leer the length of".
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
    {"reading the archive's directory back from a temporary file in",
     "volver a leer el directorio del archivo desde un archivo temporal en"},
    {"removing the unfinished entry from", "quitar la entrada sin terminar de"},
    {"opening the lock file", "abrir el archivo de bloqueo"},
    {"Cannot create the project folder", "crear la carpeta del proyecto"},
    {"reading the mail server's CA file", "leer el archivo de autoridades de certificación del servidor de correo"},
    {"setting up", "preparar"},
    {"checking the private folder", "comprobar la carpeta privada"},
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
    {"storing", "guardar"},
};

// "renaming A to" becomes "renombrar A a"; an action without words here stays as it is.
std::string SpanishAction(const std::string& action) {
    for (const ActionWords& words : kActions) {
        // A whole match returns here, so the code below always has a remainder to carry over.
        if (action == words.english)
            return words.spanish;
        // The space required after the English words keeps a row from matching part of a longer
        // word: "opening" fits "opening x" but not "openings".
        if (action.starts_with(words.english) && action.size() > words.english.size() &&
            action[words.english.size()] == ' ') {
            // The remainder keeps its leading space and so joins the Spanish words directly. Just
            // a closing " to" is translated; the same letters elsewhere, in a file name for
            // instance, stay.
            std::string rest = action.substr(words.english.size());
            if (rest.ends_with(" to"))
                rest.replace(rest.size() - 3, 3, " a");
            return words.spanish + rest;
        }
    }
    // An empty action also ends here and stays empty, which SpanishErrorText relies on to leave
    // out the separators.
    return action;
}

}  // namespace

// Tries three sources in order: the layer's reason code, then the system code, then the reason's
// own text. A reason code wins even when a system code is set too, because it can carry a detail
// that the system's words would lose.
std::string SpanishReason(const platform::Error& error) {
    // the layers' own reasons by their code, with the detail they go on with
    if (error.ReasonCode() != platform::ErrorReason::None)
        return SpanishWords(error.ReasonCode()) + error.ReasonDetail();
    // A system code alone does not decide. The reason is replaced only when it equals strerror's
    // text for that code; any other wording beside a code says more than the code does and is
    // returned unchanged below.
    const std::string& reason = error.Reason();
    // the system's own words for its code
    if (error.SystemCode() != 0 && reason == std::strerror(error.SystemCode())) {
        std::string spanish = SpanishSystemReason(error.SystemCode());
        if (!spanish.empty())
            return spanish;
        // a code without words here: its number and its name, not the system's English words
        const char* name = strerrorname_np(error.SystemCode());
        // strerrorname_np gives null for a number it has no name for, and the parentheses are then
        // left out: 9999 becomes "error del sistema 9999".
        return "error del sistema " + std::to_string(error.SystemCode()) + (name ? std::string(" (") + name + ")" : "");
    }
    return reason;
}

// Codes that come to the same thing for the user share one text. The empty result of the default
// case is a signal: SpanishReason answers it with the code's number and name.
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
    // On Linux ENOTSUP has the same value, so this case covers it too and a separate case for it
    // would not compile.
    case EOPNOTSUPP:
        return "el sistema de archivos no admite esta operación";
    case ENOTCONN:
    case ESTALE:
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
        return "el disco o la unidad compartida ya no está disponible";
    // a share's server, or the mail server
    case ETIMEDOUT:
        return "el otro equipo no respondió a tiempo";
    case ECONNRESET:
        return "el otro equipo cortó la conexión";
    case ECONNREFUSED:
        return "el otro equipo rechazó la conexión";
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return "no se llega al otro equipo por la red";
    case ENETUNREACH:
    case ENETDOWN:
        return "la red no está disponible";
    // EWOULDBLOCK equals EAGAIN on Linux and is covered here.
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

// Joins action, path and reason, putting a separator only after text that is already there. Action
// "renaming /a to", path "/b" and the code EEXIST with its system text give "renombrar /a a /b: ya
// existe"; with no action and no path the reason stands alone, without a leading colon.
std::string SpanishErrorText(const platform::Error& error) {
    if (!error.IsSet())
        return {};
    // Asked before the pieces are joined, because these sentences already contain the path and
    // would otherwise be given an action and the path a second time.
    if (std::string unsafe = UnsafePrivateFolderText(error); !unsafe.empty())
        return unsafe;
    const std::string reason = SpanishReason(error);
    std::string text = SpanishAction(error.Action());
    if (!error.Path().empty())
        text += (text.empty() ? "" : " ") + error.Path();
    if (!reason.empty())
        text += (text.empty() ? "" : ": ") + reason;
    return text;
}

// Replaces the layer's text for the three stops only; any other cause, one added later included,
// goes to the layer's own wording.
std::string SpanishArchiveErrorText(int cause) {
    using platform::CZipException;
    switch (cause) {
    // the layer keeps the texts the Backup Log quotes for its three stops; the windows word them
    case CZipException::aborted: return "Falta un volumen del archivo: no se dio.";
    case CZipException::abortedAction: return "Se detuvo la acción.";
    case CZipException::abortedSafely: return "Se detuvo la acción sin dañar nada.";
    default: return platform::ArchiveErrorText(cause);
    }
}

namespace {

// The detail of an archive failure in parentheses: a failure on a file as SpanishErrorText words it,
// the layer's own detail as it stands (the layer words it in Spanish).
std::string SpanishArchiveDetail(const platform::CZipException& e) {
    // A file failure takes precedence, and m_detail is not shown beside it. Without either, the
    // result is empty rather than a pair of empty parentheses.
    const std::string detail = e.m_fileFailure.IsSet() ? SpanishErrorText(e.m_fileFailure) : e.m_detail;
    return detail.empty() ? std::string() : " (" + detail + ")";
}

}  // namespace

std::string SpanishArchiveErrorText(const platform::CZipException& e) {
    return SpanishArchiveErrorText(e.m_iCause) + SpanishArchiveDetail(e);
}

// Differs from SpanishArchiveErrorText in the cause's words alone: it asks the layer directly and
// so skips the rewording of the three stops. The detail is built by the same function, so the log
// and the windows agree on it.
std::string ArchiveLogText(const platform::CZipException& e) {
    return platform::ArchiveErrorText(e.m_iCause) + SpanishArchiveDetail(e);
}

namespace {

// A mail failure's words, before what every reason may add (the system's reason, the server's reply).
std::string SpanishMailWords(const platform::ECSmtp& e) {
    using platform::ECSmtp;
    const platform::MailFailureFacts& f = e.GetFacts();
    const std::string server = "el servidor de correo " + f.endpoint;
    // What f.value holds depends on the reason: a server name, a port, an address or a user name.
    // Without a default, a compiler that checks switches over enumerations can point out a reason
    // that has no words yet.
    switch (e.GetReason()) {
    case ECSmtp::noServer: return "no hay ningún servidor de correo configurado";
    case ECSmtp::badServerName: return "el nombre del servidor de correo \"" + f.value + "\" no es válido";
    case ECSmtp::badPort: return "el puerto " + f.value + " del servidor de correo no está entre 1 y 65535";
    case ECSmtp::noSender: return "no hay ninguna dirección de remitente configurada";
    case ECSmtp::badSender: return "la dirección de remitente \"" + f.value + "\" no es válida";
    case ECSmtp::badReplyTo: return "la dirección de respuesta \"" + f.value + "\" no es válida";
    case ECSmtp::noRecipient: return "no hay ningún destinatario";
    case ECSmtp::noRecipientAddress: return "no hay ninguna dirección de destinatario configurada";
    case ECSmtp::badRecipient: return "la dirección de destinatario \"" + f.value + "\" no es válida";
    // No words of its own: the file failure that SpanishMailErrorText adds next says it all, and
    // an empty start lets it stand without a colon before it.
    case ECSmtp::unreadableCaFile: return {};
    case ECSmtp::unknownServer: return "no se encuentra " + server;
    case ECSmtp::cannotConnect: return "no se puede conectar con " + server;
    case ECSmtp::noAnswerInTime: return server + " no respondió a tiempo";
    case ECSmtp::noSecureConnection: return "no se pudo establecer una conexión segura con " + server;
    case ECSmtp::noStartTls:
        return server + " no ofrece STARTTLS: el usuario \"" + f.value +
               "\" nunca se envía sin cifrar, y el correo no se envía";
    case ECSmtp::badCertificate: return "no se aceptó el certificado de " + server;
    case ECSmtp::loginRefused: return server + " rechazó el usuario \"" + f.value + "\"";
    case ECSmtp::messageNotTaken: return server + " rechazó el mensaje";
    case ECSmtp::clientNotSetUp: return "no se pudo preparar el cliente de correo";
    case ECSmtp::cancelled: return "se canceló el envío del correo";
    case ECSmtp::sendFailed: return "falló el envío del correo a través de " + f.endpoint;
    }
    // Reached only with a reason that none of the cases names.
    return "fallo de correo desconocido";
}

}  // namespace

// Builds the text from left to right: the reason's words, a file failure, then the system's reason
// or else libcurl's code, and last the server's status. A failure with library code 7 and no
// system code ends in " (error 7 de libcurl)"; with a system code the library code is not shown.
std::string SpanishMailErrorText(const platform::ECSmtp& e) {
    const platform::MailFailureFacts& f = e.GetFacts();
    std::string text = SpanishMailWords(e);
    // Puts ": " between parts but not before the first, since SpanishMailWords may have returned
    // nothing.
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ": ") + part; };
    if (f.failure.IsSet())
        add(SpanishErrorText(f.failure));
    // libcurl's own words are English: the system's reason in Spanish where it told one, else the code
    if (f.systemCode != 0)
        add(SpanishErrorText(platform::Error("", "", f.systemCode)));
    else if (f.libraryCode != 0)
        text += " (error " + std::to_string(f.libraryCode) + " de libcurl)";
    // the server's status without its words, which are its own language's
    if (const std::string status = platform::MailReplyStatus(f.serverReply); !status.empty())
        text += " (respuesta del servidor: " + status + ")";
    return text;
}

// Rethrows the stored exception to find out its type, as an exception_ptr cannot be asked
// directly. The handlers run from the specific to the general: bad_alloc and system_error derive
// from std::exception, and a handler for that placed earlier would take them with their English
// texts.
std::string UnexpectedEndReason(std::exception_ptr error) {
    try {
        // Rethrowing a null pointer is undefined behaviour; with no exception stored, control goes
        // to the last return instead.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "no queda memoria";
    } catch (const platform::CZipException& e) {
        return SpanishArchiveErrorText(e);
    } catch (const std::system_error& e) {
        // a thread or a lock the library could not have: the system's code, in Spanish
        if (e.code().category() == std::generic_category() || e.code().category() == std::system_category())
            return SpanishErrorText(platform::Error("", "", e.code().value()));
        // Other categories number their errors in their own way. The iostream category's value 1,
        // read as an errno, would be EPERM and wrongly say "no tiene permiso".
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "una excepción de tipo desconocido";
}

// Works from the reason code alone and puts the path inside the sentence, unlike the rows for the
// same codes in SpanishWords. SpanishErrorText takes an empty result to mean an ordinary failure,
// so each code handled here needs a text that is not empty.
std::string UnsafePrivateFolderText(const platform::Error& error) {
    using platform::ErrorReason;
    if (error.ReasonCode() == ErrorReason::LinkAtPrivateFolder)
        return "en " + error.Path() + " hay un enlace donde debe estar una carpeta propia del programa";
    if (error.ReasonCode() == ErrorReason::PrivateFolderOfOtherUser)
        return "la carpeta del programa " + error.Path() + " pertenece a otro usuario";
    if (error.ReasonCode() == ErrorReason::HeldFolderMoved)
        return "la carpeta del programa " + error.Path() +
               " ya no es la que el programa abrió al iniciarse: otro la movió o puso otra cosa en su lugar";
    return {};
}

}  // namespace common
