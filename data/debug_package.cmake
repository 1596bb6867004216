# Run by CPack once it has made the packages: mends the debug symbols' package, whose md5sums
# CMake 3.25 writes with the staging folder's absolute paths and which carries no copyright.
# Like Debian's own -dbgsym packages each gets its documentation folder as a link to that of the
# package whose symbols it holds, which it depends on.
find_program(DPKG_DEB dpkg-deb REQUIRED)
list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "-dbgsym_[^/]*\\.ddeb$")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(file_name "${package}" NAME)
    string(REGEX REPLACE "-dbgsym_.*" "" owner "${file_name}")
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${DPKG_DEB} -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE files RELATIVE "${tree}" "${tree}/usr/*")
    list(SORT files)
    set(sums "")
    foreach(name IN LISTS files)
        file(MD5 "${tree}/${name}" sum)
        string(APPEND sums "${sum}  ${name}\n")
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK ${owner} "${tree}/usr/share/doc/${owner}-dbgsym" SYMBOLIC)
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${tree} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
