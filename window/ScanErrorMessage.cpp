/*
 * Words a failed scan for the user, decoding path and reason from their native bytes.
 */
#include "window/ScanErrorMessage.h"

#include "scan/ScanError.h"

#include <QFile>

namespace banksift {

QString ScanErrorMessage(const ScanError& error) {
#ifdef _WIN32
    const QString path = QString::fromStdString(error.path());
#else
    const QString path = QFile::decodeName(QByteArray::fromStdString(error.path()));
#endif
    const QString format = error.operation() == ScanError::Operation::Open
                               ? QStringLiteral("Cannot open %1: %2")
                               : QStringLiteral("Cannot read %1: %2");
    // Both values go in with one call, so a "%2" inside the path is not taken for a marker.
    return format.arg(path, QString::fromLocal8Bit(error.reason()));
}

} // namespace banksift
