/*
 * Matches the extension in any letter case; a bare ".cdl" passes too.
 */
#include "window/LogName.h"

namespace banksift {

bool IsLogName(const QString& name) { return name.right(4).toLower() == QLatin1String(".cdl"); }

} // namespace banksift
