#pragma once
// Translation of a window's texts through the catalogue.
class QWidget;

// Translates every text property of a window and of all its children; another window it owns
// keeps its own texts.
void translateForm(QWidget* form);
