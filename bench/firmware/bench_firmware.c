// Test firmware for the simulated board: says who it is on UART0 twice a second, so a test can tell
// which image the chip is running. The marker is fixed when the image is built.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>
#include <stdint.h>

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

int main(void)
{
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
        }
        sleep_mode();
    }
}
