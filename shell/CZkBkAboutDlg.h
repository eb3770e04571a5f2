#pragma once
// The about box: the version and build lines of the program, the product text and the maker's web
// site and support address. Modal, window thread only.

#include <functional>

#include <QDialog>

class CTitleStatic;

class CZkBkAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZkBkAboutDlg(QWidget* parent = nullptr);

    // What the web link asks of the main window (it opens the product's web page).
    std::function<void()> m_openWebPage;

    CTitleStatic* VersionLine() const { return m_stcVersion; }
    CTitleStatic* BuildLine() const { return m_stcBuild; }

    void OnWebLink();
    void OnMailLink();

private:
    CTitleStatic* m_stcBuild;
    CTitleStatic* m_stcVersion;
};
