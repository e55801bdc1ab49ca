if(QUORVEL_SANITIZER)
    add_compile_options(-fsanitize=${QUORVEL_SANITIZER} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${QUORVEL_SANITIZER})
endif()

# Coverage for libFuzzer everywhere; only the fuzz targets link libFuzzer
# itself (tests/fuzz), so the test suite keeps its own main().
if(QUORVEL_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
