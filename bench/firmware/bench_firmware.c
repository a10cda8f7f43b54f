// Test firmware for the simulated board: says who it is on UART0 twice a second, so a test can tell
// which image the chip is running. The marker is fixed when the image is built. When the station wrote a
// serial number into the board's copy at BENCH_SERIAL_ADDRESS, the board says that too, on a line of its
// own: "serial=1042" for 4 bytes least significant first, "serial=VT-00000042" for text. Four printable
// bytes first read as text (a 32-bit number of 0x20202020 or more would be taken for one).
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <stdlib.h>

#ifndef BENCH_SERIAL_ADDRESS
#define BENCH_SERIAL_ADDRESS 0x3D000UL
#endif
// The longest text read as a serial number.
#define BENCH_SERIAL_TEXT_MAX 32

#ifndef BENCH_MARKER
#define BENCH_MARKER "unnamed"
#endif

static volatile uint8_t tick = 1;

#ifdef BENCH_BALLAST_BYTES
// Flash the image carries but never needs: one byte of it is read so the linker keeps it all.
static const uint8_t ballast[BENCH_BALLAST_BYTES] PROGMEM = {1};
static volatile uint16_t ballast_index;
#endif

ISR(TIMER1_COMPA_vect)
{
    tick = 1;
}

static void uart_init(void)
{
    UCSR0A = (1 << U2X0);
    UBRR0 = 16; // 115200 baud at 16 MHz with double speed, as the bootloader sets it
    UCSR0C = (1 << UCSZ01) | (1 << UCSZ00);
    UCSR0B = (1 << TXEN0);
}

static void uart_send(const char* text)
{
    for (; *text; ++text) {
        while (!(UCSR0A & (1 << UDRE0)))
            ;
        UDR0 = (uint8_t)*text;
    }
}

static int printable(uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

// "serial=<number>\r\n" into `line`, or an empty line when the flash there is erased.
static void read_serial(char* line)
{
    uint8_t bytes[BENCH_SERIAL_TEXT_MAX];
    uint8_t erased = 1;
    for (uint8_t i = 0; i < BENCH_SERIAL_TEXT_MAX; ++i) {
        // Above 64 KiB: a far read through RAMPZ.
        bytes[i] = pgm_read_byte_far(BENCH_SERIAL_ADDRESS + i);
        if (i < 4 && bytes[i] != 0xFF)
            erased = 0;
    }
    line[0] = 0;
    if (erased)
        return;
    char* at = line;
    for (const char* word = "serial="; *word; ++word)
        *at++ = *word;
    if (printable(bytes[0]) && printable(bytes[1]) && printable(bytes[2]) && printable(bytes[3])) {
        for (uint8_t i = 0; i < BENCH_SERIAL_TEXT_MAX && printable(bytes[i]); ++i)
            *at++ = (char)bytes[i];
    } else {
        const uint32_t number = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                                (uint32_t)bytes[3] << 24;
        ultoa(number, at, 10);
        while (*at)
            ++at;
    }
    *at++ = '\r';
    *at++ = '\n';
    *at = 0;
}

int main(void)
{
    static char serial_line[BENCH_SERIAL_TEXT_MAX + 16];
    read_serial(serial_line);
    uart_init();
    // Timer 1 wakes the chip every half second; it sleeps in between so an idle board costs little.
    TCCR1A = 0;
    TCCR1B = (1 << WGM12) | (1 << CS12) | (1 << CS10); // CTC, clock / 1024
    OCR1A = 7812;
    TIMSK1 = (1 << OCIE1A);
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();
#ifdef BENCH_BALLAST_BYTES
    (void)pgm_read_byte(&ballast[ballast_index]);
#endif
    for (;;) {
        if (tick) {
            tick = 0;
            uart_send("bench firmware " BENCH_MARKER "\r\n");
            uart_send(serial_line);
        }
        sleep_mode();
    }
}
