// The failures the windows word themselves ("No se pudo guardar...") read in Spanish: the action
// and the system's reason of the common failures, what has no words here as it stands (a system
// code without words by its number and name).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <set>
#include <signal.h>
#include <sys/resource.h>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/SpanishErrors.h"
#include "common/SpanishReasons.h"
#include "platform/core/ErrorReasons.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/RootFolder.h"
#include "platform/mail/MailError.h"
#include "platform/zip/CZipException.h"
#include "tests/support/EnglishWords.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SpanishErrors, ActionsAndSystemReasonsReadInSpanish) {
    struct Case {
        platform::Error error;
        std::string spanish;
    } cases[] = {
        {platform::Error("creating", "/srv/ro/x.ini", EROFS), "crear /srv/ro/x.ini: el sistema de archivos es de solo lectura"},
        {platform::Error("writing", "/home/ana/a", ENOSPC), "escribir /home/ana/a: no queda espacio en el disco"},
        {platform::Error("renaming /a/b.tmp to", "/a/b", EACCES), "renombrar /a/b.tmp a /a/b: no tiene permiso"},
        {platform::Error("changing the permissions of", "/a", EPERM), "cambiar los permisos de /a: no tiene permiso"},
        {platform::Error("changing the owner of", "/r/d", EPERM), "cambiar el propietario de /r/d: no tiene permiso"},
        // the layers' own reasons, whole or with a number after them
        {platform::Error("opening", "/r/x", ENOTDIR, platform::ErrorReason::ExistsNotFolder),
         "abrir /r/x: existe y no es una carpeta"},
        {platform::Error("extracting", "/r/big", ENOSPC, platform::ErrorReason::NotEnoughFreeSpaceFor, "8388608 bytes"),
         "extraer /r/big: no hay espacio libre para 8388608 bytes"},
        // A reason the program gave in its own words, an action or a code without words here: as they stand.
        {platform::Error("writing", "/a", "no se leyó entero"), "escribir /a: no se leyó entero"},
        {platform::Error("polishing", "/a", EROFS), "polishing /a: el sistema de archivos es de solo lectura"},
        // a code without words of its own: its number and name, never the system's English
        {platform::Error("reading", "/a", EPROTO), "leer /a: error del sistema 71 (EPROTO)"},
        // The program's own refusals come back unchanged.
        {platform::Error("", "", "La carpeta raíz \"/x/\" ya es una carpeta raíz del proyecto"),
         "La carpeta raíz \"/x/\" ya es una carpeta raíz del proyecto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::SpanishErrorText(c.error), c.spanish) << c.error.Text();
    EXPECT_EQ(common::SpanishErrorText(platform::Error()), "");
}

// A real failed save: its reason comes from the system, in English, and is told in Spanish.
TEST(SpanishErrors, AFailedSaveIsToldInSpanish) {
    testsupport::TempDir dir;
    const platform::Status saved = platform::WriteFileAtomic(dir / "no-such-folder/QuentoBackup.ini", "x");
    ASSERT_FALSE(saved);
    const std::string text = common::SpanishErrorText(saved.GetError());
    EXPECT_NE(text.find("no existe el archivo o la carpeta"), std::string::npos) << saved.GetError().Text();
    EXPECT_NE(text.find(dir / "no-such-folder/"), std::string::npos) << text;
    EXPECT_EQ(text.find("No such file"), std::string::npos) << text;
}

// The system's reasons a backup meets on shares, sticks and full disks read in Spanish: no English
// words of the system inside a Spanish sentence, whatever the code.
TEST(SpanishErrors, NoSystemReasonStaysInEnglish) {
    for (const int code : {EROFS, EDQUOT, ENAMETOOLONG, EIO, EFBIG, ENOTCONN, ESTALE, ETIMEDOUT, EOPNOTSUPP, EINVAL,
                           EOVERFLOW, ENXIO, ENODEV, EAGAIN, EINTR, EBADF, ECONNRESET, EHOSTUNREACH, ENOLCK, ENOSYS,
                           EPROTO, ENOMEDIUM, EKEYEXPIRED}) {
        const std::string text = common::SpanishErrorText(platform::Error("writing", "/a", code));
        EXPECT_EQ(text.find(std::strerror(code)), std::string::npos) << text;
        EXPECT_TRUE(text.starts_with("escribir /a: ")) << text;
    }
}

// A real write past the process's file size limit (a file too large for the disk's file system
// fails the same way): the system's reason is told in Spanish.
TEST(SpanishErrors, AFileTooLargeIsToldInSpanish) {
    testsupport::TempDir dir;
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const platform::Status saved = platform::WriteFileAtomic(dir / "big.ini", std::string(65536, 'x'));
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &old, nullptr);
    ASSERT_FALSE(saved);
    ASSERT_EQ(saved.GetError().SystemCode(), EFBIG) << saved.GetError().Text();
    const std::string text = common::SpanishErrorText(saved.GetError());
    EXPECT_EQ(text.find(std::strerror(EFBIG)), std::string::npos) << text;
    EXPECT_NE(text.find("demasiado grande"), std::string::npos) << text;
}

