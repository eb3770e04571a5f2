#pragma once
// What each encryption of the archives leaves readable, said where the encryption is chosen (the
// editor's password dialog, the wizard's password page). Window thread only.

#include <QString>

class QLabel;
class QWidget;

namespace gui {

// The note's text, in Spanish.
QString EncryptionNoteText();
// A word-wrapped label with the note, owned by `parent`.
QLabel* NewEncryptionNote(QWidget* parent);

}  // namespace gui
