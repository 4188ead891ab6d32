# Sanitizer builds: QUILLMOOR_SANITIZE=address,undefined or thread instruments
# every object of the build; QUILLMOOR_FUZZ=ON (clang only) instruments for
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer. Both stop at
# the first report, so a test or a fuzz run fails on it.

if(QUILLMOOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUILLMOOR_FUZZ needs clang (configure with CC=clang CXX=clang++)")
    endif()
    set(QUILLMOOR_LOGIC_ONLY ON CACHE BOOL "" FORCE)
    if(NOT QUILLMOOR_SANITIZE)
        set(QUILLMOOR_SANITIZE "address,undefined" CACHE STRING "" FORCE)
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(QUILLMOOR_SANITIZE)
    add_compile_options(-fsanitize=${QUILLMOOR_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QUILLMOOR_SANITIZE})
    # GCC's flow analysis sees the instrumented code and reports
    # uninitialised uses inside the standard library (std::regex, std::function)
    # that are not there; the sanitizers themselves check the real uses.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
    if(QUILLMOOR_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=all)
    endif()
    # What every test process of a sanitizer build runs with (set on each test
    # by quillmoor_test): stop at the first report, with a stack.
    set(QUILLMOOR_SANITIZER_ENV
        "ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
        "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()
