#pragma once

#include "boards/UploadResult.h"

// Whether a failed upload is worth trying again: only when the link to the board failed (the bootloader
// did not answer in time, lost sync, or the tool went quiet before a page was written). A missing core,
// a core for another processor, a refused image, a vanished port or a cancel never get better by trying.
namespace UploadRetry {

enum class Kind
{
    None,
    Link,
    // The flash read back differs: worth one more try, not several.
    Verification,
};

Kind kindOf(const UploadResult& result);

} // namespace UploadRetry
