#pragma once
// Operator services: everything that asks or tells the operator outside the main window's controls.
// Handlers never open message boxes or file dialogs themselves; tests install scripted answers.
#include <QDate>
#include <QString>
#include <functional>

class QObject;
class QWidget;

// Beep types of the system sounds.
constexpr unsigned kBeepExclamation = 0x30;
constexpr unsigned kBeepHand = 0x10;

struct FileDialogSpec {
    QString filter;        // Qt form, e.g. "Settings (*.ini);;Settings (*.ini)"
    QString defaultSuffix; // without the dot; when saving, a chosen filter of one pattern gives its own
    bool mustExist = false; // open: the file must exist; save: the folder must exist
};

class Services {
public:
    virtual ~Services() = default;
    // The confirmation box: caption "Info", warning icon, Yes and No with No as default.
    // True only for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // Empty when the dialog was cancelled.
    virtual QString openFileName(QWidget* parent, const FileDialogSpec& spec) = 0;
    virtual QString saveFileName(QWidget* parent, const FileDialogSpec& spec) = 0;
    virtual void beep(unsigned type) = 0;
    // Lets the window handle pending events once.
    virtual void processEvents() = 0;
    // Today's date of the computer.
    virtual QDate today() = 0;
    // The application's general error display.
    virtual void showError(QWidget* parent, const QString& text) = 0;
};

// The services in use; the interactive ones unless a test installed others.
Services& services();
void setServices(Services* s); // not owned; nullptr restores the interactive services

// A handler that shows a box or a dialog or lets pending events through gives the event loop a
// turn in the middle of its work. What must not happen in the middle of a handler (an adapter
// taken away under an exchange) is run through this: at once while no handler is inside one of
// those services, otherwise from the event loop after the handler has returned. Dropped when
// context is gone by then.
void runBetweenHandlers(QObject* context, std::function<void()> work);

// Converts a filter of the form "Text|*.ext|Text|*.ext" into Qt's "Text (*.ext);;..." form.
QString qtFilterFrom(const QString& pipeFilter);
