/*
 * Puts together the wizard's closing page: a completion text, three inputs and a note label that
 * starts hidden. The inputs are stored nowhere else in the page; the accessors read the widgets at
 * the moment they are called. Becoming active sets Finish as the page's button, and pressing it
 * checks the description before the base class gets the call.
 */
#include "editor/wizard/CBkWizPropFinal.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/stored/TypedValues.h"

using gui::WithId;

CBkWizPropFinal::CBkWizPropFinal(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Último Paso"), parent) {
    auto* done = new QLabel(QStringLiteral("El Proyecto para BACKUP se ha Completado! Presiona <Finalizar> para Guardar."));
    // Plain text keeps the angle brackets around "Finalizar" on screen instead of leaving Qt to
    // decide whether they are markup.
    done->setTextFormat(Qt::PlainText);
    done->setWordWrap(true);
    m_description = WithId(new QLineEdit, kDescription);
    m_editAfter = WithId(new QCheckBox(QStringLiteral("Editar propieades del proyecto")), kEditAfter);
    m_startNow = WithId(new QCheckBox(QStringLiteral("Iniciar Backup Ahora!")), kStartNow);
    m_startNow->setChecked(true);
    m_note = new QLabel;
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->hide();

    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(done);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("Descripción del Proyecto (opcional)")));
    layout->addWidget(m_description);
    layout->addSpacing(12);
    layout->addWidget(m_editAfter);
    layout->addWidget(m_startNow);
    layout->addSpacing(12);
    layout->addWidget(m_note);
    layout->addStretch(1);
}

void CBkWizPropFinal::ShowNote(const QString& text) {
    m_note->setText(text);
    // Passing an empty text is the way to take an earlier note away; a hidden label takes up no
    // room in the layout.
    m_note->setVisible(!text.isEmpty());
}

void CBkWizPropFinal::OnSetActive() { SetWizardButtons(CBkProjectWizard::PSWIZB_FINISH); }

bool CBkWizPropFinal::OnWizardFinish() {
    // The check comes before the base handler, so a refused description never gets that far. Focus
    // and selection then let the user type straight over the rejected text.
    if (const platform::Status typed = projects::CheckTypedText(Description(), "La descripción"); !typed) {
        gui::AskMessageBox(QMessageBox::Warning, AppTitle(), QString::fromStdString(common::SpanishErrorText(typed.GetError())),
                           QMessageBox::Ok, this);
        m_description->setFocus();
        m_description->selectAll();
        return false;
    }
    return CBkWizPage::OnWizardFinish();
}

std::string CBkWizPropFinal::Description() const { return m_description->text().toStdString(); }

bool CBkWizPropFinal::EditAfter() const { return m_editAfter->isChecked(); }

bool CBkWizPropFinal::StartNow() const { return m_startNow->isChecked(); }
