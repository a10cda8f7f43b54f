# Looks for what the hardware-free bench needs (Debian: BENCH_PACKAGES in scripts/setup.sh) and sets
# VANTREL_BENCH_TOOLS_FOUND. Without them the application and its other tests still build.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(SIMAVR QUIET IMPORTED_TARGET simavr)
endif()
find_program(BENCH_AVR_GCC avr-gcc)
find_program(BENCH_AVR_OBJCOPY avr-objcopy)
find_program(BENCH_AVRDUDE avrdude)
find_file(BENCH_MEGA_BOOTLOADER stk500boot_v2_mega2560.hex
          PATHS /usr/share/arduino/hardware/arduino/avr/bootloaders/stk500v2 NO_DEFAULT_PATH)

set(VANTREL_BENCH_TOOLS_FOUND OFF)
if(SIMAVR_FOUND AND BENCH_AVR_GCC AND BENCH_AVR_OBJCOPY AND BENCH_AVRDUDE AND BENCH_MEGA_BOOTLOADER)
    set(VANTREL_BENCH_TOOLS_FOUND ON)
else()
    message(STATUS "Hardware-free bench skipped: simavr, avr-gcc, avrdude or the Mega 2560 bootloader is missing")
endif()
