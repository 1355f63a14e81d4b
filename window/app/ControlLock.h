#pragma once
// The one way a handler keeps the technician's hands off while it talks to the sensor: its own
// button disabled or hidden, and for the long commands the whole window disabled. Everything comes
// back on every way out of the handler, unless the handler keeps the lock on purpose.
#include <QWidget>

class ControlLock {
public:
    // Hides the button (a device-changing command) and disables the window, when one is given.
    static ControlLock hiding(QWidget* button, QWidget* window = nullptr) { return {button, window, true}; }
    // Disables the button.
    static ControlLock disabling(QWidget* button) { return {button, nullptr, false}; }

    ~ControlLock()
    {
        if (!button_)
            return;
        // A button kept hidden by a service mode (run by the combined calibration) stays hidden.
        if (hide_)
            button_->setHidden(buttonWasHidden_);
        else
            button_->setEnabled(true);
        if (window_)
            window_->setEnabled(true);
    }
    ControlLock(ControlLock&& other) noexcept
        : button_(other.button_), window_(other.window_), hide_(other.hide_), buttonWasHidden_(other.buttonWasHidden_)
    {
        other.button_ = nullptr;
    }
    ControlLock(const ControlLock&) = delete;
    ControlLock& operator=(const ControlLock&) = delete;
    ControlLock& operator=(ControlLock&&) = delete;

    // Leaves the button and the window as the lock left them.
    void keep() { button_ = nullptr; }

private:
    ControlLock(QWidget* button, QWidget* window, bool hide)
        : button_(button), window_(window), hide_(hide), buttonWasHidden_(button->isHidden())
    {
        if (hide_)
            button_->setVisible(false);
        else
            button_->setEnabled(false);
        if (window_)
            window_->setEnabled(false);
    }

    QWidget* button_;
    QWidget* window_;
    bool hide_;
    bool buttonWasHidden_;
};
