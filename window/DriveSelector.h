#pragma once

#include <QComboBox>

#include <functional>
#include <vector>

namespace banksift {

// The volumes a user can browse; each keeps its own current directory for the run.
class DriveSelector : public QComboBox {
    Q_OBJECT

public:
    struct Mount {
        QString root;
        QString label;
    };
    using MountSource = std::function<std::vector<Mount>()>;

    // Where every selector reads the volumes from; empty restores the system's mounted volumes.
    static void setMountSource(MountSource source);

    // Starts on the volume that holds startDirectory, whose current directory it becomes.
    explicit DriveSelector(const QString& startDirectory, QWidget* parent = nullptr);

    // The root of the chosen volume.
    QString drive() const;

    // The chosen volume's current directory.
    QString currentDirectory() const;

    // Makes path the current directory of the volume that holds it, and chooses that volume.
    void followDirectory(const QString& path);

    void showPopup() override;

Q_SIGNALS:
    // The user chose a volume.
    void change();

private:
    struct Volume {
        QString root;
        QString label;
        QString currentDirectory;
    };

    void readVolumes();
    void fillEntries();
    int volumeHolding(const QString& path) const;

    std::vector<Volume> volumes_;
};

} // namespace banksift
