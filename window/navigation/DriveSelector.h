#pragma once

#include "window/navigation/MountedVolumes.h"

#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

namespace banksift {

// The volumes a user can browse; each keeps its own current directory for the run.
class DriveSelector : public QComboBox {
    Q_OBJECT

public:
    using Mount = banksift::Mount;
    using MountSource = std::function<std::vector<Mount>()>;

    // Where every selector reads the volumes from; empty restores the system's mounted volumes.
    static void setMountSource(MountSource source);

    // Starts on the volume that holds the native startDirectory, whose current directory it
    // becomes.
    explicit DriveSelector(const std::string& startDirectory, QWidget* parent = nullptr);

    // The root of the chosen volume.
    QString drive() const;

    // The chosen volume's current directory, native.
    std::string currentDirectory() const;

    // Makes the native path the current directory of the volume that holds it, and chooses that
    // volume.
    void followDirectory(const std::string& path);

    void showPopup() override;

Q_SIGNALS:
    // The user chose a volume other than the one chosen before.
    void change();

private:
    struct Volume {
        QString root;
        QString label;
        std::string currentDirectory;
    };

    void readVolumes();
    void fillEntries();
    int volumeHolding(const QString& path) const;

    void chooseVolume();

    std::vector<Volume> volumes_;
    QString chosen_; // the root of the volume chosen last
};

} // namespace banksift
