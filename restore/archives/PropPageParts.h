#pragma once
// What the two archive property pages share: their controls, texts and the save of the index.
// Window thread only.

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/core/Time.h"

class CBkProjectArchives;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace restore {

// A read-only edit that scrolls its text, with its control id.
QLineEdit* PageEdit(QWidget* page, int id);
// A static text with its control id.
QLabel* PageText(QWidget* page, int id);
// The "Guardado" check (1212).
QCheckBox* SavedCheck(QWidget* page);
// The page's grid: the picture and the name edit on the first row, then labelled rows.
QGridLayout* PageGrid(QWidget* page, int iconKind, QLineEdit* name);
void AddRow(QGridLayout* grid, const QString& label, QWidget* control);

QString SizeText(uint64_t bytes, const char* pattern);
// Long date, ", ", time with seconds.
QString CreatedText(platform::Time time);

// Writes the index the group belongs to (true when it has none); a failure is told in a box over
// `owner`.
bool SaveIndexOf(const std::shared_ptr<CBkProjectArchives>& group, QWidget* owner);

}  // namespace restore
