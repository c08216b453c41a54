# One place for the language standard, warnings and Qt safety defines.
# Every target of the project links lumadeck_common.
add_library(lumadeck_common INTERFACE)
target_compile_features(lumadeck_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(lumadeck_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(LUMADECK_WERROR)
    target_compile_options(lumadeck_common INTERFACE -Werror)
endif()

target_compile_definitions(lumadeck_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
    LUMADECK_VERSION="${PROJECT_VERSION}")

if(LUMADECK_SANITIZE)
    target_compile_options(lumadeck_common INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(lumadeck_common INTERFACE -fsanitize=address,undefined)
endif()

# Fuzz builds instrument every library for libFuzzer's coverage feedback and
# check it with ASan and UBSan; only the fuzz targets link the fuzzer itself
# (fuzz/CMakeLists.txt).
if(LUMADECK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LUMADECK_FUZZ needs clang: configure with CXX=clang++ (scripts/fuzz does)")
    endif()
    target_compile_options(lumadeck_common INTERFACE
        -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(lumadeck_common INTERFACE -fsanitize=address,undefined)
endif()
