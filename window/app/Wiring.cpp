// Binds the controls of the main window to their handlers.
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "window/app/Accessibility.h"
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "window/app/Pictures.h"
#include "ui_Formmain.h"

void TForm1::setupControls()
{
    // These up-downs are tied to their edits directly; udHysterese gets no associate, and each of
    // its clicks steps by 2.
    ui->udRef0->setAssociate(ui->edRef0);
    ui->udRef1->setAssociate(ui->edRef1);
    ui->udOffset->setAssociate(ui->edOffset);
    ui->udCompareCount->setAssociate(ui->edCompareCount);
    ui->udLineReferenz->setAssociate(ui->edLineReferenz);
    ui->udHysterese->setIncrement(2);

    // Drawn once, for the label's size at this point.
    ui->ImgGabel->setPixmap(forkPicture(ui->ImgGabel->size()));
    ui->ImgGabel->setAlignment(Qt::AlignCenter);
    // Button-to-glyph table; bbTempAbgleich and bbLevel share the "calibrate" glyph. Every button
    // gets the same 22×22 icon size.
    const struct {
        QAbstractButton* button;
        const char* glyphName;
    } glyphs[] = {
        {ui->bbRead, "read"},       {ui->sbAbfrage, "live"},       {ui->bbSend, "send"},
        {ui->bbLoad, "load"},       {ui->bbSave, "save"},          {ui->bbSearchCom, "search"},
        {ui->bbConnect, "connect"}, {ui->bbDisconnect, "disconnect"}, {ui->bbUpdate, "update"},
        {ui->bbReadVersion, "version"}, {ui->bInfo, "info"},       {ui->bbTempAbgleich, "calibrate"},
        {ui->bbLevel, "calibrate"},
    };
    for (const auto& g : glyphs) {
        g.button->setIcon(glyph(g.glyphName));
        g.button->setIconSize(QSize(22, 22));
    }
    ui->sbAbfrage->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Bold and red are set on copies of the label's own font and palette, so its other settings
    // stay as they are.
    QFont bold = ui->lblUpdate->font();
    bold.setBold(true);
    ui->lblUpdate->setFont(bold);
    QPalette red = ui->lblUpdate->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui->lblUpdate->setPalette(red);

    // Start-up state of the groups that modes and reads reveal.
    controls::setVisible(this, controls::kHiddenAtStart, false);

    // Spoken names where the window shows no text of its own for a control; Qt names the others
    // after their captions, their buddy labels or their group boxes.
    ui->Memo1->setAccessibleName(QStringLiteral("Message log"));
    // Only controls without a caption, buddy label or group box need a name set by hand.
    ui->pbAktiv->setAccessibleName(QStringLiteral("Progress"));
    ui->ImgGabel->setAccessibleName(QStringLiteral("Fork light barrier"));
    // Up-downs that show their position through their handler instead of an associate.
    nameAfter(ui->udFrequenzOn, ui->edFrequenzOn);
    nameAfter(ui->udFrequenzOff, ui->edFrequenzOff);
    nameAfter(ui->udDelay, ui->edDelay);
    nameAfter(ui->udMinTime, ui->edMinTime);
    nameAfter(ui->udHysterese, ui->edHysterese);

    // A plain text edit receives its mouse events on its viewport, so both the edit and the
    // viewport are filtered.
    ui->Memo1->installEventFilter(this);
    ui->Memo1->viewport()->installEventFilter(this);
    // From here the session reports to the window.
    session_.setObserver(this);
}

