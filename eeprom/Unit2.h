#pragma once
// The EEPROM window: raw byte access to the sensor's EEPROM. Its texts stay German.
#include <QDialog>

namespace Ui {
class TForm2;
}
class TForm1;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // The main window owns this window and carries the log and the receive buffer it uses.
    explicit TForm2(TForm1* main);
    ~TForm2() override;

    Ui::TForm2* ui;
    TForm1* mainForm() const { return main_; }

    void bWriteClick();
    void bReadClick();
    void bReadAllClick();
    void udAdrStartClick();

private:
    TForm1* main_;
};
