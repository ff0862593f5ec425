#pragma once

#include "window/navigation/MountedVolumes.h"
#include "window/threads/BlockingCall.h"

#include <QComboBox>
#include <QTimer>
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
    using LabelQuestion = std::function<QString(const QString& root)>;

    // Where every selector reads the volumes from; empty restores the system's mounted volumes.
    static void setMountSource(MountSource source);
    // How every selector asks a volume whether it can be browsed; empty restores the system's way.
    static void setVolumeQuestion(VolumeQuestion question);
    // How every selector asks a browsable volume for its label; empty restores the system's way.
    static void setLabelQuestion(LabelQuestion question);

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

    // As followDirectory, for the folder the window starts in: its volume is offered even when it
    // is not one a user would browse.
    void startIn(const std::string& directory);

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

    // What a volume said: whether it can be browsed, and its label when it has one.
    struct Answer {
        bool browsable = false;
        QString label;
    };

    void readVolumes();
    // For each root its answer, or none when it did not answer in time.
    std::vector<std::optional<Answer>> askVolumes(const std::vector<Mount>& mounts);
    void fillEntries();
    static QString entryText(const Volume& volume);
    // Shows the answers that came after their volumes were listed as not answering.
    void takeLateAnswers();
    int volumeHolding(const QString& path) const;

    void chooseVolume();
    QString chosenRoot() const; // as the volumes are kept: with / separators

    std::vector<Volume> volumes_;
    QString chosen_; // the root of the volume chosen last
    std::map<QString, std::unique_ptr<BlockingCall<Answer>>> unanswered_;
    QTimer lateAnswers_; // runs while a question is unanswered
};

} // namespace banksift
