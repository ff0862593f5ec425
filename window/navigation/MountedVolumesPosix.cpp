#include "window/navigation/MountedVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace banksift {

namespace {

// The mount table writes a space, tab, newline and backslash in a path as \040, \011, \012, \134.
std::string Unescaped(const std::string& field) {
    std::string plain;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                plain += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        plain += field[i];
    }
    return plain;
}

bool IsSystemPlace(const QString& root, const std::string& type) {
    for (const char* place : {"/dev", "/proc", "/sys", "/var/run", "/var/lock"}) {
        const QString system = QLatin1String(place);
        if (root == system || root.startsWith(system + QLatin1Char('/')))
            return true;
    }
    return type == "rootfs";
}

// Device path to label, from the links the system keeps under /dev/disk/by-label; names there
// write a space and other bytes as \xHH.
QHash<QString, QString> DeviceLabels() {
    QHash<QString, QString> labels;
    const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo& link : byLabel.entryInfoList(QDir::System | QDir::Files)) {
        QString label = link.fileName();
        QString decoded;
        for (qsizetype i = 0; i < label.size(); ++i) {
            bool isHex = false;
            if (label.mid(i, 2) == QLatin1String("\\x") && i + 3 < label.size()) {
                const int byte = label.mid(i + 2, 2).toInt(&isHex, 16);
                if (isHex) {
                    decoded += QChar(byte);
                    i += 3;
                    continue;
                }
            }
            decoded += label.at(i);
        }
        labels.insert(link.canonicalFilePath(), decoded);
    }
    return labels;
}

// Every mount in the table, the system's places left out.
std::vector<Mount> ReadMountTable() {
    std::vector<Mount> volumes;
    std::ifstream table("/proc/self/mountinfo");
    const QHash<QString, QString> labels = DeviceLabels();
    std::string line;
    while (std::getline(table, line)) {
        // id parent major:minor root mount-point options [optional fields] - type source ...
        std::istringstream fields(line);
        std::string skipped;
        std::string mountPoint;
        std::string field;
        std::string type;
        std::string source;
        fields >> skipped >> skipped >> skipped >> skipped >> mountPoint;
        while (fields >> field && field != "-") {
        }
        fields >> type >> source;
        if (mountPoint.empty())
            continue;
        const QString path = QFile::decodeName(QByteArray::fromStdString(Unescaped(mountPoint)));
        if (IsSystemPlace(path, type))
            continue;
        QString label;
        if (source.starts_with("/dev/"))
            label = labels.value(QFileInfo(QString::fromStdString(source)).canonicalFilePath());
        volumes.push_back({path, label});
    }
    if (volumes.empty())
        volumes.push_back({QDir::rootPath(), {}});
    return volumes;
}

} // namespace

std::vector<Mount> ListMountedVolumes() {
    return ReadMountTable();
}

// The longest root in the table that holds path.
Mount FindVolumeOf(const QString& path) {
    Mount best{QDir::rootPath(), {}};
    for (const Mount& mount : ReadMountTable()) {
        const bool holds = path == mount.root || mount.root == QLatin1String("/") ||
                           path.startsWith(mount.root + QLatin1Char('/'));
        if (holds && mount.root.size() >= best.root.size())
            best = mount;
    }
    return best;
}

QString ReadVolumeLabel(const QString& /*root*/) {
    return {};
}

bool IsBrowsableVolume(const QString& root) {
    const QByteArray path = QFile::encodeName(root);
    struct statvfs volume {};
    struct stat folder {};
    // A volume of no size is a kernel's place, not a user's, the root itself aside.
    return ::statvfs(path.constData(), &volume) == 0 &&
           (volume.f_blocks > 0 || root == QLatin1String("/")) &&
           ::stat(path.constData(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
           ::access(path.constData(), X_OK) == 0;
}

} // namespace banksift
