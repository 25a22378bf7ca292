// WindowPlacement: zForm_Position, which centres one of the agent's windows on the screen.
#pragma once

class QWidget;

// Moves the window, keeping its size, so that it stands in the middle of the screen it is on (the
// primary screen before it is first shown).
void zForm_Position(QWidget *form);
