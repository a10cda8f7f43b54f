/*
 * Keeps a raw flash image in a file. Loading first fills the buffer with 0xFF, so a missing or
 * short file yields erased flash; saving writes a ".partial" neighbour and then renames it.
 */
#include "flash_store.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

int flash_store_load(const char* path, uint8_t* flash, size_t size)
{
    memset(flash, 0xFF, size);
    FILE* file = fopen(path, "rb");
    if (!file) {
        if (errno == ENOENT)
            return 0;
        perror(path);
        return -1;
    }
    const size_t read = fread(flash, 1, size, file);
    fclose(file);
    if (read != size) {
        fprintf(stderr, "%s: expected %zu bytes of flash, found %zu; starting erased\n", path, size, read);
        memset(flash, 0xFF, size);
    }
    return 0;
}

int flash_store_save(const char* path, const uint8_t* flash, size_t size)
{
    char temporary[4096];
    if (snprintf(temporary, sizeof temporary, "%s.partial", path) >= (int)sizeof temporary)
        return -1;
    FILE* file = fopen(temporary, "wb");
    if (!file) {
        perror(temporary);
        return -1;
    }
    const int written = fwrite(flash, 1, size, file) == size;
    /* fclose comes first because it flushes: a full disk may show only there, and a truncated
       image must not be renamed into place. */
    if (fclose(file) != 0 || !written || rename(temporary, path) != 0) {
        perror(path);
        remove(temporary);
        return -1;
    }
    return 0;
}
