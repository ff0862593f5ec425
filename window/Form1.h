#pragma once

#include "window/DialogPresenter.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace banksift {

class DirectoryList;
class DriveSelector;
class FileList;

// The main window: pick a folder and a log, press the button, read the report.
class Form1 : public QWidget {
    Q_OBJECT

public:
    // Messages go to presenter when given, else to real modal boxes; the window starts in the
    // process's current directory.
    explicit Form1(MessagePresenter* presenter = nullptr, QWidget* parent = nullptr);

private:
    void Load();
    void Drive1Change();
    void Dir1Change();
    void cmdGetUnusedClick();
    void RefreshLogList();
    void showError(const QString& message);

    DialogPresenter dialogs_;
    MessagePresenter* presenter_;

    QLabel* label1;
    QComboBox* cmbCDL;
    QLabel* Label2;
    QComboBox* cmbNSF;
    DriveSelector* Drive1;
    DirectoryList* Dir1;
    FileList* File1;
    QPushButton* cmdGetUnused;
};

} // namespace banksift
