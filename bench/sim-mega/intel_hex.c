/*
 * Parses Intel HEX text line by line into a memory image. Each line is decoded to bytes, checked
 * for length and checksum, then applied by record type: data is copied to base plus offset,
 * address records move the base, and success needs an end-of-file record. Data is written as it is
 * met, so a failed load can leave memory partly changed.
 */
#include "intel_hex.h"

#include <stdio.h>
#include <string.h>

static int hex_byte(const char* text, uint8_t* value)
{
    unsigned int parsed = 0;
    if (sscanf(text, "%2x", &parsed) != 1)
        return -1;
    *value = (uint8_t)parsed;
    return 0;
}

int intel_hex_load(const char* path, uint8_t* memory, size_t size)
{
    FILE* file = fopen(path, "r");
    if (!file) {
        perror(path);
        return -1;
    }
    char line[600];
    uint32_t base = 0;
    int line_number = 0;
    int result = -1;
    while (fgets(line, sizeof line, file)) {
        ++line_number;
        size_t length = strcspn(line, "\r\n");
        line[length] = '\0';
        if (length == 0)
            continue;
        // The shortest record is a colon and ten digits: length, two address bytes, type and
        // checksum.
        if (line[0] != ':' || length < 11 || (length - 1) % 2 != 0)
            goto malformed;
        uint8_t record[256 + 5];
        const size_t count = (length - 1) / 2;
        if (count > sizeof record)
            goto malformed;
        uint8_t checksum = 0;
        for (size_t i = 0; i < count; ++i) {
            if (hex_byte(line + 1 + 2 * i, &record[i]) != 0)
                goto malformed;
            checksum = (uint8_t)(checksum + record[i]);
        }
        const uint8_t data_length = record[0];
        // All bytes, checksum included, must add up to 0 modulo 256: :00000001FF sums to 0x100.
        // The count is the data length plus the five fixed bytes.
        if (checksum != 0 || count != (size_t)data_length + 5)
            goto malformed;
        const uint32_t offset = ((uint32_t)record[1] << 8) | record[2];
        const uint8_t* data = record + 4;
        switch (record[3]) {
        case 0x00:
            if ((size_t)base + offset + data_length > size) {
                fprintf(stderr, "%s:%d: data beyond the end of flash\n", path, line_number);
                goto done;
            }
            memcpy(memory + base + offset, data, data_length);
            break;
        case 0x01:
            result = 0;
            goto done;
        case 0x02:
            base = (((uint32_t)data[0] << 8) | data[1]) << 4;
            break;
        case 0x04:
            // Data 00 03 gives base 0x30000, so offset 0xE000 lands at 0x3E000.
            base = (((uint32_t)data[0] << 8) | data[1]) << 16;
            break;
        case 0x03:
        case 0x05:
            break; // start addresses: the chip starts where its fuses say
        default:
            goto malformed;
        }
    }
    fprintf(stderr, "%s: no end-of-file record\n", path);
    goto done;
malformed:
    fprintf(stderr, "%s:%d: not an Intel HEX record\n", path, line_number);
done:
    fclose(file);
    return result;
}
