#pragma once

// Gives every large allocation (the transcript, a run's buffers) pages of its own, so that it grows
// by remapping them instead of being copied whole on the GUI thread each time it doubles, and goes
// back to the system when freed. Call once, first thing in main().
void keepLargeAllocationsInOwnPages();
