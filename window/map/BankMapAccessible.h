#pragma once

#include <functional>

class QAccessibleEvent;

namespace banksift {

using AccessibleAnnouncer = std::function<void(QAccessibleEvent* event)>;

// Where bank maps send what screen readers should hear; empty restores the toolkit's own
// channel. Tests listen here, as no screen reader runs for them.
void SetBankMapAnnouncer(AccessibleAnnouncer announcer);

// Sends event where SetBankMapAnnouncer says.
void AnnounceBankMapEvent(QAccessibleEvent* event);

// Makes screen readers see a bank map as a list with one item a cell, named as its tooltip, and
// its keyboard cursor as the focused item. Call once; later calls do nothing.
void InstallBankMapAccessibility();

} // namespace banksift
