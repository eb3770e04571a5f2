/*
 * Shows a question with three answers and a tick that extends the answer to further cases. Each
 * button closes the dialog with its own id, which is what exec() returns. The tick is not part of
 * that result: the caller asks ApplyToAll for it while the dialog object still exists.
 */
#include "restore/dialogs/CZkBkQuestionDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "gui/widgets/ControlId.h"
#include "gui/widgets/WindowLayout.h"

CZkBkQuestionDlg::CZkBkQuestionDlg(const QString& caption, const QString& question, QWidget* owner)
    : QDialog(owner) {
    // An empty caption falls back to the general title, so the window is never left untitled.
    setWindowTitle(caption.isEmpty() ? QStringLiteral("ArcRead pregunta") : caption);
    setWindowIcon(QApplication::windowIcon());
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    gui::SetControlId(icon, 1243);
    auto* text = new QLabel(question, this);
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    gui::SetControlId(text, 1245);
    m_applyToAll = new QCheckBox(QStringLiteral("Aplicar a Todos"), this);
    gui::SetControlId(m_applyToAll, 1244);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const struct {
        const char* text;
        int id;
    } kButtons[] = {{"Si", Yes}, {"No", No}, {"Cancelar", Cancel}};
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        gui::SetControlId(button, b.id);
        // Copied out for the lambda: the button table is local to the constructor and gone by the
        // time a click arrives.
        const int id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        if (id == Yes) button->setDefault(true);
        buttons->addWidget(button);
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addWidget(text, 0, 1);
    grid->addWidget(m_applyToAll, 1, 1);
    // The button row spans both columns, so it is not squeezed beside the picture.
    grid->addLayout(buttons, 2, 0, 1, 2);
    gui::PlaceDialog(this, owner);
}

bool CZkBkQuestionDlg::ApplyToAll() const { return m_applyToAll->isChecked(); }
