/*
 * Filters the list's events: a press of Insert or Delete runs the function given for it and stops
 * there, and everything else goes on to the list.
 */
#include "gui/widgets/ListKeys.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>

namespace {

class InsertDeleteKeys : public QObject {
public:
    InsertDeleteKeys(QObject* parent, std::function<void()> onInsert, std::function<void()> onDelete)
        : QObject(parent), m_onInsert(std::move(onInsert)), m_onDelete(std::move(onDelete)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // With an empty function the key is not taken and reaches the list as before.
            if (key == Qt::Key_Insert && m_onInsert) {
                m_onInsert();
                return true;
            }
            if (key == Qt::Key_Delete && m_onDelete) {
                m_onDelete();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onInsert;
    std::function<void()> m_onDelete;
};

}  // namespace

namespace gui {

void HandleInsertDeleteKeys(QAbstractItemView* list, std::function<void()> onInsert, std::function<void()> onDelete) {
    // The list is the filter's parent as well as the object it watches, so Qt deletes the two
    // together. After a second call the newer filter is asked first.
    list->installEventFilter(new InsertDeleteKeys(list, std::move(onInsert), std::move(onDelete)));
}

}  // namespace gui
