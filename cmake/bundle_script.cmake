# Bundling JavaScript modules into one classic script with esbuild, and
# embedding a generated file into the program as bytes.
#
#   tarvio_bundle_script(<entry.js> <out.js> [esbuild options...])
#       one classic script from an entry module; later options win
#   tarvio_bundle_modules(<out dir> <base dir> <entry.js>...)
#       ES modules whose shared code goes into chunks at the top of <out dir>;
#       each entry keeps its path below <base dir>, so a page that imports an
#       entry by its path gets the bundle's own module. <out dir>/meta.json
#       (esbuild's metafile, paths relative to <out dir>) lists the outputs
#       and the modules bundled into them.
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

set(TARVIO_ESBUILD_OPTIONS --bundle --platform=neutral --target=es2022 --charset=utf8
    --legal-comments=none --minify --log-level=warning)

function(tarvio_bundle_script entry out)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${TARVIO_ESBUILD} ${entry} ${TARVIO_ESBUILD_OPTIONS} --format=iife --outfile=${out} ${ARGN}
    DEPENDS ${entry} ${TARVIO_PAGE_SCRIPTS}
    COMMENT "Bundling ${entry}")
endfunction()

function(tarvio_bundle_modules out_dir base_dir)
  add_custom_command(
    OUTPUT ${out_dir}/meta.json
    # WHY: chunk names carry a hash of their content; a fresh folder holds no
    # chunk of an earlier build.
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_COMMAND} -E chdir ${out_dir}
            ${TARVIO_ESBUILD} ${ARGN} ${TARVIO_ESBUILD_OPTIONS} --format=esm --splitting
            --outbase=${base_dir} --outdir=. --metafile=meta.json
    DEPENDS ${ARGN} ${TARVIO_PAGE_SCRIPTS}
    COMMENT "Bundling the modules of ${base_dir}")
endfunction()

function(tarvio_embed_file in out ns function)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${out} -DNAMESPACE=${ns} -DFUNCTION=${function}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${in} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${in}")
endfunction()
