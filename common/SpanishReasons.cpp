/*
 * Maps each reason code of the platform layer to a fixed Spanish text. SpanishReason appends the
 * failure's detail directly to what is returned, so the spacing at the end of a text matters. The
 * texts are string literals: they are never null, last as long as the program and must not be
 * freed.
 */
#include "common/SpanishReasons.h"

namespace common {

// A switch without a default: a code added to the list and left out here does not build.
const char* SpanishWords(platform::ErrorReason reason) {
    using platform::ErrorReason;
    // Adding a default would silence the compiler's check for codes without a case.
    switch (reason) {
    case ErrorReason::None: return "";
    case ErrorReason::NotRegularFile: return "no es un archivo normal";
    case ErrorReason::NotPlainFile: return "no es un archivo simple";
    case ErrorReason::ExistsNotFolder: return "existe y no es una carpeta";
    case ErrorReason::NotFolder: return "no es una carpeta";
    case ErrorReason::NotPlainName: return "no es un nombre simple";
    case ErrorReason::HeldByAnotherProgram: return "otro programa lo tiene abierto";
    case ErrorReason::OtherFileSystemMounted: return "hay otro sistema de archivos montado ahí";
    case ErrorReason::BelongsToAnotherUser: return "pertenece a otro usuario";
    case ErrorReason::OthersHaveAccess: return "otros usuarios tienen acceso a ella";
    case ErrorReason::LinkNeverFollowed: return "es un enlace, y aquí nunca se sigue un enlace";
    case ErrorReason::OnAnotherFileSystem: return "está en otro sistema de archivos que la unidad montada ahí";
    case ErrorReason::NotOpen: return "no está abierto";
    case ErrorReason::NotOpenForWriting: return "no está abierto para escribir";
    case ErrorReason::NoLibraryLoaded: return "no hay ninguna biblioteca cargada";
    case ErrorReason::ChangedWhileRead: return "cambió mientras se leía";
    case ErrorReason::NoRoomForVolume: return "no hay sitio en el disco para este volumen";
    // The closing space separates the words from the detail: with "10 MB" as the detail,
    // SpanishReason gives "no hay espacio libre para 10 MB". The next two texts work the same way.
    case ErrorReason::NotEnoughFreeSpaceFor: return "no hay espacio libre para ";
    case ErrorReason::NoRoomForRecordOf: return "no hay sitio en el disco para un registro de ";
    case ErrorReason::LargerThan: return "mayor de ";
    // SpanishErrorText does not get as far as this text or the next two, because
    // UnsafePrivateFolderText answers these codes first with the path in the sentence. They serve
    // callers that ask SpanishReason for the reason alone.
    case ErrorReason::LinkAtPrivateFolder:
        return "hay un enlace donde debe estar una carpeta propia del programa; no se sigue";
    case ErrorReason::PrivateFolderOfOtherUser:
        return "la carpeta propia del programa pertenece a otro usuario; no se usa";
    case ErrorReason::HeldFolderMoved: return "la carpeta del programa abierta al iniciarse ya no está en su ruta";
    case ErrorReason::LinkNotFollowed: return "un enlace de otro usuario a un archivo que no es suyo: no se sigue";
    case ErrorReason::LinkInPlaceOfFolder: return "hay un enlace donde debe haber una carpeta; no se sigue";
    case ErrorReason::SwappedForFolder: return "otra cosa ocupó el lugar de una carpeta al abrirla; no se sigue";
    case ErrorReason::NameNotHeld: return "su nombre no quedó con el archivo escrito (otro lo movió o lo sustituyó)";
    case ErrorReason::TemporaryFolderSwapped:
        return "otra carpeta ocupó el nombre temporal de la carpeta nueva; no se usa";
    case ErrorReason::NameTakenFromFolder:
        return "el nombre no quedó con la carpeta hecha (otra la sustituyó); no se usa";
    case ErrorReason::HeldFolderReplaced:
        return "otra carpeta ocupa ahora el nombre de la carpeta en la que se estaba extrayendo; no se usa";
    case ErrorReason::KeyFileNotDigits: return "no es un archivo de clave (solo admite dígitos hexadecimales)";
    case ErrorReason::KeyFileLength: return "no es un archivo de clave (necesita de 1 a 4096 bytes, dos dígitos cada uno)";
    }
    // An enumeration can hold a value outside its list; such a value ends here with the empty text
    // instead of running off the end of the function.
    return "";
}

}  // namespace common
