/*
 * Shows what the current pass will add and, on Next, turns it into roots of the project. A
 * folder-type pass leaves both the summary and the adding to its handler. The other passes use the
 * folder list: RefusedFolder tests it as a whole, then AddChosenFolders makes one root per folder,
 * with the type lists taken from the include and exclude pages. Once the adding is done the pass's
 * folder list is emptied, ready for another pass.
 */
#include "editor/wizard/CBkWizPropFldSum.h"

#include <memory>
#include <set>

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/FormatText.h"
#include "common/SpanishErrors.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizTypeListPage.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/project/CBkProject.h"
#include "projects/project/RootNesting.h"

namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// The path as a root stores it, so that "/a/b" and "/a/b/" are seen as the same folder; the
// refusal of a path the project file cannot hold comes back in `refused`.
std::string StoredRootPath(const std::string& path, platform::Status& refused) {
    // A throwaway root that belongs to no project does the conversion, so the path compared is the
    // one a real root would hold, and the project is not touched.
    CBkRootItem probe(nullptr);
    refused = probe.SetRootPath(path);
    return probe.GetRootPath();
}

}  // namespace

CBkWizPropFldSum::CBkWizPropFldSum(CBkWizPass& pass, CBkWizTypeListPage& include, CBkWizTypeListPage& exclude,
                                   QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Agregar Nueva Carpeta - Resumen"), parent), m_pass(pass),
      m_include(include), m_exclude(exclude) {
    m_summary = gui::WithId(new QPlainTextEdit(Body()), kSummary);
    m_summary->setReadOnly(true);
    m_summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The summary lines up its columns with spaces, which works only in a fixed-width font and
    // without line wrapping.
    QFont fixed = m_summary->font();
    fixed.setFamily(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    m_summary->setFont(fixed);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_summary);
}

QString CBkWizPropFldSum::SummaryText() const {
    // The handler writes its own summary, whose CRLF line ends are reduced to LF for the text box.
    // Without a handler the page stays blank.
    if (m_pass.m_nWizMode == CBkProjectWizard::kModeFolderType)
        return m_pass.m_pFolderType ? ToQString(m_pass.m_pFolderType->GetSummary()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                    : QString();
    std::string text;
    if (m_pass.m_nWizMode == CBkProjectWizard::kModeCustom) {
        text = "Carpeta tipo Custom\n";
    } else {
        const CFileTypeGroup* group = Sheet()->IncludeGroupOf(m_pass.m_nTypeId);
        text = common::FormatText("Carpeta tipo:        %s\n", group ? group->Name.c_str() : "Unknown");
    }
    text += "\n";
    text += common::FormatText("Incluir archivos:    %s\n", m_pass.m_iIncludeMethod == 0 ? "Elegido" : "All");
    text += common::FormatText("%s    %s\n", "Subcarpetas", "Ubicación");
    // The flag is padded to six characters, so "Si" and "No" both end in the same column and the
    // bracketed paths line up below each other.
    for (const CBkWizFolder& folder : m_pass.m_lstFolders)
        text += common::FormatText("%6s            [%s]\n", folder.bSubFolders ? "Si" : "No", folder.path.c_str());
    return ToQString(text);
}

void CBkWizPropFldSum::OnSetActive() {
    m_summary->setPlainText(SummaryText());
    m_summary->moveCursor(QTextCursor::Start);
    Sheet()->setFocus();
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}

// Tests the folders in list order and stops at the first that fails, changing neither the pass nor
// the project.
QString CBkWizPropFldSum::RefusedFolder() const {
    const CBkProject& project = Project();
    std::set<std::string> listed;
    std::vector<projects::ProjectRoot> others = project.GetRootFolders();
    for (const CBkWizFolder& folder : m_pass.m_lstFolders) {
        platform::Status refused;
        const std::string path = StoredRootPath(folder.path, refused);
        if (!refused)
            return ToQString(common::SpanishErrorText(refused.GetError()));
        if (project.FindRootByPath(path))
            return QStringLiteral("La carpeta [%1] ya es una carpeta raíz del proyecto.").arg(ToQString(path));
        // insert() reports false when the path is already in the set, so an exact repeat gets its
        // own message before the nesting check sees it.
        if (!listed.insert(path).second)
            return QStringLiteral("La carpeta [%1] está dos veces en la lista.").arg(ToQString(path));
        if (const platform::Status usable = projects::CheckRootFolder({folder.path, folder.bSubFolders}, others); !usable)
            return ToQString(common::SpanishErrorText(usable.GetError()));
        // Each accepted folder joins the roots that later ones are checked against. With "/a" and
        // then "/a/b" in the list, the second is checked against the first although neither is in
        // the project yet.
        others.push_back({path, folder.bSubFolders});
    }
    return {};
}

bool CBkWizPropFldSum::AddChosenFolders(std::string& report) {
    // The whole list is tested before the first root is made, so a bad third folder cannot leave
    // the first two already added.
    if (const QString refused = RefusedFolder(); !refused.isEmpty()) {
        gui::AskMessageBox(QMessageBox::Warning, AppTitle(),
                           QStringLiteral("Error. La carpeta no puede agregarse:\n%1").arg(refused), QMessageBox::Ok, this);
        return false;
    }
    CBkProject& project = Project();
    for (const CBkWizFolder& folder : m_pass.m_lstFolders) {
        auto root = std::make_unique<CBkRootItem>(&project);
        (void)root->SetRootPath(folder.path);  // checked by RefusedFolder
        CBkFolderItem& entry = root->GetDefaultFolder();
        entry.iIncludeMethod = static_cast<projects::IncludeMethod>(m_pass.m_iIncludeMethod);
        entry.bRecursive = folder.bSubFolders;
        // Each page fills its part of the root's default folder entry, so every root of the pass
        // gets the same type choice; only path and recursion differ.
        m_include.FillRootTypes(entry);
        m_exclude.FillRootTypes(entry);
        // Ownership moves to the project here and `root` is empty afterwards, so the path for the
        // report is read through the pointer AddRoot returns.
        report += "[" + project.AddRoot(std::move(root))->GetRootPath() + "]\n";
    }
    return true;
}

int CBkWizPropFldSum::OnWizardNext() {
    CBkProject& project = Project();
    if (m_pass.m_nWizMode == CBkProjectWizard::kModeFolderType) {
        IBkFolderType* handler = m_pass.m_pFolderType;
        const QString name = handler ? ToQString(handler->GetShortName()) : QString();
        // AddFolders returns only what was left out, so success is judged by the root count. An
        // unchanged count means nothing was added, a higher count with reasons is a partial
        // success, and a higher count without reasons is a full one.
        const int before = project.GetRootCount();
        const std::vector<platform::Error> leftOut =
            handler ? handler->AddFolders(project) : std::vector<platform::Error>{};
        QString reasons;
        for (const platform::Error& reason : leftOut)
            reasons += QStringLiteral("\n") + ToQString(common::SpanishErrorText(reason));
        if (!handler || project.GetRootCount() == before)
            gui::AskMessageBox(QMessageBox::Warning, AppTitle(),
                               QStringLiteral("Error. Carpeta[%1] imposible de agregar.").arg(name) + reasons,
                               QMessageBox::Ok, this);
        else if (!leftOut.empty())
            gui::AskMessageBox(QMessageBox::Warning, AppTitle(),
                               QStringLiteral("Carpeta[%1] añadida al Proyectot, sin:").arg(name) + reasons,
                               QMessageBox::Ok, this);
        else
            gui::AskMessageBox(QMessageBox::Information, AppTitle(),
                               QStringLiteral("Carpeta[%1] añadida al Proyectot.").arg(name), QMessageBox::Ok, this);
    } else {
        std::string report;
        // A refused list keeps the page and the pass's folders as they are, so the user can go
        // back and correct them.
        if (!AddChosenFolders(report))
            return kStay;
        gui::AskMessageBox(QMessageBox::Information, AppTitle(),
                           QStringLiteral("Carpetas añadidas al Proyect:\n%1").arg(ToQString(report)), QMessageBox::Ok, this);
    }
    // Without this the next pass would start with folders that are roots by now, and RefusedFolder
    // would turn them down.
    m_pass.m_lstFolders.clear();
    return kDefault;
}

int CBkWizPropFldSum::OnWizardBack() {
    // A handler pass has pages of its own and returns to the last of them; the other passes take
    // the default way back.
    if (m_pass.m_nWizMode == CBkProjectWizard::kModeFolderType && m_pass.m_pFolderType)
        return m_pass.m_pFolderType->GetLastPageIndex();
    return kDefault;
}
