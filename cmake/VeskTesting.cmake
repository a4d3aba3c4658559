# Registers tests that run inside a private network namespace of their own
# (tests/run-in-netns), so that the tests that broadcast never reach a real network and can
# run in parallel: each namespace has its own port 4244 and its own emulated devices.
#
#   vesk_add_netns_test(NAME name LABELS label... [TIMEOUT s] [ENVIRONMENT var=value...]
#                       COMMAND program args...)
#
# Labels: unit (no network, seconds in all), network (talks to the emulator), gui (a window
# on the offscreen platform); `ctest -L unit` is the quick loop.
set(VESK_NETNS_RUNNER ${PROJECT_SOURCE_DIR}/tests/run-in-netns)

# What the sanitizer build needs of every test; the other builds ignore it.
set(VESK_SANITIZER_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(vesk_add_netns_test)
    cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "LABELS;ENVIRONMENT;COMMAND" ${ARGN})
    if(NOT ARG_LABELS)
        message(FATAL_ERROR "vesk_add_netns_test(${ARG_NAME}): every test has a label")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_test(NAME ${ARG_NAME} COMMAND ${VESK_NETNS_RUNNER} ${ARG_COMMAND})
    set(environment ${VESK_SANITIZER_ENVIRONMENT} ${ARG_ENVIRONMENT})
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${environment}")
endfunction()
