#pragma once
// The main window. Its controls come from app/Formmain.ui (object names are the component names);
// its handlers live in the folder they belong to, one file per job.
#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "window/app/MessageLog.h"
#include "window/app/ServiceModes.h"
#include "window/device/DeviceData.h"
#include "window/device/CalibrationCommands.h"
#include "core/clock/Clock.h"
#include "core/record/ServiceRecord.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Session.h"

namespace Ui {
class TForm1;
}
class DeliveryWorker;
class TForm2;
class UsbHotplug;
struct FirmwareImage;

// Colours as the sensor tool writes them (0x00BBGGRR values converted where they are shown).
constexpr unsigned kColourLime = 0x00FF00;
constexpr unsigned kColourRed = 0x0000FF;
constexpr unsigned kColourYellow = 0x00FFFF;
constexpr unsigned kColourBlue = 0xFF0000;

// How the window shows the block of a read-all: as the Read button does, quietly (no messages,
// the comment and the reference colours left alone), or only as a read-back (nothing distributed).
enum class ReadShow { AsRead, Quietly, ReadBackOnly };

class TForm1 : public QMainWindow, public MessageLog, private SessionObserver {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The selected adapter and every exchange with the sensor behind it.
    Session& session() { return session_; }
    // Where the commands run on the sensor are recorded.
    ServiceRecorder& recorder() { return recorder_; }

    TForm2* Form2 = nullptr; // the EEPROM window, created hidden by start-up

    // What the window holds of the sensor, and the service modes in force.
    DeviceData& data() { return data_; }
    const DeviceData& data() const { return data_; }
    ServiceModes& modes() { return modes_; }
    const ServiceModes& modes() const { return modes_; }
    // The adapter box's index remembered at the last close.
    int comPortIndex() const { return comPortIndex_; }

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
    void log(const QString& line) override; // appends one line to Memo1
    void clearLog() override;
    void setExpertControlsVisible(bool visible);
    void Memo1ContextPopup(const QPoint& at);
    void miSaveLogClick();
    void miServiceRecordClick();

    // ---- link/: adapter search, selection, connect, disconnect ----
    void bbSearchComClick();
    void cbComChange();
    void bbConnectClick();
    void bbDisconnectClick();
    // From now on the adapter box follows adapters being plugged in and pulled out.
    void followAdapters();
    // Takes in what was plugged in or pulled out while nobody was watching, as a notice would.
    void catchUpWithAdapters();
    // With a plant database set, each line written goes there from a thread of its own, and what
    // earlier runs left waiting goes now.
    void startPlantDelivery();
    // A change on the bus was noticed and waits for the running handler to return.
    bool adapterChangeWaiting() const { return adapterChangeWaiting_; }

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
    void logNoAnswer() override;     // separator line and "no answer"

    // ---- chart/ ----
    void DrawChart(const uint8_t* curveData, const uint8_t* refData, int last, uint8_t lower,
                   uint8_t upper, uint8_t ref0, uint8_t ref1);
    void ApplyPenWidths(bool view3D);
    void Chart1Click();
    void tbLevelChange();
    void udRef0Changing(int newValue, bool& allow);
    void udRef1Changing(int newValue, bool& allow);
    void Chart1ContextPopup(const QPoint& at);
    void miSavePictureClick();
    void miSaveDataClick();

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
    void bbSaveClick();
    void bbLoadClick();
    void bbStoreReferenzClick();
    void bbLoadReferenzClick();

    // ---- update/ ----
    void bbUpdateClick();

    // File dialogs: filters as the window carries them ("Text|*.ext"), translated with the form.
    QString dlgSaveFilter, dlgOpenFilter, dlgSaveRefFilter, dlgOpenRefFilter, dlgOpenHexFilter;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Ui::TForm1* ui;
    QString logText() const;
    // Writes one mode to the preferences at once, as the console changes it.
    bool storeMode(const char* name, bool on);
    void presetMinTime(int position);
    void applyMessplatzLock();
    // Admin mode on or off from the console: the service groups, the temperature group as the
    // compensation wants it, the fork picture and the chart's pen widths.
    void setAdminMode(bool on);
    // Asks the confirmation question in Warning mode; true when the command may go on.
    bool confirmDeviceChange(const char* question);
    void cbComActivated(int index); // the user picked an item: a change only for another adapter
    // The search; preferred: the adapter to select when it is listed, instead of the first.
    void searchAdapters(std::optional<uint32_t> preferred);
    void adapterNoticed();
    void adaptersChanged();
    void setPortBoxColour(bool opened);
    // A read-all as commands and the live query make it, shown as asked. What it tells the service
    // record is the caller's to say.
    ReadAllResult readDevice(ReadShow show = ReadShow::AsRead);
    // What a read-all came to, on screen; logFailure false keeps a failure out of the log (a
    // read-back the next pass of a send clears from the log anyway).
    void presentRead(const ReadAllResult& result, ReadShow show = ReadShow::AsRead, bool logFailure = true);
    void runCalibration(const CalibrationKind& kind, QWidget* button);
    void presentCalibration(const CalibrationKind& kind, const CalibrationResult& result);
    void presentDate(const CalibrationDate& date);
    void redrawFromLabels();         // DrawChart with the level labels, when a curve is shown
    int levelValue() const;
    void setLevelValue(int v);
    void settleLevelBounds();        // the level bar's bounds for the hysteresis and references shown
    void setupControls();
    void connectHandlers();
    void distributeBlock(const uint8_t* block);
    void presentProgramming(const ProgramResult& result);

    // What the session tells while it talks to the sensor, in the window's words.
    void adapterOpened(bool ok) override;
    void lineSequenceStarted() override;
    void lineSequenceFinished() override;
    void readAllStarting() override;
    void blockArrived(const uint8_t* block) override;
    void sendPassStarting(int pass) override;
    void parameterWritten(int index) override;
    void verifying() override;
    void verificationCompared(const ParameterSet& sent, const ParameterSet& readBack, int firstDifference) override;
    void bootTrace(BootStep step, int block, int count, const uint8_t* bytes, int length) override;
    void programmingStarted(int blockCount) override;
    void blockStarting(int block, int blockCount) override;
    void blockAnswered(int block, bool programmed) override;

    Session session_;
    ServiceRecord record_;
    ServiceRecorder recorder_;
    std::unique_ptr<DeliveryWorker> uplink_;
    DeviceData data_;
    ServiceModes modes_;
    int comPortIndex_ = 0;
    std::unique_ptr<UsbHotplug> hotplug_;
    bool adapterChangeWaiting_ = false;
};
