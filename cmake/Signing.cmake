# The publisher's key. The client starts a downloaded program (the update
# package, the player installer) only when the catalogue's detached
# signature "<name>.sig" beside it verifies with the Ed25519 public key built
# in here.
#
# QUILLMOOR_PUBLISHER_KEY: the publisher's public key (PEM). Empty: this build
# makes a key pair of its own in <build>/signing/ (never part of the sources),
# builds its public half in and signs the bundled sample catalogue's programs
# with its private half.
# QUILLMOOR_SIGNING_KEY: the private key (PEM) the sample catalogue's programs
# are signed with. Empty: the key made for this build.
set(QUILLMOOR_PUBLISHER_KEY "" CACHE FILEPATH
    "Publisher's Ed25519 public key (PEM) built into the client; empty: a key made for this build")
set(QUILLMOOR_SIGNING_KEY "" CACHE FILEPATH
    "Ed25519 private key (PEM) that signs the sample catalogue's programs; empty: the key made for this build")

find_program(QUILLMOOR_OPENSSL openssl REQUIRED)
set(_build_key ${PROJECT_BINARY_DIR}/signing/publisher-private.pem)
set(_build_public ${PROJECT_BINARY_DIR}/signing/publisher-public.pem)
if(NOT EXISTS ${_build_key})
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/signing)
    execute_process(COMMAND ${QUILLMOOR_OPENSSL} genpkey -algorithm ed25519 -out ${_build_key}
                    RESULT_VARIABLE _failed)
    if(_failed)
        message(FATAL_ERROR "openssl could not make the build's signing key ${_build_key}")
    endif()
    file(CHMOD ${_build_key} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
if(NOT EXISTS ${_build_public} OR ${_build_key} IS_NEWER_THAN ${_build_public})
    execute_process(COMMAND ${QUILLMOOR_OPENSSL} pkey -in ${_build_key} -pubout -out ${_build_public}
                    RESULT_VARIABLE _failed)
    if(_failed)
        message(FATAL_ERROR "openssl could not write the public half of ${_build_key}")
    endif()
endif()

if(QUILLMOOR_PUBLISHER_KEY)
    set(QUILLMOOR_PUBLIC_KEY_FILE ${QUILLMOOR_PUBLISHER_KEY})
else()
    set(QUILLMOOR_PUBLIC_KEY_FILE ${_build_public})
endif()
if(QUILLMOOR_SIGNING_KEY)
    set(QUILLMOOR_SIGNING_KEY_FILE ${QUILLMOOR_SIGNING_KEY})
else()
    set(QUILLMOOR_SIGNING_KEY_FILE ${_build_key})
endif()
if(NOT EXISTS ${QUILLMOOR_PUBLIC_KEY_FILE})
    message(FATAL_ERROR "QUILLMOOR_PUBLISHER_KEY: no file ${QUILLMOOR_PUBLIC_KEY_FILE}")
endif()
file(READ ${QUILLMOOR_PUBLIC_KEY_FILE} _public_pem)
if(NOT _public_pem MATCHES "-----BEGIN PUBLIC KEY-----")
    message(FATAL_ERROR "${QUILLMOOR_PUBLIC_KEY_FILE} is not a PEM public key "
                        "(make one with: openssl pkey -in PRIVATE.pem -pubout -out PUBLIC.pem)")
endif()
# Reconfigure when the key file changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILLMOOR_PUBLIC_KEY_FILE})
set(QUILLMOOR_PUBLIC_KEY_PEM "${_public_pem}")
