#pragma once

#include <QtGlobal>
#include <functional>

class QAccessibleEvent;

namespace banksift {

class ReportView;

// Lets assistive technology read a report view as a list: one item a line, the headings as
// headings. Items are made for the lines that are asked about and let go once they are far off
// screen, so a long report costs no more than a short one. Installed once; later calls do nothing.
void InstallReportViewAccessibility();

// Whether a screen reader, or a listener set below, hears the views: their events are made only
// then.
bool ReportViewsHeard();

// Tells assistive technology, or the listener, of an event of a report view or of its row.
void TellReportViewEvent(QAccessibleEvent& event);

// Sends the report views' events to listener instead while one is set; an empty one gives them
// back to Qt, which passes events on to its own update handler only while a screen reader is
// active, as no test platform is.
using ReportViewListener = std::function<void(QAccessibleEvent& event)>;
void ListenToReportViews(ReportViewListener listener);

// Tells assistive technology that row of view has the focus.
void AnnounceReportRowFocus(ReportView& view, qint64 row);

// Tells assistive technology of each row of view it read whose note is another now.
void AnnounceReportRowNotes(ReportView& view);

} // namespace banksift
