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

set(VANTREL_BENCH_MISSING)
if(NOT SIMAVR_FOUND)
    list(APPEND VANTREL_BENCH_MISSING "simavr (pkg-config)")
endif()
foreach(tool BENCH_AVR_GCC BENCH_AVR_OBJCOPY BENCH_AVRDUDE BENCH_MEGA_BOOTLOADER)
    if(NOT ${tool})
        list(APPEND VANTREL_BENCH_MISSING ${tool})
    endif()
endforeach()
list(JOIN VANTREL_BENCH_MISSING ", " VANTREL_BENCH_MISSING)

if(VANTREL_BENCH_MISSING)
    set(VANTREL_BENCH_TOOLS_FOUND OFF)
    message(STATUS "Hardware-free bench skipped: ${VANTREL_BENCH_MISSING} not found")
else()
    set(VANTREL_BENCH_TOOLS_FOUND ON)
endif()
