/*
 * Offers the mounted volumes in a drop-down list and remembers a current folder for each. Every
 * volume is questioned on a thread of its own; one that has not answered by a shared deadline is
 * listed as not answering, and a timer collects its answer later. An entry's index is also its
 * volume's index in volumes_, so whenever volumes_ is rebuilt or reordered the entries must be
 * filled again. A choice by the user raises change, while a folder followed from outside moves the
 * selection silently.
 */
#include "window/navigation/DriveSelector.h"

#include "window/navigation/MountedVolumes.h"
#include "window/navigation/NativeName.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

namespace banksift {

namespace {

#ifdef _WIN32
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
#endif

bool IsWithin(const QString& path, const QString& root) {
    if (!path.startsWith(root, PathCase))
        return false;
    // A shared beginning is not enough: "/mnt/data2" starts with "/mnt/data", but the next
    // character is no slash. A root that itself ends in a slash, such as "/", needs no such check.
    return path.size() == root.size() || root.endsWith(QLatin1Char('/')) ||
           path.at(root.size()) == QLatin1Char('/');
}

// Absolute and without "." or "..", in the text the volumes' roots are compared in.
QString NormalizeShownPath(const QString& path) {
    // Symbolic links are not resolved, so a link counts as part of the volume where it stands, not
    // the one it leads to.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

DriveSelector::MountSource& Source() {
    static DriveSelector::MountSource source;
    return source;
}

DriveSelector::VolumeQuestion& Question() {
    static DriveSelector::VolumeQuestion question;
    return question;
}

DriveSelector::LabelQuestion& LabelOf() {
    static DriveSelector::LabelQuestion question;
    return question;
}

} // namespace

void DriveSelector::setMountSource(MountSource source) {
    // Looked up at each reading of the volumes, so a change also reaches selectors that already
    // exist, and an empty function brings back the system's own list.
    Source() = std::move(source);
}

void DriveSelector::setVolumeQuestion(VolumeQuestion question) {
    Question() = std::move(question);
}

void DriveSelector::setLabelQuestion(LabelQuestion question) {
    LabelOf() = std::move(question);
}

DriveSelector::DriveSelector(const std::string& startDirectory, QWidget* parent)
    : QComboBox(parent) {
    // The timer is started by askVolumes when an answer is outstanding, and takeLateAnswers stops
    // it when none is.
    lateAnswers_.setInterval(100);
    connect(&lateAnswers_, &QTimer::timeout, this, &DriveSelector::takeLateAnswers);
    readVolumes();
    startIn(startDirectory);
    connect(this, &QComboBox::activated, this, &DriveSelector::chooseVolume);
    // On Linux a screen reader names a drop-down list by the label that it is the buddy of, as its
    // accessible name gives way to the current entry; this label takes no room and shows nothing.
    if (parent) {
        auto* label = new QLabel(QStringLiteral("Drive"), parent);
        label->setObjectName(QStringLiteral("driveLabel"));
        label->setGeometry(0, 0, 0, 0);
        label->setBuddy(this);
    }
}

void DriveSelector::startIn(const std::string& directory) {
    const QString start = NormalizeShownPath(ShownText(directory));
    // Without a volume that holds the start folder, followDirectory would have nothing to select.
    // The one added here goes at the end, outside the sorted order, until the list is read again.
    if (volumeHolding(start) < 0) {
        const Mount volume = FindVolumeOf(start);
        volumes_.push_back({NormalizeShownPath(volume.root), volume.label, {}});
        volumes_.back().currentDirectory = NativeFromText(volumes_.back().root);
    }
    fillEntries();
    followDirectory(directory);
}

void DriveSelector::chooseVolume() {
    // The signal also comes when the current entry is picked again, which is no change. Roots are
    // compared and not indexes, as a volume's index can shift when the list is read again.
    if (chosenRoot() == chosen_)
        return;
    chosen_ = chosenRoot();
    Q_EMIT change();
}

QString DriveSelector::drive() const {
    return QDir::toNativeSeparators(chosenRoot());
}

QString DriveSelector::chosenRoot() const {
    const int index = currentIndex();
    // The index is -1 while nothing is selected.
    return index >= 0 ? volumes_[static_cast<std::size_t>(index)].root : QString();
}

std::string DriveSelector::currentDirectory() const {
    const int index = currentIndex();
    return index >= 0 ? volumes_[static_cast<std::size_t>(index)].currentDirectory : std::string();
}

// Volumes are matched by the shown path: their roots are only known as text.
void DriveSelector::followDirectory(const std::string& path) {
    const int index = volumeHolding(NormalizeShownPath(ShownText(path)));
    if (index < 0)
        return;
    // Kept with the volume, so that currentDirectory() gives this folder again when the user comes
    // back to it.
    volumes_[static_cast<std::size_t>(index)].currentDirectory = path;
    // The move has already happened elsewhere, so it must not come back as a signal; chosen_
    // follows, so that picking this volume next is no change.
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    chosen_ = chosenRoot();
}

// Volumes come and go while the program runs; the list is read again whenever it opens.
void DriveSelector::showPopup() {
    // Taken first, because the root is looked up in volumes_ by the current index.
    const QString chosen = chosenRoot();
    std::vector<Volume> known;
    known.swap(volumes_); // leaves volumes_ empty for readVolumes
    readVolumes();
    // readVolumes starts every volume at its root, so the folders remembered are carried over from
    // the old list.
    for (Volume& volume : volumes_) {
        const auto same = std::find_if(known.begin(), known.end(),
                                       [&](const Volume& old) { return old.root == volume.root; });
        if (same != known.end())
            volume.currentDirectory = same->currentDirectory;
    }
    // The chosen volume stays listed even when it is no longer found or may not be browsed, as
    // reading the list again must not change the choice.
    if (std::none_of(volumes_.begin(), volumes_.end(),
                     [&](const Volume& v) { return v.root == chosen; })) {
        const auto same = std::find_if(known.begin(), known.end(),
                                       [&](const Volume& old) { return old.root == chosen; });
        if (same != known.end())
            volumes_.push_back(*same);
    }
    fillEntries();
    const QSignalBlocker blocker(this);
    // The volume may have a new index. A root lies within itself and no longer root can hold it,
    // so this finds the chosen volume itself.
    setCurrentIndex(volumeHolding(chosen));
    QComboBox::showPopup();
}

void DriveSelector::readVolumes() {
    volumes_.clear();
    const std::vector<Mount> mounts = Source() ? Source()() : ListMountedVolumes();
    // One answer for each mount, at the same index: no value means that the volume has not
    // answered and is still listed, while an answer that is not browsable leaves it out.
    const std::vector<std::optional<Answer>> answers = askVolumes(mounts);
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        // Bind-mounted single files and volumes the user may not enter are no place to browse.
        if (answers[i] && !answers[i]->browsable)
            continue;
        const QString rootPath = NormalizeShownPath(mounts[i].root);
        const QString label =
            answers[i] && !answers[i]->label.isEmpty() ? answers[i]->label : mounts[i].label;
        volumes_.push_back({rootPath, label, NativeFromText(rootPath), answers[i].has_value()});
    }
    std::sort(volumes_.begin(), volumes_.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    // A folder mounted over twice is still one place to go.
    const auto sameRoot = [](const Volume& a, const Volume& b) { return a.root == b.root; };
    // unique drops only neighbours that are equal, so it relies on the sort by root above.
    volumes_.erase(std::unique(volumes_.begin(), volumes_.end(), sameRoot), volumes_.end());
}

std::vector<std::optional<DriveSelector::Answer>>
DriveSelector::askVolumes(const std::vector<Mount>& mounts) {
    // Calls that have returned since are dropped with their answers, as the volumes still mounted
    // are asked afresh below.
    std::erase_if(unanswered_, [](const auto& entry) { return entry.second->returned(); });
    // Each call captures copies of these and of the root, because its thread can outlive this
    // selector: BlockingCall detaches a thread that has not returned.
    const VolumeQuestion ask = Question() ? Question() : VolumeQuestion(&IsBrowsableVolume);
    const LabelQuestion labelOf = LabelOf() ? LabelOf() : LabelQuestion(&ReadVolumeLabel);
    std::vector<std::unique_ptr<BlockingCall<Answer>>> calls(mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        // Skipping it keeps a stuck volume from gathering another waiting thread each time the
        // list opens.
        if (unanswered_.contains(mounts[i].root))
            continue; // still stuck on the question asked before
        try {
            calls[i] =
                std::make_unique<BlockingCall<Answer>>([ask, labelOf, root = mounts[i].root] {
                    Answer answer{ask(root), {}};
                    if (answer.browsable)
                        answer.label = labelOf(root);
                    return answer;
                });
        } catch (...) {
            StartRefusal(); // no thread to ask it on: listed as not answering
        }
    }
    std::vector<std::optional<Answer>> answers(mounts.size());
    const auto deadline = std::chrono::steady_clock::now() + VolumeAnswerLimit;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (!calls[i])
            continue;
        // The calls run side by side, so one deadline serves them all. Once a stuck volume has
        // used it up, the time left is negative and is raised to zero, and a wait of zero still
        // sees a call that has returned.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!calls[i]->wait(std::max(left, std::chrono::milliseconds(0)))) {
            // Kept instead of destroyed, so that the timer can take the answer when it comes.
            unanswered_[mounts[i].root] = std::move(calls[i]);
            continue;
        }
        try {
            answers[i] = calls[i]->take();
        } catch (...) {
            // A call that threw has still returned, so the volume gets a default Answer; left
            // without a value it would be listed as not answering.
            answers[i] = Answer{};
        }
    }
    if (!unanswered_.empty())
        lateAnswers_.start();
    return answers;
}

