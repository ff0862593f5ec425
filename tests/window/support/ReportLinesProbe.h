#pragma once

#include "window/report/ReportDialog.h"
#include "window/report/ReportView.h"

namespace banksift::test {

// The report dialog's list of the report's own lines, the Banks view.
inline ReportView* LinesOf(const ReportDialog& dialog) {
    return dialog.findChild<ReportView*>(QStringLiteral("bankLines"));
}

// The whole row lies within the view's viewport.
inline bool IsOnScreen(const ReportView& view, qint64 row) {
    const QRect place = view.rowRect(row);
    return !place.isEmpty() && view.viewport()->rect().contains(place);
}

} // namespace banksift::test
