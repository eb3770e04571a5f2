/*
 * Judges values a person has typed before they are stored, and words each refusal in Spanish so
 * that it can be shown as it stands. The checks are layered: text rules come first, then the shape
 * of a path, then what the disk says, and each layer returns the first failure it meets. Most look
 * only at the value, but the folder checks at the end of the chain ask the file system, and one of
 * them briefly creates a folder. The schedule and mail checks stand apart from that chain.
 */
#include "projects/stored/TypedValues.h"

#include <algorithm>
#include <cerrno>

#include "common/SpanishErrors.h"
#include "platform/core/FileSystem.h"
#include "projects/stored/RefusalWords.h"
#include "projects/stored/StoredFields.h"

namespace projects {

namespace {

// The cast matters where char is signed: the bytes of an accented letter in UTF-8 would be
// negative there, and so pass for control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The longest name of one folder that the usual file systems take, in bytes.
constexpr size_t kLongestName = 255;

// "." or ".." among the names of the path.
bool HasDotParts(std::string_view path) {
    size_t from = 0;
    while (from <= path.size()) {
        // When no slash is left, find gives npos and min turns it into the end of the path, so the
        // last name is examined like the others: "/a/.." is seen as "", "a" and "..".
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string_view part = path.substr(from, end - from);
        if (part == "." || part == "..")
            return true;
        from = end + 1;
    }
    return false;
}

// The first name of the path longer than a file system takes; empty when none is.
std::string_view OverlongName(std::string_view path) {
    size_t from = 0;
    while (from <= path.size()) {
        const size_t end = std::min(path.find('/', from), path.size());
        // Measured in bytes, so a name with accented letters reaches the limit with fewer than 255
        // letters.
        if (end - from > kLongestName)
            return path.substr(from, end - from);
        from = end + 1;
    }
    return {};
}

// A full path as a folder setting needs it: refused when relative (also "~"), with "." or ".."
// parts, or with a control character.
platform::Status CheckFullPath(std::string_view path, std::string_view what) {
    // Comes first because the later refusals quote the path, which by then holds no line break or
    // control character.
    if (platform::Status text = CheckTypedText(path, what); !text)
        return text;
    if (path.empty())
        return RefusedValue(what, "no se ha indicado: elija una carpeta");
    if (path.front() != '/')
        return RefusedValue(std::string(what) + " " + QuotedValue(path),
                            "no es una ruta completa: debe empezar por \"/\" (no se leen \"~\" ni rutas relativas)");
    if (HasDotParts(path))
        return RefusedValue(std::string(what) + " " + QuotedValue(path), "no debe contener carpetas \".\" ni \"..\"");
    return {};
}

}  // namespace

platform::Status CheckTypedText(std::string_view text, std::string_view what) {
    // Line breaks are control characters too; testing them first gives them their own message.
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return RefusedValue(what, "no debe contener saltos de línea");
    if (std::any_of(text.begin(), text.end(), IsControl))
        return RefusedValue(what, "no debe contener caracteres de control (un tabulador o similares)");
    return {};
}

platform::Status CheckTypedPassword(std::string_view password) {
    if (std::none_of(password.begin(), password.end(), IsControl))
        return {};
    return platform::Error("", "",
                           "El password no debe contener saltos de línea ni otros caracteres de control (como los que "
                           "trae una línea copiada de un archivo): escríbalo sin ellos");
}

platform::Status WarnArchivePassword(std::string_view password, bool strongEncryption) {
    // The length is counted in bytes, a password of exactly the limit passes, and without strong
    // encryption the length does not matter.
    if (!strongEncryption || password.size() <= kLongestPortableAesPassword)
        return {};
    return platform::Error("", "",
                           "El password tiene " + std::to_string(password.size()) + " bytes: con \"Encriptación Fuerte "
                           "(AES 256)\" 7-Zip y otros programas no abren archivos con un password de más de " +
                               std::to_string(kLongestPortableAesPassword) +
                               " bytes, y solo QuentoBackup podrá abrir las copias");
}

platform::Status CheckFileTypeText(std::string_view text, std::string_view what) {
    // File-type items are stored in lines split at ";", with no way to escape one inside a text.
    if (text.find(kFieldSeparator) != std::string_view::npos)
        return RefusedValue(std::string(what) + " " + QuotedValue(text), "no debe contener \";\"");
    return CheckTypedText(text, what);
}

platform::Status CheckRootPath(std::string_view path) {
    if (platform::Status full = CheckFullPath(path, "La carpeta raíz"); !full)
        return full;
    // The path has already passed the typed-text rules, so what this adds is the refusal of ";".
    return CheckFileTypeText(path, "La carpeta raíz");
}

platform::Status CheckFolderEntryPath(std::string_view relativePath) {
    // Only line breaks are refused here; a ";" or a tab in a folder's name is accepted.
    return CheckLineText(relativePath, "La ruta de carpeta " + QuotedValue(relativePath));
}

platform::Status WarnRootFolderUnreadable(std::string_view path) {
    const std::string folder(path);
    // Asked before the listing, so that a missing folder is told apart from one that is there but
    // cannot be read.
    if (!platform::IsFolder(folder))
        return RefusedValue("La carpeta raíz " + QuotedValue(folder), "no existe ahora: una copia no encontrará nada en ella");
    if (!platform::CanListFolder(folder))
        return RefusedValue("La carpeta raíz " + QuotedValue(folder), "no se puede leer ahora: una copia fallará en ella");
    return {};
}

platform::Status CheckFullPathSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPath(path, what); !full)
        return full;
    if (const std::string_view name = OverlongName(path); !name.empty())
        return RefusedValue(std::string(what) + " " + QuotedValue(path),
                            "tiene un nombre de carpeta de más de " + std::to_string(kLongestName) + " bytes");
    return {};
}

