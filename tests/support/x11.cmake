# X11 end-to-end tests: a private Xvfb for each test, and a small tool that finds windows
# by title, asks them to close, holds or probes key grabs and takes screenshots.
set(PW_XVFB_RUN "${CMAKE_CURRENT_LIST_DIR}/xvfb_run.sh")
find_package(PkgConfig REQUIRED)
pkg_check_modules(PW_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
add_executable(pw_xtool ${CMAKE_CURRENT_LIST_DIR}/xtool.cpp)
target_link_libraries(pw_xtool PRIVATE Qt6::Gui PkgConfig::PW_TEST_XCB)
