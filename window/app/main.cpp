// Start-up of the service tool: application, translation, adapters, the two windows, the loop.
#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

#include "core/ProgramInfo.h"
#include "adapters/AdapterSources.h"
#include "window/app/CommandLine.h"
#include "window/app/FirstFrame.h"
#include "window/app/Formmain.h"
#include "window/app/Pictures.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "window/eeprom/Unit2.h"

namespace {

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// An error escaping a handler is shown and the program goes on.
class TarvoApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            report(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            report(QStringLiteral("Unknown error"));
        }
        return false;
    }
    static void report(const QString& text)
    {
        print(stderr, text + QLatin1Char('\n'));
        if (!unattended)
            services().showError(nullptr, text);
    }
    // Screenshot runs have nobody to close a message box.
    static inline bool unattended = false;
};

int grabMainWindow(TForm1& form, const QString& file)
{
    auto* ports = form.findChild<QComboBox*>(QStringLiteral("cbCom"));
    if (ports && ports->count() > 0)
        form.bbConnectClick();
    QApplication::processEvents();
    const QPixmap picture = form.grab();
    // The run ends without closing the window: the adapter is let go here, preferences stay as they were.
    form.session().close();
    if (!picture.save(file, "PNG")) {
        print(stderr, QStringLiteral("Cannot write the picture to %1\n").arg(file));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is checked before the GUI exists: help, version and usage errors need no display.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const LaunchOptions options = parseCommandLine(args, QProcessEnvironment::systemEnvironment());
    if (options.action == LaunchOptions::Action::Error) {
        print(stderr, options.message);
        return kUsageExitCode;
    }
    if (options.action != LaunchOptions::Action::Run) {
        print(stdout, options.message);
        return 0;
    }

    TarvoApplication app(argc, argv);
    try {
        QApplication::setApplicationName(QLatin1String(kApplicationName));
        QApplication::setOrganizationName(QLatin1String(kOrganisationName));
        QApplication::setApplicationVersion(QLatin1String(kProgramVersion));
        QApplication::setDesktopFileName(QStringLiteral("tarvo"));

        TarvoApplication::unattended = !options.screenshot.isEmpty();

        setupTranslation();
        installAdapterSources(options.demo, options.endpoint ? std::vector<SensorEndpoint>{*options.endpoint}
                                                             : std::vector<SensorEndpoint>{});

        // The constructor reads the preferences, fills the controls and translates the window.
        auto form = std::make_unique<TForm1>();
        // Owned by the main window; hidden until the EEPROM button shows it, never translated.
        form->Form2 = new TForm2(form.get(), *form, form->session(), form->recorder());

        form->show();
        // None needs to hold up the first frame: the icon is for the task bar, the watcher takes
        // in whatever was plugged in or pulled out since the search of the first show, and the
        // plant database's library and connection can come a moment later.
        afterFirstFrame(form.get(), [window = form.get()] {
            QApplication::setWindowIcon(applicationIcon());
            window->followAdapters();
            window->catchUpWithAdapters();
            window->startPlantDelivery();
        });
        if (!options.screenshot.isEmpty()) {
            QTimer::singleShot(0, form.get(), [&form, &options] {
                QApplication::exit(grabMainWindow(*form, options.screenshot));
            });
        }
        const int code = app.exec();
        form.reset();
        return code;
    } catch (const std::exception& e) {
        TarvoApplication::report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        TarvoApplication::report(QStringLiteral("Unknown error"));
    }
    return 0;
}
