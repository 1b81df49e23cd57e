# The bare Qt window that the start-up benchmark measures Kanorive against, and what that benchmark needs to
# start both programs and watch the X server for their windows. Included after the bench_* targets exist.
add_executable(kanorive_bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(kanorive_bare_window PRIVATE kanorive_options Qt6::Widgets)

if(TARGET bench_startup)
    pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
    target_link_libraries(bench_startup PRIVATE PkgConfig::XCB)
    target_compile_definitions(bench_startup PRIVATE
        KANORIVE_EXECUTABLE="$<TARGET_FILE:kanorive>"
        KANORIVE_BARE_WINDOW_EXECUTABLE="$<TARGET_FILE:kanorive_bare_window>")
    add_dependencies(bench_startup kanorive kanorive_bare_window)
endif()
