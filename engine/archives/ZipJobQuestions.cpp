/*
 * Builds the prompts a job puts to the person and narrows each answer to what the caller needs: a
 * bool for the two questions, nothing for the error message. Each prompt is filled here and asked
 * through the caller's Prompter, and no state is kept between calls. Any answer but the one that
 * means go on counts as a refusal.
 */
#include "engine/archives/ZipJobQuestions.h"

#include "common/FormatText.h"

namespace engine {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Prompt;

namespace {

// For volume 3, an empty `volumeFile` gives the text asking for disk 3; a path gives the text
// naming volume 3 and that path.
Prompt VolumePrompt(uint32_t volume, const std::string& volumeFile) {
    Prompt prompt;
    // A split archive's volume is a file beside the others, not a disk to insert.
    prompt.text = volumeFile.empty()
                      ? common::FormatText("Inserte el disco %u del archivo y pulse Aceptar.", volume)
                      : common::FormatText("No se encuentra el volumen %u del archivo:\n[%s]\nVuelva a poner el archivo "
                                           "en su sitio y pulse Aceptar.",
                                           volume, volumeFile.c_str());
    prompt.caption = "QuentoBackup";
    prompt.buttons = Buttons::OkCancel;
    prompt.icon = Icon::Information;
    prompt.defaultAnswer = Answer::Ok;
    return prompt;
}

}  // namespace

bool AskToContinue(platform::ui::Prompter& prompts, const std::string& caption, const std::string& text) {
    Prompt prompt;
    prompt.text = text;
    prompt.caption = caption;
    prompt.buttons = Buttons::YesNoCancel;
    prompt.icon = Icon::Error;
    prompt.defaultAnswer = Answer::Yes;
    // No and Cancel both return false, so the caller cannot tell them apart.
    return prompts.Ask(prompt) == Answer::Yes;
}

void ShowJobError(platform::ui::Prompter& prompts, const std::string& caption, const std::string& text) {
    Prompt prompt;
    prompt.text = text;
    prompt.caption = caption;
    prompt.icon = Icon::Error;
    prompts.Ask(prompt);
}

bool AskVolume(platform::ui::Prompter& prompts, uint32_t volume, const std::string& volumeFile) {
    return prompts.Ask(VolumePrompt(volume, volumeFile)) == Answer::Ok;
}

}  // namespace engine