// Each connection uses this as its context, so it ends when the window goes. The lambdas only
// forward to the named handlers.
void TForm1::connectHandlers()
{
    // app/
    connect(ui->bbReadEEprom, &QPushButton::clicked, this, [this] { bbReadEEpromClick(); });
    // Without CustomContextMenu the widget emits no customContextMenuRequested; the chart needs
    // the same.
    ui->Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { Memo1ContextPopup(at); });
    // link/
    connect(ui->bbSearchCom, &QPushButton::clicked, this, [this] { bbSearchComClick(); });
    // activated fires only on a user's choice, not when code changes the index.
    connect(ui->cbCom, &QComboBox::activated, this, [this](int index) { cbComActivated(index); });
    connect(ui->bbConnect, &QPushButton::clicked, this, [this] { bbConnectClick(); });
    connect(ui->bbDisconnect, &QPushButton::clicked, this, [this] { bbDisconnectClick(); });
    // device/
    connect(ui->bbRead, &QPushButton::clicked, this, [this] { bbReadClick(); });
    connect(ui->bbSend, &QPushButton::clicked, this, [this] { bbSendClick(); });
    connect(ui->bbReadVersion, &QPushButton::clicked, this, [this] { bbReadVersionClick(); });
    connect(ui->sbAbfrage, &QToolButton::clicked, this, [this] { sbAbfrageClick(); });
    // device/: calibration and maintenance
    connect(ui->bbAbgleichMax, &QPushButton::clicked, this, [this] { bbAbgleichMaxClick(); });
    connect(ui->bbAbgleichMin, &QPushButton::clicked, this, [this] { bbAbgleichMinClick(); });
    connect(ui->bbLevel, &QPushButton::clicked, this, [this] { bbLevelClick(); });
    connect(ui->bbLevel0, &QPushButton::clicked, this, [this] { bbLevel0Click(); });
    connect(ui->bbLevel1, &QPushButton::clicked, this, [this] { bbLevel1Click(); });
    connect(ui->bbTempAbgleich, &QPushButton::clicked, this, [this] { bbTempAbgleichClick(); });
    connect(ui->bInfo, &QPushButton::clicked, this, [this] { bInfoClick(); });
    connect(ui->bStoreRef, &QPushButton::clicked, this, [this] { bStoreRefClick(); });
    // The double click is handled in the window's event filter, not through a signal.
    ui->gbTemp->installEventFilter(this); // double click shows the calibration date
    // chart/
    connect(ui->Chart1, &SignalChart::clicked, this, [this] { Chart1Click(); });
    ui->Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->Chart1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { Chart1ContextPopup(at); });
    // valueChanged also fires when code sets the slider, so tbLevelChange runs on those changes
    // too.
    connect(ui->tbLevel, &QSlider::valueChanged, this, [this] { tbLevelChange(); });
    // The signal carries its flag by pointer; it is handed to the handler dereferenced.
    connect(ui->udRef0, &UpDown::changing, this, [this](int v, bool* allow) { udRef0Changing(v, *allow); });
    connect(ui->udRef1, &UpDown::changing, this, [this](int v, bool* allow) { udRef1Changing(v, *allow); });
    // params/
    connect(ui->udFrequenzOn, &UpDown::clicked, this, [this] { udFrequenzOnClick(); });
    connect(ui->udFrequenzOff, &UpDown::clicked, this, [this] { udFrequenzOffClick(); });
    connect(ui->udDelay, &UpDown::clicked, this, [this] { udDelayClick(); });
    connect(ui->udMinTime, &UpDown::clicked, this, [this] { udMinTimeClick(); });
    connect(ui->udCompareCount, &UpDown::clicked, this, [this] { udCompareCountClick(); });
    connect(ui->udHysterese, &UpDown::clicked, this, [this] { udHystereseClick(); });
    // clicked fires only on a user's click, not on setChecked from code.
    connect(ui->cbTempKomp, &QCheckBox::clicked, this, [this] { cbTempKompClick(); });
    connect(ui->B0, &QPushButton::clicked, this, [this] { B0Click(); });
    connect(ui->b50, &QPushButton::clicked, this, [this] { b50Click(); });
    connect(ui->b100, &QPushButton::clicked, this, [this] { b100Click(); });
    connect(ui->b250, &QPushButton::clicked, this, [this] { b250Click(); });
    connect(ui->b500, &QPushButton::clicked, this, [this] { b500Click(); });
    // params/: settings and reference files
    connect(ui->bbLoad, &QPushButton::clicked, this, [this] { bbLoadClick(); });
    connect(ui->bbSave, &QPushButton::clicked, this, [this] { bbSaveClick(); });
    connect(ui->bbLoadReferenz, &QPushButton::clicked, this, [this] { bbLoadReferenzClick(); });
    connect(ui->bbStoreReferenz, &QPushButton::clicked, this, [this] { bbStoreReferenzClick(); });
    // update/
    connect(ui->bbUpdate, &QPushButton::clicked, this, [this] { bbUpdateClick(); });
}
