#pragma once

class QTranslator;

// Loads Qt's own Chinese texts (file dialogs, standard buttons, their
// questions) into `translator` and installs it, whatever the system locale:
// the whole interface is Chinese. False when the translation is missing.
bool installQtChineseTranslation(QTranslator &translator);
