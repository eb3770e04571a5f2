#pragma once
// A progress bar with its percentage written across its middle: "%d %%" of the position's share
// of the range, cut to a whole number ("33 %" at 333 of 0..1000). A range whose lower end is not
// below its upper end shows nothing at all, neither bar nor text. Window thread only.

#include <QProgressBar>

class CPercentProgressCtrl : public QProgressBar {
    Q_OBJECT
public:
    explicit CPercentProgressCtrl(QWidget* parent = nullptr);

    QString text() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
