#include "window/app/Services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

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
} // namespace

Services& services()
{
    if (g_services)
        return *g_services;
    static InteractiveServices interactive;
    return interactive;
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
