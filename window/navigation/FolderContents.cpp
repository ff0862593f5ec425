#include "window/navigation/FolderContents.h"

#include <QCollator>
#include <algorithm>

namespace banksift {

void SortNames(std::vector<ListedName>& names) {
    // The C locale collates by code point and ignores numeric mode; any real language does not.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    struct Keyed {
        QCollatorSortKey key;
        ListedName name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (ListedName& name : names)
        keyed.push_back({collator.sortKey(name.text), std::move(name)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        if (order != 0)
            return order < 0;
        if (a.name.text != b.name.text)
            return a.name.text < b.name.text;
        return a.name.native < b.name.native;
    });
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].name);
}

} // namespace banksift
