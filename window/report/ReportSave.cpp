/*
 * Saves a file through QSaveFile, which replaces the target only at commit(), and turns write
 * errors and the two caught exceptions into a message for the caller.
 */
#include "window/report/ReportSave.h"

#include "scan/ScanError.h"

#include <QSaveFile>
#include <new>

namespace banksift {

QString SaveFileWhole(const QString& path, const SaveContent& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QString failure;
    try {
        content([&file, &failure](const std::string& part) {
            // Once a write has failed, later parts are skipped, so the first error's text is the
            // one returned.
            if (failure.isEmpty() && file.write(part.data(), static_cast<qint64>(part.size())) !=
                                         static_cast<qint64>(part.size()))
                failure = file.errorString();
        });
    } catch (const ScanError& error) {
        failure = QString::fromStdString(error.what());
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("Not enough memory");
    }
    if (!failure.isEmpty()) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace banksift
