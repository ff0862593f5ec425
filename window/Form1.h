#pragma once

#include "window/DialogPresenter.h"

#include <QWidget>

#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace banksift {

class DirectoryList;
class DriveSelector;
class FileList;
class ScanError;

// The main window: pick a folder and a log, press the button, read the report.
class Form1 : public QWidget {
    Q_OBJECT

public:
    // Messages go to presenter when given, else to real modal boxes; the window starts in the
    // process's current directory, or in the home folder when that cannot be used.
    explicit Form1(MessagePresenter* presenter = nullptr, QWidget* parent = nullptr);

private:
    void Load();
    void Drive1Change();
    void Dir1Change();
    void cmdGetUnusedClick();
    void RefreshLogList();
    void showError(const QString& message);

    // The folder shown by Dir1 and the log chosen in cmbCDL, as the file system holds them.
    std::string nativeDirectory() const;
    std::string nativeLogName() const;

    // What the user reads when a scan fails: the path as the window shows it, and the reason.
    static QString ScanErrorMessage(const ScanError& error);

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
