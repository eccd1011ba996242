function(tellomi_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wno-missing-field-initializers -ffp-contract=off)
  if(TELLOMI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TELLOMI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
