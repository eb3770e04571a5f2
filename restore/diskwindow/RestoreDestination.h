#pragma once
// Where the restore window puts the files back, chosen before the restore starts: each root folder
// where the backup found it ("Carpetas originales"), or all of them below another folder ("Otra
// carpeta"). The root-folder dialog of the restore still shows each folder, as chosen here, to
// confirm or change. Beside the choice it tells that a file already there is replaced by its
// version in the backup, even one changed since, and holds at hand the two options that leave such
// files alone (the same options as the options dialog's). Window thread only.

#include <QGroupBox>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class RestoreDestinationBox : public QGroupBox {
public:
    // Control ids, for tests and tool tips.
    enum { kOriginal = 1260, kOther = 1261, kFolder = 1262, kBrowse = 1263, kReplaceNote = 1264,
           kOnlyModified = 1265, kAskFirst = 1266 };

    explicit RestoreDestinationBox(QWidget* parent);

    // The request's destination: empty for the original folders, else the chosen folder. False, with
    // `problem` set to what to tell, when "Otra carpeta" has no absolute folder.
    bool Destination(std::string& destination, QString& problem) const;

    // "Restaurar solo archivos modificados" and "Preguntar al Guardar archivos en HDD", for the
    // window to keep in step with its options.
    QCheckBox* OnlyModifiedCheck() const { return m_onlyModified; }
    QCheckBox* AskFirstCheck() const { return m_askFirst; }

private:
    void Follow();

    QRadioButton* m_original;
    QRadioButton* m_other;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QCheckBox* m_onlyModified;
    QCheckBox* m_askFirst;
};
