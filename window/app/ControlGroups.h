#pragma once
// The controls of the main window that are switched together, each group in the order the
// program switches them, by component name.
#include <QString>
#include <QWidget>
#include <initializer_list>

namespace controls {

using Group = std::initializer_list<const char*>;

// Usable once an adapter search found at least one adapter.
inline constexpr Group kSearchFound = {"bbRead", "bbUpdate", "bbConnect", "bbDisconnect", "sbAbfrage",
                                       "bbReadVersion"};
// Usable once the sensor answered the connect handshake.
inline constexpr Group kConnected = {"bbRead",        "sbAbfrage", "bbReadVersion", "bbUpdate",
                                     "bbTempAbgleich", "bbLevel",   "bbLevel0",      "bbLevel1",
                                     "bbAbgleichMax", "bbAbgleichMin"};
// Unusable once the sensor went back into operating mode.
inline constexpr Group kDisconnected = {"bbRead",   "sbAbfrage", "bbReadVersion", "bbSend",
                                        "bbUpdate", "bbTempAbgleich", "bbLevel",  "bbLevel0",
                                        "bbLevel1", "bbAbgleichMax",  "bbAbgleichMin"};
// Locked while the live query runs; and unlocked again when it is stopped.
inline constexpr Group kLiveQueryLocked = {"bbConnect",  "bbDisconnect", "bbRead",  "bbSend",  "bbLoad",
                                           "bbSave",     "bbUpdate",     "gbFrequenz", "gbVersion",
                                           "gbSetup",    "gbTemp",       "gbRef",   "gbPegel", "gbDongle",
                                           "tbLevel"};
inline constexpr Group kLiveQueryHidden = {"bbReadEEprom", "bInfo", "bStoreRef"};
inline constexpr Group kLiveQueryLockedToo = {"gbReferenz", "gbMinTime"};
inline constexpr Group kLiveQueryUnlocked = {"gbPegel",  "bbLoad",   "bbSave",       "bbUpdate",  "gbFrequenz",
                                             "gbVersion", "gbSetup", "gbTemp",       "gbRef",     "gbDongle",
                                             "bbConnect", "bbDisconnect", "tbLevel", "gbReferenz", "gbMinTime",
                                             "bbRead"};
// Usable after a good read (outside the live query).
inline constexpr Group kAfterRead = {"bbSend", "gbPegel", "bbLoadReferenz"};
// Shown in Expert mode.
inline constexpr Group kExpert = {"bbReadEEprom", "bInfo", "bStoreRef", "cbOriginal", "bbLevel0", "bbLevel1"};
// The service groups of Admin mode (the temperature group follows its own rule).
inline constexpr Group kAdmin = {"gbFrequenz", "gbRef", "gbSetup"};
// Hidden by the measuring-station lock; their edits stay readable.
inline constexpr Group kMeasuringStationHidden = {"udFrequenzOn",  "udFrequenzOff",   "gbUpdate",
                                                  "bbStoreReferenz", "udLineReferenz", "edLineReferenz",
                                                  "udCompareCount", "cbZyklen",        "udDelay"};
inline constexpr Group kMeasuringStationDisabled = {"cbFA", "cbTempKomp"};
// Unusable once a firmware file was chosen.
inline constexpr Group kUpdateLocked = {"bbRead", "sbAbfrage", "bbSend", "bbUpdate"};
// Hidden when the window is built: modes and reads reveal them.
inline constexpr Group kHiddenAtStart = {"gbRef",    "gbFrequenz", "gbTemp",       "gbSetup",  "ImgGabel",
                                         "gbReferenz", "pbAktiv",  "lblUpdate",    "bbReadEEprom", "bInfo",
                                         "bStoreRef", "cbOriginal", "bbLevel0",    "bbLevel1"};

// Sets each control of the group found below root, in the group's order.
void setEnabled(QWidget* root, Group group, bool enabled);
void setVisible(QWidget* root, Group group, bool visible);

} // namespace controls
