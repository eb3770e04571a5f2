/*
 * Builds the controls of an archive property page and the layout that holds them. PageGrid comes
 * first, as it installs the grid on the page and fills row 0; each AddRow then appends below. The
 * text helpers turn sizes and times into what those controls show, and SaveIndexOf writes the
 * index and reports a failure itself, so a caller needs only the result.
 */
#include "restore/archives/PropPageParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"
#include "restore/zipview/SpanishDates.h"

namespace restore {

QLineEdit* PageEdit(QWidget* page, int id) {
    auto* edit = new QLineEdit(page);
    edit->setReadOnly(true);
    gui::SetControlId(edit, id);
    return edit;
}

QLabel* PageText(QWidget* page, int id) {
    auto* label = new QLabel(page);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gui::SetControlId(label, id);
    return label;
}

QCheckBox* SavedCheck(QWidget* page) {
    auto* check = new QCheckBox(QStringLiteral("Guardado"), page);
    gui::SetControlId(check, 1212);
    return check;
}

QGridLayout* PageGrid(QWidget* page, int iconKind, QLineEdit* name) {
    auto* grid = new QGridLayout(page);
    auto* icon = new QLabel(page);
    // Kind 0 takes the file picture; every other value takes the folder.
    const auto kind = iconKind == 0 ? QStyle::SP_FileIcon : QStyle::SP_DirIcon;
    icon->setPixmap(page->style()->standardIcon(kind).pixmap(32, 32));
    grid->addWidget(icon, 0, 0);
    grid->addWidget(name, 0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 300);
    return grid;
}

void AddRow(QGridLayout* grid, const QString& label, QWidget* control) {
    // The row count is one past the last row in use: after PageGrid has filled row 0, the first
    // call lands on row 1 and the next on row 2. The label's parent comes from the grid, which
    // must therefore already be installed on a page.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(label, grid->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
}

QString SizeText(uint64_t bytes, const char* pattern) {
    return QString::fromStdString(common::FormatSize(bytes, pattern));
}

QString CreatedText(platform::Time time) { return LongDateAndTime(time); }

bool SaveIndexOf(const std::shared_ptr<CBkProjectArchives>& group, QWidget* owner) {
    // A null group and a group without an index both leave nothing to write, which counts as
    // success.
    CBkArchiveIndex* index = group ? group->GetIndex() : nullptr;
    if (!index || index->Save())
        return true;
    gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                       QStringLiteral("No se puede guardar la lista de archivos:\n%1")
                           .arg(QString::fromStdString(common::SpanishErrorText(index->GetError()))),
                       QMessageBox::Ok, owner);
    return false;
}

}  // namespace restore
