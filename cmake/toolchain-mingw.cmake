# Cross-compiles Windows binaries with Debian's mingw-w64 (posix thread
# model: GoogleTest needs std::thread). QV_WINDOWS_ARCH is i686 for the
# deliverables (the host is a 32-bit program) or x86_64 for test runs on a
# machine that cannot execute 32-bit code.
set(QV_WINDOWS_ARCH i686 CACHE STRING "i686 or x86_64")
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QV_WINDOWS_ARCH})

set(MINGW_TRIPLE ${QV_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Resource scripts are UTF-8: a Shift_JIS script breaks on kanji whose second
# byte is 0x5C, which windres takes for a backslash.
set(CMAKE_RC_FLAGS "-c 65001" CACHE STRING "" FORCE)

# Every test executable runs under Wine in the project's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine/winerun)
