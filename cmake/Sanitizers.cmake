if(QUORVEL_SANITIZER)
    add_compile_options(-fsanitize=${QUORVEL_SANITIZER} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${QUORVEL_SANITIZER})
endif()
