# One target that every Kanorive target links: the language standard, the warnings and the strict Qt macros.
add_library(kanorive_options INTERFACE)
target_compile_features(kanorive_options INTERFACE cxx_std_20)
target_compile_options(kanorive_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${KANORIVE_WERROR}>:-Werror>)
target_compile_definitions(kanorive_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_FOREACH QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS QT_NO_JAVA_STYLE_ITERATORS)
