/*
 * Builds the main window and ties its work to Qt's events. Construction sets up the controls, then
 * preferences, first contents and translation in that order. A show the program asked for sets the
 * title and searches for adapters. A close stores the port index, parameters and preferences and
 * then closes the session. The log is Memo1.
 */
#include "core/ProgramInfo.h"
#include "window/app/Formmain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

#include "window/app/Accessibility.h"
#include "window/app/Colours.h"
#include "window/app/Services.h"
#include "window/app/Pictures.h"
#include "core/text/Catalogue.h"
#include "window/app/FormTranslation.h"
#include "usb/UsbHotplug.h"
#include "database/DeliveryWorker.h"
#include "ui_Formmain.h"

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      Timer1([this] { Timer1Timer(); }), ui(new Ui::TForm1),
      recorder_(session_, &record_, QStringLiteral("window"),
                [this](const QString& error) { log(QStringLiteral("Service record not written: ") + error); })
{
    // Before any control exists: Qt keeps the first accessible interface it makes for a control.
    installAccessibleInterfaces();
    // Every control with the properties it has in the designer.
    ui->setupUi(this);
    // Fixed size, centred in the primary screen's free area; without a primary screen the window
    // stays where Qt put it.
    setFixedSize(977, 706);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // These German filter texts are translated later by FormCreate, which reaches these members
    // through translateForm.
    dlgSaveFilter = QStringLiteral("Einstellungen (*.ini)|*.ini");
    dlgOpenFilter = QStringLiteral("Einstellungen (*.ini)|*.ini|Einstellungen (*.ini)|*.ini");
    dlgSaveRefFilter = QStringLiteral("Einstellungen (*.ref)|*.ref");
    dlgOpenRefFilter = QStringLiteral("Einstellungen (*.ref)|*.ref");
    dlgOpenHexFilter = QStringLiteral("code (*.hex)|*.hex");
    // Only the 300 ms interval is set here; nothing here enables the timer.
    Timer1.setInterval(300);
    setupControls();
    connectHandlers();

    // Preferences, the controls' first contents, then the translation: in this order, so that a text
    // the first steps put into a control is translated with the designer's texts.
    LoadPreferences();
    SetFormA(0);
    if (modes_.expert)
        setExpertControlsVisible(true);
    FormCreate();
}

TForm1::~TForm1()
{
    // The timer is stopped and the session loses its observer before the controls go, so neither
    // can call back into a window that is being torn down.
    Timer1.setEnabled(false);
    session_.setObserver(nullptr);
    delete ui;
}

void TForm1::FormCreate()
{
    translateForm(this);
    applyAccessibleNames(this);
}

void TForm1::FormShow()
{
    setWindowTitle(_("Tarvo-Manager V") + QLatin1String(kProgramVersion));
    bbSearchComClick();
}

void TForm1::FormClose()
{
    // The index is taken before SavePreferences, which writes comPortIndex_ to the store.
    comPortIndex_ = ui->cbCom->currentIndex();
    set_var(0);
    SavePreferences();
    session_.close();
}

void TForm1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Spontaneous shows, such as the window system restoring a minimised window, do not rerun
    // FormShow and its adapter search.
    if (!e->spontaneous())
        FormShow();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* e)
{
    // A key press falls through to the base filter, so it still reaches the console.
    if (watched == ui->Memo1 && e->type() == QEvent::KeyPress) {
        // The console looks at the log before the key's character reaches it.
        Memo1KeyDown();
    } else if (watched == ui->Memo1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        Memo1DblClick();
        // Consumed, so the editor does not also select a word on the double-click.
        return true;
    } else if (watched == ui->gbTemp && e->type() == QEvent::MouseButtonDblClick) {
        gbTempDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TForm1::Memo1DblClick() { clearLog(); }

void TForm1::log(const QString& line) { ui->Memo1->appendPlainText(line); }

void TForm1::clearLog() { ui->Memo1->clear(); }

QString TForm1::logText() const
{
    const QString text = ui->Memo1->toPlainText();
    // A non-empty log gains a final newline, so "a\nb" becomes "a\nb\n"; an empty log stays empty.
    return text.isEmpty() ? text : text + QLatin1Char('\n');
}

void TForm1::logNoAnswer()
{
    log(QString(71, QLatin1Char('-')));
    log(_("Keine oder falsche Antwort vom Gerät !!!"));
}

bool TForm1::confirmDeviceChange(const char* question)
{
    // Without Warning mode, every device change goes ahead without a question.
    if (!modes_.warning)
        return true;
    return services().confirm(this, _(question));
}

void TForm1::setPortBoxColour(bool opened)
{
    setBackground(ui->cbCom, winColour(opened ? kColourLime : kColourRed));
}

void TForm1::adapterOpened(bool ok) { setPortBoxColour(ok); }
