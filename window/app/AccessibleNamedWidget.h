#pragma once
// The accessible interface of the program's own controls that Qt knows no name for: an up-down
// speaks the name of the edit it steps, the chart its title. Either may be named after another
// control instead (see nameAfter).
class QAccessibleInterface;
class QObject;

// The interface for an up-down or the chart; nullptr for anything else.
QAccessibleInterface* namedWidgetInterface(QObject* object);

// The dynamic property through which nameAfter points a control at its name's source
// (a QPointer<QWidget>).
inline constexpr const char* kNameSourceProperty = "tarvoAccessibleNameSource";
