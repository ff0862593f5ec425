#pragma once

#include <QtGlobal>

namespace banksift {

class ReportView;

// Lets assistive technology read a report view as a list: one item a line, the headings as
// headings. Items are made for the lines that are asked about and let go once they are far off
// screen, so a long report costs no more than a short one. Installed once; later calls do nothing.
void InstallReportViewAccessibility();

// Tells assistive technology that row of view has the focus.
void AnnounceReportRowFocus(ReportView& view, qint64 row);

} // namespace banksift
