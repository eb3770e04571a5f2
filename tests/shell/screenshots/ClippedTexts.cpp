#include "tests/shell/screenshots/ClippedTexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>

#include "gui/widgets/CutCellTips.h"

namespace screenshots {

namespace {

// The text as drawn: mnemonic marks gone ("&&" stays one '&').
QString ShownText(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The widest line of a text (a label breaks lines at CR, LF and CR LF alike).
int TextWidth(const QFontMetrics& metrics, QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

std::string Told(const QWidget* widget, const QString& text, int needs, int has) {
    return std::string(widget->metaObject()->className()) + " '" + text.toStdString() + "': needs " +
           std::to_string(needs) + " px, has " + std::to_string(has) + " px";
}

void CheckLabel(const QLabel* label, std::vector<std::string>& found) {
    if (label->text().isEmpty() || label->wordWrap())
        return;
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return;
    const QString text = label->buddy() ? ShownText(label->text()) : label->text();
    const int margin = label->margin();
    const int has = label->contentsRect().width() - 2 * margin - std::max(label->indent(), 0);
    const int needs = TextWidth(label->fontMetrics(), text);
    if (needs > has)
        found.push_back(Told(label, text, needs, has));
}

void CheckButton(const QAbstractButton* button, std::vector<std::string>& found) {
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(button))
        return;
    const int has = button->style()->subElementRect(contents, &option, button).width();
    const QString text = ShownText(button->text());
    int needs = TextWidth(button->fontMetrics(), text);
    if (!button->icon().isNull())
        needs += button->iconSize().width() + 4;
    if (needs > has)
        found.push_back(Told(button, text, needs, has));
}

void CheckHeader(const QHeaderView* header, std::vector<std::string>& found) {
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int room = header->viewport()->width();
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = header->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        int needs = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
            needs += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
        const int start = header->sectionViewportPosition(section);
        const int has = std::max(0, std::min(start + header->sectionSize(section), room) - std::max(start, 0));
        if (needs > has)
            found.push_back(Told(header, text, needs, has));
    }
}

// A read-only field shows a text the window wrote (a summary, a path): none of it may be hidden.
// A field the person types in scrolls with the typing and is left alone.
void CheckReadOnlyField(const QLineEdit* field, std::vector<std::string>& found) {
    if (!field->isReadOnly() || field->text().isEmpty() || field->echoMode() != QLineEdit::Normal)
        return;
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    const QMargins margins = field->textMargins();
    // QLineEdit keeps two pixels each side of its text inside the contents
    const int has = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() -
                    margins.left() - margins.right() - 4;
    const int needs = field->fontMetrics().horizontalAdvance(field->text());
    if (needs > has)
        found.push_back(Told(field, field->text(), needs, has));
}

const QHeaderView* ColumnsOf(const QAbstractItemView* view) {
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->isHeaderHidden() ? nullptr : tree->header();
    if (const auto* table = qobject_cast<const QTableView*>(view))
        return table->horizontalHeader();
    return nullptr;
}

// The cells of a list's rows in view: a cell its column cuts is told when the list leaves room at
// its right that the column could have taken, or when the list does not show a cut cell's whole
// text as its tool tip. In a list that fits a column to the room its columns leave, a cell the
// list's right edge cuts (its column pushed on behind the scroll bar) is told in any case. (A list
// that sizes its columns to their values and scrolls, as the ZIP browser's archive names, is
// left alone.)
void CheckCells(const QAbstractItemView* view, std::vector<std::string>& found) {
    const QHeaderView* header = ColumnsOf(view);
    const QAbstractItemModel* model = view->model();
    if (!header || !model)
        return;
    const int room = view->viewport()->width();
    const bool roomLeft = header->length() < room - 1;
    const bool fitsItsRoom = gui::FitsAColumnToItsRoom(view);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = view->visualRect(index);
            if (header->isSectionHidden(column) || cell.isEmpty() || cell.top() >= view->viewport()->height())
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            int needs = view->fontMetrics().horizontalAdvance(text) + 2 * margin;
            const QVariant icon = index.data(Qt::DecorationRole);
            if (icon.isValid() && !icon.isNull())
                needs += (view->iconSize().isValid() ? view->iconSize().width() : 16) + 4;
            const int has = std::max(0, std::min(cell.right() + 1, room) - std::max(cell.left(), 0));
            if (needs <= has)
                continue;
            if (fitsItsRoom && cell.right() >= room)
                found.push_back(Told(view, text, needs, has) + " behind the list's right edge");
            else if (roomLeft)
                found.push_back(Told(view, text, needs, has) + " with room left in the list");
            else if (!gui::ShowsCutCellsInToolTips(view))
                found.push_back(Told(view, text, needs, has) + " and no tool tip");
        }
    }
}

}  // namespace

std::vector<std::string> ClippedTexts(const QWidget* window) {
    std::vector<std::string> found;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            CheckLabel(label, found);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            CheckButton(button, found);
        else if (const auto* header = qobject_cast<const QHeaderView*>(widget))
            CheckHeader(header, found);
        else if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            CheckReadOnlyField(field, found);
        else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
            CheckCells(view, found);
    }
    return found;
}

}  // namespace screenshots
