#pragma once
// The main window. Its controls come from app/Formmain.ui (object names are the component names);
// its handlers live in the folder they belong to, one file per job.
#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "device/CalibrationKinds.h"
#include "link/Clock.h"
#include "link/Ft.h"

namespace Ui {
class TForm1;
}
class TForm2;
struct FirmwareImage;

// Colours as the sensor tool writes them (0x00BBGGRR values converted where they are shown).
constexpr unsigned kColourLime = 0x00FF00;
constexpr unsigned kColourRed = 0x0000FF;
constexpr unsigned kColourYellow = 0x00FFFF;
constexpr unsigned kColourBlue = 0xFF0000;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1* ui;
    TForm2* Form2 = nullptr; // the EEPROM window, created hidden by start-up

    // ---- process-wide device state, owned by the main window ----
    std::array<uint8_t, 256> rxBuf{};       // receive buffer: every echo and answer lands here
    std::array<uint8_t, 12> setup{};        // the parameter set
    std::array<uint8_t, 255> curve{};       // signal curve of the last accepted block
    int curveLast = 0;
    std::array<uint8_t, 255> refCurve{};    // reference curve from a reference file
    int refLast = 0;
    int refFrequencyOn = 0;
    std::array<uint8_t, 255> storedCurve{}; // copy taken by each accepted read in Reference mode
    int storedLast = 0;
    bool readSuccess = false;
    bool quiet = false;
    bool verifyOnly = false;
    uint32_t readCounter = 1;
    int rememberedHwId = 0;
    int comPortIndex = 0;

    // ---- service modes ----
    bool warningMode = true;
    bool expertMode = false;
    bool adminMode = false;
    bool referenceMode = false;
    bool messplatzMode = false;
    bool dataOutput1 = false;
    bool graphDataOutput = false;

    ClockTimer Timer1;

    // ---- app/: start-up, log, console, preferences ----
    void FormCreate();
    void FormShow();
    void FormClose();
    void Memo1DblClick();
    void Memo1KeyDown();
    void bbReadEEpromClick();
    void LoadPreferences();
    void SavePreferences();
    void log(const QString& line);   // appends one line to Memo1
    void clearLog();
    QString logText() const;
    void setExpertControlsVisible(bool visible);
    void applyMessplatzLock();
    // Asks the confirmation question in Warning mode; true when the command may go on.
    bool confirmDeviceChange(const char* question);
    int TraceSend(const QString& label, FtHandle handle, const uint8_t* bytes, int count);
    int TraceReceivePair(const QString& label, FtHandle handle, uint8_t first, uint8_t second);
    int TraceReceiveByte(const QString& label, FtHandle handle, uint8_t& expected);

    // ---- link/: adapter search, selection, connect, disconnect ----
    void bbSearchComClick();
    void cbComChange();
    void cbComActivated(int index); // the user picked an item: a change only for another adapter
    void bbConnectClick();
    void bbDisconnectClick();
    void setPortBoxColour(bool opened);
    // EnsurePortOpen on the program's handle with the selected port ID; true when a handle is open.
    bool ensurePort();

    // ---- device/: read-all, send, version, live query, calibration ----
    bool bbReadClick();
    void SetFormA(int unused = 0);
    void set_var(int unused = 0);
    void bbSendClick();
    void ShowVersionInfo(uint8_t firmware, uint8_t hwId, uint8_t managerVersion);
    void bbReadVersionClick();
    void sbAbfrageClick();
    void Timer1Timer();
    void bbAbgleichMaxClick();
    void bbAbgleichMinClick();
    void bbLevel0Click();
    void bbLevel1Click();
    void bbLevelClick();
    void bbTempAbgleichClick();
    void gbTempDblClick();
    void bInfoClick();
    void bStoreRefClick();
    void runCalibration(const CalibrationKind& kind, QWidget* button);
    void logNoAnswer();              // separator line and "no answer"
    bool eepromRead(uint8_t address, uint8_t& value);   // echo, 250 ms, two equal bytes
    void eepromWrite(uint8_t address, uint8_t value);   // frame and its echo

    // ---- chart/ ----
    void DrawChart(const uint8_t* curveData, const uint8_t* refData, int last, uint8_t lower,
                   uint8_t upper, uint8_t ref0, uint8_t ref1);
    void ApplyPenWidths(bool view3D);
    void Chart1Click();
    void tbLevelChange();
    void udRef0Changing(int newValue, bool& allow);
    void udRef1Changing(int newValue, bool& allow);
    void redrawFromLabels();         // DrawChart with the level labels, when a curve is shown

    // ---- params/: controls, checks, settings and reference files ----
    void udFrequenzOnClick();
    void udFrequenzOffClick();
    void udDelayClick();
    void udMinTimeClick();
    void cbTempKompClick();
    void udCompareCountClick();
    void udHystereseClick();
    void B0Click();
    void b50Click();
    void b100Click();
    void b250Click();
    void b500Click();
    void UpdateLevelWindow();
    void CheckCompareCount();
    void CheckOutputFrequency();
    int levelValue() const;
    void setLevelValue(int v);
    void settleLevelBounds();        // the level bar's bounds for the hysteresis and references shown
    void bbSaveClick();
    void bbLoadClick();
    void bbStoreReferenzClick();
    void bbLoadReferenzClick();

    // ---- update/ ----
    void bbUpdateClick();
    void programBlocks(FtHandle handle, const FirmwareImage& image);

    // File dialogs: filters as the window carries them ("Text|*.ext"), translated with the form.
    QString dlgSaveFilter, dlgOpenFilter, dlgSaveRefFilter, dlgOpenRefFilter, dlgOpenHexFilter;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setupControls();
    void connectHandlers();
    void distributeBlock();
};

// The one main window of the process (set by its constructor).
TForm1* Form1();
