#pragma once
// The EEPROM window: raw byte access to the sensor's EEPROM. Its texts stay German.
#include <QDialog>

class EepromAccess;
class MessageLog;
class ServiceRecorder;
namespace Ui {
class TForm2;
}

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Lines go to the program's message log; the bytes come from the sensor through eeprom; the
    // writes go into the service record through recorder.
    TForm2(QWidget* parent, MessageLog& log, EepromAccess& eeprom, ServiceRecorder& recorder);
    ~TForm2() override;

    Ui::TForm2* ui;

    void bWriteClick();
    void bReadClick();
    void bReadAllClick();
    void udAdrStartClick();

private:
    MessageLog& log_;
    EepromAccess& eeprom_;
    ServiceRecorder& recorder_;
};
