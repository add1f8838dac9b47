# X11 end-to-end tests: a private Xvfb for each test, and a small tool that finds windows
# by title, asks them to close, holds or probes key grabs and takes screenshots.
set(PW_XVFB_RUN "${CMAKE_CURRENT_LIST_DIR}/xvfb_run.sh")
find_package(PkgConfig REQUIRED)
pkg_check_modules(PW_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
add_executable(pw_xtool ${CMAKE_CURRENT_LIST_DIR}/xtool.cpp)
target_link_libraries(pw_xtool PRIVATE Qt6::Gui PkgConfig::PW_TEST_XCB)

# Another X program offering files to the one under test: on the clipboard or by a drag.
add_executable(pw_xpeer ${CMAKE_CURRENT_LIST_DIR}/xpeer.cpp)
target_link_libraries(pw_xpeer PRIVATE Qt6::Widgets)
