#pragma once
// The OK and "Cancelar" buttons of a dialog, wired to its accept and reject. Window thread only.

class QDialog;
class QDialogButtonBox;

namespace gui {

// The button box for `dialog`, not yet placed in its layout.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

}  // namespace gui
