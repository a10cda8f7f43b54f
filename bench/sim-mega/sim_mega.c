// A simulated Arduino Mega 2560: an ATmega2560 at 16 MHz, paced to real time, starting in the board's
// stk500v2 bootloader, with UART0 on a pseudo-terminal that resets the chip whenever a program opens it.
#define _GNU_SOURCE
#include "byte_queue.h"
#include "flash_store.h"
#include "intel_hex.h"
#include "serial_link.h"

#include <avr_uart.h>
#include <getopt.h>
#include <signal.h>
#include <sim_avr.h>
#include <sim_core.h>
#include <sim_cycle_timers.h>
#include <sim_irq.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

enum
{
    CPU_HZ = 16000000,
    BOOTLOADER_ADDRESS = 0x3E000,  // where BOOTRST sends the reset vector on a Mega 2560
    SLICE_CYCLES = CPU_HZ / 1000,  // run 1 ms of chip time between looks at the port
    MAX_LAG_NS = 50 * 1000 * 1000, // behind by more than this: stop trying to catch up
};

static volatile sig_atomic_t stop_requested = 0;

static void request_stop(int signal_number)
{
    (void)signal_number;
    stop_requested = 1;
}

typedef struct board
{
    avr_t* avr;
    avr_irq_t* uart_input;
    serial_link port;
    byte_queue to_chip;
    byte_queue from_chip;
    bool chip_accepts; // the UART's receive queue has room
    const char* flash_path;
    bool verbose;
    // How far the chip fell behind real time since the port was last opened (or since the start): the
    // most at any moment, and the time it gave up catching up on, by which the chip simply ran late.
    uint64_t worst_lag_ns;
    uint64_t given_up_ns;
} board;

static void on_uart_output(avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    board* b = param;
    if (b->port.opened)
        byte_queue_push(&b->from_chip, (uint8_t)value);
}

static void on_uart_xon(avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    if (value)
        ((board*)param)->chip_accepts = true;
}

static void on_uart_xoff(avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    if (value)
        ((board*)param)->chip_accepts = false;
}

// The chip's own sleep is simulated time like any other; the pacing loop does the real waiting.
static void sleep_in_pacing_loop(avr_t* avr, avr_cycle_count_t cycles)
{
    (void)avr;
    (void)cycles;
}

