#pragma once

class QDockWidget;
class QMainWindow;

// Restores the window's geometry, its tool-bar and dock layout and the
// drawing style from the settings store; a first start sizes the window
// from its screen and gives `dock` half the window's width.
void loadSettings(QMainWindow *window, QDockWidget *dock);
// Stores what loadSettings restores.
void saveSettings(const QMainWindow *window);
