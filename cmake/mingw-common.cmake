# What both MinGW-w64 toolchain files share; they set VOKRM_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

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
