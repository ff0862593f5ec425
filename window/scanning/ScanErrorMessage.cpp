#include "window/scanning/ScanErrorMessage.h"

#include "scan/ScanError.h"
#include "window/navigation/NativeName.h"

namespace banksift {

QString DescribeScanError(const ScanError& error) {
    const QString format = error.operation() == ScanError::Operation::Open
                               ? QStringLiteral("Cannot open %1: %2")
                               : QStringLiteral("Cannot read %1: %2");
    // The scan's reasons are UTF-8 on Windows and in the locale's encoding elsewhere.
#ifdef _WIN32
    const QString reason = QString::fromStdString(error.reason());
#else
    const QString reason = QString::fromLocal8Bit(error.reason());
#endif
    return format.arg(ShownText(error.path()), reason);
}

} // namespace banksift
