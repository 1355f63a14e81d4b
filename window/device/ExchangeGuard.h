#pragma once
// Keeps a device-changing command's button hidden and the main window disabled while it talks to
// the sensor; both come back on every way out of the handler.
#include <QWidget>

class ExchangeGuard {
public:
    ExchangeGuard(QWidget* window, QWidget* button)
        : window_(window), button_(button), buttonWasHidden_(button->isHidden())
    {
        button_->setVisible(false);
        if (window_)
            window_->setEnabled(false);
    }
    ~ExchangeGuard()
    {
        // A button kept hidden by a service mode (run by the combined calibration) stays hidden.
        button_->setHidden(buttonWasHidden_);
        if (window_)
            window_->setEnabled(true);
    }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

private:
    QWidget* window_;
    QWidget* button_;
    bool buttonWasHidden_;
};
