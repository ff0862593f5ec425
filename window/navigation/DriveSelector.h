#pragma once

#include "window/threads/BlockingCall.h"
#include "window/navigation/MountedVolumes.h"

#include <QComboBox>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace banksift {

// How long the drive list waits for the volumes' answers before it lists the rest as not
// answering.
inline constexpr std::chrono::milliseconds VolumeAnswerLimit{250};

// The volumes a user can browse; each keeps its own current directory for the run. Volumes are
// asked off the window's thread: one that does not answer within VolumeAnswerLimit is listed as
// not answering and not asked again while that question is stuck.
class DriveSelector : public QComboBox {
    Q_OBJECT

public:
    using Mount = banksift::Mount;
    using MountSource = std::function<std::vector<Mount>()>;
    using VolumeQuestion = std::function<bool(const QString& root)>;

    // Where every selector reads the volumes from; empty restores the system's mounted volumes.
    static void setMountSource(MountSource source);
    // How every selector asks a volume whether it can be browsed; empty restores the system's way.
    static void setVolumeQuestion(VolumeQuestion question);

    // Starts on the volume that holds the native startDirectory, whose current directory it
    // becomes.
    explicit DriveSelector(const std::string& startDirectory, QWidget* parent = nullptr);

    // The root of the chosen volume, with the system's separators.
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
        bool answering = true;
    };

    void readVolumes();
    // For each root: whether it can be browsed, or none when it did not answer in time.
    std::vector<std::optional<bool>> askVolumes(const std::vector<Mount>& mounts);
    void fillEntries();
    int volumeHolding(const QString& path) const;

    void chooseVolume();
    QString chosenRoot() const; // as the volumes are kept: with / separators

    std::vector<Volume> volumes_;
    QString chosen_; // the root of the volume chosen last
    std::map<QString, std::unique_ptr<BlockingCall<bool>>> unanswered_;
};

} // namespace banksift
