# Every target links banksift_options for the language level, warnings and sanitizers.
add_library(banksift_options INTERFACE)
add_library(BankSift::options ALIAS banksift_options)

target_compile_features(banksift_options INTERFACE cxx_std_20)
# The Windows headers' min and max macros would replace std::min and std::max.
target_compile_definitions(banksift_options INTERFACE $<$<PLATFORM_ID:Windows>:NOMINMAX>)
set(CMAKE_CXX_EXTENSIONS OFF)

if(MSVC)
    target_compile_options(banksift_options INTERFACE /W4 /permissive- $<$<BOOL:${BANKSIFT_WERROR}>:/WX>)
else()
    target_compile_options(banksift_options INTERFACE -Wall -Wextra -Wpedantic
                           $<$<BOOL:${BANKSIFT_WERROR}>:-Werror>)
endif()

if(BANKSIFT_SANITIZE AND BANKSIFT_TSAN)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer exclude each other: build each in its own folder")
endif()

if(BANKSIFT_TSAN)
    set(sanitizers -fsanitize=thread -fno-omit-frame-pointer)
    target_compile_options(banksift_options INTERFACE ${sanitizers})
    target_link_options(banksift_options INTERFACE ${sanitizers})
endif()

if(BANKSIFT_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(banksift_options INTERFACE ${sanitizers})
    target_link_options(banksift_options INTERFACE ${sanitizers})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# A program that scripts start again and again links the C++ runtime in: each start is spared the
# loading and relocation of libstdc++ (and, on Windows, the DLLs beside it). The sanitizers want
# their own.
function(banksift_link_runtime_statically target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT BANKSIFT_SANITIZE AND NOT BANKSIFT_TSAN)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()
