#pragma once

#include <stddef.h>
#include <stdint.h>

// Writes the data records of an Intel HEX file into `memory` (extended segment and linear address
// records included). Returns 0, or -1 with a message on stderr when the file is unreadable, malformed
// or reaches past `size`.
int intel_hex_load(const char* path, uint8_t* memory, size_t size);
