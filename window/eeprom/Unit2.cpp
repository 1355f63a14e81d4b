/*
 * Builds the EEPROM window: a fixed-size dialog whose four up-downs pick a write address and value
 * and a read range, wired to TForm2's handlers. The log, the EEPROM access and the recorder are
 * held by reference, so they must outlive the window. The window opens centred on the primary
 * screen.
 */
#include "window/eeprom/Unit2.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include "window/app/Accessibility.h"
#include "ui_Unit2.h"

TForm2::TForm2(QWidget* parent, MessageLog& log, EepromAccess& eeprom, ServiceRecorder& recorder)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui::TForm2), log_(log), eeprom_(eeprom), recorder_(recorder)
{
    ui->setupUi(this);
    // Fixed size: the window is as large as its controls need, no larger.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Write addresses stop at 248, while the read range covers all 256 bytes.
    ui->udAdress->setRange(0, 248);
    ui->udData->setRange(0, 255);
    ui->udAdrStart->setRange(0, 255);
    ui->udAdrEnd->setRange(0, 255);
    // Each up-down is bound to its edit, and the handlers take over a number typed there.
    ui->udAdress->setAssociate(ui->edAdress);
    ui->udData->setAssociate(ui->edData);
    ui->udAdrStart->setAssociate(ui->edAdrStart);
    ui->udAdrEnd->setAssociate(ui->edAdrEnd);
    for (UpDown* ud : {ui->udAdress, ui->udData, ui->udAdrStart, ui->udAdrEnd})
        ud->setPosition(0);

    connect(ui->bWrite, &QPushButton::clicked, this, [this] { bWriteClick(); });
    connect(ui->bRead, &QPushButton::clicked, this, [this] { bReadClick(); });
    connect(ui->bReadAll, &QPushButton::clicked, this, [this] { bReadAllClick(); });
    // Clicking the start address copies it to the end, so a single byte is read unless the end is
    // raised.
    connect(ui->udAdrStart, &UpDown::clicked, this, [this] { udAdrStartClick(); });

    applyAccessibleNames(this);
    // Sized first, so that rect() holds the final size when the window is centred.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm2::~TForm2()
{
    // ui is a raw pointer owned by the window and freed here.
    delete ui;
}
