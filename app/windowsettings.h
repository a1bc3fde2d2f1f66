#pragma once

class QDockWidget;
class QMainWindow;

// Restores the window's geometry, its tool-bar and dock layout and the
// drawing style from the settings store. A first start sizes the window
// from its screen and, when the window is first shown, centres it on the
// screen's available area and gives `dock` half the window's width.
void loadSettings(QMainWindow *window, QDockWidget *dock);
// Stores what loadSettings restores.
void saveSettings(const QMainWindow *window);
