#include "window/app/Services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <utility>
#include <vector>

namespace {
// The extension a filter of one pattern names ("SVG picture (*.svg)" -> "svg"); empty otherwise.
QString suffixOfFilter(const QString& filter)
{
    static const QRegularExpression onePattern(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
    const QRegularExpressionMatch m = onePattern.match(filter.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

class InteractiveServices : public Services {
public:
    bool confirm(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Info"), text,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    QString openFileName(QWidget* parent, const FileDialogSpec& spec) override
    {
        QFileDialog dlg(parent, QString(), QString(), spec.filter);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(spec.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dlg.setDefaultSuffix(spec.defaultSuffix);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        return dlg.selectedFiles().first();
    }
    QString saveFileName(QWidget* parent, const FileDialogSpec& spec) override
    {
        QFileDialog dlg(parent, QString(), QString(), spec.filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        dlg.setDefaultSuffix(spec.defaultSuffix);
        // A name typed without an extension gets the one of the filter chosen (PNG or SVG).
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, &spec](const QString& filter) {
            const QString suffix = suffixOfFilter(filter);
            dlg.setDefaultSuffix(suffix.isEmpty() ? spec.defaultSuffix : suffix);
        });
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        return dlg.selectedFiles().first();
    }
    void beep(unsigned) override { QApplication::beep(); }
    void processEvents() override { QApplication::processEvents(); }
    QDate today() override { return QDate::currentDate(); }
    void showError(QWidget* parent, const QString& text) override
    {
        QMessageBox::critical(parent, QApplication::applicationName(), text);
    }
};

Services* g_services = nullptr;

Services& installed()
{
    if (g_services)
        return *g_services;
    static InteractiveServices interactive;
    return interactive;
}

// Services calls under way that let the event loop run, and the work held back meanwhile.
int g_handlersWaiting = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_heldBack;

void runHeldBack()
{
    if (g_handlersWaiting > 0)
        return; // another handler waits now; its return comes back here
    auto held = std::exchange(g_heldBack, {});
    for (auto& [context, work] : held)
        if (context)
            work();
}

class HandlerWaiting {
public:
    HandlerWaiting() { ++g_handlersWaiting; }
    ~HandlerWaiting()
    {
        // The handler goes on from here: held-back work waits for the event loop's next turn.
        if (--g_handlersWaiting == 0 && !g_heldBack.empty())
            QTimer::singleShot(0, &runHeldBack);
    }
    HandlerWaiting(const HandlerWaiting&) = delete;
    HandlerWaiting& operator=(const HandlerWaiting&) = delete;
};

// Hands every call to the services in use and counts those that give the event loop a turn.
class Counting : public Services {
public:
    bool confirm(QWidget* parent, const QString& text) override
    {
        HandlerWaiting waiting;
        return installed().confirm(parent, text);
    }
    QString openFileName(QWidget* parent, const FileDialogSpec& spec) override
    {
        HandlerWaiting waiting;
        return installed().openFileName(parent, spec);
    }
    QString saveFileName(QWidget* parent, const FileDialogSpec& spec) override
    {
        HandlerWaiting waiting;
        return installed().saveFileName(parent, spec);
    }
    void beep(unsigned type) override { installed().beep(type); }
    void processEvents() override
    {
        HandlerWaiting waiting;
        installed().processEvents();
    }
    QDate today() override { return installed().today(); }
    void showError(QWidget* parent, const QString& text) override
    {
        HandlerWaiting waiting;
        installed().showError(parent, text);
    }
};
} // namespace

Services& services()
{
    static Counting counting;
    return counting;
}

void runBetweenHandlers(QObject* context, std::function<void()> work)
{
    if (g_handlersWaiting == 0) {
        work();
        return;
    }
    g_heldBack.emplace_back(context, std::move(work));
}

void setServices(Services* s) { g_services = s; }

QString qtFilterFrom(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString text = parts[i];
        // "Settings (*.ini)" already names its pattern; Qt reads the part in brackets.
        if (!text.contains(QLatin1Char('(')))
            text += QStringLiteral(" (%1)").arg(patterns);
        out << text;
    }
    return out.join(QStringLiteral(";;"));
}
