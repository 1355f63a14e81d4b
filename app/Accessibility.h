#pragma once
// Names for screen readers: every named control of a window gets a spoken name.
class QWidget;

// Each control's accessible name becomes its caption, else its hint, else the text of the label
// that belongs to it (buddy, else the nearest label beside it), else its component name.
// Names set by hand are kept; names set by an earlier call follow the current texts.
void applyAccessibleNames(QWidget* root);
