#pragma once
// What a screen reader hears and can do in the program's windows.
//
// Qt speaks the current text of labels, buttons, group boxes and windows by itself, and names an
// edit after the label whose buddy it is, else after the group box around it. What is done here
// fills the gaps and keeps every name current:
// - a button that shows only a picture is named after its hint;
// - an up-down speaks the name of the edit it steps, the chart its title;
// - a check box or toggle button that a screen reader toggles is clicked, so its handler runs.
class QWidget;

// Lets the program's own accessible interfaces answer. Call before the first window is built:
// Qt keeps the interface it made for a control for the control's whole life.
void installAccessibleInterfaces();

// Names the picture-only buttons of a window after their hints and keeps those names following
// the hints. A name set by hand is kept. Installs the interfaces too.
void applyAccessibleNames(QWidget* root);

// The control (an up-down or the chart) speaks the current name of source, e.g. an up-down
// that has no associate the name of the edit beside it.
void nameAfter(QWidget* control, QWidget* source);
