#pragma once
// The questions the jobs of the archive windows ask while they run. The windows answer them with
// their dialogs (the password dialog, the overwrite question, message boxes) on the window's
// thread; the tests answer from a script. Called on the job's thread; each call waits for its
// answer.

#include <cstdint>
#include <string>

namespace restore {

// SkipRest: "Saltar Todos", the file and every later one the password in hand does not open.
enum class ZipAnswer { Ok, Yes, No, Skip, SkipRest, Cancel };

class ZipJobPrompts {
public:
    virtual ~ZipJobPrompts() = default;

    struct Password {
        ZipAnswer answer = ZipAnswer::Cancel;  // Ok with the password, Skip or SkipRest (retry only), Cancel
        std::string password;
    };
    // The password dialog: first ask (OK, Cancel) or, with `retry`, after a wrong one (OK,
    // "Saltar", Cancel), with `offerSkipRest` also "Saltar Todos".
    virtual Password AskPassword(bool retry, bool offerSkipRest) = 0;

    struct Overwrite {
        ZipAnswer answer = ZipAnswer::Cancel;  // Yes, No or Cancel
        bool applyToAll = false;
    };
    // "File [path] already exists. Overwrite it?" with "Aplicar a Todos".
    virtual Overwrite AskOverwrite(const std::string& targetPath) = 0;

    // A question with Yes, No and Cancel and the error icon.
    virtual ZipAnswer AskYesNoCancel(const std::string& caption, const std::string& text) = 0;
    // A message with the error icon.
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;
    // A message with the error icon on an archive the browser cannot show and the ZIP viewer can,
    // with OK and "Abrir en el visor": true when the person chose the viewer.
    virtual bool OfferViewer(const std::string& caption, const std::string& text) = 0;
    // Volume `volume` (1-based) of a split or spanned archive is not at hand: the person brings it
    // (another disk in the drive, the file put back) and answers true, or gives up. `volumeFile`
    // names the missing file of an archive split into files ("" for a disk of a spanned one).
    virtual bool AskVolume(uint32_t volume, const std::string& volumeFile) = 0;
};

}  // namespace restore
