# Cross-build for 32-bit Windows (i686) with MinGW-w64. There is no 32-bit Wine on the build machines,
# so this build's tests are built but not run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VOKRM_MINGW_TRIPLE i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")
