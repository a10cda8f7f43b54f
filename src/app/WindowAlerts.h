#pragma once

class ContentView;

// The window's three alerts, each bound to its flag: the missing AVR core, the architecture
// mismatch of an installed core, and the error alert showing errorMessage.
namespace WindowAlerts {

void attach(ContentView& view);

} // namespace WindowAlerts
