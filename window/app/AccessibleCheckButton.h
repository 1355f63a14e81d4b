#pragma once
// The accessible interface of check boxes, radio buttons and toggle buttons. A screen reader
// sees what Qt's own interface shows (role, states, name, actions), but the Toggle and Press
// actions click the button as the mouse would, so its click handlers run; Qt's Toggle only flips
// the state.
class QAccessibleInterface;
class QObject;

// The interface for a checkable button without a menu; nullptr for anything else.
QAccessibleInterface* checkButtonInterface(QObject* object);