static uint64_t now_ns(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

// A sleeping chip jumps straight to its next timer, which may be half a second away; this keeps every
// slice at most 1 ms long so a port opened meanwhile still resets the chip before the opener talks.
static avr_cycle_count_t heartbeat(avr_t* avr, avr_cycle_count_t when, void* param)
{
    (void)avr;
    (void)param;
    return when + SLICE_CYCLES;
}

static void reset_chip(board* b)
{
    avr_reset(b->avr); // also clears every cycle timer
    avr_cycle_timer_register(b->avr, SLICE_CYCLES, heartbeat, NULL);
    b->avr->pc = BOOTLOADER_ADDRESS;
    b->chip_accepts = false;
}

static void save_flash(board* b)
{
    if (flash_store_save(b->flash_path, b->avr->flash, b->avr->flashend + 1) == 0 && b->verbose)
        fprintf(stderr, "sim-mega: flash saved to %s\n", b->flash_path);
}

static void service_port(board* b)
{
    switch (serial_link_poll(&b->port)) {
    case SERIAL_OPENED:
        // The board's auto-reset: opening the port pulses DTR, which resets the chip into its bootloader.
        byte_queue_clear(&b->to_chip);
        byte_queue_clear(&b->from_chip);
        reset_chip(b);
        b->worst_lag_ns = 0;
        b->given_up_ns = 0;
        if (b->verbose)
            fprintf(stderr, "sim-mega: port opened, chip reset\n");
        break;
    case SERIAL_CLOSED:
        byte_queue_clear(&b->to_chip);
        byte_queue_clear(&b->from_chip);
        save_flash(b);
        if (b->verbose)
            fprintf(stderr, "sim-mega: port closed\n");
        break;
    case SERIAL_NONE:
        break;
    }

    uint8_t incoming[512];
    const size_t room = byte_queue_space(&b->to_chip);
    const size_t received =
        serial_link_read(&b->port, incoming, room < sizeof incoming ? room : sizeof incoming);
    for (size_t i = 0; i < received; ++i)
        byte_queue_push(&b->to_chip, incoming[i]);
    while (b->chip_accepts && b->to_chip.count > 0)
        avr_raise_irq(b->uart_input, byte_queue_take(&b->to_chip));

    while (b->from_chip.count > 0) {
        const size_t sent = serial_link_write(&b->port, b->from_chip.data + b->from_chip.head,
                                              byte_queue_contiguous(&b->from_chip));
        if (sent == 0)
            break;
        byte_queue_drop(&b->from_chip, sent);
    }
}

static void usage(FILE* out)
{
    fprintf(out,
            "usage: sim-mega --flash FILE [--bootloader HEX] [--link PATH] [--port-file FILE] [--verbose]\n"
            "  --flash FILE      the chip's flash, kept between runs (created erased when missing)\n"
            "  --bootloader HEX  the stk500v2 bootloader image (default: %s)\n"
            "  --link PATH       a symbolic link to the serial port, e.g. /tmp/bench/cu.usbmodem1101\n"
            "  --port-file FILE  where to write the serial port's path once it is ready\n",
            SIM_MEGA_DEFAULT_BOOTLOADER);
}

int main(int argc, char** argv)
{
    board b = {0};
    const char* bootloader = SIM_MEGA_DEFAULT_BOOTLOADER;
    const char* link = NULL;
    const char* port_file = NULL;
    static const struct option options[] = {
        {"flash", required_argument, NULL, 'f'},
        {"bootloader", required_argument, NULL, 'b'},
        {"link", required_argument, NULL, 'l'},
        {"port-file", required_argument, NULL, 'p'},
        {"verbose", no_argument, NULL, 'v'},
        {"help", no_argument, NULL, 'h'},
        {NULL, 0, NULL, 0},
    };
    for (int option; (option = getopt_long(argc, argv, "f:b:l:p:vh", options, NULL)) != -1;) {
        switch (option) {
        case 'f':
            b.flash_path = optarg;
            break;
        case 'b':
            bootloader = optarg;
            break;
        case 'l':
            link = optarg;
            break;
        case 'p':
            port_file = optarg;
            break;
        case 'v':
            b.verbose = true;
            break;
        case 'h':
            usage(stdout);
            return 0;
        default:
            usage(stderr);
            return 2;
        }
    }
    if (!b.flash_path || optind != argc) {
        usage(stderr);
        return 2;
    }

    // Whoever started the board owns it: the simulator never outlives that process.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    struct sigaction stop = {.sa_handler = request_stop};
    sigaction(SIGTERM, &stop, NULL);
    sigaction(SIGINT, &stop, NULL);
    sigaction(SIGHUP, &stop, NULL);

    b.avr = avr_make_mcu_by_name("atmega2560");
    if (!b.avr || avr_init(b.avr) != 0) {
        fprintf(stderr, "sim-mega: this simavr has no atmega2560\n");
        return 1;
    }
    b.avr->log = b.verbose ? LOG_WARNING : LOG_NONE;
    b.avr->frequency = CPU_HZ;
    b.avr->sleep = sleep_in_pacing_loop;
    const size_t flash_size = b.avr->flashend + 1;
    if (flash_store_load(b.flash_path, b.avr->flash, flash_size) != 0 ||
        intel_hex_load(bootloader, b.avr->flash, flash_size) != 0)
        return 1;
    b.avr->codeend = b.avr->flashend;
    b.avr->reset_pc = BOOTLOADER_ADDRESS;

    uint32_t uart_flags = 0; // no console echo, no host sleeps while the chip polls
    avr_ioctl(b.avr, AVR_IOCTL_UART_SET_FLAGS('0'), &uart_flags);
    b.uart_input = avr_io_getirq(b.avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(b.avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), on_uart_output,
                            &b);
    avr_irq_register_notify(avr_io_getirq(b.avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON), on_uart_xon,
                            &b);
    avr_irq_register_notify(avr_io_getirq(b.avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF), on_uart_xoff,
                            &b);

    if (serial_link_open(&b.port, link) != 0)
        return 1;
    const char* port_path = b.port.link[0] ? b.port.link : b.port.device;
    if (port_file) {
        char temporary[4096];
        snprintf(temporary, sizeof temporary, "%s.partial", port_file);
        FILE* out = fopen(temporary, "w");
        if (!out || fprintf(out, "%s\n", port_path) < 0 || fclose(out) != 0 ||
            rename(temporary, port_file) != 0) {
            perror(port_file);
            serial_link_close(&b.port);
            return 1;
        }
    }
    printf("sim-mega: ATmega2560 at 16 MHz on %s (%s)\n", port_path, b.port.device);
    fflush(stdout);

    reset_chip(&b);
    uint64_t start_ns = now_ns();
    avr_cycle_count_t start_cycle = b.avr->cycle;
    while (!stop_requested) {
        const avr_cycle_count_t slice_end = b.avr->cycle + SLICE_CYCLES;
        while (b.avr->cycle < slice_end) {
            const int state = avr_run(b.avr);
            if (state == cpu_Done || state == cpu_Crashed) {
                if (b.verbose)
                    fprintf(stderr, "sim-mega: chip stopped (state %d), resetting\n", state);
                reset_chip(&b);
            }
        }
        service_port(&b);

        const uint64_t chip_ns = (uint64_t)(b.avr->cycle - start_cycle) * 1000u / (CPU_HZ / 1000000u);
        const uint64_t wall_ns = now_ns() - start_ns;
        if (chip_ns > wall_ns) {
            const uint64_t ahead = chip_ns - wall_ns;
            const struct timespec pause = {.tv_sec = (time_t)(ahead / 1000000000u),
                                           .tv_nsec = (long)(ahead % 1000000000u)};
            nanosleep(&pause, NULL);
        } else {
            const uint64_t lag = wall_ns - chip_ns;
            if (lag > b.worst_lag_ns)
                b.worst_lag_ns = lag;
            if (lag > MAX_LAG_NS) {
                b.given_up_ns += lag;
                start_ns = now_ns();
                start_cycle = b.avr->cycle;
            }
        }
    }
    if (b.verbose)
        fprintf(stderr,
                "sim-mega: since the port was last opened, behind real time by at most %.1f ms; %.1f ms "
                "given up\n",
                b.worst_lag_ns / 1e6, b.given_up_ns / 1e6);

    save_flash(&b);
    serial_link_close(&b.port);
    if (port_file)
        unlink(port_file);
    avr_terminate(b.avr);
    return 0;
}
