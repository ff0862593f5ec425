#pragma once

#include <QString>

namespace banksift {

// True when the name's last four characters, lower-cased, are ".cdl".
bool IsLogName(const QString& name);

} // namespace banksift
