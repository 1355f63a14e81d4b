#pragma once
// Operator services for tests: answers come from queues, and every question is recorded.
// A box or dialog without a scripted answer fails the running test function at once (the code
// under test gets "No" or cancel); answers still queued when the services go fail it too.
#include <QDate>
#include <QStringList>
#include <deque>
#include <functional>

#include "window/app/Services.h"

class ScriptedServices : public Services {
public:
    ScriptedServices();
    ~ScriptedServices() override;

    // Queue the answer to the next confirmation box (true = Yes).
    void answerNext(bool yes) { answers_.push_back(yes); }
    // Queue the path the next file dialog returns (empty = cancelled).
    void fileNext(const QString& path) { files_.push_back(path); }
    void setToday(const QDate& d) { today_ = d; }

    QStringList questions;      // texts of the confirmation boxes shown
    QStringList errors;         // texts given to the error display
    std::vector<unsigned> beeps;
    std::vector<FileDialogSpec> dialogs;
    int pumps = 0;              // how often pending events were processed
    std::function<void()> onProcessEvents; // lets a test act while a long command runs
    QStringList unexpected;     // boxes and dialogs that had no scripted answer

    bool confirm(QWidget* parent, const QString& text) override;
    QString openFileName(QWidget* parent, const FileDialogSpec& spec) override;
    QString saveFileName(QWidget* parent, const FileDialogSpec& spec) override;
    void beep(unsigned type) override { beeps.push_back(type); }
    void processEvents() override
    {
        ++pumps;
        if (onProcessEvents)
            onProcessEvents();
    }
    QDate today() override { return today_; }
    void showError(QWidget* parent, const QString& text) override;

    // True when every scripted answer was used and nothing unexpected was asked.
    bool allAnswered() const { return answers_.empty() && files_.empty() && unexpected.isEmpty(); }

private:
    QString nextFile(const FileDialogSpec& spec);
    std::deque<bool> answers_;
    std::deque<QString> files_;
    QDate today_{2026, 12, 6};
};
