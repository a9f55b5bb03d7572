# Host build (Linux, clang) for the code that needs no Windows API:
# unit tests under sanitizers, libFuzzer targets and benchmarks.
set(CMAKE_C_COMPILER   clang)
set(CMAKE_CXX_COMPILER clang++)
set(LUM_TARGET native CACHE STRING "")