// The archive layer's failures as the windows show them: the cause in Spanish, a failure on a file
// with its action and the system's reason in Spanish, any other detail as the layer gave it.
TEST(SpanishErrors, ArchiveFailuresReadInSpanish) {
    using platform::CZipException;
    const struct {
        CZipException failure;
        std::string spanish;
    } cases[] = {
        {CZipException(CZipException::badCrc), "Los datos no coinciden con su CRC: están dañados."},
        {CZipException(CZipException::fileError, platform::Error("writing", "/out/a.txt", ENOSPC)),
         "Error de archivo. (escribir /out/a.txt: no queda espacio en el disco)"},
        {CZipException(CZipException::fileError, platform::Error("creating", "/out/b", EPERM)),
         "Error de archivo. (crear /out/b: no tiene permiso)"},
        {CZipException(CZipException::badZipFile, "falta una cabecera del directorio central"),
         "El archivo está dañado o no es un archivo ZIP. (falta una cabecera del directorio central)"},
        // the stops in the windows' words
        {CZipException(CZipException::abortedSafely, "/b/a.zip"), "Se detuvo la acción sin dañar nada. (/b/a.zip)"},
        // a failure on a file with a reason of the platform layer's own
        {CZipException(CZipException::fileChanged,
                       platform::Error("reading", "/src/a", platform::ErrorReason::ChangedWhileRead)),
         "El archivo cambió mientras se leía. (leer /src/a: cambió mientras se leía)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::SpanishArchiveErrorText(c.failure), c.spanish) << c.failure.what();
        EXPECT_EQ(common::SpanishArchiveErrorText(c.failure).find(std::strerror(ENOSPC)), std::string::npos);
    }
}

// The Backup Log quotes the layer's own text of a failure: the stops' texts as they stand, every
// other cause and every detail in Spanish, a failure on a file too.
TEST(SpanishErrors, TheLogQuotesTheLayersTextWithItsDetailInSpanish) {
    using platform::CZipException;
    const struct {
        CZipException failure;
        std::string logged;
    } cases[] = {
        {CZipException(CZipException::abortedAction), "Action aborted."},
        {CZipException(CZipException::aborted, "volumen 2 de /b/a.zip"),
         "Volume change aborted in a segmented archive. (volumen 2 de /b/a.zip)"},
        {CZipException(CZipException::fileError, platform::Error("reading", "/src/a", EIO)),
         "Error de archivo. (leer /src/a: error de entrada/salida del disco)"},
        {CZipException(CZipException::badCrc, "a.txt"), "Los datos no coinciden con su CRC: están dañados. (a.txt)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::ArchiveLogText(c.failure), c.logged);
}

// Every reason the layers below word themselves, every code of the list, has English words of its
// own and a Spanish row of its own, and reads in Spanish: none of its English words is left. A code
// whose words go on with a number goes on with it in Spanish too.
TEST(SpanishErrors, EveryReasonCodeHasItsOwnWordsAndReadsInSpanish) {
    std::set<std::string> english;
    std::set<std::string> spanish;
    for (std::size_t i = 1; i < platform::kErrorReasonCount; ++i) {
        const auto code = static_cast<platform::ErrorReason>(i);
        const std::string words = platform::EnglishWords(code);
        SCOPED_TRACE(words);
        ASSERT_FALSE(testsupport::EnglishWordsIn(words).empty());  // the check below would see it
        EXPECT_TRUE(english.insert(words).second) << "two codes with these words";
        const std::string inSpanish = common::SpanishWords(code);
        EXPECT_TRUE(spanish.insert(inSpanish).second) << "two codes with the Spanish words " << inSpanish;
        EXPECT_TRUE(testsupport::EnglishWordsIn(inSpanish).empty()) << inSpanish;
        const std::string detail = words.ends_with(' ') ? "4096 bytes" : "";
        EXPECT_EQ(inSpanish.ends_with(' '), !detail.empty()) << inSpanish;
        const platform::Error error("reading", "/a", code, detail);
        EXPECT_EQ(error.Reason(), words + detail);
        EXPECT_EQ(error.ReasonDetail(), detail);
        const std::string text = common::SpanishErrorText(error);
        EXPECT_TRUE(testsupport::EnglishWordsIn(text).empty()) << text;
        if (!platform::IsUnsafePrivateFolder(error)) {  // else worded whole (UnsafePrivateFolderText)
            EXPECT_EQ(text, "leer /a: " + inSpanish + detail);
        }
    }
    EXPECT_STREQ(platform::EnglishWords(platform::ErrorReason::None), "");
    EXPECT_STREQ(common::SpanishWords(platform::ErrorReason::None), "");
    // the count reaches the last code: one added after it would have words past the count
    EXPECT_STREQ(platform::EnglishWords(static_cast<platform::ErrorReason>(platform::kErrorReasonCount)), "");
}

// Every failure of the mail client reads in Spanish, whatever English libcurl and the server add: its
// reason in the program's words, the system's reason in Spanish (else libcurl's code), and the
// server's status without its words.
TEST(SpanishErrors, EveryMailFailureReadsInSpanish) {
    using platform::ECSmtp;
    const platform::MailFailureFacts curl{.endpoint = "mail.corvane.test:587",
                                          .libraryCode = 67,
                                          .libraryText = "Login denied",
                                          .serverReply = "535 5.7.8 Authentication credentials invalid"};
    const std::string server = "el servidor de correo mail.corvane.test:587";
    const std::string status = " (respuesta del servidor: 535 5.7.8)";
    const struct {
        ECSmtp failure;
        std::string spanish;
    } cases[] = {
        {ECSmtp(ECSmtp::noServer), "no hay ningún servidor de correo configurado"},
        {ECSmtp(ECSmtp::badServerName, {.value = "mail/x"}), "el nombre del servidor de correo \"mail/x\" no es válido"},
        {ECSmtp(ECSmtp::badPort, {.value = "0"}), "el puerto 0 del servidor de correo no está entre 1 y 65535"},
        {ECSmtp(ECSmtp::noSender), "no hay ninguna dirección de remitente configurada"},
        {ECSmtp(ECSmtp::badSender, {.value = "a@"}), "la dirección de remitente \"a@\" no es válida"},
        {ECSmtp(ECSmtp::badReplyTo, {.value = "b@"}), "la dirección de respuesta \"b@\" no es válida"},
        {ECSmtp(ECSmtp::noRecipient), "no hay ningún destinatario"},
        {ECSmtp(ECSmtp::noRecipientAddress), "no hay ninguna dirección de destinatario configurada"},
        {ECSmtp(ECSmtp::badRecipient, {.value = "c@"}), "la dirección de destinatario \"c@\" no es válida"},
        {ECSmtp(ECSmtp::unreadableCaFile, {.failure = platform::Error("reading the mail server's CA file", "/etc/ca.pem", ENOENT)}),
         "leer el archivo de autoridades de certificación del servidor de correo /etc/ca.pem: no existe el archivo o la carpeta"},
        {ECSmtp(ECSmtp::unknownServer, {.endpoint = "mail.corvane.test:587", .libraryCode = 6, .libraryText = "Could not resolve host"}),
         "no se encuentra " + server + " (error 6 de libcurl)"},
        {ECSmtp(ECSmtp::cannotConnect, {.endpoint = "mail.corvane.test:587", .libraryCode = 7,
                                        .libraryText = "Couldn't connect to server", .systemCode = EHOSTUNREACH}),
         "no se puede conectar con " + server + ": no se llega al otro equipo por la red"},
        {ECSmtp(ECSmtp::noAnswerInTime, curl), server + " no respondió a tiempo (error 67 de libcurl)" + status},
        {ECSmtp(ECSmtp::noSecureConnection, curl),
         "no se pudo establecer una conexión segura con " + server + " (error 67 de libcurl)" + status},
        {ECSmtp(ECSmtp::noStartTls, {.value = "copias", .endpoint = "mail.corvane.test:587"}),
         server + " no ofrece STARTTLS: el usuario \"copias\" nunca se envía sin cifrar, y el correo no se envía"},
        {ECSmtp(ECSmtp::badCertificate, curl), "no se aceptó el certificado de " + server + " (error 67 de libcurl)" + status},
        {ECSmtp(ECSmtp::loginRefused, {.value = "copias", .endpoint = "mail.corvane.test:587", .serverReply = curl.serverReply}),
         server + " rechazó el usuario \"copias\"" + status},
        {ECSmtp(ECSmtp::messageNotTaken, curl), server + " rechazó el mensaje (error 67 de libcurl)" + status},
        {ECSmtp(ECSmtp::clientNotSetUp, {.failure = platform::Error("loading", "libcurl.so.4", ENOENT)}),
         "no se pudo preparar el cliente de correo: cargar libcurl.so.4: no existe el archivo o la carpeta"},
        {ECSmtp(ECSmtp::cancelled), "se canceló el envío del correo"},
        {ECSmtp(ECSmtp::sendFailed, curl), "falló el envío del correo a través de mail.corvane.test:587 (error 67 de libcurl)" + status},
    };
    for (const auto& c : cases) {
        const std::string text = common::SpanishMailErrorText(c.failure);
        EXPECT_EQ(text, c.spanish) << c.failure.what();
        EXPECT_EQ(testsupport::EnglishWordsIn(text), std::set<std::string>{}) << text;
    }
}

// A worker's unexpected end: one reason for the run, the restore and the archive jobs.
TEST(SpanishErrors, AnUnexpectedEndHasOneReasonForEveryWorker) {
    const auto reasonOf = [](auto thrown) {
        try {
            thrown();
        } catch (...) {
            return common::UnexpectedEndReason(std::current_exception());
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(reasonOf([] { throw std::bad_alloc(); }), "no queda memoria");
    EXPECT_EQ(reasonOf([] { throw std::runtime_error("el disco dejó de responder"); }), "el disco dejó de responder");
    EXPECT_EQ(reasonOf([] { throw platform::CZipException(platform::CZipException::badCrc); }),
              "Los datos no coinciden con su CRC: están dañados.");
    EXPECT_EQ(reasonOf([] { throw std::system_error(EAGAIN, std::generic_category(), "thread"); }),
              "la operación se interrumpió; puede volver a intentarlo");
    EXPECT_EQ(reasonOf([] { throw 42; }), "una excepción de tipo desconocido");
}

}  // namespace
