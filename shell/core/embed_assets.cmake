# Writes a C++ source holding every page asset as bytes, with its path and
# MIME type, so the program serves the page without reading files at run time.
# Run as: cmake -DROOT=<page folder> -DOUT=<file.cpp> [-DBUNDLE=<folder>]
#         [-DVENDOR=<list> -DREPO=<folder>] -P embed_assets.cmake
# BUNDLE is the output folder of tarvio_bundle_modules over the page: its
# outputs are served in place of the modules bundled into them.
# VENDOR names a list of further assets (scripts/page-vendor.txt): each line
# a path in the page and a file under REPO.

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/write_if_changed.cmake")

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*")

# Page path -> file on disk; the page folder's own files first.
foreach(rel IN LISTS files)
  set(source_${rel} "${ROOT}/${rel}")
endforeach()
if(BUNDLE)
  file(READ "${BUNDLE}/meta.json" meta)
  # WHY: a module held by the bundle is not served on its own as well: a page
  # that imported it by path would get a second copy, with state of its own.
  string(JSON count LENGTH "${meta}" inputs)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${meta}" inputs ${i})
    get_filename_component(input "${key}" ABSOLUTE BASE_DIR "${BUNDLE}")
    file(RELATIVE_PATH rel "${ROOT}" "${input}")
    list(REMOVE_ITEM files "${rel}")
  endforeach()
  string(JSON count LENGTH "${meta}" outputs)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON rel MEMBER "${meta}" outputs ${i})
    list(APPEND files "${rel}")
    set(source_${rel} "${BUNDLE}/${rel}")
  endforeach()
  # WHY: the web view asks for the chunks that main.js imports only once it
  # has parsed main.js, and by then it is laying out and painting the page's
  # markup, which held them back by about a tenth of a second. Named in the
  # page's head, they are fetched alongside main.js.
  string(JSON imports ERROR_VARIABLE no_main GET "${meta}" outputs "main.js" imports)
  if(NOT no_main)
    string(JSON count LENGTH "${imports}")
    set(preloads "")
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON kind GET "${imports}" ${i} kind)
        string(JSON path GET "${imports}" ${i} path)
        if(kind STREQUAL "import-statement")
          string(APPEND preloads "\n  <link rel=\"modulepreload\" href=\"${path}\">")
        endif()
      endforeach()
    endif()
    set(entry_tag "<script type=\"module\" src=\"main.js\"></script>")
    file(READ "${ROOT}/index.html" html)
    string(FIND "${html}" "${entry_tag}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "index.html: no ${entry_tag} to name main.js's chunks after")
    endif()
    string(REPLACE "${entry_tag}" "${entry_tag}${preloads}" html "${html}")
    write_if_changed("${OUT}.index.html" "${html}")
    set(source_index.html "${OUT}.index.html")
  endif()
endif()
if(VENDOR)
  file(STRINGS "${VENDOR}" vendor_lines REGEX "^[^#]")
  foreach(line IN LISTS vendor_lines)
    string(REGEX MATCH "^([^ ]+) +([^ ]+)$" _ "${line}")
    set(rel "${CMAKE_MATCH_1}")
    set(src "${REPO}/${CMAKE_MATCH_2}")
    if(NOT EXISTS "${src}")
      message(FATAL_ERROR "page asset ${rel}: ${src} is missing (run `make deps` to install the npm packages)")
    endif()
    list(APPEND files "${rel}")
    set(source_${rel} "${src}")
  endforeach()
endif()
# WHY: the program finds assets by a search in this order.
list(SORT files)

function(mime_of path out)
  string(TOLOWER "${path}" lower)
  get_filename_component(ext "${lower}" LAST_EXT)
  set(types
    ".html=text/html" ".htm=text/html" ".js=text/javascript" ".mjs=text/javascript"
    ".css=text/css" ".png=image/png" ".svg=image/svg+xml" ".json=application/json"
    ".md=text/markdown" ".txt=text/plain" ".ico=image/x-icon" ".woff2=font/woff2")
  set(mime "application/octet-stream")
  foreach(pair IN LISTS types)
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 e)
    list(GET kv 1 m)
    if(ext STREQUAL e)
      set(mime "${m}")
    endif()
  endforeach()
  set(${out} "${mime}" PARENT_SCOPE)
endfunction()

set(body "")
set(table "")
set(n 0)
foreach(rel IN LISTS files)
  # WHY: editor swap files and dot-files are not part of the page.
  get_filename_component(name "${rel}" NAME)
  if(name MATCHES "^\\." OR name MATCHES "~$")
    continue()
  endif()
  file(READ "${source_${rel}}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  mime_of("${rel}" mime)
  string(APPEND body "static const char a${n}[] = {${bytes}'\\0'};\n")
  string(APPEND table "  {\"${rel}\", \"${mime}\", std::string_view(a${n}, ${size})},\n")
  math(EXPR n "${n} + 1")
endforeach()

set(text "// Generated from the page folder at build time; do not edit.
#include \"core/assets.h\"

#include <algorithm>
#include <array>

namespace tarvio {
namespace {
${body}
const Asset kAssets[] = {
${table}  {\"\", \"\", std::string_view()},
};
}  // namespace

std::span<const Asset> all_assets() {
  return std::span<const Asset>(kAssets, std::size(kAssets) - 1);
}

}  // namespace tarvio
")

write_if_changed("${OUT}" "${text}")
