function(tellomi_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wno-missing-field-initializers -ffp-contract=off)
  # g++ 12 reports -Wrestrict and -Wstringop-overflow for plain std::string concatenation at -O2
  # (a known false positive), which would fail release builds only.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
  endif()
  if(TELLOMI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TELLOMI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Compressed debug info: the build takes less disk and traces still resolve.
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
