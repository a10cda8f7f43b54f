#pragma once

#include <stddef.h>
#include <stdint.h>

// The chip's flash kept in a plain file between runs, the way a real board keeps its program when
// unplugged. A missing file reads as erased flash (all 0xFF).
int flash_store_load(const char* path, uint8_t* flash, size_t size);

// Replaces the file in one rename, so a simulator killed mid-save leaves the previous image intact.
int flash_store_save(const char* path, const uint8_t* flash, size_t size);
