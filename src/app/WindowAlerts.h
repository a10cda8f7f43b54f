#pragma once

class QWidget;
class WindowSession;

// The window's three alerts, each bound to its flag: the missing AVR core, the architecture
// mismatch of an installed core, and the error alert showing errorMessage.
namespace WindowAlerts {

// The alerts open over `window`; their buttons ask `session`.
void attach(WindowSession& session, QWidget& window);

} // namespace WindowAlerts
