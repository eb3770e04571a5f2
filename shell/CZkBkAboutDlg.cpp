/*
 * Builds the about box in its constructor: the widgets come first, then the layout, and the
 * version and build lines get their text last. Most of the wording comes from the program text
 * table by number, so a changed entry there changes the box. The OK button and OnWebLink both end
 * the dialog through accept, while OnMailLink leaves it open.
 */
#include "shell/CZkBkAboutDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/CVersionInfo.h"
#include "common/ProgramTextTable.h"
#include "gui/widgets/CTitleStatic.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/ShellWrappers.h"
#include "shell/ProgramIcon.h"

namespace {

// The table entry spells its line breaks as markers, a backslash and a letter between angle
// brackets. The r marker is dropped and the n marker becomes a real newline, so a pair of them
// gives one line break, not two.
QString AboutText() {
    QString text = QString::fromStdString(common::GetProgramText(30));
    text.replace(QStringLiteral("<\\r>"), QString()).replace(QStringLiteral("<\\n>"), QStringLiteral("\n"));
    return text;
}

QFrame* Line(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

CZkBkAboutDlg::CZkBkAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Acerca de Corvane"));
    m_stcBuild = new CTitleStatic(this);
    m_stcBuild->SetFontStyle(0);
    m_stcBuild->RecreateFont();
    gui::SetControlId(m_stcBuild, 1270);
    m_stcVersion = new CTitleStatic(this);
    m_stcVersion->SetFontStyle(CTitleStatic::kBold);
    m_stcVersion->SetFontSize(9);
    m_stcVersion->RecreateFont();
    gui::SetControlId(m_stcVersion, 1022);

    auto* icon = new QLabel(this);
    icon->setPixmap(shell::ProgramIcon().pixmap(48, 48));
    gui::SetControlId(icon, 1354);
    auto* product = new QLabel(AboutText(), this);
    const QString web = QString::fromStdString(common::GetProgramText(29));
    // The entry is a complete mailto link, which OnMailLink passes on unchanged; only the label
    // drops the prefix.
    const QString mail = QString::fromStdString(common::GetProgramText(25)).remove(QStringLiteral("mailto:"));
    auto* webLine = new QLabel(QStringLiteral("Sitio Web ") + web, this);
    auto* mailLine = new QLabel(QStringLiteral("Soporte Tecnico ") + mail, this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    gui::SetControlId(ok, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(m_stcVersion);
    text->addWidget(m_stcBuild);
    text->addWidget(product);
    text->addWidget(Line(this));
    text->addWidget(webLine);
    text->addWidget(mailLine);
    text->addWidget(Line(this));
    // Constructed on the dialog, the grid becomes its layout; addLayout below then gives it
    // ownership of the text column.
    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addLayout(text, 0, 1);
    grid->addWidget(ok, 0, 2, Qt::AlignTop);

    // The initialisation: the version shown everywhere, and the build from the program's own
    // version record.
    const CVersionInfo version;
    m_stcVersion->setText(QString::fromStdString(common::GetProgramText(27) + common::ProgramVersionText()));
    m_stcBuild->setText(QString::fromStdString(common::GetProgramText(16) + version.GetFileVersion()));
}

// Without a callback this only closes the box.
void CZkBkAboutDlg::OnWebLink() {
    if (m_openWebPage)
        m_openWebPage();
    accept();
}

void CZkBkAboutDlg::OnMailLink() { gui::OpenWithDesktop(common::GetProgramText(25)); }
