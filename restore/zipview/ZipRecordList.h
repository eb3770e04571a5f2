#pragma once
// The list of an archive window: a table over the records' model whose chosen rows are kept by
// ZipRowSelection, a flag for each record. The list draws a row as chosen by that flag, and where
// the table would read the base selection model to decide what a click does (a press on a chosen
// row, Ctrl+click and Ctrl+drag), it reads the flags; clicks, drags and keys choose rows just as a
// table over Qt's own selection model does.

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QTableView>

namespace restore {

class ZipRecordModel;
class ZipRowSelection;

class ZipRecordList : public QTableView {
    Q_OBJECT
public:
    ZipRecordList(ZipRecordModel* model, QWidget* parent);

    ZipRowSelection* Selection() const { return m_selection; }
    // In place of the base class's, which asks the base selection model (ZipRowSelection.h).
    void clearSelection();
    // Type-to-find as the base class does it (keys typed within the desktop's interval add up; the
    // same key again goes on to the next row that begins with it; round to the top), over the
    // rows' names in the model instead of a cell text made for every row passed (ZipFind.h).
    void keyboardSearch(const QString& search) override;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ZipRecordModel* m_model;
    ZipRowSelection* m_selection;
    QElapsedTimer m_typedTime;  // since the last key of type-to-find
    QString m_typed;
    QPersistentModelIndex m_pressed;
    // What a Ctrl+press did to its row (choose or let go), done again to the rows a drag with Ctrl
    // passes over; NoUpdate outside such a press.
    mutable QItemSelectionModel::SelectionFlags m_ctrlDrag = QItemSelectionModel::NoUpdate;
};

}  // namespace restore
