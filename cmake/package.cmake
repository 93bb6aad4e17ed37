# The Debian package of the desktop program (`make package`, or `cpack -G DEB`
# in the build folder): what `cmake --install` puts under a prefix, placed
# under /usr, with the shared libraries its programs link declared as
# dependencies by dpkg-shlibdeps.

set(TARVIO_PACKAGE_CONTACT "The Tarvio developers <maintainers@tarvio.invalid>"
    CACHE STRING "The Maintainer of the Debian package (set it for a release)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARVIO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for software-architecture designs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "An editor for software-architecture designs: buckets, blocks and
capabilities drawn as cards and arrows on a zoomable canvas, flows told as
numbered steps over them, stored as a markdown dialect that people and
language models read and write by hand. A chat panel lets an AI assistant
(the separately installed `claude` program) read and edit the design.

The `tarvio` command also checks, formats and exports design files and
serves one design to agents over the Model Context Protocol, without a
display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# WHY: the page names these fonts for its pictographs (📎, ⚠); without them
# the window still works and shows boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
# WHY: the build is RelWithDebInfo; the package carries the programs without
# their debugging sections (a tenth of the size).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# WHY: dpkg's triggers (the icon cache, the desktop and manual page databases)
# take care of the caches; the package needs no scripts of its own.
set(CPACK_SOURCE_GENERATOR "")

include(CPack)
