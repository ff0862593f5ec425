#pragma once

#include <QComboBox>
#include <QStringList>

namespace banksift::test {

// The texts of all entries of box, in order.
inline QStringList ComboEntries(const QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i));
    return entries;
}

} // namespace banksift::test
