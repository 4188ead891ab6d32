# quillmoor_library(NAME <target> [SUBDIRS ...] [DEPS ...] [PRIVATE_DEPS ...])
# Builds every .cpp of the calling folder (and of its SUBDIRS, for a layer kept
# in feature folders) into one static library whose public include root is the
# project root, so headers are included as "folder/File.h".
# DEPS are what the folder's headers need (linked PUBLIC); PRIVATE_DEPS are
# used by its sources only, so they do not leak into the layers above.
function(quillmoor_library)
    cmake_parse_arguments(ARG "" "NAME" "SUBDIRS;DEPS;PRIVATE_DEPS" ${ARGN})
    set(_sources)
    set(_headers)
    foreach(_dir . ${ARG_SUBDIRS})
        file(GLOB _dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.cpp)
        file(GLOB _dir_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.h)
        list(APPEND _sources ${_dir_sources})
        list(APPEND _headers ${_dir_headers})
    endforeach()
    if(NOT _sources)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} has no sources for ${ARG_NAME}")
    endif()
    add_library(${ARG_NAME} STATIC ${_sources} ${_headers})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Time limit of one test per label (seconds): a few times the slowest test of
# the label on a busy two-core machine, so a hung test fails in minutes.
set(QUILLMOOR_TEST_TIMEOUT_unit 120)
set(QUILLMOOR_TEST_TIMEOUT_ui 300)
set(QUILLMOOR_TEST_TIMEOUT_e2e 180)

# quillmoor_test(NAME <exe> SOURCES ... [DEPS ...] [LABELS ...])
# One GoogleTest executable per unit, registered with CTest; LABELS defaults to
# "unit" (tests that need no display). The first label sets the time limit.
function(quillmoor_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS;LABELS" ${ARGN})
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    list(GET ARG_LABELS 0 _label)
    set(_timeout ${QUILLMOOR_TEST_TIMEOUT_${_label}})
    if(QUILLMOOR_SANITIZER_ENV)
        # Sanitizer builds run a few times slower.
        math(EXPR _timeout "${_timeout} * 3")
    endif()
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${_timeout})
    if(QUILLMOOR_SANITIZER_ENV)
        set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${QUILLMOOR_SANITIZER_ENV}")
    endif()
endfunction()

# quillmoor_tests_in_folder([PREFIX <name>] [DEPS ...] [LABELS ...])
# Every *Test.cpp of the calling folder becomes its own test executable, named
# after the folder (or PREFIX) and the file (for example storage_SettingsTest).
function(quillmoor_tests_in_folder)
    cmake_parse_arguments(ARG "" "PREFIX" "DEPS;LABELS" ${ARGN})
    get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    if(ARG_PREFIX)
        set(_folder ${ARG_PREFIX})
    endif()
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    foreach(_test ${_tests})
        get_filename_component(_name ${_test} NAME_WE)
        quillmoor_test(NAME ${_folder}_${_name} SOURCES ${_test} DEPS ${ARG_DEPS} LABELS ${ARG_LABELS})
    endforeach()
endfunction()