platform::Status CheckWritableFolderSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPathSetting(path, what); !full)
        return full;
    // The nearest folder that exists: the setting itself, or the one its missing folders go in.
    std::string existing = FolderWithSlash(path);
    // Drops the last name until what remains exists: with only "/a" on the disk, "/a/b/c/" becomes
    // "/a/b/" and then "/a/". The slash at the end is left out of the question but kept in the
    // text, and the walk stops at "/" at the latest.
    while (existing.size() > 1 && !platform::PathExists(existing.substr(0, existing.size() - 1))) {
        existing.pop_back();
        existing.erase(existing.find_last_of('/') + 1);
    }
    const std::string name = QuotedValue(FolderWithSlash(path));
    // What exists may be a plain file, and no folder can be made below one.
    if (!platform::IsFolder(existing))
        return RefusedValue(std::string(what) + " " + name, "no se puede crear: " + QuotedValue(existing) + " no es una carpeta");
    // A folder made and removed again is the one test that holds for every user and file system
    // (the super user, a read-only mount, /proc).
    platform::Result<std::string> probe = platform::MakeUniqueFolder(existing, ".quentobackup-check-");
    // The attempt is made in the nearest existing folder, so the setting's own missing folders are
    // not created by checking it.
    if (!probe) {
        const std::string reason = common::SpanishReason(probe.GetError());
        // The wording depends on where the attempt failed: in the setting's own folder it admits
        // no writing, while in a parent the message names that parent as the place where the
        // folder cannot be created.
        return RefusedValue(std::string(what) + " " + name,
                            (existing == FolderWithSlash(path) ? "no admite escritura: " : "no se puede crear en " +
                                                                                      QuotedValue(existing) + ": ") +
                                reason);
    }
    (void)platform::RemoveFolder(*probe);
    return {};
}

platform::Status CheckExistingFolderSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPathSetting(path, what); !full)
        return full;
    // Has to be asked here, because the writable check below accepts a missing folder as long as
    // it could be created.
    if (!platform::IsFolder(std::string(path)))
        return RefusedValue(std::string(what) + " " + QuotedValue(path), "no existe");
    return CheckWritableFolderSetting(path, what);
}

platform::Status CheckYearlyDay(int month, int day) {
    // February has 29 days here, so a yearly run on the 29th is accepted although that date comes
    // only in leap years.
    static constexpr int kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr const char* kMonths[12] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                                "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
    // Must precede the day check, which uses month - 1 as an index into both tables.
    if (month < 1 || month > 12)
        return platform::Error("", "", "El mes " + std::to_string(month) + " no existe");
    // For day 31 of month 4 the table gives 30, so the date is refused.
    if (day < 1 || day > kDaysIn[month - 1])
        return platform::Error("", "", "La fecha " + std::to_string(day) + " de " + kMonths[month - 1] +
                                           " no existe: una ejecución anual en ella no llegaría nunca");
    return {};
}

platform::Status CheckOneTimeRun(platform::Time when, platform::Time now) {
    // An invalid time is refused before it is compared or formatted.
    if (!when.IsValid())
        return platform::Error("", "", "La fecha y la hora de la ejecución no son válidas");
    // A run set for this very moment counts as past.
    if (when <= now)
        return platform::Error("", "", "La ejecución del " + when.Format("%d/%m/%Y %H:%M") +
                                           " ya ha pasado: elija un momento que aún no haya llegado");
    return {};
}

platform::Status CheckMailAddress(std::string_view address, std::string_view what) {
    if (address.empty())
        return RefusedValue(what, "no se ha indicado: escriba una dirección de email");
    const std::string named = std::string(what) + " " + QuotedValue(address);
    if (address.find_first_of(" ,;<>\"") != std::string_view::npos ||
        std::any_of(address.begin(), address.end(), IsControl))
        return RefusedValue(named, "no es una sola dirección de email (sin espacios, \",\", \";\", \"<\", \">\")");
    const size_t at = address.find('@');
    // Requires exactly one "@" with something on both sides. The domain is therefore not empty,
    // which front() and back() below rely on.
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string_view::npos)
        return RefusedValue(named, "no es una dirección de email (nombre@dominio)");
    const std::string_view domain = address.substr(at + 1);
    // Only misplaced dots are refused; a domain without one, as in "ana@servidor", passes.
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return RefusedValue(named, "no es una dirección de email (nombre@dominio)");
    return {};
}

}  // namespace projects
