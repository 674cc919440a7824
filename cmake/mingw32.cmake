# Cross-build for 32-bit Windows (i686) with MinGW-w64. There is no 32-bit Wine on the build machines,
# so this build's tests are built but not run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VOKRM_MINGW_TRIPLE i686-w64-mingw32)
# The posix thread model is the one whose runtime has std::thread and std::mutex.
set(CMAKE_C_COMPILER ${VOKRM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOKRM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VOKRM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VOKRM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static executables need no MinGW runtime DLLs next to them, on Windows or under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