void DriveSelector::takeLateAnswers() {
    // The loop has no step of its own: it moves on by ++entry or by the iterator that erase
    // returns.
    for (auto entry = unanswered_.begin(); entry != unanswered_.end();) {
        if (!entry->second->returned()) {
            ++entry;
            continue;
        }
        Answer answer;
        try {
            answer = entry->second->take();
        } catch (...) {
        }
        // Read before the erase, which destroys the key.
        const QString root = NormalizeShownPath(entry->first);
        entry = unanswered_.erase(entry);
        // A volume that cannot be browsed after all goes when the list is read again.
        const auto volume = std::find_if(volumes_.begin(), volumes_.end(),
                                         [&](const Volume& v) { return v.root == root; });
        // The volume may have left the list since it was asked.
        if (volume == volumes_.end() || !answer.browsable)
            continue;
        volume->answering = true;
        if (!answer.label.isEmpty())
            volume->label = answer.label;
        // Only the text of this one entry changes, so the selection stays as it is.
        setItemText(static_cast<int>(volume - volumes_.begin()), entryText(*volume));
    }
    if (unanswered_.empty())
        lateAnswers_.stop();
}

void DriveSelector::fillEntries() {
    // clear() and the first addItem both move the current index, which must not be signalled. The
    // first entry is left current, so callers select the right one afterwards.
    const QSignalBlocker blocker(this);
    clear();
    for (const Volume& volume : volumes_)
        addItem(entryText(volume));
}

QString DriveSelector::entryText(const Volume& volume) {
    const QString root = EscapeMisleading(QDir::toNativeSeparators(volume.root));
    if (!volume.answering)
        return QStringLiteral("%1  [not answering]").arg(root);
    // Both texts go into one arg call, so a "%2" within the root is not taken for the label's
    // place.
    return volume.label.isEmpty()
               ? root
               : QStringLiteral("%1  [%2]").arg(root, EscapeMisleading(volume.label));
}

// The volume whose root is the longest one to hold path.
int DriveSelector::volumeHolding(const QString& path) const {
    // With roots "/" and "/home", the path "/home/me" lies within both and goes to "/home", the
    // longer. The result stays -1 when no root holds the path.
    int best = -1;
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        const QString& root = volumes_[i].root;
        if (IsWithin(path, root) &&
            (best < 0 || root.size() > volumes_[static_cast<std::size_t>(best)].root.size()))
            best = static_cast<int>(i);
    }
    return best;
}

} // namespace banksift
