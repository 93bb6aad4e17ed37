# Bundling JavaScript modules into one classic script with esbuild, and
# embedding a generated file into the program as bytes.
#
#   tarvio_bundle_script(<entry.js> <out.js> [esbuild options...])
#       one classic script from an entry module; later options win
#   tarvio_embed_file(<in> <out.cpp> <namespace> <function>) a C++ source whose
#       `std::string_view <namespace>::<function>()` returns the file's bytes

find_program(TARVIO_ESBUILD esbuild
  HINTS ${PROJECT_SOURCE_DIR}/node_modules/.bin
  DOC "esbuild, the JavaScript bundler (npm ci installs it)")
if(NOT TARVIO_ESBUILD)
  message(FATAL_ERROR "esbuild is missing: run `npm ci` (or install Debian's esbuild)")
endif()

# WHY: the bundle is rebuilt when any page module changes; listing them all
# is simpler and safer than asking esbuild for its inputs at configure time.
file(GLOB_RECURSE TARVIO_PAGE_SCRIPTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/page/*.js)

function(tarvio_bundle_script entry out)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${TARVIO_ESBUILD} ${entry} --bundle --format=iife --platform=neutral
            --target=es2022 --charset=utf8 --legal-comments=none --minify
            --log-level=warning --outfile=${out} ${ARGN}
    DEPENDS ${entry} ${TARVIO_PAGE_SCRIPTS}
    COMMENT "Bundling ${entry}")
endfunction()

function(tarvio_embed_file in out ns function)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${out} -DNAMESPACE=${ns} -DFUNCTION=${function}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${in} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${in}")
endfunction()
