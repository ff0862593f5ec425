#include "window/navigation/LogDetails.h"

#include "scan/ByteSize.h"

#include <QDateTime>
#include <QLocale>

namespace banksift {

QString LogDetails(const ListedName& log) {
    if (log.size < 0)
        return {};
    QString size = QString::fromStdString(FormatByteSize(log.size));
    if (log.size >= 1024) // the exact count tells apart two logs of nearly the same size
        size += QStringLiteral(" (%1 bytes)").arg(QLocale(QLocale::English).toString(log.size));
    const QDateTime written = QDateTime::fromMSecsSinceEpoch(log.writtenMs).toLocalTime();
    return QStringLiteral("%1, written %2")
        .arg(size, written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace banksift
