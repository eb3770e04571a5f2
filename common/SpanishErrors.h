#pragma once
// A failure's text in the windows' language, for the messages the program words itself around a
// platform::Error ("No se pudo guardar el proyecto:\n..."). The platform layer's errors keep their
// English actions and reasons; this gives the action and the system's reason of the common failures
// in Spanish ("crear /home/ana/x: el sistema de archivos es de solo lectura"), and the reasons the
// platform layer gives in words of their own by their code (SpanishReasons.h) too. What it has no
// words for stays as it stands, but for a system code: one without words here is told by its number
// and name ("error del sistema 71 (EPROTO)"), never in the system's English. Texts that are already
// the program's own (no action, no system code) come back unchanged. The archive layer's failures
// and a worker's unexpected end are worded here as well, so that every window words them alike.

#include <exception>
#include <string>

#include "platform/core/Error.h"

namespace platform {
class CZipException;
class ECSmtp;
}

namespace common {

// A failure in Spanish: what was done, on which path, and why; an unsafe private folder of the
// program worded whole (UnsafePrivateFolderText).
std::string SpanishErrorText(const platform::Error& error);

// The failure's reason alone in Spanish, as SpanishErrorText words it after the path.
std::string SpanishReason(const platform::Error& error);

// The system's reason for an errno value in Spanish; empty for a value without words here.
std::string SpanishSystemReason(int systemCode);

// An archive failure in Spanish: its cause's words, then its detail in parentheses, a failure on a
// file as SpanishErrorText words it ("Error de archivo. (escribir /a/b: no queda espacio en el
// disco)"); and a cause code's words alone.
// The archive layer words its causes and details in Spanish itself; its three stops ("Action
// aborted.") are worded here for the windows.
std::string SpanishArchiveErrorText(const platform::CZipException& e);
std::string SpanishArchiveErrorText(int cause);
// An archive failure as the Backup Log quotes the layer's text ("Error al Backupear el archivo: %s"):
// the layer's text of its cause, the stops' as they stand, and the detail as above.
std::string ArchiveLogText(const platform::CZipException& e);

// A mail failure in Spanish, by its reason: what failed, the system's reason where one is known
// (else libcurl's code), and the status of the server's reply ("el servidor de correo
// 127.0.0.1:25 rechazó el usuario \"copias\" (respuesta del servidor: 535 5.7.8)"). The server's
// own words are left out: they are in its language.
std::string SpanishMailErrorText(const platform::ECSmtp& e);

// What stands at an unsafe private folder of the program, in Spanish ("en /x hay un enlace donde
// debe estar una carpeta propia del programa"); empty when `error` is not such a refusal
// (platform::IsUnsafePrivateFolder).
std::string UnsafePrivateFolderText(const platform::Error& error);

// Why a worker (a backup run, a restore, a job of the archive windows) ended in a way none of its
// steps foresaw, from the exception that ended it: "no queda memoria", an archive failure's words,
// another exception's own text, "una excepción de tipo desconocido". Each worker frames it.
std::string UnexpectedEndReason(std::exception_ptr error);

}  // namespace common
